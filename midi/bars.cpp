#include "midi/bars.h"

#include <limits>

namespace tessivar {

namespace {

constexpr double NEVER = std::numeric_limits<double>::infinity();

}  // namespace

BarGrid::BarGrid(const std::vector<Meter>& meters, std::int64_t ticks_per_beat,
                 double units_per_tick)
    : meters_(meters),
      ticks_per_beat_(static_cast<double>(ticks_per_beat)),
      units_per_tick_(units_per_tick) {
  if (meters_.empty() || meters_.front().tick > 0) meters_.insert(meters_.begin(), Meter{});
  enter(0);
}

void BarGrid::enter(std::size_t meter) {
  meter_ = meter;
  if (meter_ >= meters_.size()) {
    tick_ = NEVER;
    return;
  }
  const Meter& m = meters_[meter_];
  tick_ = static_cast<double>(m.tick);
  bar_ticks_ = ticks_per_beat_ * 4.0 * m.numerator / m.denominator;
}

Bar BarGrid::next() {
  for (;;) {
    if (meter_ >= meters_.size()) return {NEVER, 0, 0};
    const double end =
        meter_ + 1 < meters_.size() ? static_cast<double>(meters_[meter_ + 1].tick) : NEVER;
    // Too short a bar is no bar line.
    if (bar_ticks_ * units_per_tick_ < 1.0 || tick_ >= end) {
      enter(meter_ + 1);
      continue;
    }
    const Meter& m = meters_[meter_];
    Bar bar;
    bar.tick = tick_;
    bar.beat_ticks = ticks_per_beat_ * 4.0 / m.denominator;
    bar.beats = m.numerator;
    tick_ += bar_ticks_;
    // A meter that starts before this bar's end cuts it short.
    if (tick_ > end) {
      for (bar.beats = 1; bar.tick + bar.beats * bar.beat_ticks < end; ++bar.beats) {
      }
    }
    return bar;
  }
}

}  // namespace tessivar
