#include "arranged/loudness.h"

#include <algorithm>

namespace tessivar {

std::vector<float> note_loudness(const Performance& performance, bool normalise) {
  // In start order: channel volume and expression change over time.
  std::vector<float> loudness(performance.notes.size());
  ChannelLevels levels(performance.controls);
  float loudest = 0;
  for (std::size_t i = 0; i < performance.notes.size(); ++i) {
    const PerformedNote& n = performance.notes[i];
    const double level = n.velocity / 127.0 * levels.level(n.channel, n.start_tick);
    loudness[i] = static_cast<float>(level * level);
    loudest = std::max(loudest, loudness[i]);
  }
  if (normalise && loudest > 0) {
    for (float& l : loudness) l = std::min(1.0f, l / loudest);
  }
  return loudness;
}

}  // namespace tessivar
