#pragma once

// The byte encoders of the hUGETracker version 6 song file. Each returns the bytes of one field
// or record; all integers are little-endian and unsigned in the file. A value that does not fit
// its field throws Error naming the field, e.g. "initial volume 300 does not fit its field
// (0 to 255)".

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "songfile/module.h"
#include "songfile/song.h"

namespace tessivar::songfile {

inline constexpr std::size_t SHORTSTR_SIZE = 256;
inline constexpr std::size_t SHORTSTR_MAX_TEXT = 255;
inline constexpr std::size_t CELL_SIZE = 17;
inline constexpr std::size_t PATTERN_SIZE = 4 + ROWS_PER_PATTERN * CELL_SIZE;  // 1092
inline constexpr std::size_t INSTRUMENT_SIZE = 1385;
inline constexpr std::size_t WAVE_SIZE = 32;
inline constexpr std::size_t ROUTINE_COUNT = 16;
inline constexpr std::uint32_t FORMAT_VERSION = 6;

// Instrument types.
inline constexpr std::uint32_t DUTY_INSTRUMENT = 0;
inline constexpr std::uint32_t WAVE_INSTRUMENT = 1;
inline constexpr std::uint32_t NOISE_INSTRUMENT = 2;

// The file size is fixed but for the patterns and order lists, which grow with N.
inline constexpr std::size_t FILE_FIXED_SIZE = 63718;
inline constexpr std::size_t FILE_SIZE_PER_PATTERN = 4384;  // per pattern of each channel

// The file size for `patterns` patterns per channel.
constexpr std::size_t song_size(std::size_t patterns) {
  return FILE_FIXED_SIZE + FILE_SIZE_PER_PATTERN * patterns;
}

// `field` names the value in the message when it does not fit.
Bytes _u32(std::int64_t v, std::string_view field = "value");
Bytes _u8(std::int64_t v, std::string_view field = "value");
Bytes _flag(std::int64_t v, std::string_view field = "flag");

// UTF-8 text as 256 bytes: length, text, zero padding. Every code point above 127 and every byte
// of an invalid UTF-8 sequence becomes one '?'; the result is cut to 255 bytes.
Bytes _shortstr(std::string_view s);

// Any instrument record: its type, then every field of `instrument`.
Bytes _instrument(std::uint32_t type, const Instrument& instrument);

// Pattern index `num`, then the 64 cells as they are. Throws Error for a cell the tracker cannot
// read: an instrument above 15, a note that is neither 0..71 nor EMPTY_NOTE.
Bytes _pattern(std::int64_t num, const Pattern& cells);

// The four order lists: each as its entry count plus 1, the entries, then 0.
Bytes _order(const std::array<std::vector<std::int64_t>, 4>& chan_lists);

namespace detail {

// Appends an instrument record from offset 260 on (length, volume, sweeps, duty, wave,
// sub-pattern).
void append_instrument_params(Bytes& out, const Instrument& instrument);

// Appends what _pattern returns, without a string of its own: a song has thousands of patterns.
void append_pattern(Bytes& out, std::int64_t num, const Pattern& cells);

// Throws Error "<field> <v> does not fit its field (<lo> to <hi>)" when v is outside lo..hi.
void check_range(std::int64_t v, std::int64_t lo, std::int64_t hi, std::string_view field);
inline void check_u32(std::int64_t v, std::string_view field) {
  check_range(v, 0, 0xFFFFFFFF, field);
}
inline void check_u8(std::int64_t v, std::string_view field) {
  check_range(v, 0, 0xFF, field);
}

// Appends v little-endian without a temporary: the pattern records use it per cell.
inline void put_u32(Bytes& out, std::uint32_t v) {
  const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
  out.append(b, 4);
}

}  // namespace detail

}  // namespace tessivar::songfile
