#include "core/convert.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/error.h"
#include "core/choices.h"
#include "core/rounding.h"

namespace tessivar {

namespace {

constexpr std::int64_t BASE = -24;
constexpr std::int64_t MAX_ROWS =
    MAX_PATTERNS * static_cast<std::int64_t>(songfile::ROWS_PER_PATTERN);

// Floor division and its non-negative remainder, for any sign of the numerator.
std::pair<std::int64_t, std::int64_t> floor_divmod(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  std::int64_t r = a % b;
  if (r < 0) {
    --q;
    r += b;
  }
  return {q, r};
}

}  // namespace

int midi_to_uge(std::int64_t midi_note, std::int64_t octave_shift) {
  // n = midi_note + BASE + 12*shift = 12*k + pc, with pc the pitch class and
  // k = octave + BASE/12 + shift. Only k's range matters: below 0 the note folds up to
  // octave 0, above 5 down to octave 5. Compare instead of adding, so nothing overflows.
  const auto [octave, pc] = floor_divmod(midi_note, 12);
  const std::int64_t lowest = -BASE / 12 - octave;  // k < 0  <=>  shift < lowest
  if (octave_shift < lowest) return static_cast<int>(pc);
  if (octave_shift > lowest + 5) return static_cast<int>(60 + pc);
  const std::int64_t k = octave_shift - lowest;
  return static_cast<int>(12 * k + pc);
}

songfile::Song build_song(const NoteList& notes, const ConversionSettings& cfg) {
  if (notes.notes.empty()) throw Error("No notes found in MIDI file.");

  const std::int64_t unit = std::max<std::int64_t>(1, notes.ticks_per_beat / 4);

  // The list is sorted by tick, so the last note lands on the highest row: check the limit
  // before allocating anything sized by it.
  const std::int64_t last_row = divide_half_even(notes.notes.back().tick, unit);
  if (last_row >= MAX_ROWS) {
    throw Error("A note starts at row " + std::to_string(last_row) + ", past the song's limit of " +
                std::to_string(MAX_PATTERNS) + " patterns (" + std::to_string(MAX_ROWS) +
                " rows).");
  }
  const auto patterns = static_cast<std::size_t>(last_row / 64 + 1);
  const std::size_t rows = patterns * songfile::ROWS_PER_PATTERN;

  // Resolve the choices first: an unknown name fails before any work is done on the grid.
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
  song.patterns = patterns;
  for (auto& column : song.grid) column.assign(rows, songfile::EMPTY_NOTE);

  // Each row keeps the highest note of each band. The notes come sorted by tick, so every
  // row's notes arrive together; highest-per-band is order-independent anyway.
  constexpr int NONE = -1;
  const auto flush = [&](std::int64_t row, const int(&best)[3]) {
    const std::int64_t shifts[3] = {cfg.p1_octave, cfg.p2_octave, cfg.wave_octave};
    for (int band = 0; band < 3; ++band) {
      if (best[band] != NONE) {
        song.grid[band][static_cast<std::size_t>(row)] =
            static_cast<std::uint8_t>(midi_to_uge(best[band], shifts[band]));
      }
    }
  };
  std::int64_t row = NONE;
  int best[3] = {NONE, NONE, NONE};
  for (const NoteEvent& event : notes.notes) {
    const std::int64_t r = divide_half_even(event.tick, unit);
    if (r != row) {
      if (row != NONE) flush(row, best);
      row = r;
      std::fill(std::begin(best), std::end(best), NONE);
    }
    const int band = event.note >= cfg.p1_threshold ? 0 : event.note >= cfg.p2_threshold ? 1 : 2;
    best[band] = std::max(best[band], static_cast<int>(event.note));
  }
  flush(row, best);
  return song;
}

void convert(const std::filesystem::path& midi_path, const std::filesystem::path& uge_path,
             const ConversionSettings& cfg) {
  songfile::write_song(uge_path, build_song(extract_notes(midi_path), cfg));
}

}  // namespace tessivar
