/*
 * Tests check_thresholds, which requires the Pulse 2 threshold to be strictly below the Pulse 1
 * threshold, and tracker_warnings, which gives one message for each ConversionSettings value the
 * tracker cannot hold, in the order ticks, Pulse 1 volume, Pulse 2 volume. When arrange is set, no
 * warnings are given.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/error.h"
#include "settings/settings.h"

namespace tessivar {
namespace {

// Equal thresholds are refused. The int64 extremes must compare correctly, so MAX over MIN passes
// and MIN over MAX fails.
TEST(CheckThresholds, Pulse2MustBeTheLowerOne) {
  constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();
  const struct {
    std::int64_t p1, p2;
    bool accepted;
  } cases[] = {
      {65, 55, true},  {65, 64, true},  {MAX, MIN, true},  {-5, -6, true},
      {65, 65, false}, {55, 65, false}, {MIN, MAX, false}, {MIN, MIN, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "p1 " << c.p1 << ", p2 " << c.p2);
    if (c.accepted) {
      EXPECT_NO_THROW(check_thresholds(c.p1, c.p2));
    } else {
      EXPECT_THAT([&] { check_thresholds(c.p1, c.p2); },
                  testing::ThrowsMessage<Error>(
                      testing::StrEq("Pulse 2 threshold must be lower than Pulse 1 threshold.")));
    }
  }
}

// Ticks per row must lie in 1 to 20 and volumes in 0 to 15. In these cases the volume the Game Boy
// plays is the value's low four bits: 16 gives 0, 99 (0x63) gives 3 and 255 gives 15. 2147483648
// shows that values past 32 bits are reported in full.
TEST(TrackerWarnings, NameEveryValueTheTrackerCannotHold) {
  const struct {
    const char* name;
    std::int64_t ticks, p1_volume, p2_volume;
    std::vector<std::string> expected;
  } cases[] = {
      {"defaults", 12, 15, 15, {}},
      {"the tracker's edges", 1, 0, 15, {}},
      {"ticks 20, volume 0", 20, 15, 0, {}},
      {"ticks 0", 0, 15, 15, {"ticks per row 0 is outside the tracker's 1 to 20"}},
      {"ticks 21", 21, 15, 15, {"ticks per row 21 is outside the tracker's 1 to 20"}},
      {"ticks past 2^31",
       2147483648,
       15,
       15,
       {"ticks per row 2147483648 is outside the tracker's 1 to 20"}},
      {"volume 16", 12, 16, 15, {"Pulse 1 volume 16 is above 15, the Game Boy plays volume 0"}},
      {"everything at once",
       0,
       99,
       255,
       {"ticks per row 0 is outside the tracker's 1 to 20",
        "Pulse 1 volume 99 is above 15, the Game Boy plays volume 3",
        "Pulse 2 volume 255 is above 15, the Game Boy plays volume 15"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionSettings cfg;
    cfg.ticks_per_row = c.ticks;
    cfg.p1_volume = c.p1_volume;
    cfg.p2_volume = c.p2_volume;
    EXPECT_EQ(tracker_warnings(cfg), c.expected);
  }

  // With arrange set, even an invalid speed and volume give no warning.
  ConversionSettings arranged;
  arranged.arrange = true;
  arranged.ticks_per_row = 0;
  arranged.p1_volume = 99;
  EXPECT_EQ(tracker_warnings(arranged), std::vector<std::string>{})
      << "the arrangement sets its own speeds and volumes";
}

}  // namespace
}  // namespace tessivar
