#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/rounding.h"
#include "plain/extract_notes.h"
#include "settings/settings.h"
#include "songfile/note_code.h"
#include "songfile/song.h"

namespace tessivar {

// The notes the plain song keeps. A note's row is its start in sixteenths (a quarter of a beat,
// at least one tick), rounded to the nearest row, a half to the even one; of each row's notes
// the song keeps the highest of each band (Pulse 1 from the Pulse 1 threshold up, Pulse 2 from
// its own, Wave below). The highest does not depend on the order the notes come in, so they are
// added as the file ends them, and nothing but the rows is kept.
class RowNotes {
 public:
  static constexpr std::int64_t MAX_ROWS =
      songfile::MAX_PATTERNS * static_cast<std::int64_t>(songfile::ROWS_PER_PATTERN);
  static constexpr int BANDS = 3;

  // With `details`, which note each cell keeps is noted too, for a report (kept_counts).
  RowNotes(std::int64_t ticks_per_beat, const ConversionSettings& cfg, bool details = false);

  void add(const PlainNote& note) {
    const std::int64_t row = row_of(note.start);
    const std::size_t cell = static_cast<std::size_t>(row) * BANDS + bands_[note.pitch & 127];
    // Past what the rows hold so far, or past the song's limit (build_song then refuses it).
    if (cell >= highest_.size() && !make_room(row, cell)) return;
    if (details_) add_details(note, cell);
    const auto code = static_cast<std::uint8_t>(note.pitch + 1);
    highest_[cell] = std::max(highest_[cell], code);
  }

  std::int64_t row_of(std::int64_t tick) const { return divide_half_even(tick, unit_); }
  bool empty() const { return last_row() < 0; }
  // The row of the latest note, past the limit or not; -1 when empty.
  std::int64_t last_row() const;
  // The highest note of `band` in `row` (below last_row() and MAX_ROWS), or -1 when none.
  int highest(std::int64_t row, int band) const {
    const auto cell = static_cast<std::size_t>(row) * BANDS + static_cast<std::size_t>(band);
    return cell < highest_.size() ? highest_[cell] - 1 : -1;
  }

  // Per band, what the song kept and dropped of the notes added. Of notes of equal pitch in a
  // cell the earliest counts as the kept one (of equal starts, the first added).
  struct Counts {
    std::int64_t kept = 0;         // cells written
    std::int64_t dropped_row = 0;  // notes that lost their cell to a higher one (or an equal)
    std::int64_t folded = 0;       // kept notes moved by octaves into the channel's range
    std::int64_t moved = 0;        // kept notes that start off their row's tick
    std::int64_t drums = 0;        // kept notes struck on the percussion channel
  };
  // Only with `details`.
  std::array<Counts, BANDS> kept_counts() const;

 private:
  struct Kept {
    std::int64_t start = 0;
    bool drum = false;
  };

  // Grows the rows to hold `cell`; false, noting the row, when it is past the song's limit.
  bool make_room(std::int64_t row, std::size_t cell);
  void add_details(const PlainNote& note, std::size_t cell);

  std::int64_t unit_;
  std::array<std::uint8_t, 128> bands_;  // by note number: 0 Pulse 1, 1 Pulse 2, 2 Wave
  std::int64_t shifts_[BANDS];
  bool details_;
  std::int64_t past_limit_ = -1;
  std::vector<std::uint8_t> highest_;  // by row and band: the highest note + 1, 0 for none
  std::vector<Kept> kept_;             // with details, beside highest_
  std::array<std::int64_t, BANDS> added_{};
};

// The rows as the song the writer needs, with the texts, instruments and speed of `cfg`,
// without touching disk. Throws Error when there are no notes, for a note past the pattern
// limit or for an unknown choice name.
songfile::Song build_song(const RowNotes& rows, const ConversionSettings& cfg);

}  // namespace tessivar
