#pragma once

// The whole tracker song as the file holds it: every instrument of the three banks, the sixteen
// waves, the tempo, the patterns with their cells' instruments and effects, and the four order
// lists. The plain conversion fills it from a Song (to_module); the arranged conversion fills it
// directly, and the player reads it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "songfile/song.h"

namespace tessivar::songfile {

// The song's channels, in the order of its columns and order lists.
enum Channel { PULSE_1, PULSE_2, WAVE, NOISE };
inline constexpr std::size_t CHANNEL_COUNT = 4;
inline constexpr std::size_t BANK_SIZE = 15;  // instruments 1..15 of each kind
inline constexpr std::size_t WAVE_TABLE_SIZE = 16;
inline constexpr std::uint8_t LAST_NOTE = 71;  // note codes 0..71: C3 to B8
inline constexpr std::array<const char*, CHANNEL_COUNT> CHANNEL_NAMES = {"Pulse 1", "Pulse 2",
                                                                         "Wave", "Noise"};

// The effect column: the code is the effect's hex digit as the tracker shows it.
enum class Effect : std::uint8_t {
  arpeggio = 0x0,  // 0xy; 000 is "no effect"
  porta_up = 0x1,
  porta_down = 0x2,
  tone_porta = 0x3,
  vibrato = 0x4,
  master_volume = 0x5,
  call_routine = 0x6,
  note_delay = 0x7,
  panning = 0x8,
  duty = 0x9,
  volume_slide = 0xA,
  position_jump = 0xB,
  set_volume = 0xC,
  pattern_break = 0xD,
  note_cut = 0xE,
  set_speed = 0xF,
};

struct Cell {
  std::uint8_t note = EMPTY_NOTE;  // 0..71, or EMPTY_NOTE
  std::uint8_t instrument = 0;     // 1..15 of the channel's kind; 0 keeps the current one
  Effect effect = Effect::arpeggio;
  std::uint8_t param = 0;

  friend bool operator==(const Cell& a, const Cell& b) {
    return a.note == b.note && a.instrument == b.instrument && a.effect == b.effect &&
           a.param == b.param;
  }
  friend bool operator!=(const Cell& a, const Cell& b) { return !(a == b); }
};

// Whether the cell's effect column holds anything: 000 is "no effect".
inline bool has_effect(const Cell& cell) {
  return cell.effect != Effect::arpeggio || cell.param != 0;
}

using Pattern = std::array<Cell, ROWS_PER_PATTERN>;

// One instrument record. Which fields a kind uses: duty instruments the length, envelope,
// frequency sweep and duty; wave instruments the length, output level and wave index; noise
// instruments the length, envelope and noise mode. The rest are written as given.
struct Instrument {
  std::string name;
  std::int64_t length = 0;  // 0..63, counted in 1/256 s, when length_enabled
  bool length_enabled = false;
  std::int64_t initial_volume = 15;         // 0..15
  std::int64_t volume_sweep_direction = 0;  // 0 louder, 1 softer
  std::int64_t volume_sweep_change = 0;     // 0 holds the volume; 1..7 the envelope's pace
  std::int64_t frequency_sweep_time = 0;
  std::int64_t frequency_sweep_direction = 0;
  std::int64_t frequency_sweep_shift = 0;
  std::int64_t duty = 2;                // 0 12.5%, 1 25%, 2 50%, 3 75%
  std::int64_t wave_output_level = 0;   // 0 mute, 1 100%, 2 50%, 3 25%
  std::int64_t wave_index = 0;          // 0..15
  std::int64_t noise_counter_step = 0;  // 0 15-bit, 1 7-bit noise
  bool subpattern_enabled = false;
  Pattern subpattern{};  // in a sub-pattern the instrument field holds the jump target
};

using InstrumentBank = std::array<Instrument, BANK_SIZE>;

struct Module {
  std::string name;
  std::string artist;
  std::string comment;
  InstrumentBank duty_instruments;
  InstrumentBank wave_instruments;
  InstrumentBank noise_instruments;
  std::array<std::array<std::uint8_t, 32>, WAVE_TABLE_SIZE> waves{};
  std::int64_t ticks_per_row = 6;
  bool timer_tempo = false;
  std::int64_t timer_divider = 1;  // ticks at 4096 / (256 - divider) Hz when timer_tempo
  // Pattern i is written with index i + 1; the order lists name patterns by that index.
  std::vector<Pattern> patterns;
  // Per channel, the patterns played in turn; all four lists have the same length.
  std::array<std::vector<std::int64_t>, CHANNEL_COUNT> orders;
};

// The plain song as a module: its fixed instrument banks, one pattern per channel and 64 rows,
// and each channel's patterns in order.
Module to_module(const Song& song);

// Throws Error when the order lists are uneven or name a pattern the song does not have: the
// tracker steps all four channels through one order table.
void check_orders(const Module& module);

// The whole file. Throws Error for a value that does not fit its field, a cell the tracker
// cannot read (an instrument above 15, a note past 71), or order lists that are uneven or name a
// pattern that does not exist.
Bytes module_bytes(const Module& module);

// Builds the file in memory, then writes it to a temporary file beside the file `path` names and
// renames it over that file. A symbolic link is followed and stays; only a regular file is
// replaced, and it keeps its permissions. On any failure nothing is left behind and an existing
// file stays as it was.
void write_module(const std::filesystem::path& path, const Module& module);

}  // namespace tessivar::songfile
