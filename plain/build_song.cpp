/*
 * Turns the grid that RowNotes gathers into a song. add puts each note in cell row × 3 + band and
 * keeps the highest pitch there, plus one. make_room grows the cells and notes any row past the
 * limit in past_limit_. build_song then checks last_row against the limit, fills the header, lays
 * out whole patterns of empty columns and writes each cell's note code. With details, add_details
 * also tracks which note each cell keeps, for kept_counts.
 */
#include "plain/build_song.h"

#include <algorithm>
#include <string>

#include "base/error.h"
#include "midi/performance.h"
#include "settings/choices.h"
#include "songfile/module.h"

namespace tessivar {

namespace {

constexpr auto ROWS_PER_PATTERN = static_cast<std::int64_t>(songfile::ROWS_PER_PATTERN);
// The first growth gives room for sixteen patterns in all bands, so a small file grows once.
constexpr std::size_t ROWS_GROWN = 16 * songfile::ROWS_PER_PATTERN;  // the least a grid grows by

// The row limit: how many patterns hold rows up to `last_row`, or Error past the song's limit.
std::size_t patterns_for(std::int64_t last_row) {
  // last_row may be a row that make_room refused, so this is where a note past the limit fails.
  if (last_row >= RowNotes::MAX_ROWS) {
    throw Error("A note starts at row " + std::to_string(last_row) + ", past the song's limit of " +
                std::to_string(songfile::MAX_PATTERNS) + " patterns (" +
                std::to_string(RowNotes::MAX_ROWS) + " rows).");
  }
  return static_cast<std::size_t>(last_row / ROWS_PER_PATTERN + 1);
}

// The song's texts, instruments and speed from the settings, without notes. The choices are
// resolved here, so an unknown name fails before the grid is laid out.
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

}  // namespace

// A sixteenth is a quarter beat. Below four ticks per beat it would be 0, and row_of divides by
// it, so it is at least 1. At 480 ticks per beat, a row is 120 ticks.
RowNotes::RowNotes(std::int64_t ticks_per_beat, const ConversionSettings& cfg, bool details)
    : unit_(std::max<std::int64_t>(1, ticks_per_beat / 4)),
      shifts_{cfg.p1_octave, cfg.p2_octave, cfg.wave_octave},
      details_(details) {
  for (int note = 0; note < 128; ++note) {
    bands_[static_cast<std::size_t>(note)] = note >= cfg.p1_threshold   ? 0
                                             : note >= cfg.p2_threshold ? 1
                                                                        : 2;
  }
}

// Doubling, never past the song's limit: rows come in any order.
bool RowNotes::make_room(std::int64_t row, std::size_t cell) {
  if (row >= MAX_ROWS) {
    past_limit_ = std::max(past_limit_, row);
    return false;
  }
  constexpr auto most = static_cast<std::size_t>(MAX_ROWS) * BANDS;
  // The new size is the cell asked for, twice the present size or the first growth, whichever is
  // largest, and never more than MAX_ROWS rows.
  const std::size_t size =
      std::min(most, std::max({cell + 1, 2 * highest_.size(), ROWS_GROWN * BANDS}));
  highest_.resize(size, 0);
  if (details_) kept_.resize(size);
  return true;
}

std::int64_t RowNotes::last_row() const {
  if (past_limit_ >= 0) return past_limit_;
  // The last cell written: the rows grow ahead of the notes, by doubling at most.
  for (std::size_t cell = highest_.size(); cell > 0; --cell) {
    if (highest_[cell - 1] != 0) return static_cast<std::int64_t>((cell - 1) / BANDS);
  }
  return -1;
}

void RowNotes::add_details(const PlainNote& note, std::size_t cell) {
  ++added_[cell % BANDS];
  // This is read before add stores the note, so it is the cell's note until now, or -1. A higher
  // pitch, or an equal one that starts earlier, becomes the kept note.
  const int highest = highest_[cell] - 1;
  Kept& kept = kept_[cell];
  if (note.pitch > highest || (note.pitch == highest && note.start < kept.start)) {
    kept = {note.start, note.channel == DRUM_CHANNEL};
  }
}

std::array<RowNotes::Counts, RowNotes::BANDS> RowNotes::kept_counts() const {
  std::array<Counts, BANDS> counts{};
  for (std::size_t cell = 0; cell < kept_.size(); ++cell) {
    const int pitch = highest_[cell] - 1;
    if (pitch < 0) continue;
    const std::size_t band = cell % BANDS;
    Counts& c = counts[band];
    ++c.kept;
    // A code outside 0..LAST_NOTE, which is the pitch less 24 plus twelve per octave of shift,
    // counts as folded.
    const std::int64_t code = pitch - 24 + 12 * shifts_[band];
    if (code < 0 || code > songfile::LAST_NOTE) ++c.folded;
    // At a unit of 120, a start of 130 was rounded onto row 1, so it counts as moved.
    if (kept_[cell].start % unit_ != 0) ++c.moved;
    if (kept_[cell].drum) ++c.drums;
  }
  for (std::size_t band = 0; band < BANDS; ++band) {
    // Every other note added to the band lost its cell.
    counts[band].dropped_row = added_[band] - counts[band].kept;
  }
  return counts;
}

songfile::Song build_song(const RowNotes& rows, const ConversionSettings& cfg) {
  // When every note lay past the limit, this test still passes, because last_row returns that row.
  // patterns_for then throws.
  if (rows.empty()) throw Error("No notes found in MIDI file.");
  // Check the limit before allocating anything sized by it.
  const std::size_t patterns = patterns_for(rows.last_row());
  songfile::Song song = song_header(cfg);
  song.patterns = patterns;
  const std::int64_t shifts[RowNotes::BANDS] = {cfg.p1_octave, cfg.p2_octave, cfg.wave_octave};
  // Each band's 128 codes are worked out once, so the row loop is one lookup per cell.
  std::array<std::array<std::uint8_t, 128>, RowNotes::BANDS> codes;
  for (std::size_t band = 0; band < RowNotes::BANDS; ++band) {
    for (int note = 0; note < 128; ++note) {
      codes[band][static_cast<std::size_t>(note)] =
          static_cast<std::uint8_t>(songfile::midi_to_uge(note, shifts[band]));
    }
  }
  for (auto& column : song.grid) {
    column.assign(patterns * songfile::ROWS_PER_PATTERN, songfile::EMPTY_NOTE);
  }
  const std::int64_t last_row = rows.last_row();
  for (std::int64_t row = 0; row <= last_row; ++row) {
    for (int band = 0; band < RowNotes::BANDS; ++band) {
      const int note = rows.highest(row, band);
      if (note >= 0) {
        song.grid[static_cast<std::size_t>(band)][static_cast<std::size_t>(row)] =
            codes[static_cast<std::size_t>(band)][static_cast<std::size_t>(note)];
      }
    }
  }
  return song;
}

}  // namespace tessivar
