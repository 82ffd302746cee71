#pragma once

// A song's fingerprint for the tests that pin a conversion's bytes: 64-bit FNV-1a.

#include <cstdint>
#include <string>

namespace tessivar {

inline std::uint64_t fnv1a(const std::string& bytes) {
  std::uint64_t h = 0xcbf29ce484222325;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3;
  }
  return h;
}

}  // namespace tessivar
