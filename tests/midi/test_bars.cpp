#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "midi/bars.h"

namespace tessivar {
namespace {

// The first bars' start ticks, beats and beat lengths, at 4 ticks a beat and one unit a tick.
TEST(BarGrid, EachTimeSignatureStartsABarAtItsOwnTick) {
  const struct {
    const char* name;
    std::vector<Meter> meters;
    std::vector<double> starts;
    std::vector<int> beats;
    double beat_ticks;  // of the first bar
  } cases[] = {
      {"none: 4/4", {}, {0, 16, 32}, {4, 4, 4}, 4},
      {"4/4 until the first", {{8, 3, 4}}, {0, 8, 20}, {2, 3, 3}, 4},
      // 3/4 from 0, 6/8 from tick 10 in the middle of bar 1: bar 1 is cut short to 10 ticks.
      {"a change in mid-bar", {{0, 3, 4}, {10, 6, 8}}, {0, 10, 22}, {3, 6, 6}, 4},
      {"6/8 beats are eighths", {{0, 6, 8}}, {0, 12, 24}, {6, 6, 6}, 2},
      {"two at one tick: the last holds", {{0, 2, 4}, {0, 5, 4}}, {0, 20, 40}, {5, 5, 5}, 4},
      // 1/64 is a quarter of a tick: no bar lines until 4/4 at tick 6.
      {"bars shorter than a unit", {{0, 1, 64}, {6, 4, 4}}, {6, 22, 38}, {4, 4, 4}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BarGrid grid(c.meters, 4, 1.0);
    std::vector<double> starts;
    std::vector<int> beats;
    double beat_ticks = 0;
    for (std::size_t i = 0; i < c.starts.size(); ++i) {
      const Bar bar = grid.next();
      if (i == 0) beat_ticks = bar.beat_ticks;
      starts.push_back(bar.tick);
      beats.push_back(bar.beats);
    }
    EXPECT_EQ(starts, c.starts);
    EXPECT_EQ(beats, c.beats);
    EXPECT_EQ(beat_ticks, c.beat_ticks);
  }
  // After a last meter too short for a unit, no bar ever starts.
  BarGrid rows({{0, 4, 4}, {32, 1, 64}}, 4, 0.5);
  EXPECT_EQ(rows.next().tick, 0);
  EXPECT_EQ(rows.next().tick, 16);
  EXPECT_TRUE(std::isinf(rows.next().tick));
}

}  // namespace
}  // namespace tessivar
