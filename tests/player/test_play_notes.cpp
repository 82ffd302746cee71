/*
 * Tests the player against small songs built in code: each case edits a blank module from
 * module_builder.h, plays it with play_notes or perform, and compares the result with an expected
 * list. heard() turns each PlayedNote's seconds into ticks, so expected times read as row × speed
 * + tick offset. Cases run in tables with SCOPED_TRACE naming the failing one, and every case
 * starts from a fresh module, so no state is shared between them. Beyond timing, the file checks
 * the pitch and noise tables, the errors perform raises, an empty song, and a seeded random run
 * that checks invariants over many generated songs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <vector>

#include "base/error.h"
#include "module_builder.h"
#include "player/play_notes.h"
#include "player/render.h"
#include "player/tables.h"

namespace tessivar::player {
namespace {

using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::ThrowsMessage;
using namespace testing_util;

// Length of one driver tick in seconds; dividing a played time by it gives ticks, so expected
// values stay whole numbers such as 6 for one row at speed 6.
constexpr double TICK = 1.0 / VBLANK_HZ;

// A played note with its times in ticks, so that cases read as the tracker counts.
struct Heard {
  // Expected notes list volume only when it differs from the full 15, so most cases give four
  // fields.
  int channel;
  double start;
  double end;
  int note;
  int volume = 15;
  // Times come from seconds divided by TICK, so they are compared within 1e-6 ticks rather than
  // exactly.
  friend bool operator==(const Heard& a, const Heard& b) {
    return a.channel == b.channel && std::abs(a.start - b.start) < 1e-6 &&
           std::abs(a.end - b.end) < 1e-6 && a.note == b.note && a.volume == b.volume;
  }
  // Lets gmock print both lists readably when ElementsAreArray fails.
  friend std::ostream& operator<<(std::ostream& os, const Heard& h) {
    return os << "{ch " << h.channel << " ticks " << h.start << ".." << h.end << " note " << h.note
              << " vol " << h.volume << "}";
  }
};

// Keeps play_notes' order and converts only the two times; pass another tick length for songs
// whose tick is not TICK.
std::vector<Heard> heard(const Module& m, double tick = TICK) {
  std::vector<Heard> out;
  for (const PlayedNote& n : play_notes(m)) {
    out.push_back({n.channel, n.start / tick, n.end / tick, n.note, n.volume});
  }
  return out;
}

// Length of a whole one-order song from blank_module(): 64 rows × 6 ticks = 384 ticks.
constexpr double SONG = 64 * 6;  // ticks in one pattern at speed 6

TEST(PlayNotes, TimesNotesByTicksRowsAndSpeedChanges) {
  const struct {
    const char* name;
    std::function<void(Module&)> build;
    std::vector<Heard> expected;
  } cases[] = {
      {"one note lasts to the end of the song",
       [](Module& m) { at(m, 0, 0) = note(24); },
       {{0, 0, SONG, 24}}},
      {"a new note ends the one before; each channel keeps its own",
       [](Module& m) {
         // Row r starts at r × 6 ticks. The list is in start order, so channel 1's note at tick 6
         // comes before channel 0's second note at tick 12.
         at(m, 0, 0) = note(24);
         at(m, 0, 2) = note(26);
         at(m, 1, 1) = note(30, 2);
         at(m, 3, 63) = note(40);
       },
       {{0, 0, 12, 24}, {1, 6, SONG, 30}, {0, 12, SONG, 26}, {3, 63 * 6, SONG, 40}}},
      {"Fxx takes effect on its own row, from any channel",
       [](Module& m) {
         // Rows 0 and 1 take 6 ticks each; from row 2 (tick 12) rows take 3, so row 3 starts at 15
         // and the last note ends at 12 + 62 × 3 = 198 ticks.
         for (std::uint8_t r = 0; r < 4; ++r) at(m, 0, r) = note(static_cast<std::uint8_t>(10 + r));
         at(m, 2, 2) = fx(Effect::set_speed, 3);
       },
       {{0, 0, 6, 10}, {0, 6, 12, 11}, {0, 12, 15, 12}, {0, 15, 12 + 62 * 3, 13}}},
      {"a note with instrument 0 only changes the pitch of a sounding pulse",
       [](Module& m) {
         at(m, 0, 0) = note(24);
         at(m, 0, 1) = note(28, 0);
       },
       {{0, 0, 6, 24}, {0, 6, SONG, 28}}},
      {"nothing sounds before a channel's first instrument",
       [](Module& m) { at(m, 1, 0) = note(24, 0); },
       {}},
      {"on the wave channel a note with instrument 0 stops the sound",
       [](Module& m) {
         // Channel 2 is the wave channel: unlike a pulse channel, the instrument-0 note on row 1
         // gives no new note and ends the first at tick 6.
         at(m, 2, 0) = note(24);
         at(m, 2, 1) = note(28, 0);
       },
       {{2, 0, 6, 24}}},
      {"Cxx sets the volume; on a row without a note it restarts the note",
       [](Module& m) {
         // On channel 0 the row-2 volume cell, with no note, restarts note 24 at tick 12 at volume
         // 9. On the wave channel the expected volume for C06 is 7, not 6.
         at(m, 0, 0) = note(24, 1, Effect::set_volume, 5);
         at(m, 0, 2) = fx(Effect::set_volume, 9);
         at(m, 2, 0) = note(30, 1, Effect::set_volume, 6);
       },
       {{0, 0, 12, 24, 5}, {2, 0, SONG, 30, 7}, {0, 12, SONG, 24, 9}}},
  };
  // Each case starts from a fresh blank module, so edits never carry over to the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Module m = blank_module();
    c.build(m);
    EXPECT_THAT(heard(m), ElementsAreArray(c.expected));
  }
}

// Row 1 starts at tick 6 and rows last 6 ticks, so E02 cuts at 8 and 703 starts at 9. A parameter
// of 6 equals the row's length and is never reached. Row 4's E01 ends whatever is left at 4 × 6 +
// 1 = 25.
TEST(PlayNotes, CutsAndDelaysOnlyWithinTheRow) {
  const struct {
    const char* name;
    Cell row1;
    std::vector<Heard> expected;
  } cases[] = {
      {"E02 cuts two ticks in", note(30, 1, Effect::note_cut, 2), {{0, 0, 6, 24}, {0, 6, 8, 30}}},
      {"E00 silences the note in its own cell", note(30, 1, Effect::note_cut, 0), {{0, 0, 6, 24}}},
      {"E06 at speed 6 never comes",
       note(30, 1, Effect::note_cut, 6),
       {{0, 0, 6, 24}, {0, 6, 25, 30}}},
      {"E03 on an empty row cuts the note before", fx(Effect::note_cut, 3), {{0, 0, 9, 24}}},
      {"703 starts three ticks late, the note before plays on",
       note(30, 1, Effect::note_delay, 3),
       {{0, 0, 9, 24}, {0, 9, 25, 30}}},
      {"700 never plays", note(30, 1, Effect::note_delay, 0), {{0, 0, 25, 24}}},
      {"706 at speed 6 never plays", note(30, 1, Effect::note_delay, 6), {{0, 0, 25, 24}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Module m = blank_module();
    at(m, 0, 0) = note(24);
    at(m, 0, 1) = c.row1;
    at(m, 0, 4) = fx(Effect::note_cut, 1);  // a fixed end, so each case shows its own
    std::vector<Heard> expected = c.expected;
    EXPECT_THAT(heard(m), ElementsAreArray(expected));
  }
}

// Both channels are cut early on row 0 (channel 0 at tick 2, channel 3 at tick 1). The
// instrument-0 notes on row 1 stay silent, and only row 2's note with instrument 1 sounds, from
// tick 12.
TEST(PlayNotes, AfterACutOnlyANoteWithItsInstrumentIsHeard) {
  Module m = blank_module();
  at(m, 0, 0) = note(24, 1, Effect::note_cut, 2);
  at(m, 0, 1) = note(26, 0);
  at(m, 0, 2) = note(28, 1);
  at(m, 3, 0) = note(40, 1, Effect::note_cut, 1);
  at(m, 3, 1) = note(40, 0);
  EXPECT_THAT(heard(m), ElementsAreArray(
                            std::vector<Heard>{{0, 0, 2, 24}, {3, 0, 1, 40}, {0, 12, SONG, 28}}));
}

TEST(PlayNotes, ArpeggioStepsFollowTheSongsTickCounterAndStayWhereTheyEnd) {
  // 0xy steps through +y, +x, +0 by the tick counter minus one, counted from the song's start.
  Module first = blank_module();
  // With x = 4 and y = 7 on note 12: ticks 0–1 play 19, tick 2 plays 16, tick 3 plays 12, tick 4
  // plays 19, and tick 5 plays 16. That last step is held to the song's end because later rows
  // carry no arpeggio.
  at(first, 0, 0) = note(12, 1, Effect::arpeggio, 0x47);
  EXPECT_THAT(heard(first),
              ElementsAreArray(std::vector<Heard>{
                  {0, 0, 2, 19}, {0, 2, 3, 16}, {0, 3, 4, 12}, {0, 4, 5, 19}, {0, 5, SONG, 16}}));

  // The same effect one row later steps in a different phase: 12 through tick 6, then 19, 16, 12,
  // 19, 16 from tick 7. The steps follow the song's tick count, not the row's.
  Module second = blank_module();
  at(second, 0, 0) = note(12);
  at(second, 0, 1) = fx(Effect::arpeggio, 0x47);
  EXPECT_THAT(heard(second), ElementsAreArray(std::vector<Heard>{{0, 0, 7, 12},
                                                                 {0, 7, 8, 19},
                                                                 {0, 8, 9, 16},
                                                                 {0, 9, 10, 12},
                                                                 {0, 10, 11, 19},
                                                                 {0, 11, SONG, 16}}));
}

TEST(PlayNotes, PitchEffectsAndRestartsAsTheDriverPlaysThem) {
  const struct {
    const char* name;
    std::function<void(Module&)> build;
    std::vector<Heard> expected;
  } cases[] = {
      {"A02 restarts the note at its new volume, also after a note without instrument, where "
       "7xx does not",
       [](Module& m) {
         // Row 1 changes the pitch to 26 at tick 6. A02 on row 2 restarts it at tick 12 at volume
         // 15 − 2 = 13. Row 3's 702 with no note starts nothing, so that note lasts to the fixed
         // end at 25.
         at(m, 0, 1) = note(26, 0);
         at(m, 0, 2) = fx(Effect::volume_slide, 0x02);
         at(m, 0, 3) = fx(Effect::note_delay, 2);
       },
       {{0, 0, 6, 24}, {0, 6, 12, 26}, {0, 12, 25, 26, 13}}},
      {"3xx holds the note on its own row, then slides with one restart to the target",
       [](Module& m) { at(m, 0, 1) = note(36, 1, Effect::tone_porta, 0x40); },
       {{0, 0, 7, 24}, {0, 7, 8, 26}, {0, 8, 9, 29}, {0, 9, 10, 32}, {0, 10, 25, 36}}},
      {"4xy goes up by y from the note's period where the tick counter has no bit of x",
       [](Module& m) {
         at(m, 0, 0) = note(48);
         at(m, 0, 1) = fx(Effect::vibrato, 0x1F);
       },
       {{0, 0, 8, 48}, {0, 8, 9, 50}, {0, 9, 10, 48}, {0, 10, 11, 50}, {0, 11, 25, 48}}},
      {"an arpeggio step past the table plays period 0, a low C",
       [](Module& m) { at(m, 0, 0) = note(70, 1, Effect::arpeggio, 0x0F); },
       {{0, 0, 2, 0}, {0, 2, 4, 70}, {0, 4, 5, 0}, {0, 5, 25, 70}}},
  };
  // build runs after row 0 gets note 24, so a case may replace that note, as the 4xy and arpeggio
  // cases do.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Module m = blank_module();
    at(m, 0, 0) = note(24);
    c.build(m);
    // Set after build so every case ends at tick 25, and only its own effect shapes the notes
    // before that.
    at(m, 0, 4) = fx(Effect::note_cut, 1);
    EXPECT_THAT(heard(m), ElementsAreArray(c.expected));
  }
}

TEST(PlayNotes, TheSoundHardwareAsTheDriverMeetsIt) {
  {
    SCOPED_TRACE("A01 on the wave channel reads the level back with its unused bits set");
    Module m = blank_module();
    at(m, 2, 0) = note(24);
    at(m, 2, 1) = fx(Effect::volume_slide, 0x01);  // 0xBF reads back: 0xB - 1 keeps 100%
    EXPECT_THAT(heard(m), ElementsAreArray(std::vector<Heard>{{2, 0, 6, 24}, {2, 6, SONG, 24}}));
  }
  {
    // Instrument 3 falls from volume 8 in 8 steps of 2/64 s, so it is silent after about 16/64 s.
    SCOPED_TRACE("an envelope keeps the pace of its trigger when an instrument is loaded");
    Module m = blank_module();
    m.duty_instruments[2].initial_volume = 8;
    m.duty_instruments[2].volume_sweep_direction = 1;
    m.duty_instruments[2].volume_sweep_change = 2;  // 8 steps of 2/64 s
    at(m, 0, 0) = note(24, 3);
    at(m, 0, 1) = note(26, 1, Effect::note_delay, 0);  // loads instrument 1, never plays
    // Row 1 loads instrument 1 but never plays; the note still ends near 16/64 s, so loading did
    // not restart the envelope.
    const std::vector<PlayedNote> notes = play_notes(m);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NEAR(notes[0].end, 16.0 / 64, 1.0 / 64);
  }
  {
    // Instrument 4 starts at volume 0 with a sweep of 1. It is still reported from its trigger on
    // row 2 (tick 12), at volume 0, to the song's end.
    SCOPED_TRACE("an envelope rising from 0 sounds from its trigger");
    Module m = blank_module();
    m.duty_instruments[3].initial_volume = 0;
    m.duty_instruments[3].volume_sweep_change = 1;
    at(m, 1, 2) = note(24, 4);
    EXPECT_THAT(heard(m), ElementsAreArray(std::vector<Heard>{{1, 12, SONG, 24, 0}}));
  }
}

TEST(PlayNotes, NoiseArpeggioTakesThePeriodsLowByteAsItsNote) {
  Module m = blank_module();
  at(m, 3, 0) = note(40, 1, Effect::arpeggio, 0x01);
  const std::vector<PlayedNote> notes = play_notes(m);
  // At least three notes must exist before indexing notes[2].
  ASSERT_GE(notes.size(), 3u);
  // On the row's first tick the noise note is started at its own pitch after the step; then
  // 41's period 1860 (0x744) plays 0x44 as a note code, and 40's 1849 (0x739) plays 0x39.
  EXPECT_EQ(notes[0].period, noise_poly(40));
  EXPECT_TRUE(notes[0].triggered);
  EXPECT_EQ(notes[1].period, noise_poly(0x44));
  // Later arpeggio steps change the noise setting without a new trigger; only the row's first note
  // is triggered.
  EXPECT_FALSE(notes[1].triggered);
  EXPECT_EQ(notes[2].period, noise_poly(0x39));
}

// Duration in ticks is orders played × SONG, since each order is one 64-row pattern at speed 6.
// The cases show 128 and 256 stored orders both playing 128, and 130 playing 2.
TEST(PlayNotes, PastOrder127OnlyWhatTheCountsByteHoldsIsPlayed) {
  const struct {
    std::size_t orders;
    double played;
  } cases[] = {{127, 127}, {128, 128}, {130, 2}, {256, 128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orders);
    EXPECT_NEAR(perform(blank_module(6, c.orders)).duration / TICK, c.played * SONG, 1e-6);
  }
}

// With divider 192 a tick lasts 1/64 s, so row 1 at speed 6 starts at 6/64 s and the 384-tick song
// lasts 6 s.
TEST(PlayNotes, TimerTempoTicksAt4096HzOverTheDivider) {
  Module m = blank_module(6);
  m.timer_tempo = true;
  m.timer_divider = 192;  // 64 ticks a second
  at(m, 0, 1) = note(24);
  const Performance p = perform(m);
  ASSERT_EQ(p.notes.size(), 1u);
  EXPECT_DOUBLE_EQ(p.notes[0].start, 6.0 / 64.0);
  EXPECT_DOUBLE_EQ(p.duration, SONG / 64.0);
  EXPECT_DOUBLE_EQ(p.tick_seconds, 1.0 / 64.0);
}

// Every case has three orders. B01 on row 3 ends after 4 rows (24 ticks). B03 on row 0 plays one
// row, then the whole third order, so order 1's note 20 is never heard. D05 on row 10 plays 11
// rows (66 ticks), then the next order from row 4 (60 rows), which skips the note on row 2. D01 in
// the last order stops after its first row.
TEST(PlayNotes, JumpsPlayTheOrderListOnce) {
  const struct {
    const char* name;
    std::function<void(Module&)> build;
    double duration;  // in ticks
    std::vector<Heard> expected;
  } cases[] = {
      {"to the end of the order list", [](Module&) {}, 3 * SONG, {}},
      {"B01 jumps back to the start: the song ends there",
       [](Module& m) { at(m, 1, 3, 0) = fx(Effect::position_jump, 1); },
       4 * 6,
       {}},
      {"B03 skips forward to the third order",
       [](Module& m) {
         at(m, 1, 0, 0) = fx(Effect::position_jump, 3);
         at(m, 0, 0, 1) = note(20);
         at(m, 0, 0, 2) = note(22);
       },
       6 + SONG,
       {{0, 6, 6 + SONG, 22}}},
      {"D05 goes on at row 4 of the next order",
       [](Module& m) {
         at(m, 2, 10, 0) = fx(Effect::pattern_break, 5);
         at(m, 0, 2, 1) = note(20);
         at(m, 0, 4, 1) = note(22);
       },
       11 * 6 + 60 * 6 + SONG,
       {{0, 66, 66 + 60 * 6 + SONG, 22}}},
      {"D01 in the last order ends the song",
       [](Module& m) { at(m, 2, 0, 2) = fx(Effect::pattern_break, 1); },
       2 * SONG + 6,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Module m = blank_module(6, 3);
    c.build(m);
    const Performance p = perform(m);
    EXPECT_NEAR(p.duration / TICK, c.duration, 1e-6);
    EXPECT_THAT(heard(m), ElementsAreArray(c.expected));
  }
}

// Both notes start at tick 0 and are listed pulse channel first. The pulse note is ended by the
// length counter, the noise note by its envelope, not by any cell.
TEST(PlayNotes, LengthAndEnvelopeEndANoteOnTheirOwn) {
  Module m = blank_module();
  songfile::Instrument& shortened = m.duty_instruments[1];
  shortened.length_enabled = true;
  shortened.length = 32;  // (64 - 32) / 256 s
  songfile::Instrument& fading = m.noise_instruments[0];
  fading.initial_volume = 2;
  fading.volume_sweep_direction = 1;
  fading.volume_sweep_change = 1;  // one step down every 1/64 s
  at(m, 0, 0) = note(24, 2);
  at(m, 3, 0) = note(30, 1);
  const std::vector<PlayedNote> notes = play_notes(m);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].instrument, 2);
  EXPECT_NEAR(notes[0].end, 0.125, 1.0 / 256);
  EXPECT_EQ(notes[1].channel, 3);
  EXPECT_EQ(notes[1].volume, 2);
  EXPECT_NEAR(notes[1].end, 2.0 / 64, 1.0 / 64);
}

TEST(PlayNotes, DriverTables) {
  // Note codes 0–71 are the table's range; expected periods and frequencies are checked at its
  // ends and at the A used as a 440 Hz reference.
  EXPECT_EQ(note_period(0), 44);
  EXPECT_EQ(note_period(71), 2015);
  EXPECT_NEAR(pulse_hz(note_period(33)), 440.0, 0.5);  // A-5 in the tracker's names
  EXPECT_NEAR(wave_hz(note_period(45)), 440.0, 0.5);
  // Past the table the driver reads the zeros after it; from 128 its doubled index wraps.
  EXPECT_EQ(note_period(72), 0);
  EXPECT_EQ(note_period(86), 0);
  EXPECT_EQ(note_period(128 + 5), note_period(5));
  // Every code in the table maps back to itself through note_of_period, so the table holds no
  // duplicate periods.
  for (int code = 0; code < 72; ++code) EXPECT_EQ(note_of_period(note_period(code)), code);
  EXPECT_EQ(note_of_period(0), 0);  // 64 Hz, nearest to C-3
  const struct {
    int note;
    std::uint8_t poly;
  } noise[] = {{63, 0x00}, {57, 0x06}, {56, 0x07}, {55, 0x14},
               {40, 0x47}, {0, 0xE7},  {65, 0xE7}, {71, 0xD7}};
  for (const auto& n : noise) {
    SCOPED_TRACE(n.note);
    EXPECT_EQ(noise_poly(n.note), n.poly);
  }
  // An all-zero setting gives the highest clock, and 0xE7 gives 0, which is the value codes 0 and
  // 65 map to above.
  EXPECT_DOUBLE_EQ(noise_clock_hz(0x00), 524288.0);
  EXPECT_DOUBLE_EQ(noise_clock_hz(0x47), 262144.0 / 7 / 16);
  EXPECT_DOUBLE_EQ(noise_clock_hz(0xE7), 0.0);
}

// Each case breaks one rule on an otherwise valid blank module; the message is matched by
// substring, so other wording around it may change.
TEST(PlayNotes, RefusesWhatTheDriverCannotPlay) {
  const struct {
    const char* name;
    std::function<void(Module&)> set;
    const char* message;
  } cases[] = {
      {"uneven orders", [](Module& m) { m.orders[3].push_back(1); },
       "Noise order list has 2 entries where Pulse 1 has 1"},
      {"missing pattern", [](Module& m) { m.orders[1][0] = 9; },
       "Pulse 2 order list names pattern 9, which the song does not have"},
      {"timer divider",
       [](Module& m) {
         m.timer_tempo = true;
         m.timer_divider = 256;
       },
       "timer divider 256 is outside 0 to 255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Module m = blank_module();
    c.set(m);
    EXPECT_THAT([&] { perform(m); }, ThrowsMessage<Error>(HasSubstr(c.message)));
  }
}

// A default Module has no orders and no patterns; perform still returns, with no notes and zero
// duration.
TEST(PlayNotes, AnEmptyOrderListPlaysNothing) {
  Module m;
  const Performance p = perform(m);
  EXPECT_TRUE(p.notes.empty());
  EXPECT_EQ(p.duration, 0.0);
}

}  // namespace
}  // namespace tessivar::player

namespace tessivar::player {
namespace {

// Songs of random cells, effects and instruments: whatever the driver reads, the notes stay
// inside the song, in order, and the PCM is as long as the song.
TEST(PlayNotes, RandomSongsKeepTheInvariants) {
  // Fixed seed: each run plays the same 40 songs, so a failing round can be reproduced.
  std::mt19937 random(20261215);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  std::size_t heard = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const auto orders = static_cast<std::size_t>(pick(1, 3));
    // Speed 0 is among the picks, so the invariants must also hold for a zero ticks_per_row.
    Module m = testing_util::blank_module(pick(0, 6), orders);
    m.timer_tempo = pick(0, 1) == 1;
    m.timer_divider = pick(0, 255);
    for (auto* bank : {&m.duty_instruments, &m.wave_instruments, &m.noise_instruments}) {
      for (auto& in : *bank) {
        in.length = pick(0, 255);
        in.length_enabled = pick(0, 1) == 1;
        in.initial_volume = pick(0, 15);
        in.volume_sweep_direction = pick(0, 1);
        in.volume_sweep_change = pick(0, 7);
        in.frequency_sweep_time = pick(0, 7);
        in.frequency_sweep_direction = pick(0, 1);
        in.frequency_sweep_shift = pick(0, 7);
        in.duty = pick(0, 3);
        in.wave_output_level = pick(0, 3);
        in.wave_index = pick(0, 15);
        in.noise_counter_step = pick(0, 1);
      }
    }
    for (auto& pattern : m.patterns) {
      for (auto& cell : pattern) {
        // About one cell in four gets content. A fifth of those have no note but still carry a
        // random instrument, effect and parameter.
        if (pick(0, 3) != 0) continue;
        cell.note = static_cast<std::uint8_t>(pick(0, 4) == 0 ? songfile::EMPTY_NOTE : pick(0, 71));
        cell.instrument = static_cast<std::uint8_t>(pick(0, 15));
        // Any raw value 0–15 is cast to an effect, so every effect code is exercised with random
        // parameters.
        cell.effect = static_cast<songfile::Effect>(pick(0, 15));
        cell.param = static_cast<std::uint8_t>(pick(0, 255));
      }
    }
    const Performance p = perform(m);
    heard += p.notes.size();
    // Song length must be a whole number of ticks, whatever speed, tempo mode and jumps were
    // picked.
    const double ticks = p.duration / p.tick_seconds;
    EXPECT_NEAR(ticks, std::round(ticks), 1e-6);
    for (std::size_t i = 0; i < p.notes.size(); ++i) {
      const PlayedNote& n = p.notes[i];
      ASSERT_GE(n.channel, 0);
      ASSERT_LE(n.channel, 3);
      ASSERT_GE(n.start, 0.0);
      ASSERT_LT(n.start, n.end);
      ASSERT_LE(n.end, p.duration + 1e-9);
      // Notes must come sorted by start, with ties allowed; the cases above rely on this order
      // too.
      if (i > 0) {
        ASSERT_LE(p.notes[i - 1].start, n.start);
      }
    }
    // Rendering is slow, so only rounds 0, 8, 16, 24 and 32 render, at 8000 Hz with all four
    // channels. The PCM must be within one sample of the song's length.
    if (round % 8 == 0) {
      const std::vector<std::int16_t> pcm = render(m, {8000, 0xF});
      EXPECT_NEAR(static_cast<double>(pcm.size()), p.duration * 8000, 1.0);
    }
  }
  EXPECT_GT(heard, 1000u);  // the songs do sound, so the checks above have notes to check
}

}  // namespace
}  // namespace tessivar::player
