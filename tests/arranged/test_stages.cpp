// The arranged conversion's stages, each run alone on what the stage before it would hand over.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "arranged/cells.h"
#include "arranged/drums.h"
#include "arranged/loudness.h"
#include "arranged/parts.h"
#include "arranged/patterns.h"
#include "arranged/row_timing.h"
#include "arranged/voices.h"
#include "support/midi_builder.h"

namespace tessivar {
namespace {

using songfile::Cell;
using songfile::Effect;

Performance performance_of(const midi::File& file) {
  const std::string bytes = file.bytes();
  return read_performance(midi::data(bytes), bytes.size());
}

// 64 rows at 4 a beat and 120 BPM on the vertical blank: 7 or 8 ticks a row.
RowTiming steady_rows() {
  return plan_rows(TempoMap(96, {}), 4, 64, DriverClock{});
}

TEST(PlaceDrums, KeepsTheMostImportantHitOfARowWhicheverComesFirst) {
  midi::File file(96);
  // Row 0: closed hi-hat then kick; row 4: kick then closed hi-hat, softly; row 8: a snare.
  file.track()
      .note_on(0, 42, 100, 9)
      .note_on(0, 36, 100, 9)
      .note_off(24, 42, 9)
      .note_off(0, 36, 9)
      .note_on(72, 36, 40, 9)
      .note_on(0, 42, 40, 9)
      .note_off(24, 36, 9)
      .note_off(0, 42, 9)
      .note_on(72, 38, 100, 9)
      .note_off(24, 38, 9)
      .note_on(0, 60, 100)
      .note_off(24, 60);
  const Performance performance = performance_of(file);
  const Parts parts = split_parts(performance);
  ASSERT_EQ(parts.drums.size(), 5u);
  ASSERT_EQ(parts.pitched.size(), 1u);

  const DrumHits drums =
      place_drums(performance, parts.drums, steady_rows(), note_loudness(performance, true));
  ASSERT_EQ(drums.hits.size(), 3u);
  EXPECT_EQ(drums.dropped, 2);
  EXPECT_EQ(drums.hits[0].row, 0u);
  EXPECT_EQ(drums.hits[0].drum, Drum::kick);
  EXPECT_FALSE(drums.hits[0].soft);
  EXPECT_EQ(drums.hits[1].row, 4u);
  EXPECT_EQ(drums.hits[1].drum, Drum::kick);
  EXPECT_TRUE(drums.hits[1].soft);
  EXPECT_EQ(drums.hits[2].drum, Drum::snare);
}

// A note from the song's end on never plays: none is placed, however many there are, and the
// one past the grid's 64 rows, which the grid puts in its last row, neither when that row is the
// end.
// However many notes there are and wherever the loudest stands (the first, the last, one
// between), normalising brings it to full level and the others by the same factor.
TEST(NoteLoudness, NormalisesByTheLoudestNoteWhereverItStands) {
  for (int count = 1; count <= 9; ++count) {
    for (int loudest = 0; loudest < count; ++loudest) {
      Performance performance;
      for (int i = 0; i < count; ++i) {
        const std::int64_t velocity = i == loudest ? 100 : 50;
        performance.notes.push_back({i * 24, 60, 0, i * 24 + 12, velocity & 127, 0});
      }
      const std::vector<float> loudness = note_loudness(performance, true);
      ASSERT_EQ(loudness.size(), static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) {
        EXPECT_FLOAT_EQ(loudness[static_cast<std::size_t>(i)], i == loudest ? 1.0f : 0.25f)
            << count << " notes, the loudest at " << loudest << ", note " << i;
      }
    }
  }
}

TEST(PlaceNotes, LeavesOutTheNotesFromTheSongsEndOn) {
  midi::File file(96);
  // Rows 0, 4, 8 and 12 a beat apart, then one 100 beats on, past the 64 rows.
  auto& track = file.track();
  for (int beat = 0; beat < 4; ++beat)
    track.note_on(beat == 0 ? 0 : 72, 60 + beat, 100).note_off(24, 60 + beat);
  track.note_on(96 * 96 + 72, 72, 100).note_off(24, 72);
  const Performance performance = performance_of(file);
  const Parts parts = split_parts(performance);
  const RowTiming timing = steady_rows();
  const struct {
    std::size_t end_row;
    std::vector<std::size_t> rows;
  } cases[] = {{8, {0, 4}}, {9, {0, 4, 8}}, {1, {0}}, {63, {0, 4, 8, 12}}};
  for (const auto& c : cases) {
    std::vector<std::size_t> rows;
    for (const PlacedNote& n : place_notes(performance, parts, timing, c.end_row))
      rows.push_back(n.place.row);
    EXPECT_EQ(rows, c.rows) << "end row " << c.end_row;
  }
  // Nothing is lost before the end: every note is placed when the song holds all the rows.
  EXPECT_EQ(place_notes(performance, parts, timing, 64).size(), 5u);
}

// Chords whose notes start together and end apart, then together: every note plays from its own
// start's place to its own end, whichever note before it shared the start or the end.
TEST(PlaceNotes, EachNoteOfAChordEndsAtItsOwnEnd) {
  midi::File file(96);
  file.track()
      .note_on(0, 60, 100)
      .note_on(0, 64, 100)
      .note_on(0, 67, 100)
      .note_off(24, 60)
      .note_off(24, 64)
      .note_off(48, 67)
      .note_on(0, 62, 100)
      .note_on(0, 65, 100)
      .note_off(30, 62)
      .note_off(0, 65);
  const Performance performance = performance_of(file);
  const Parts parts = split_parts(performance);
  const RowTiming timing = steady_rows();
  const std::vector<PlacedNote> placed = place_notes(performance, parts, timing, 64);
  ASSERT_EQ(placed.size(), performance.notes.size());
  for (const PlacedNote& o : placed) {
    const PerformedNote& n = performance.notes[o.note];
    const RowTiming::Place start = timing.place(performance.seconds(n.start_tick));
    EXPECT_EQ(o.place.row, start.row) << "note " << o.note;
    EXPECT_EQ(o.on, timing.row_ticks[start.row] + start.delay) << "note " << o.note;
    EXPECT_EQ(o.off, std::max(o.on + 1, timing.tick_of(performance.seconds(n.end_tick))))
        << "note " << o.note;
  }
  // The ends differ where the notes do: 24, 48 and 96 ticks in, then both at 126.
  std::vector<std::int64_t> offs;
  for (const PlacedNote& o : placed) offs.push_back(o.off);
  EXPECT_EQ(std::set<std::int64_t>(offs.begin(), offs.end()).size(), 4u);
}

TEST(WriteSpeeds, TakesAFreeSlotNoiseFirstElseALateNoteGivesWay) {
  // Rows of 6 ticks, but row 1 lasts 9: speed changes on rows 1 and 2.
  RowTiming timing;
  for (std::int64_t r = 0; r <= 64; ++r) timing.row_ticks.push_back(6 * r + (r >= 2 ? 3 : 0));
  const std::int64_t speed = 6;
  ASSERT_EQ(timing.speed(1), 9);

  Cells cells;
  for (auto& column : cells.columns) column.assign(timing.rows(), Cell{});
  // Row 1: every channel holds an effect; Pulse 2's is a note delay. Row 2: only Noise holds one.
  cells.columns[0][1] = {10, 1, Effect::note_cut, 3};
  cells.columns[1][1] = {12, 1, Effect::note_delay, 2};
  cells.columns[2][1] = {14, 1, Effect::note_cut, 4};
  cells.columns[3][1] = {20, 1, Effect::note_cut, 1};
  cells.columns[3][2] = {20, 1, Effect::note_cut, 1};
  cells.channels[1].delayed = 1;

  const Cells out = write_speeds(cells, timing);
  EXPECT_EQ(out.start_speed, speed);
  EXPECT_EQ(out.speed_changes, 2);
  EXPECT_EQ(out.columns[1][1].effect, Effect::set_speed);
  EXPECT_EQ(out.columns[1][1].param, speed + 3);
  EXPECT_EQ(out.columns[1][1].note, 12);  // the note stays, on the row's first tick
  // The report's counts, corrected: the note is no longer delayed but moved.
  ConversionReport report;
  report.channels = out.channels;
  out.gave_way.correct(report);
  EXPECT_EQ(report.channels[1].delayed, 0);
  EXPECT_EQ(report.channels[1].moved, 1);
  EXPECT_EQ(out.columns[2][2].effect, Effect::set_speed);  // Wave's free slot before Pulse 2's
  EXPECT_EQ(out.columns[2][2].param, speed);
}

}  // namespace
}  // namespace tessivar
