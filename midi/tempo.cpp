/*
 * Builds the tick-to-seconds map from a file's tempo changes and answers lookups both ways. The
 * constructor reduces the changes to one sorted entry per tick, starting at tick 0, and stores the
 * second at which each entry begins. segment binary-searches for the entry in force, and each
 * lookup works on from that entry's start.
 */
#include "midi/tempo.h"

#include <algorithm>

namespace tessivar {

// A tick count of 0 or less would divide by zero below, so it is read as 96.
TempoMap::TempoMap(std::int64_t ticks_per_beat, std::vector<TempoChange> changes)
    : ticks_per_beat_(ticks_per_beat > 0 ? ticks_per_beat : 96) {
  for (TempoChange& change : changes) {
    if (change.microseconds_per_beat == 0)
      change.microseconds_per_beat = DEFAULT_MICROSECONDS_PER_BEAT;
  }
  // Stable: of several changes at one tick, the one read last stays in force.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
  // Tick 0 always has an entry, which a change at tick 0 overwrites, so every search finds one.
  changes_.push_back({0, DEFAULT_MICROSECONDS_PER_BEAT});
  for (const TempoChange& change : changes) {
    if (change.tick == changes_.back().tick) {
      changes_.back().microseconds_per_beat = change.microseconds_per_beat;
    } else if (change.microseconds_per_beat != changes_.back().microseconds_per_beat) {
      // A change to the tempo already in force adds no entry.
      changes_.push_back(change);
    }
  }
  start_seconds_.reserve(changes_.size());
  double seconds = 0;
  for (std::size_t i = 0; i < changes_.size(); ++i) {
    if (i > 0) {
      // At 480 ticks per beat and 500000 µs per beat, an entry at tick 960 begins 960 × 0.5 / 480
      // = 1 s after the one before it.
      seconds += static_cast<double>(changes_[i].tick - changes_[i - 1].tick) *
                 changes_[i - 1].microseconds_per_beat * 1e-6 /
                 static_cast<double>(ticks_per_beat_);
    }
    start_seconds_.push_back(seconds);
  }
  first_seconds_per_tick_ =
      changes_[0].microseconds_per_beat * 1e-6 / static_cast<double>(ticks_per_beat_);
}

// The search starts at the second entry, so a tick before 0 falls in the first segment and counts
// back at the first tempo.
std::size_t TempoMap::segment(double tick) const {
  // The last change at or before `tick`; most files have one or a handful.
  const auto after = std::upper_bound(
      changes_.begin() + 1, changes_.end(), tick,
      [](double t, const TempoChange& change) { return t < static_cast<double>(change.tick); });
  return static_cast<std::size_t>(after - changes_.begin()) - 1;
}

double TempoMap::seconds_through_changes(double tick) const {
  const std::size_t i = segment(tick);
  return start_seconds_[i] + (tick - static_cast<double>(changes_[i].tick)) *
                                 changes_[i].microseconds_per_beat * 1e-6 /
                                 static_cast<double>(ticks_per_beat_);
}

double TempoMap::tick_at(double seconds) const {
  const auto after = std::upper_bound(start_seconds_.begin() + 1, start_seconds_.end(), seconds);
  const auto i = static_cast<std::size_t>(after - start_seconds_.begin()) - 1;
  return static_cast<double>(changes_[i].tick) + (seconds - start_seconds_[i]) *
                                                     static_cast<double>(ticks_per_beat_) /
                                                     (changes_[i].microseconds_per_beat * 1e-6);
}

double TempoMap::bpm_at(double tick) const {
  return 60e6 / changes_[segment(tick)].microseconds_per_beat;
}

}  // namespace tessivar
