#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/error.h"
#include "plain/build_song.h"
#include "settings/choices.h"
#include "songfile/note_code.h"

namespace tessivar {
namespace {

using songfile::EMPTY_NOTE;
using songfile::midi_to_uge;
using testing::HasSubstr;
using testing::ThrowsMessage;

enum Column { P1 = 0, P2 = 1, WAVE = 2, NOISE = 3 };

// A note's start and number.
struct Onset {
  std::int64_t tick;
  int note;
};

// The rows of these notes, added in the order given, and with `details` which note each cell
// keeps.
RowNotes notes_of(std::int64_t ticks_per_beat, const std::vector<Onset>& onsets,
                  const ConversionSettings& cfg = {}, bool details = false) {
  RowNotes rows(ticks_per_beat, cfg, details);
  for (const Onset& o : onsets) {
    rows.add(PlainNote{o.tick, o.tick, static_cast<std::uint8_t>(o.note), 0});
  }
  return rows;
}

// Rows of `column` that hold a note, as (row, code) pairs.
std::vector<std::pair<std::size_t, int>> filled(const songfile::Song& song, Column column) {
  std::vector<std::pair<std::size_t, int>> out;
  const auto& cells = song.grid[column];
  for (std::size_t r = 0; r < cells.size(); ++r) {
    if (cells[r] != EMPTY_NOTE) out.emplace_back(r, cells[r]);
  }
  return out;
}

using Cells = std::vector<std::pair<std::size_t, int>>;

TEST(BuildSong, QuantisesOnsetsToRowsHalfToEven) {
  // 96 ticks per beat: a row is 24 ticks.
  const auto song = build_song(notes_of(96, {{12, 70}, {30, 71}, {36, 72}, {60, 73}}), {});
  // 12/24 = 0.5 -> row 0; 30/24 -> row 1; 36/24 = 1.5 -> row 2; 60/24 = 2.5 -> row 2.
  // Row 2 is one chord of 72 and 73: the higher goes to Pulse 1.
  EXPECT_EQ(filled(song, P1),
            (Cells{{0, midi_to_uge(70, -1)}, {1, midi_to_uge(71, -1)}, {2, midi_to_uge(73, -1)}}));
}

TEST(BuildSong, RowUnitComesFromTicksPerBeat) {
  const struct {
    const char* name;
    std::int64_t ticks_per_beat;
    int tick;
    std::size_t row;
  } cases[] = {
      {"98 ticks: unit 24, second beat on row 4", 98, 98, 4},
      {"3 ticks: unit 1, not 0", 3, 5, 5},
      {"0 ticks: unit 1", 0, 7, 7},
      {"leading silence kept", 96, 960, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto song = build_song(notes_of(c.ticks_per_beat, {{c.tick, 80}}), {});
    EXPECT_EQ(filled(song, P1), (Cells{{c.row, midi_to_uge(80, -1)}}));
  }
}

TEST(BuildSong, PatternCountCoversTheLastRow) {
  const struct {
    int tick;
    std::size_t patterns;
  } cases[] = {{0, 1}, {63, 1}, {64, 2}, {6400, 101}, {65535, 1024}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tick);
    // Ticks per beat 4: one tick per row.
    const auto song = build_song(notes_of(4, {{0, 60}, {c.tick, 60}}), {});
    EXPECT_EQ(song.patterns, c.patterns);
    for (const auto& column : song.grid) EXPECT_EQ(column.size(), 64 * c.patterns);
  }
}

TEST(BuildSong, RefusesNotesPastThePatternLimit) {
  EXPECT_THAT(
      [] {
        build_song(notes_of(4, {{0, 60}, {65536, 60}}), {});
      },
      ThrowsMessage<Error>(HasSubstr("row 65536")));
  EXPECT_THAT(
      [] {
        build_song(notes_of(4, {{MAX_TRACK_TICK, 60}}), {});
      },
      ThrowsMessage<Error>(HasSubstr("1024 patterns")));
}

TEST(BuildSong, SplitsEachRowAmongTheChannels) {
  ConversionSettings cfg;  // thresholds 65 and 55
  const auto song = build_song(notes_of(96,
                                        {
                                            {0, 60},
                                            {0, 64},
                                            {0, 67},  // 67 Pulse 1, 64 Pulse 2, 60 dropped
                                            {24, 65},
                                            {24, 55},  // equal to the thresholds
                                            {48, 30},
                                            {48, 54},  // both Wave: the higher wins
                                        },
                                        cfg),
                               cfg);
  EXPECT_EQ(filled(song, P1), (Cells{{0, midi_to_uge(67, -1)}, {1, midi_to_uge(65, -1)}}));
  EXPECT_EQ(filled(song, P2), (Cells{{0, midi_to_uge(64, -1)}, {1, midi_to_uge(55, -1)}}));
  EXPECT_EQ(filled(song, WAVE), (Cells{{2, midi_to_uge(54, 1)}}));
  EXPECT_TRUE(filled(song, NOISE).empty());
}

// The file hands notes over as they end, track by track: whatever order they come in, a row
// keeps the highest of each band.
TEST(BuildSong, TheOrderNotesComeInChangesNothing) {
  const std::vector<Onset> onsets = {{0, 60},  {0, 67},  {11, 66}, {13, 80}, {24, 54},
                                     {30, 30}, {36, 72}, {48, 56}, {47, 57}, {2000, 40}};
  const auto song = build_song(notes_of(96, onsets), {});
  std::vector<Onset> reversed(onsets.rbegin(), onsets.rend());
  std::vector<Onset> by_note = onsets;
  std::sort(by_note.begin(), by_note.end(), [](Onset a, Onset b) { return a.note > b.note; });
  for (const auto& order : {reversed, by_note}) {
    const auto other = build_song(notes_of(96, order), {});
    EXPECT_EQ(other.patterns, song.patterns);
    EXPECT_EQ(other.grid, song.grid);
  }
  EXPECT_EQ(filled(song, P1),
            (Cells{{0, midi_to_uge(67, -1)}, {1, midi_to_uge(80, -1)}, {2, midi_to_uge(72, -1)}}));
  EXPECT_EQ(filled(song, P2), (Cells{{0, midi_to_uge(60, -1)}, {2, midi_to_uge(57, -1)}}));
}

// What a report takes from the rows: per band the cells written and the notes that lost theirs,
// and of the note each cell kept whether it folds, starts off the row or is a drum hit.
TEST(BuildSong, CountsWhatEachBandKeptAndDropped) {
  RowNotes rows(96, {}, true);
  const auto add = [&](std::int64_t tick, int note, int channel) {
    rows.add(PlainNote{tick, tick + 1, static_cast<std::uint8_t>(note),
                       static_cast<std::uint8_t>(channel)});
  };
  add(3, 70, 0);    // Pulse 1, row 0: lost to the 72 after it
  add(0, 72, 0);    // kept, on its row's tick
  add(26, 127, 9);  // row 1: a drum hit, folded, off its tick
  add(24, 127, 0);  // the same note, earlier: kept in its place, on the tick
  add(48, 60, 9);   // Pulse 2: a drum hit kept
  add(72, 5, 0);    // Wave: folded
  add(70, 5, 0);    // equal, earlier, off the tick: the one kept
  const auto counts = rows.kept_counts();
  EXPECT_EQ(counts[0].kept, 2);
  EXPECT_EQ(counts[0].dropped_row, 2);
  EXPECT_EQ(counts[0].folded, 1);
  EXPECT_EQ(counts[0].moved, 0);
  EXPECT_EQ(counts[0].drums, 0);
  EXPECT_EQ(counts[1].kept, 1);
  EXPECT_EQ(counts[1].drums, 1);
  EXPECT_EQ(counts[2].kept, 1);
  EXPECT_EQ(counts[2].dropped_row, 1);
  EXPECT_EQ(counts[2].folded, 1);
  EXPECT_EQ(counts[2].moved, 1);
}

TEST(BuildSong, HighNotesLeaveTheOtherChannelsEmpty) {
  const auto song = build_song(notes_of(96, {{0, 70}, {24, 90}, {100, 127}}), {});
  EXPECT_EQ(filled(song, P1).size(), 3u);
  EXPECT_TRUE(filled(song, P2).empty());
  EXPECT_TRUE(filled(song, WAVE).empty());
  EXPECT_TRUE(filled(song, NOISE).empty());
}

TEST(BuildSong, CarriesTheSettingsAndResolvesTheChoices) {
  ConversionSettings cfg;
  cfg.song_name = "Name";
  cfg.artist = "Artist";
  cfg.comment = "";
  cfg.ticks_per_row = 300;
  cfg.p1_octave = 0;
  cfg.p2_octave = 2;
  cfg.wave_octave = -2;
  cfg.p1_duty = "12.5%";
  cfg.p2_duty = "75%";
  cfg.p1_volume = 300;  // passed on: the writer is the one that refuses it
  cfg.p2_volume = 3;
  cfg.waveform = "Organ";
  cfg.wave_level = "25%";
  const auto song = build_song(notes_of(96, {{0, 70}, {0, 60}, {0, 50}}, cfg), cfg);
  EXPECT_EQ(song.name, "Name");
  EXPECT_EQ(song.artist, "Artist");
  EXPECT_EQ(song.comment, "");
  EXPECT_EQ(song.ticks_per_row, 300);
  EXPECT_EQ(song.p1_duty, 0);
  EXPECT_EQ(song.p2_duty, 3);
  EXPECT_EQ(song.p1_volume, 300);
  EXPECT_EQ(song.p2_volume, 3);
  EXPECT_EQ(song.wave_level, 3);
  EXPECT_EQ(song.wave, wave_shape("Organ"));
  EXPECT_EQ(song.grid[P1][0], midi_to_uge(70, 0));
  EXPECT_EQ(song.grid[P2][0], midi_to_uge(60, 2));
  EXPECT_EQ(song.grid[WAVE][0], midi_to_uge(50, -2));
}

TEST(BuildSong, Failures) {
  EXPECT_THAT([] { build_song(notes_of(96, {}), {}); },
              ThrowsMessage<Error>(HasSubstr("No notes found in MIDI file.")));
  ConversionSettings cfg;
  cfg.waveform = "Noise";
  cfg.p1_duty = "10%";
  // Choices resolve in a fixed order: the waveform is reported first.
  EXPECT_THAT(
      [&] {
        build_song(notes_of(96, {{0, 60}}, cfg), cfg);
      },
      ThrowsMessage<Error>(HasSubstr("waveform \"Noise\"")));
}

}  // namespace
}  // namespace tessivar
