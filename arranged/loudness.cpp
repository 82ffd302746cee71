#include "arranged/loudness.h"

namespace tessivar {

std::vector<float> note_loudness(const Performance& performance) {
  // In start order: channel volume and expression change over time.
  std::vector<float> loudness(performance.notes.size());
  ChannelLevels levels(performance.controls);
  for (std::size_t i = 0; i < performance.notes.size(); ++i) {
    const PerformedNote& n = performance.notes[i];
    loudness[i] = static_cast<float>(n.velocity / 127.0 * levels.level(n.channel, n.start_tick));
  }
  return loudness;
}

}  // namespace tessivar
