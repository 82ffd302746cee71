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
  // Written through a pointer: push_back's end, kept in memory past its rare call to grow,
  // would make each note wait on the last one's store.
  std::vector<float> loudness(performance.notes.size());
  float* out = loudness.data();
  ChannelLevels levels(performance.controls);
  float loudest = 0;
  for (const PerformedNote& n : performance.notes) {
    const double channel_level = levels.level(static_cast<int>(n.channel), n.start_tick);
    const double level = of_velocity[static_cast<std::size_t>(n.velocity) & 127] * channel_level;
    *out++ = static_cast<float>(level * level);
  }
  // Apart from the loop above, whose rare call for a controller change would make the loudest
  // so far a value kept in memory, and each note wait for the last one's; and in four lanes,
  // so that each note waits on the fourth before it, not the last.
  std::array<float, 4> lanes{};
  const std::size_t whole = loudness.size() / lanes.size() * lanes.size();
  for (std::size_t i = 0; i < whole; i += lanes.size()) {
    for (std::size_t j = 0; j < lanes.size(); ++j) lanes[j] = std::max(lanes[j], loudness[i + j]);
  }
  for (std::size_t i = whole; i < loudness.size(); ++i) lanes[0] = std::max(lanes[0], loudness[i]);
  for (const float l : lanes) loudest = std::max(loudest, l);
  if (normalise && loudest > 0) {
    for (float& l : loudness) l = std::min(1.0f, l / loudest);
  }
  return loudness;
}

}  // namespace tessivar
