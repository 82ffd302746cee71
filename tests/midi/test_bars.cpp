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
  const std::vector<Meter> meters = {{0, 4, 4}, {32, 1, 64}};
  BarGrid rows(meters, 4, 0.5);
  EXPECT_EQ(rows.next().tick, 0);
  EXPECT_EQ(rows.next().tick, 16);
  EXPECT_TRUE(std::isinf(rows.next().tick));
}

// 4 ticks a beat. 4/4 (16 ticks a bar) until 1/64 at tick 20, which draws no line, 3/4 (12
// ticks) from 30 and 1/64 again from 60: bar 1 is cut short at 20 and holds until 30; after the
// last meter that draws, its bars go on by number.
TEST(BarGrid, BarsByNumberAcrossMetersThatDrawNoLine) {
  const std::vector<Meter> meters = {{0, 4, 4}, {20, 1, 64}, {30, 3, 4}, {60, 1, 64}};
  const BarGrid grid(meters, 4, 1.0);
  const struct {
    double tick;
    std::int64_t bar;
  } ticks[] = {{-5, 0}, {0, 0},  {16, 1}, {20, 1}, {29, 1}, {30, 2},
               {41, 2}, {42, 3}, {59, 4}, {60, 4}, {66, 5}, {100, 7}};
  for (const auto& t : ticks) EXPECT_EQ(grid.bar_of(t.tick), t.bar) << "tick " << t.tick;
  const std::vector<double> starts = {0, 16, 30, 42, 54, 66, 78};
  for (std::size_t bar = 0; bar < starts.size(); ++bar) {
    EXPECT_EQ(grid.start_of(static_cast<std::int64_t>(bar)), starts[bar]) << "bar " << bar;
  }
  // Before the first meter that draws, bar 0 holds; it starts with that meter.
  const std::vector<Meter> late = {{0, 1, 64}, {8, 4, 4}};
  const BarGrid later(late, 4, 1.0);
  EXPECT_EQ(later.bar_of(4), 0);
  EXPECT_EQ(later.bar_of(24), 1);
  EXPECT_EQ(later.start_of(0), 8);
  EXPECT_EQ(later.start_of(1), 24);
  // No meter that draws: one bar from tick 0, none after.
  const std::vector<Meter> none = {{0, 1, 64}};
  const BarGrid never(none, 4, 1.0);
  EXPECT_EQ(never.bar_of(1000), 0);
  EXPECT_EQ(never.start_of(0), 0);
  EXPECT_TRUE(std::isinf(never.start_of(1)));
}

}  // namespace
}  // namespace tessivar
