#pragma once

// Where the file's bars start, for every reader of bars: the song's sections, --until and
// --loop-start, the preview's bar ruler. A time signature starts a bar at its own tick, even in
// the middle of a bar (which it cuts short); 4/4 holds until the first. A bar lasts numerator x
// 4 / denominator beats.

#include <cstdint>
#include <vector>

#include "midi/performance.h"

namespace tessivar {

struct Bar {
  double tick = 0;        // where it starts
  double beat_ticks = 0;  // a beat of its meter (an eighth in 6/8)
  int beats = 4;          // beats in a whole bar; one cut short by the next meter has fewer
};

// The bars one after another, without end. A meter whose bars are shorter than one unit (the
// caller's finest step, `units_per_tick` of them to a tick: rows, or 1 for ticks) draws no bar
// line.
class BarGrid {
 public:
  BarGrid(const std::vector<Meter>& meters, std::int64_t ticks_per_beat, double units_per_tick);

  // The next bar; after the last meter whose bars are too short, one at an infinite tick.
  Bar next();

  // The same bars by number, without walking them: the bar (from 0) that `tick` falls in (0
  // before the first), and the tick where bar `bar` starts.
  std::int64_t bar_of(double tick) const;
  double start_of(std::int64_t bar) const;

 private:
  void enter(std::size_t meter);  // starts the bars of meters_[meter]

  struct Run {  // the bars of one meter that draws bar lines
    double tick;
    double length;
    std::int64_t first_bar;
  };
  std::vector<Run> runs_;

  std::vector<Meter> meters_;
  double ticks_per_beat_;
  double units_per_tick_;
  std::size_t meter_ = 0;
  double tick_ = 0;  // the next bar's start
  double bar_ticks_ = 0;
};

}  // namespace tessivar
