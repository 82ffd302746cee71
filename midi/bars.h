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
// line. The grid reads the caller's meters, which must outlive it, and keeps one count a meter.
class BarGrid {
 public:
  BarGrid(const std::vector<Meter>& meters, std::int64_t ticks_per_beat, double units_per_tick);
  BarGrid(std::vector<Meter>&&, std::int64_t, double) = delete;

  // The next bar; after the last meter whose bars are too short, one at an infinite tick.
  Bar next();

  // The same bars by number, without walking them: the bar (from 0) that `tick` falls in (0
  // before the first), and the tick where bar `bar` starts.
  std::int64_t bar_of(double tick) const;
  double start_of(std::int64_t bar) const;

 private:
  static constexpr std::size_t NONE = static_cast<std::size_t>(-1);

  std::size_t count() const { return bars_before_.size(); }
  Meter meter(std::size_t i) const;  // 4/4 at tick 0 before a file's first meter after it
  double bar_ticks(std::size_t i) const;
  bool draws(std::size_t i) const { return bar_ticks(i) * units_per_tick_ >= 1.0; }
  void enter(std::size_t meter);  // starts the bars of meter `meter`

  const std::vector<Meter>& meters_;
  bool lead_ = false;                      // a 4/4 at tick 0 comes before meters_
  std::vector<std::int64_t> bars_before_;  // a meter's first bar, counting only drawn bars
  std::size_t first_drawing_ = NONE;
  std::size_t last_drawing_ = NONE;
  double ticks_per_beat_;
  double units_per_tick_;
  std::size_t meter_ = 0;
  double tick_ = 0;  // the next bar's start
  double bar_ticks_ = 0;
};

}  // namespace tessivar
