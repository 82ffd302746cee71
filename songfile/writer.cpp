#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "songfile/encode.h"
#include "songfile/song.h"
#include "songfile/write_file.h"

namespace tessivar::songfile {

namespace {

constexpr std::size_t CHANNELS = 4;
constexpr std::array<std::string_view, CHANNELS> CHANNEL_NAMES = {"Pulse 1", "Pulse 2", "Wave",
                                                                  "Noise"};
// "Pulse 1" and "Pulse 2" are duty instruments 1 and 2, "Bass" is wave instrument 1; noise cells
// are empty, so theirs never shows.
constexpr std::array<std::int64_t, CHANNELS> CHANNEL_INSTRUMENTS = {1, 2, 1, 1};

constexpr std::size_t MAX_PATTERNS_PER_CHANNEL = 0xFFFFFFFF / CHANNELS;

// Every value is checked here, before anything is built, so a bad one names its setting.
void check_song(const Song& song) {
  detail::check_u8(song.p1_duty, "Pulse 1 duty");
  detail::check_u8(song.p1_volume, "Pulse 1 volume");
  detail::check_u8(song.p2_duty, "Pulse 2 duty");
  detail::check_u8(song.p2_volume, "Pulse 2 volume");
  detail::check_u32(song.wave_level, "wave level");
  detail::check_u32(song.ticks_per_row, "ticks per row");
  if (song.patterns > MAX_PATTERNS_PER_CHANNEL) {
    throw Error("pattern count " + std::to_string(song.patterns) +
                " per channel does not fit the file (at most " +
                std::to_string(MAX_PATTERNS_PER_CHANNEL) + ")");
  }
  for (std::size_t c = 0; c < CHANNELS; ++c) {
    const std::size_t rows = song.grid[c].size();
    if (rows % ROWS_PER_PATTERN != 0 || rows / ROWS_PER_PATTERN != song.patterns) {
      throw Error(std::string(CHANNEL_NAMES[c]) + " column has " + std::to_string(rows) +
                  " rows where " + std::to_string(song.patterns) + " patterns need " +
                  std::to_string(song.patterns * ROWS_PER_PATTERN));
    }
  }
}

}  // namespace

Bytes song_bytes(const Song& song) {
  check_song(song);
  const std::size_t n = song.patterns;

  Bytes out;
  out.reserve(song_size(n));
  out += _u32(FORMAT_VERSION);
  out += _shortstr(song.name);
  out += _shortstr(song.artist);
  out += _shortstr(song.comment);

  out += _duty_instr("Pulse 1", song.p1_duty, song.p1_volume);
  out += _duty_instr("Pulse 2", song.p2_duty, song.p2_volume);
  const Bytes spare_duty = _duty_instr();
  for (std::size_t i = 2; i < INSTRUMENTS_PER_BANK; ++i) out += spare_duty;

  out += _wave_instr("Bass", song.wave_level);
  const Bytes spare_wave = _wave_instr("", song.wave_level);
  for (std::size_t i = 1; i < INSTRUMENTS_PER_BANK; ++i) out += spare_wave;

  const Bytes noise = _noise_instr();
  for (std::size_t i = 0; i < INSTRUMENTS_PER_BANK; ++i) out += noise;

  for (const std::uint8_t sample : song.wave) out += static_cast<char>(sample);
  out.append((WAVE_COUNT - 1) * WAVE_SIZE, '\0');

  out += _u32(song.ticks_per_row, "ticks per row");
  out += _flag(0);  // timer-based tempo off
  out += _u32(1);   // timer divider
  out += _u32(static_cast<std::int64_t>(CHANNELS * n), "number of patterns");

  // Channel c owns patterns c*N+1 .. c*N+N, in grid order.
  std::array<std::vector<std::int64_t>, CHANNELS> orders;
  std::int64_t index = 1;
  for (std::size_t c = 0; c < CHANNELS; ++c) {
    orders[c].reserve(n);
    const std::uint8_t* column = song.grid[c].data();
    for (std::size_t k = 0; k < n; ++k, ++index) {
      out += _pattern(index, NoteRows(column + k * ROWS_PER_PATTERN, ROWS_PER_PATTERN),
                      CHANNEL_INSTRUMENTS[c]);
      orders[c].push_back(index);
    }
  }
  out += _order(orders);

  for (std::size_t i = 0; i < ROUTINE_COUNT; ++i) out += _u32(0);  // empty routine text
  return out;
}

void write_song(const std::filesystem::path& path, const Song& song) {
  const Bytes bytes = song_bytes(song);
  detail::SystemFileOps ops;
  detail::write_file(path, bytes, ops);
}

}  // namespace tessivar::songfile
