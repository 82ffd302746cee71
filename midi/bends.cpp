/*
 * Turns the pitch bends into semitone steps per channel, scaled by the bend range set before each
 * one. The constructor walks controls alongside bends in one pass, so both lists must be in tick
 * order. Then at and changes binary-search each channel's points, which stay sorted by tick.
 */
#include "midi/bends.h"

#include <algorithm>

namespace tessivar {

namespace {

constexpr double DEFAULT_RANGE = 2.0;

// Registered parameter number 0, the bend range, as data entry sets it per channel.
struct RangeState {
  int rpn_msb = 127;  // 127, 127: no parameter selected
  int rpn_lsb = 127;
  double range = DEFAULT_RANGE;

  void apply(const ControlChange& c) {
    switch (c.controller) {
      case controller::RPN_MSB:
        rpn_msb = c.value;
        break;
      case controller::RPN_LSB:
        rpn_lsb = c.value;
        break;
      case controller::NRPN_MSB:  // a non-registered parameter takes data entry away from the
                                  // registered ones
      case controller::NRPN_LSB:
        rpn_msb = rpn_lsb = 127;
        break;
      case controller::DATA_ENTRY:
        // Coarse entry replaces the semitones and keeps the cents: range 2.5 and value 12 give
        // 12.5.
        if (rpn_msb == 0 && rpn_lsb == 0) range = c.value + (range - static_cast<int>(range));
        break;
      case controller::DATA_ENTRY_FINE:
        // Fine entry replaces the cents and keeps the semitones: range 2.0 and value 50 give 2.5.
        if (rpn_msb == 0 && rpn_lsb == 0) range = static_cast<int>(range) + c.value / 100.0;
        break;
      default:
        break;
    }
  }
};

}  // namespace

BendMap::BendMap(const Performance& performance) {
  if (performance.bends.empty()) return;
  reserve_by_channel(points_, performance.bends, [](const PitchBend&) { return true; });
  RangeState state[16];
  std::size_t next = 0;
  const auto& controls = performance.controls;
  for (const PitchBend& b : performance.bends) {
    // Controls at the bend's own tick go first, so a range set with the bend scales it.
    while (next < controls.size() && controls[next].tick <= b.tick) {
      const ControlChange& c = controls[next++];
      state[c.channel & 15].apply(c);
    }
    const std::size_t ch = b.channel & 15u;
    // With range 2, value 0 gives -2 and 16383 just under +2.
    const double semitones = (b.value - 8192) / 8192.0 * state[ch].range;
    auto& points = points_[ch];
    // Bends sharing a tick keep one point holding the later value.
    if (!points.empty() && points.back().tick == b.tick) {
      points.back().semitones = semitones;
    } else {
      points.push_back({b.tick, semitones});
    }
  }
  for (const auto& points : points_) {
    for (const Point& p : points) empty_ = empty_ && p.semitones == 0;
  }
}

double BendMap::at(int channel, std::int64_t tick) const {
  const auto& points = points_[channel & 15];
  auto it = std::upper_bound(points.begin(), points.end(), tick,
                             [](std::int64_t t, const Point& p) { return t < p.tick; });
  // Before a channel's first point it is unbent.
  return it == points.begin() ? 0.0 : std::prev(it)->semitones;
}

std::size_t BendMap::changes(int channel, std::int64_t from, std::int64_t to) const {
  const auto& points = points_[channel & 15];
  const auto after = [](std::int64_t t, const Point& p) { return t < p.tick; };
  // Counts points with from < tick <= to.
  return static_cast<std::size_t>(std::upper_bound(points.begin(), points.end(), to, after) -
                                  std::upper_bound(points.begin(), points.end(), from, after));
}

}  // namespace tessivar
