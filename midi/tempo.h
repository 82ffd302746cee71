#pragma once

#include <cstdint>
#include <vector>

namespace tessivar {

// A Set Tempo event: from `tick` on, a quarter note lasts `microseconds_per_beat`.
struct TempoChange {
  std::int64_t tick = 0;
  std::uint32_t microseconds_per_beat = 500000;
};

inline constexpr std::uint32_t DEFAULT_MICROSECONDS_PER_BEAT = 500000;  // 120 BPM

// MIDI time (ticks, counted from the start of the file) to seconds, through the file's tempo
// changes. The changes may come from any track and in any order; before the first one, and in a
// file without any, the tempo is 120 BPM. A tempo of 0 is read as the default.
class TempoMap {
 public:
  TempoMap() : TempoMap(96, {}) {}
  TempoMap(std::int64_t ticks_per_beat, std::vector<TempoChange> changes);

  std::int64_t ticks_per_beat() const { return ticks_per_beat_; }
  // The changes in force, sorted, one per tick (the last one written at a tick wins), the first
  // at tick 0.
  const std::vector<TempoChange>& changes() const { return changes_; }

  // Seconds at a tick, which may fall between ticks. Negative ticks count back at the first tempo.
  double seconds(double tick) const {
    // Most files keep one tempo throughout.
    if (changes_.size() == 1) return tick * first_seconds_per_tick_;
    return seconds_through_changes(tick);
  }
  // The tick at a time in seconds: the inverse of seconds().
  double tick_at(double seconds) const;

  // The tempo in beats per minute at a tick.
  double bpm_at(double tick) const;

 private:
  std::size_t segment(double tick) const;
  double seconds_through_changes(double tick) const;

  std::int64_t ticks_per_beat_;
  std::vector<TempoChange> changes_;
  std::vector<double> start_seconds_;  // per change
  double first_seconds_per_tick_ = 0;
};

}  // namespace tessivar
