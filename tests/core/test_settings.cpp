/*
 * Checks that check_thresholds accepts a Pulse 1 and Pulse 2 pair only when Pulse 2 is strictly
 * lower, at ordinary values and at the int64 limits; every other pair throws an Error with exactly
 * one message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "base/error.h"
#include "core/settings.h"

namespace tessivar {
namespace {

TEST(CheckThresholds, Pulse2MustBeTheLowerOne) {
  // The extremes show the order is decided over the full int64 range, where p1 - p2 would
  // overflow: MAX over MIN passes, MIN over MAX fails.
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

}  // namespace
}  // namespace tessivar
