#pragma once

// The arranged conversion's first stage: which notes of the performance form which part. Today
// a file has two: the pitched notes, which the voices share out over Pulse 1, Pulse 2 and Wave,
// and the drum hits (MIDI channel 10), which go to the noise channel's kit.

#include <cstdint>
#include <vector>

#include "midi/performance.h"

namespace tessivar {

struct Parts {
  std::vector<std::uint32_t> pitched;  // indices into Performance::notes, in start order
  std::vector<std::uint32_t> drums;
};

Parts split_parts(const Performance& performance);

}  // namespace tessivar
