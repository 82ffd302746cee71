#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plain/extract_notes.h"
#include "plain/file_facts.h"
#include "support/midi_builder.h"

namespace tessivar {
namespace {

FileFacts gather(const std::string& bytes) {
  FactGatherer gatherer(96, bytes.size());
  extract_notes(
      midi::data(bytes), bytes.size(), [&](const PlainNote& n) { gatherer.note(n); },
      [&](const MidiEvent& e, std::int64_t now, const MidiReader& reader) {
        gatherer.event(e, now, reader);
      });
  return gatherer.finish();
}

// Programs and bends are read track by track and come out by tick, of equal ticks in track
// order; the notes are counted by kind as the plain reading takes them.
TEST(FileFacts, GathersTheFileInTickOrderAcrossTracks) {
  midi::File f(96);
  f.track()
      .message(0, 0xC0, {5})
      .message(10, 0xE0, {0, 0x50})
      .message(0, 0xB0, {10, 64})  // pan
      .note_on(0, 60, 100)
      .note_off(20, 60)  // ends at 30
      .message(0, 0xC0, {7});
  f.track()
      .tempo(0, 250000)
      .message(10, 0xC1, {6})  // as early as the first track's bend
      .message(0, 0xE1, {0, 0x30})
      .note_on(0, 36, 100, 9)
      .note_off(50, 36, 0, 9)   // ends at 60
      .note_on(0, 36, 100, 9);  // never ended: not a note
  const FileFacts facts = gather(f.bytes());
  std::vector<std::pair<std::int64_t, int>> programs;
  for (const ProgramChange& p : facts.programs) programs.emplace_back(p.tick, p.program);
  EXPECT_EQ(programs, (std::vector<std::pair<std::int64_t, int>>{{0, 5}, {10, 6}, {30, 7}}));
  ASSERT_EQ(facts.bends.size(), 2u);
  EXPECT_EQ(facts.bends[0].channel, 0);
  EXPECT_EQ(facts.bends[1].channel, 1);
  EXPECT_EQ(facts.bends[1].value, 0x30 << 7);
  EXPECT_EQ(facts.controller_changes[10], 1u);
  EXPECT_EQ(facts.notes, 1);
  EXPECT_EQ(facts.drum_hits, 1);
  EXPECT_EQ(facts.drum_pitches[36], 1);
  EXPECT_EQ(facts.last_end, 60);
  EXPECT_EQ(facts.starts, (std::vector<std::int64_t>{10, 10}));
  EXPECT_DOUBLE_EQ(facts.tempo.seconds(96), 0.25);
}

// A file of little but bends keeps them at eight bytes each: the list is given room once for
// what the rest of the file can hold and never moves, so it never holds an old and a new copy.
TEST(FileFacts, AFloodOfBendsNeedsNoMoreRoomThanTheFileCanHold) {
  constexpr int BENDS = 30000;
  midi::File f(96);
  auto& t = f.track().message(0, 0xE0, {0, 0x40});
  for (int i = 0; i < BENDS; ++i) t.running(1, {i % 128, 0x41});
  const std::string bytes = f.bytes();
  const FileFacts facts = gather(bytes);
  EXPECT_EQ(facts.bends.size(), BENDS + 1u);
  EXPECT_LE(facts.bends.capacity() * sizeof(PitchBend), bytes.size() * 8 / 3 + 8);
}

}  // namespace
}  // namespace tessivar
