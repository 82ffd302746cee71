/*
 * Checks midi_to_uge against fixed pairs: the result keeps the note's pitch class and stays within
 * 0 to 71, folding into the lowest or highest octave, even at the int64 extremes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "songfile/note_code.h"

namespace tessivar::songfile {
namespace {

constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();

TEST(MidiToUge, FoldsOctavesAndKeepsPitchClass) {
  const struct {
    std::int64_t note, shift;
    int expected;
  } cases[] = {
      {60, 0, 36},          {60, -1, 24},         {95, 0, 71},
      {96, 0, 60},          {0, -3, 0},           {127, 3, 67},
      {24, 0, 0},           {23, 0, 11},          {60, 1000000000, 60},
      {60, -1000000000, 0}, {60, MAX, 60},        {60, MIN, 0},
      {61, MAX, 61},        {61, MIN, 1},         {MAX, 0, 60 + MAX % 12},
      {MIN, 0, 4},          {MAX, MIN, MAX % 12}, {MIN, MAX, 64},
      {MAX, MAX, 67},       {MIN, MIN, 4},
  };
  // For example, 127 shifted by 3 octaves is 127 + 36 - 24 = 139, past 71, so it folds into the
  // top octave at 60 + 139 % 12 = 67.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.note << " shifted " << c.shift);
    EXPECT_EQ(midi_to_uge(c.note, c.shift), c.expected);
  }
}

}  // namespace
}  // namespace tessivar::songfile
