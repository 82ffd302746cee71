#include "arranged/loudness.h"

#include <algorithm>
#include <array>

namespace tessivar {

std::vector<float> note_loudness(const Performance& performance, bool normalise) {
  // Each velocity's share of full level, worked out once rather than for every note.
  std::array<double, 128> of_velocity{};
  for (std::size_t v = 0; v < of_velocity.size(); ++v)
    of_velocity[v] = static_cast<double>(v) / 127.0;
  // In start order: channel volume and expression change over time.
  std::vector<float> loudness;
  loudness.reserve(performance.notes.size());
  ChannelLevels levels(performance.controls);
  float loudest = 0;
  for (const PerformedNote& n : performance.notes) {
    const double channel_level = levels.level(static_cast<int>(n.channel), n.start_tick);
    const double level = of_velocity[static_cast<std::size_t>(n.velocity) & 127] * channel_level;
    loudness.push_back(static_cast<float>(level * level));
  }
  // Apart from the loop above, whose rare call for a controller change would make the loudest
  // so far a value kept in memory, and each note wait for the last one's.
  for (const float l : loudness) loudest = std::max(loudest, l);
  if (normalise && loudest > 0) {
    for (float& l : loudness) l = std::min(1.0f, l / loudest);
  }
  return loudness;
}

}  // namespace tessivar
