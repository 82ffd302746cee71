#include "plain/build_song.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/rounding.h"
#include "settings/choices.h"
#include "songfile/note_code.h"

namespace tessivar {

namespace {

constexpr auto ROWS_PER_PATTERN = static_cast<std::int64_t>(songfile::ROWS_PER_PATTERN);
constexpr std::int64_t MAX_ROWS = songfile::MAX_PATTERNS * ROWS_PER_PATTERN;
constexpr std::int64_t NO_ROW = -1;

// A note's row: its start in sixteenths (a quarter of a beat, at least one tick), rounded to
// the nearest row, a half to the even one.
class Quantiser {
 public:
  explicit Quantiser(std::int64_t ticks_per_beat)
      : unit_(std::max<std::int64_t>(1, ticks_per_beat / 4)) {}
  std::int64_t operator()(std::int64_t tick) const { return divide_half_even(tick, unit_); }

 private:
  std::int64_t unit_;
};

// The row limit: how many patterns hold rows up to `last_row`, or Error past the song's limit.
std::size_t patterns_for(std::int64_t last_row) {
  if (last_row >= MAX_ROWS) {
    throw Error("A note starts at row " + std::to_string(last_row) + ", past the song's limit of " +
                std::to_string(songfile::MAX_PATTERNS) + " patterns (" + std::to_string(MAX_ROWS) +
                " rows).");
  }
  return static_cast<std::size_t>(last_row / ROWS_PER_PATTERN + 1);
}

// The song's texts, instruments and speed from the settings, without notes. The choices are
// resolved here, so an unknown name fails before any work is done on the grid.
songfile::Song song_header(const ConversionSettings& cfg) {
  songfile::Song song;
  song.wave = wave_shape(cfg.waveform);
  song.wave_level = level_code(cfg.wave_level);
  song.p1_duty = duty_code(cfg.p1_duty);
  song.p2_duty = duty_code(cfg.p2_duty);
  song.name = cfg.song_name;
  song.artist = cfg.artist;
  song.comment = cfg.comment;
  song.p1_volume = cfg.p1_volume;
  song.p2_volume = cfg.p2_volume;
  song.ticks_per_row = cfg.ticks_per_row;
  return song;
}

// Picks per band: of one row's notes, the highest of each band (Pulse 1 from the Pulse 1
// threshold up, Pulse 2 from its own, Wave below), written shifted to its channel's octave.
// Highest-per-band does not depend on the order the row's notes come in.
class BandPicker {
 public:
  explicit BandPicker(const ConversionSettings& cfg)
      : p1_threshold_(cfg.p1_threshold),
        p2_threshold_(cfg.p2_threshold),
        shifts_{cfg.p1_octave, cfg.p2_octave, cfg.wave_octave} {}

  void clear() { std::fill(std::begin(best_), std::end(best_), NONE); }

  void add(std::int64_t note) {
    const int band = note >= p1_threshold_ ? 0 : note >= p2_threshold_ ? 1 : 2;
    best_[band] = std::max(best_[band], static_cast<int>(note));
  }

  void write_row(std::int64_t row, decltype(songfile::Song::grid)& grid) const {
    for (int band = 0; band < 3; ++band) {
      if (best_[band] != NONE) {
        grid[band][static_cast<std::size_t>(row)] =
            static_cast<std::uint8_t>(songfile::midi_to_uge(best_[band], shifts_[band]));
      }
    }
  }

 private:
  static constexpr int NONE = -1;
  std::int64_t p1_threshold_;
  std::int64_t p2_threshold_;
  std::int64_t shifts_[3];
  int best_[3] = {NONE, NONE, NONE};
};

}  // namespace

songfile::Song build_song(const NoteList& notes, const ConversionSettings& cfg) {
  if (notes.notes.empty()) throw Error("No notes found in MIDI file.");

  const Quantiser quantise(notes.ticks_per_beat);
  // The list is sorted by tick, so the last note lands on the highest row: check the limit
  // before allocating anything sized by it.
  const std::size_t patterns = patterns_for(quantise(notes.notes.back().tick));
  songfile::Song song = song_header(cfg);
  song.patterns = patterns;
  for (auto& column : song.grid) {
    column.assign(patterns * songfile::ROWS_PER_PATTERN, songfile::EMPTY_NOTE);
  }

  // One pass: quantise each note and pick per band. The notes come sorted by tick, so every
  // row's notes arrive together.
  BandPicker pick(cfg);
  std::int64_t row = NO_ROW;
  for (const NoteEvent& event : notes.notes) {
    const std::int64_t r = quantise(event.tick);
    if (r != row) {
      if (row != NO_ROW) pick.write_row(row, song.grid);
      row = r;
      pick.clear();
    }
    pick.add(event.note);
  }
  pick.write_row(row, song.grid);
  return song;
}

}  // namespace tessivar
