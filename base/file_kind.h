#pragma once

// What stands at a path when it is not a file to read or replace, in the user's words.

#include <filesystem>

namespace tessivar {

// "a folder", "a named pipe", "a device", "a socket" (or "not a regular file"); nullptr for a
// regular file, for nothing there, and for what cannot be told.
inline const char* file_kind(std::filesystem::file_type type) {
  using std::filesystem::file_type;
  switch (type) {
    case file_type::not_found:
    case file_type::regular:
    case file_type::none:
    case file_type::unknown:
      return nullptr;
    case file_type::directory:
      return "a folder";
    case file_type::fifo:
      return "a named pipe";
    case file_type::character:
    case file_type::block:
      return "a device";
    case file_type::socket:
      return "a socket";
    default:
      return "not a regular file";
  }
}

}  // namespace tessivar
