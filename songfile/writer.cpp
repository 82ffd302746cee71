/*
 * Turns a Song into a Module, turns a Module into the bytes of the song file, and writes those
 * bytes to disk. to_module checks the Song with check_song, sets up one instrument for each
 * pitched channel and N patterns for each channel, and gives each channel an order list of its own
 * patterns. module_bytes checks the order lists and then appends every field in file order.
 * write_module builds the complete byte string before it hands it to write_file.
 */
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "songfile/encode.h"
#include "songfile/module.h"
#include "songfile/song.h"
#include "songfile/write_file.h"

namespace tessivar::songfile {

namespace {

constexpr std::size_t CHANNELS = 4;
// "Pulse 1" and "Pulse 2" are duty instruments 1 and 2, "Bass" is wave instrument 1; noise cells
// are empty, so theirs never shows.
constexpr std::array<std::int64_t, CHANNELS> CHANNEL_INSTRUMENTS = {1, 2, 1, 1};

// This keeps 4*N at or below 0xFFFFFFFF, so the total pattern count written as a 32-bit field
// always fits; the limit here is 1073741823 per channel.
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
    // Each column must hold exactly 64*N cells. With N=2, a column of 130 rows fails the remainder
    // test and one of 64 rows fails the quotient test. This check is what keeps the column reads
    // in to_module inside each vector.
    if (rows % ROWS_PER_PATTERN != 0 || rows / ROWS_PER_PATTERN != song.patterns) {
      throw Error(std::string(CHANNEL_NAMES[c]) + " column has " + std::to_string(rows) +
                  " rows where " + std::to_string(song.patterns) + " patterns need " +
                  std::to_string(song.patterns * ROWS_PER_PATTERN));
    }
  }
}

// A failing field names its instrument: "wave instrument 3: initial volume 300 does not fit ...".
void append_bank(Bytes& out, std::uint32_t type, const InstrumentBank& bank, const char* kind) {
  for (std::size_t i = 0; i < bank.size(); ++i) {
    try {
      out += _instrument(type, bank[i]);
    } catch (const Error& e) {
      // The instrument number is counted from 1, so a failing bank[0] is reported as "duty
      // instrument 1: ...".
      throw Error(kind + std::to_string(i + 1) + ": " + e.what());
    }
  }
}

}  // namespace

Module to_module(const Song& song) {
  // This check runs before n is used, so the grid indexing further down relies on it having
  // passed.
  check_song(song);
  const std::size_t n = song.patterns;

  Module module;
  module.name = song.name;
  module.artist = song.artist;
  module.comment = song.comment;

  module.duty_instruments[0].name = "Pulse 1";
  module.duty_instruments[0].duty = song.p1_duty;
  module.duty_instruments[0].initial_volume = song.p1_volume;
  module.duty_instruments[1].name = "Pulse 2";
  module.duty_instruments[1].duty = song.p2_duty;
  module.duty_instruments[1].initial_volume = song.p2_volume;
  module.wave_instruments[0].name = "Bass";
  // Every wave instrument gets the level, not only Bass; only waves[0] comes from the song.
  for (Instrument& wave : module.wave_instruments) wave.wave_output_level = song.wave_level;
  module.waves[0] = song.wave;
  module.ticks_per_row = song.ticks_per_row;

  // Channel c owns patterns c*N+1 .. c*N+N, in grid order.
  module.patterns.resize(CHANNELS * n);
  // This is a running pattern number, counted from 1 across all channels, and slot index-1 holds
  // its pattern. With N=3, Pulse 2 gets 4..6 and Noise gets 10..12.
  std::int64_t index = 1;
  for (std::size_t c = 0; c < CHANNELS; ++c) {
    module.orders[c].reserve(n);
    const std::uint8_t* column = song.grid[c].data();
    const auto instrument = static_cast<std::uint8_t>(CHANNEL_INSTRUMENTS[c]);
    for (std::size_t k = 0; k < n; ++k, ++index) {
      Pattern& pattern = module.patterns[static_cast<std::size_t>(index - 1)];
      for (std::size_t row = 0; row < ROWS_PER_PATTERN; ++row) {
        const std::uint8_t note = column[k * ROWS_PER_PATTERN + row];
        pattern[row].note = note;
        // An empty cell carries instrument 0, so only a cell that holds a note names its channel's
        // instrument.
        pattern[row].instrument = note != EMPTY_NOTE ? instrument : 0;
      }
      module.orders[c].push_back(index);
    }
  }
  return module;
}

