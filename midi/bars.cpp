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
      lead_(meters.empty() || meters.front().tick > 0),
      ticks_per_beat_(static_cast<double>(ticks_per_beat)),
      units_per_tick_(units_per_tick) {
  bars_before_.resize(meters.size() + (lead_ ? 1 : 0));
  std::int64_t first_bar = 0;
  for (std::size_t i = 0; i < count(); ++i) {
    bars_before_[i] = first_bar;
    if (!draws(i)) continue;
    if (first_drawing_ == NONE) first_drawing_ = i;
    last_drawing_ = i;
    if (i + 1 < count()) {
      const double span = static_cast<double>(meter(i + 1).tick - meter(i).tick);
      first_bar += static_cast<std::int64_t>(std::ceil(span / bar_ticks(i)));
    }
  }
  enter(0);
}

Meter BarGrid::meter(std::size_t i) const {
  if (!lead_) return meters_[i];
  return i == 0 ? Meter{} : meters_[i - 1];
}

double BarGrid::bar_ticks(std::size_t i) const {
  const Meter m = meter(i);
  return ticks_per_beat_ * 4.0 * m.numerator / m.denominator;
}

std::int64_t BarGrid::bar_of(double tick) const {
  if (first_drawing_ == NONE) return 0;
  // The last meter from `tick` on; the first starts at tick 0.
  std::size_t lo = 0;
  std::size_t hi = count();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (tick < static_cast<double>(meter(mid).tick)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  if (lo == 0) return 0;
  std::size_t run = lo - 1;
  // Between meters that draw, a meter that draws none holds the last bar before it; after the
  // last that draws, its bars go on.
  if (!draws(run)) {
    if (run < first_drawing_) return 0;
    if (run < last_drawing_) return bars_before_[run] - 1;
    run = last_drawing_;
  }
  const std::int64_t last =
      run == last_drawing_ ? std::numeric_limits<std::int64_t>::max() : bars_before_[run + 1] - 1;
  const double start = static_cast<double>(meter(run).tick);
  const double bars = std::floor((tick - start) / bar_ticks(run) + 1e-9);  // a line is its bar's
  return std::min(last, bars_before_[run] + static_cast<std::int64_t>(bars));
}

double BarGrid::start_of(std::int64_t bar) const {
  if (first_drawing_ == NONE) return bar == 0 ? 0.0 : NEVER;
  const auto after = std::upper_bound(bars_before_.begin(), bars_before_.end(), bar);
  std::size_t run = first_drawing_;
  if (after != bars_before_.begin()) {
    // Only meters past the last that draws can be one that draws none here.
    run = static_cast<std::size_t>(after - bars_before_.begin()) - 1;
    if (!draws(run)) run = last_drawing_;
  }
  return static_cast<double>(meter(run).tick) +
         static_cast<double>(bar - bars_before_[run]) * bar_ticks(run);
}

void BarGrid::enter(std::size_t meter) {
  meter_ = meter;
  if (meter_ >= count()) {
    tick_ = NEVER;
    return;
  }
  tick_ = static_cast<double>(this->meter(meter_).tick);
  bar_ticks_ = bar_ticks(meter_);
}

Bar BarGrid::next() {
  for (;;) {
    if (meter_ >= count()) return {NEVER, 0, 0};
    const double end = meter_ + 1 < count() ? static_cast<double>(meter(meter_ + 1).tick) : NEVER;
    // Too short a bar is no bar line.
    if (bar_ticks_ * units_per_tick_ < 1.0 || tick_ >= end) {
      enter(meter_ + 1);
      continue;
    }
    const Meter m = meter(meter_);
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
