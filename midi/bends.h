#pragma once

// Pitch bends as the file's synthesiser would play them: each channel's bend (14-bit, centre
// 8192) scaled by its bend range, set through registered parameter 0 (controllers 101 and 100
// select it, data entry 6 and 38 give semitones and cents; 2 semitones until a file sets it).
// A range change applies to the bends that follow it.

#include <cstdint>
#include <vector>

#include "midi/performance.h"

namespace tessivar {

class BendMap {
 public:
  explicit BendMap(const Performance& performance);

  bool empty() const { return empty_; }
  // The bend of `channel` in semitones at `tick` (after every change at or before it).
  double at(int channel, std::int64_t tick) const;
  // Bend changes of `channel` in the ticks (from, to].
  std::size_t changes(int channel, std::int64_t from, std::int64_t to) const;

 private:
  struct Point {
    std::int64_t tick;
    double semitones;
  };
  std::vector<Point> points_[16];
  bool empty_ = true;
};

}  // namespace tessivar
