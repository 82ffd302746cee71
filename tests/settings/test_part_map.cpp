// The --map spelling: what it reads, what it refuses with which message, and the text the
// window's Copy command writes for a map.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "settings/part_map.h"

namespace {

using tessivar::Error;
using tessivar::parse_part_map;
using tessivar::PartChannel;
using tessivar::PartChoice;
using tessivar::PartMap;
using testing::HasSubstr;

// Entries are comma-separated PART=CHANNEL with optional :option=value parts. Spaces around
// entries are trimmed, and channel names ignore case. Option values are normalised to table names:
// "25" becomes "25%", "sawtooth-up" becomes "Sawtooth Up", and "+2" becomes octave 2. The
// PartChoice fields are part, channel, duty, shape and octave.
TEST(PartMap, ReadsPartsChannelsAndSounds) {
  const PartMap map = parse_part_map(
      " 2=pulse1 ,Chords=PULSE2:duty=25 ,Bass=wave:shape=sawtooth-up:octave=-1,4=noise,5=off,"
      "6=auto,7=pulse1:duty=12.5%:octave=+2");
  // Choices come back in the order written.
  ASSERT_EQ(map.size(), 7u);
  EXPECT_EQ(map[0], (PartChoice{"2", PartChannel::pulse1, "", "", 0}));
  EXPECT_EQ(map[1], (PartChoice{"Chords", PartChannel::pulse2, "25%", "", 0}));
  EXPECT_EQ(map[2], (PartChoice{"Bass", PartChannel::wave, "", "Sawtooth Up", -1}));
  EXPECT_EQ(map[3].channel, PartChannel::noise);
  EXPECT_EQ(map[4].channel, PartChannel::off);
  EXPECT_EQ(map[5].channel, PartChannel::automatic);
  EXPECT_EQ(map[6], (PartChoice{"7", PartChannel::pulse1, "12.5%", "", 2}));
  // An empty spec gives an empty map, not an error.
  EXPECT_TRUE(parse_part_map("").empty());
}

// Duplicate parts are matched case-insensitively and reported by the later spelling ("BASS"). A
// trailing comma yields an empty entry with no channel. Each option is checked against the
// channel, and auto counts as a channel that takes no duty. Octaves must lie between -8 and 8.
TEST(PartMap, RefusesWithTheFaultNamed) {
  const struct {
    const char* spec;
    const char* message;
  } cases[] = {
      {"2=pulse3",
       "part \"2\": unknown channel \"pulse3\" (pulse1, pulse2, wave, noise, off or auto)"},
      {"2=pulse1,Bass=wave,2=noise", "part \"2\" is mapped twice"},
      {"bass=wave,BASS=noise", "part \"BASS\" is mapped twice"},
      {"=pulse1", "\"=pulse1\" names no part"},
      {"2", "\"2\" names no channel (PART=CHANNEL)"},
      {"2=pulse1,", "\"\" names no channel"},
      {"2=wave:duty=25%", "part \"2\": a duty needs pulse1 or pulse2, not wave"},
      {"2=pulse1:shape=sine", "part \"2\": a shape needs wave, not pulse1"},
      {"2=noise:octave=1", "part \"2\": an octave needs pulse1, pulse2 or wave, not noise"},
      {"2=auto:duty=50%", "part \"2\": a duty needs pulse1 or pulse2, not auto"},
      {"2=pulse1:duty=33%", "part \"2\": duty \"33%\" is not one of 12.5%, 25%, 50%, 75%"},
      {"2=wave:shape=round", "part \"2\": shape \"round\" is not one of sine, triangle"},
      {"2=wave:octave=low", "part \"2\": octave \"low\" is not a whole number from -8 to 8"},
      {"2=wave:octave=9", "octave \"9\" is not a whole number"},
      {"2=wave:volume=3", "part \"2\": unknown option \"volume\" (duty, shape or octave)"},
      {"2=wave:octave", "part \"2\": \"octave\" gives no value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    EXPECT_THAT([&] { parse_part_map(c.spec); },
                testing::ThrowsMessage<Error>(HasSubstr(c.message)));
  }
}

// Formatting keeps map order and drops automatic entries. Shapes are written lower-case with
// dashes. Duty and octave appear only when set, and a positive octave has no plus sign. Reading
// the result back gives the map without its auto entry, and a map holding only auto formats to "".
TEST(PartMap, FormatsWhatItReadsBackAndLeavesAutoOut) {
  const PartMap map = {{"3", PartChannel::wave, "", "Square 50%", 1},
                       {"1", PartChannel::automatic, "", "", 0},
                       {"2", PartChannel::pulse1, "75%", "", -2},
                       {"4", PartChannel::noise, "", "", 0},
                       {"5", PartChannel::off, "", "", 0}};
  const std::string spec = tessivar::format_part_map(map);
  EXPECT_EQ(spec, "3=wave:shape=square-50%:octave=1,2=pulse1:duty=75%:octave=-2,4=noise,5=off");
  PartMap expected = map;
  // Index 1 is the automatic entry that formatting leaves out.
  expected.erase(expected.begin() + 1);
  EXPECT_EQ(parse_part_map(spec), expected);
  EXPECT_EQ(tessivar::format_part_map({{"1", PartChannel::automatic, "", "", 0}}), "");
}

}  // namespace
