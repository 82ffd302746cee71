#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "midi/performance.h"
#include "midi/tempo.h"
#include "support/midi_builder.h"

namespace tessivar {
namespace {

Performance read(const midi::File& file) {
  const std::string bytes = file.bytes();
  return read_performance(midi::data(bytes), bytes.size());
}

TEST(Performance, NotesCarryEndVelocityChannelTrackAndSecondsThroughAnotherTracksTempo) {
  midi::File f(96);
  // The tempo lives in the first track: 120 BPM, then 60 BPM from beat 2.
  f.track().tempo(0, 500000).tempo(192, 1000000);
  f.track()
      .note_on(0, 60, 100, 3)
      .note_on(48, 38, 90, 9)   // a drum that is never ended lasts a sixteenth
      .note_off(48, 60, 0, 3)   // 60 ends at beat 1
      .note_on(96, 62, 30, 3)   // beat 2
      .note_on(96, 62, 80, 3)   // restarting ends the first 62 at beat 3
      .note_off(96, 62, 0, 3);  // beat 4
  const Performance p = read(f);
  ASSERT_EQ(p.notes.size(), 4u);
  const PerformedNote& a = p.notes[0];
  EXPECT_EQ(a.start_tick, 0);
  EXPECT_EQ(a.end_tick, 96);
  EXPECT_EQ(a.velocity, 100);
  EXPECT_EQ(a.channel, 3);
  EXPECT_EQ(a.track, 1);
  EXPECT_DOUBLE_EQ(p.seconds(a.end_tick), 0.5);
  const PerformedNote& drum = p.notes[1];
  EXPECT_TRUE(drum.is_drum());
  EXPECT_EQ(drum.start_tick, 48);
  EXPECT_EQ(drum.end_tick, 48 + 24);
  EXPECT_EQ(p.notes[2].start_tick, 192);
  EXPECT_EQ(p.notes[2].end_tick, 288);
  EXPECT_EQ(p.notes[2].velocity, 30);
  const std::vector<TimedNote> timed = timed_notes(p);
  ASSERT_EQ(timed.size(), 4u);
  EXPECT_DOUBLE_EQ(timed[2].start, 1.0);  // two beats at 120
  EXPECT_DOUBLE_EQ(timed[2].end, 2.0);    // then one at 60
  EXPECT_DOUBLE_EQ(timed[3].end, 3.0);
  EXPECT_EQ(timed[3].velocity, 80);
  EXPECT_EQ(timed[1].channel, DRUM_CHANNEL);
}

TEST(Performance, UnendedPitchedNotesAreDroppedAsInThePlainExtraction) {
  midi::File f(96);
  f.track().note_on(0, 60, 100).note_on(10, 64, 100).note_off(10, 64);
  const Performance p = read(f);
  ASSERT_EQ(p.notes.size(), 1u);
  EXPECT_EQ(p.notes[0].pitch, 64);
}

// What one track leaves at its end stays its own: its unended notes (a drum lasts a sixteenth, a
// pitched note goes) do not end at the next track's notes of the same channel and pitch; a note
// that ends where it starts goes; a chord written top down comes by pitch.
TEST(Performance, EachTrackEndsItsOwnNotesAndOrdersItsChordsByPitch) {
  midi::File f(96);
  f.track()
      .note_on(0, 50, 100)    // never ended
      .note_on(0, 38, 90, 9)  // never ended, a drum
      .note_on(10, 72, 80)
      .note_on(0, 67, 80)
      .note_on(0, 64, 80)
      .note_off(20, 72)
      .note_off(0, 67)
      .note_off(0, 64);
  f.track()
      .note_on(5, 50, 100)
      .note_off(5, 50)
      .note_on(0, 38, 60, 9)
      .note_off(4, 38, 0, 9)
      .note_on(0, 55, 70)  // ends where it starts
      .note_off(0, 55);
  struct Expected {
    std::int64_t start, end;
    int pitch, track;
  };
  const std::vector<Expected> expected = {{0, 24, 38, 0},  {5, 10, 50, 1},  {10, 14, 38, 1},
                                          {10, 30, 64, 0}, {10, 30, 67, 0}, {10, 30, 72, 0}};
  const Performance p = read(f);
  ASSERT_EQ(p.notes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(p.notes[i].start_tick, expected[i].start);
    EXPECT_EQ(p.notes[i].end_tick, expected[i].end);
    EXPECT_EQ(p.notes[i].pitch, expected[i].pitch);
    EXPECT_EQ(p.notes[i].track, expected[i].track);
  }
}

TEST(Performance, KeepsTheControllersThatShapeNotesCountsTheRestAndReadsBendsAndPrograms) {
  midi::File f(96);
  f.track()
      .message(0, 0xB2, {7, 64})
      .message(10, 0xB2, {11, 127})
      .message(10, 0xB2, {11, 32})
      .message(0, 0xB2, {10, 5})    // pan: counted, not kept
      .message(0, 0xB2, {64, 127})  // the pedal: kept, no level
      .message(0, 0xC2, {24})
      .message(0, 0xE2, {0x7F, 0x7F})
      .note_on(0, 60, 100, 2)
      .note_off(10, 60, 0, 2);
  const Performance p = read(f);
  ASSERT_EQ(p.controls.size(), 4u);
  EXPECT_EQ(p.controls[3].controller, 64);
  EXPECT_EQ(p.controller_changes[10], 1u);
  EXPECT_EQ(p.controller_changes[11], 2u);
  ASSERT_EQ(p.programs.size(), 1u);
  EXPECT_EQ(p.programs[0].program, 24);
  ASSERT_EQ(p.bends.size(), 1u);
  EXPECT_EQ(p.bends[0].value, 16383);
  EXPECT_EQ(p.bends[0].tick, 20);
  ChannelLevels levels(p.controls);
  EXPECT_DOUBLE_EQ(levels.level(2, 0), 64 / 127.0);
  EXPECT_DOUBLE_EQ(levels.level(0, 5), 1.0);
  EXPECT_DOUBLE_EQ(levels.level(2, 20), 64 / 127.0 * 32 / 127.0);
}

// A note can start no later than PerformedNote::MAX_NOTE_TICK, however its event is written: with
// a delta of one byte (the quickest read) or of two.
TEST(Performance, ANoteThatStartsPastAnySongsReachIsRefused) {
  constexpr std::uint32_t LONGEST_DELTA = (1u << 28) - 1;
  for (const std::uint32_t last_delta : {0u, 200u}) {
    SCOPED_TRACE(last_delta);
    midi::File f(96);
    auto& track = f.track().note_on(0, 60, 100).note_off(10, 60);
    std::int64_t tick = 10;
    for (; tick < PerformedNote::MAX_NOTE_TICK; tick += LONGEST_DELTA)
      track.raw({0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
    track.note_on(last_delta, 62, 100).note_off(10, 62);
    const std::string bytes = f.bytes();
    EXPECT_THAT([&] { read_performance(midi::data(bytes), bytes.size()); },
                testing::ThrowsMessage<Error>(testing::StrEq("track 1: a note starts at tick " +
                                                             std::to_string(tick + last_delta) +
                                                             ", past any song's reach")));
  }
}

// Each track's controllers, bends and programs come in tick order; across tracks they merge by
// tick, and at one tick the earlier track's come first, each track's as written.
TEST(Performance, EventListsOfSeveralTracksMergeByTickTheEarlierTrackFirst) {
  midi::File f(96);
  f.track().message(0, 0xB0, {7, 1}).message(10, 0xB0, {7, 2}).message(0, 0xE0, {0, 1});
  f.track().message(0, 0xB1, {7, 3}).message(5, 0xB1, {7, 4}).message(5, 0xB1, {7, 5});
  f.track().message(10, 0xE2, {0, 2}).message(0, 0xC2, {9}).message(0, 0xE2, {0, 3});
  const Performance p = read(f);
  std::vector<std::pair<std::int64_t, int>> controls;
  for (const ControlChange& c : p.controls) controls.emplace_back(c.tick, c.value);
  EXPECT_EQ(controls,
            (std::vector<std::pair<std::int64_t, int>>{{0, 1}, {0, 3}, {5, 4}, {10, 2}, {10, 5}}));
  std::vector<std::pair<std::int64_t, int>> bends;
  for (const PitchBend& b : p.bends) bends.emplace_back(b.tick, b.value >> 7);
  EXPECT_EQ(bends, (std::vector<std::pair<std::int64_t, int>>{{10, 1}, {10, 2}, {10, 3}}));
  ASSERT_EQ(p.programs.size(), 1u);
  EXPECT_EQ(p.programs[0].tick, 10);
}

// Controllers, bends and programs hold their tick in 43 bits: one later than any song reaches is
// read at MAX_EVENT_TICK, never wrapped round to an early tick.
TEST(Performance, EventsPastAnySongsReachAreReadAtTheLastEventTick) {
  midi::File f(96);
  auto& track = f.track().message(0, 0xB0, {7, 10});
  constexpr std::uint32_t LONGEST_DELTA = (1u << 28) - 1;
  for (std::int64_t t = 0; t <= MAX_EVENT_TICK; t += LONGEST_DELTA)
    track.raw({0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
  track.message(0, 0xB0, {7, 20}).message(0, 0xE0, {0, 0x40}).message(0, 0xC0, {5});
  const Performance p = read(f);
  ASSERT_EQ(p.controls.size(), 2u);
  EXPECT_EQ(p.controls[0].tick, 0);
  EXPECT_EQ(p.controls[1].tick, MAX_EVENT_TICK);
  EXPECT_EQ(p.controls[1].value, 20);
  ASSERT_EQ(p.bends.size(), 1u);
  EXPECT_EQ(p.bends[0].tick, MAX_EVENT_TICK);
  EXPECT_EQ(p.bends[0].value, 8192);
  ASSERT_EQ(p.programs.size(), 1u);
  EXPECT_EQ(p.programs[0].tick, MAX_EVENT_TICK);
}

TEST(Performance, MetersAndLoopPointsOfEachKind) {
  const auto meter = [](int numerator, int power) {
    return std::string{static_cast<char>(numerator), static_cast<char>(power), 24, 8};
  };
  struct Case {
    const char* name;
    std::function<void(midi::Track&)> start;
    std::function<void(midi::Track&)> end;
  };
  const Case cases[] = {
      {"markers", [](midi::Track& t) { t.meta(384, 0x06, "LoopStart"); },
       [](midi::Track& t) { t.meta(384, 0x06, "LOOPEND"); }},
      {"text", [](midi::Track& t) { t.meta(384, 0x01, "loopstart"); },
       [](midi::Track& t) { t.meta(384, 0x01, "loopEnd"); }},
      {"CC111",
       [](midi::Track& t) {
         t.message(384, 0xB0, {111, 0});
       },
       nullptr},
      {"CC116/117",
       [](midi::Track& t) {
         t.message(384, 0xB5, {116, 0});
       },
       [](midi::Track& t) {
         t.message(384, 0xB5, {117, 127});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    midi::File f(96);
    // 3/4, then 6/8 at bar 3 (tick 576), written twice there: the last one wins.
    f.track().meta(0, 0x58, meter(3, 2)).meta(576, 0x58, meter(5, 3)).meta(0, 0x58, meter(6, 3));
    auto& t = f.track();
    t.note_on(0, 60, 100).meta(0, 0x06, "loop").meta(0, 0x01, "a loopstart");  // not loop marks
    c.start(t);
    if (c.end) c.end(t);
    t.note_off(c.end ? 0 : 384, 60);
    const Performance p = read(f);
    ASSERT_EQ(p.meters.size(), 2u);
    EXPECT_EQ(p.meters[0].numerator, 3);
    EXPECT_EQ(p.meters[0].denominator, 4);
    EXPECT_EQ(p.meters[1].tick, 576);
    EXPECT_EQ(p.meters[1].numerator, 6);
    EXPECT_EQ(p.meters[1].denominator, 8);
    EXPECT_EQ(p.loop_start, 384);
    EXPECT_EQ(p.loop_end, c.end ? 768 : -1);
    ASSERT_EQ(p.notes.size(), 1u);
    EXPECT_EQ(p.notes[0].end_tick, 768);
    EXPECT_TRUE(p.controls.empty());
  }
}

TEST(TempoMap, SecondsAndTicksInvertAcrossChangesAndTheLastAtATickWins) {
  const TempoMap map(480, {{960, 250000}, {0, 1000000}, {0, 500000}, {1920, 0}});
  // 0..960 at 120 BPM (the second change at tick 0 wins), 960..1920 at 240, then the default.
  EXPECT_DOUBLE_EQ(map.seconds(960), 1.0);
  EXPECT_DOUBLE_EQ(map.seconds(1920), 1.5);
  EXPECT_DOUBLE_EQ(map.seconds(2400), 2.0);
  EXPECT_DOUBLE_EQ(map.bpm_at(1000), 240.0);
  for (const double tick : {0.0, 100.0, 960.0, 1500.5, 5000.0}) {
    EXPECT_NEAR(map.tick_at(map.seconds(tick)), tick, 1e-9);
  }
}

}  // namespace
}  // namespace tessivar
