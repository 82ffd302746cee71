#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace tessivar::songfile {

using Bytes = std::string;

inline constexpr std::uint8_t EMPTY_NOTE = 90;
inline constexpr std::size_t ROWS_PER_PATTERN = 64;

// Everything the song file holds that is not fixed. Texts are UTF-8. Integers are as the user
// gave them; the writer refuses any that does not fit its field.
struct Song {
  std::string name;
  std::string artist;
  std::string comment;
  std::int64_t p1_duty = 2;
  std::int64_t p1_volume = 15;
  std::int64_t p2_duty = 2;
  std::int64_t p2_volume = 15;
  std::int64_t wave_level = 1;
  std::array<std::uint8_t, 32> wave{};
  std::int64_t ticks_per_row = 12;
  std::size_t patterns = 1;  // N, per channel
  // Columns Pulse 1, Pulse 2, Wave, Noise; each 64*N note codes (0..71, or EMPTY_NOTE).
  std::array<std::vector<std::uint8_t>, 4> grid;
};

// The whole file, 63718 + 4384*N bytes. Throws Error for a value that does not fit its field.
Bytes song_bytes(const Song& song);

// The file write_module(path, ...) creates or replaces: `path` itself, or where its chain of
// symbolic links ends. On a loop or an unreadable link `ec` is set and `path` comes back.
std::filesystem::path resolve_links(const std::filesystem::path& path, std::error_code& ec);

}  // namespace tessivar::songfile
