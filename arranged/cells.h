#pragma once

// The arranged conversion's cell stages: every row of every channel as the tracker holds it.
// write_cells puts each voice's note with its instrument, note delay (7xx) or arpeggio (0xy)
// in its row, carries arpeggios over the rows the chord sounds (and brings the note's own pitch
// back after them while it sounds on), cuts notes where they end (Exx), and does the same for
// the drum hits on the noise channel; write_speeds then adds an Fxx on every row whose speed
// changes.

#include <array>
#include <cstdint>
#include <vector>

#include "arranged/drums.h"
#include "arranged/instruments.h"
#include "arranged/row_timing.h"
#include "arranged/voices.h"
#include "midi/performance.h"
#include "report/report.h"
#include "songfile/module.h"

namespace tessivar {

using Columns = std::array<std::vector<songfile::Cell>, songfile::CHANNEL_COUNT>;

// What the report counted of the effects that gave way to a speed, a jump or a break: each
// delayed note then plays on its row's first tick (moved, no longer delayed), each cut note rings
// on, and a vibrato row or a bend's move (a portamento) is lost.
struct GaveWay {
  std::array<std::int64_t, songfile::CHANNEL_COUNT> delays{};
  std::array<std::int64_t, songfile::CHANNEL_COUNT> cuts{};
  std::int64_t vibrato_rows = 0;
  std::int64_t bend_moves = 0;

  void add(const GaveWay& other);
  // Takes them off the counts of the report, which has every stage's counts.
  void correct(ConversionReport& report) const;
};

// The cell of `row` that takes a song-wide effect (songfile::effect_column), its effect counted in
// `gave_way` before the caller writes over it.
songfile::Cell& song_wide_cell(Columns& columns, std::size_t row, GaveWay& gave_way);

struct Cells {
  Columns columns;  // Pulse 1, Pulse 2, Wave, Noise; every row of the song
  // What each channel kept, folded, delayed, moved and cut.
  std::array<ChannelReport, songfile::CHANNEL_COUNT> channels;
  std::int64_t start_speed = 0;    // the header's ticks per row
  std::int64_t speed_changes = 0;  // Fxx effects written
  GaveWay gave_way;                // to the speeds
};

Cells write_cells(const Performance& performance, const RowTiming& timing, const Voices& voices,
                  const DrumHits& drums, const Instruments& instruments,
                  const std::vector<float>& loudness, const PitchedChannels& channels);

// Moves the note sounding on pitched channel `channel` (0..2) to note code `code` without a new
// trigger: the note alone on a pulse channel (without an instrument the driver changes the pitch
// and leaves the note sounding), with a tone portamento 3FF on the wave channel, where a note
// without an instrument would silence it.
void move_without_trigger(songfile::Cell& cell, std::size_t channel, int code);

// The first row's speed in the header when it fits the tracker's range, every change as Fxx on
// its row: in an empty effect slot, else in place of the least harmful effect (song_wide_cell).
Cells write_speeds(Cells cells, const RowTiming& timing);

// How far from the file the onsets play, as the song's cells (`song`, from row `start_row` of
// `timing` on, where the song starts at the file's `start_seconds`) hold them: a note delay that
// gave way to a speed, a break or a jump plays on its row's first tick. In milliseconds.
struct OnsetErrors {
  double largest_ms = 0;
  double median_ms = 0;
};
OnsetErrors onset_errors(const Performance& performance, const RowTiming& timing,
                         const Voices& voices, const DrumHits& drums, const Columns& song,
                         std::size_t start_row, double start_seconds);

}  // namespace tessivar
