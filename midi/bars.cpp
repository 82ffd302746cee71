#include "midi/bars.h"

#include <algorithm>
#include <cmath>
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
  std::int64_t first_bar = 0;
  for (std::size_t i = 0; i < meters_.size(); ++i) {
    const Meter& m = meters_[i];
    const double length = ticks_per_beat_ * 4.0 * m.numerator / m.denominator;
    if (length * units_per_tick_ < 1.0) continue;
    runs_.push_back({static_cast<double>(m.tick), length, first_bar});
    if (i + 1 < meters_.size()) {
      const double span = static_cast<double>(meters_[i + 1].tick - m.tick);
      first_bar += static_cast<std::int64_t>(std::ceil(span / length));
    }
  }
}

std::int64_t BarGrid::bar_of(double tick) const {
  auto run = std::upper_bound(runs_.begin(), runs_.end(), tick,
                              [](double t, const Run& r) { return t < r.tick; });
  if (run == runs_.begin()) return 0;
  --run;
  const std::int64_t last =
      run + 1 == runs_.end() ? std::numeric_limits<std::int64_t>::max() : run[1].first_bar - 1;
  const double bars = std::floor((tick - run->tick) / run->length + 1e-9);  // a line is its bar's
  return std::min(last, run->first_bar + static_cast<std::int64_t>(bars));
}

double BarGrid::start_of(std::int64_t bar) const {
  if (runs_.empty()) return bar == 0 ? 0.0 : NEVER;
  auto run = std::upper_bound(runs_.begin(), runs_.end(), bar,
                              [](std::int64_t b, const Run& r) { return b < r.first_bar; });
  if (run != runs_.begin()) --run;
  return run->tick + static_cast<double>(bar - run->first_bar) * run->length;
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
