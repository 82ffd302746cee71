#pragma once

// Reading files and song file fields back in tests, with bounds checked so a short file fails
// the test rather than reading past its end.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tessivar::songfile::testing_util {

// The whole file as bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::uint32_t u32_at(const std::string& bytes, std::size_t offset) {
  if (offset + 4 > bytes.size()) {
    ADD_FAILURE() << "u32 at " << offset << " is past the end (" << bytes.size() << " bytes)";
    return 0xDEADBEEF;
  }
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
  }
  return v;
}

inline unsigned u8_at(const std::string& bytes, std::size_t offset) {
  if (offset >= bytes.size()) {
    ADD_FAILURE() << "u8 at " << offset << " is past the end (" << bytes.size() << " bytes)";
    return 0xFFFF;
  }
  return static_cast<unsigned char>(bytes[offset]);
}

// The text of the shortstring at `offset`; fails the test unless its padding is all zero.
inline std::string shortstr_at(const std::string& bytes, std::size_t offset) {
  if (offset + 256 > bytes.size()) {
    ADD_FAILURE() << "shortstring at " << offset << " is past the end (" << bytes.size()
                  << " bytes)";
    return {};
  }
  const std::size_t length = static_cast<unsigned char>(bytes[offset]);
  const std::string padding = bytes.substr(offset + 1 + length, 255 - length);
  EXPECT_EQ(padding, std::string(255 - length, '\0')) << "shortstring padding at " << offset;
  return bytes.substr(offset + 1, length);
}

inline bool all_zero(const std::string& bytes, std::size_t offset, std::size_t count) {
  return bytes.compare(offset, count, std::string(count, '\0')) == 0;
}

}  // namespace tessivar::songfile::testing_util