void check_orders(const Module& module) {
  // Channel 0's length is the reference length. If Pulse 1 has 3 entries and Wave has 2, the error
  // message names both counts.
  const std::size_t length = module.orders[0].size();
  for (std::size_t c = 0; c < CHANNELS; ++c) {
    if (module.orders[c].size() != length) {
      throw Error(std::string(CHANNEL_NAMES[c]) + " order list has " +
                  std::to_string(module.orders[c].size()) + " entries where " +
                  std::string(CHANNEL_NAMES[0]) + " has " + std::to_string(length));
    }
    for (const std::int64_t entry : module.orders[c]) {
      // The entry is converted to unsigned only after the entry < 1 test has passed. With 8
      // patterns, an entry of 9 is refused.
      if (entry < 1 || static_cast<std::uint64_t>(entry) > module.patterns.size()) {
        throw Error(std::string(CHANNEL_NAMES[c]) + " order list names pattern " +
                    std::to_string(entry) + ", which the song does not have");
      }
    }
  }
}

Bytes song_bytes(const Song& song) {
  return module_bytes(to_module(song));
}

Bytes module_bytes(const Module& module) {
  // Bad order lists are refused before any bytes are built.
  check_orders(module);
  const std::size_t patterns = module.patterns.size();

  Bytes out;
  std::size_t order_entries = 0;
  for (const auto& list : module.orders) order_entries += list.size();
  out.reserve(song_size(0) + PATTERN_SIZE * patterns + 4 * order_entries);
  out += _u32(FORMAT_VERSION);
  out += _shortstr(module.name);
  out += _shortstr(module.artist);
  out += _shortstr(module.comment);

  append_bank(out, DUTY_INSTRUMENT, module.duty_instruments, "duty instrument ");
  append_bank(out, WAVE_INSTRUMENT, module.wave_instruments, "wave instrument ");
  append_bank(out, NOISE_INSTRUMENT, module.noise_instruments, "noise instrument ");

  for (std::size_t w = 0; w < WAVE_TABLE_SIZE; ++w) {
    for (const std::uint8_t sample : module.waves[w]) {
      if (sample > 15) {
        throw Error("wave " + std::to_string(w) + " sample " + std::to_string(sample) +
                    " does not fit its four bits (0 to 15)");
      }
      out += static_cast<char>(sample);
    }
  }

  out += _u32(module.ticks_per_row, "ticks per row");
  out += _flag(module.timer_tempo ? 1 : 0);
  out += _u32(module.timer_divider, "timer divider");
  out += _u32(static_cast<std::int64_t>(patterns), "number of patterns");
  for (std::size_t i = 0; i < patterns; ++i) {
    // Each pattern is written with its 1-based number, the same number the order entries use.
    detail::append_pattern(out, static_cast<std::int64_t>(i + 1), module.patterns[i]);
  }
  out += _order(module.orders);

  for (std::size_t i = 0; i < ROUTINE_COUNT; ++i) out += _u32(0);  // empty routine text
  return out;
}

void write_module(const std::filesystem::path& path, const Module& module) {
  // All bytes are built first, so a field that does not fit throws before write_file touches the
  // target.
  const Bytes bytes = module_bytes(module);
  detail::SystemFileOps ops;
  detail::write_file(path, bytes, ops);
}

}  // namespace tessivar::songfile
