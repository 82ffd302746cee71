#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/bends.h"
#include "midi/pedal.h"
#include "midi/performance.h"
#include "support/midi_builder.h"

namespace tessivar {
namespace {

Performance performance_of(const midi::File& f) {
  const std::string bytes = f.bytes();
  return read_performance(midi::data(bytes), bytes.size());
}

std::vector<std::int64_t> held_ends(const midi::File& f) {
  Performance p = performance_of(f);
  hold_pedal_notes(p.notes, p.controls);
  std::vector<std::int64_t> ends;
  for (const PerformedNote& n : p.notes) ends.push_back(n.end_tick);
  return ends;
}

TEST(Pedal, SustainHoldsReleasedNotesUntilItLiftsOrTheKeyIsStruckAgain) {
  midi::File f(96);
  auto& t = f.track();
  t.message(0, 0xB0, {64, 127});
  t.note_on(0, 60, 100).note_off(24, 60);           // 0-24, held to the lift at 192
  t.note_on(24, 64, 100).note_off(24, 64);          // 48-72, struck again at 96
  t.note_on(24, 64, 100).note_off(24, 64);          // 96-120, held to 192
  t.note_on(0, 67, 100, 1).note_off(24, 67, 0, 1);  // another channel: not held
  t.message(48, 0xB0, {64, 0});                     // lifts at 192
  t.note_on(0, 72, 100).note_off(24, 72);           // after the lift: 192-216
  EXPECT_EQ(held_ends(f), (std::vector<std::int64_t>{192, 96, 192, 144, 216}));
}

TEST(Pedal, SostenutoHoldsOnlyTheNotesDownWhenItIsPressedAndANeverLiftedPedalHoldsToTheEnd) {
  midi::File f(96);
  auto& t = f.track();
  t.note_on(0, 36, 100).message(10, 0xB0, {66, 127});  // the bass is down at the press
  t.note_off(14, 36);                                  // released at 24: held to 384
  t.note_on(0, 60, 100).note_off(24, 60);              // struck after the press: 24-48
  t.message(336, 0xB0, {66, 0});                       // lifts at 384
  t.message(0, 0xB0, {64, 100}).note_on(0, 62, 90).note_off(24, 62);  // 384-408, never lifted
  t.note_on(48, 65, 90).note_off(96, 65);                             // 456-552: the song's end
  EXPECT_EQ(held_ends(f), (std::vector<std::int64_t>{384, 48, 552, 552}));
}

TEST(Bends, RangeComesFromRegisteredParameterZeroAndIsTwoSemitonesUntilSet) {
  midi::File f(96);
  auto& t = f.track();
  t.message(0, 0xE0, {0, 0x60});  // +0.5 of the range
  t.message(96, 0xB0, {101, 0}).message(0, 0xB0, {100, 0});
  t.message(0, 0xB0, {6, 12}).message(0, 0xB0, {38, 50});  // 12.5 semitones
  t.message(0, 0xE0, {0, 0x20});                           // -0.5 of the range
  t.message(96, 0xB0, {99, 1}).message(0, 0xB0, {98, 2});  // a non-registered parameter:
  t.message(0, 0xB0, {6, 1});                              // data entry leaves the bend range alone
  t.message(0, 0xE0, {0, 0x60});
  t.message(0, 0xE0, {0, 0x40});  // ... and the last bend at a tick wins
  t.note_on(0, 60, 100).note_off(96, 60);
  const Performance p = performance_of(f);
  const BendMap bends(p);
  ASSERT_FALSE(bends.empty());
  EXPECT_DOUBLE_EQ(bends.at(0, 0), 1.0);
  EXPECT_DOUBLE_EQ(bends.at(0, 95), 1.0);
  EXPECT_DOUBLE_EQ(bends.at(0, 96), -6.25);
  EXPECT_DOUBLE_EQ(bends.at(0, 200), 0.0);
  EXPECT_DOUBLE_EQ(bends.at(1, 96), 0.0);
  EXPECT_EQ(bends.changes(0, 0, 192), 2u);
}

}  // namespace
}  // namespace tessivar
