#pragma once

// How loud each note plays, 0..1: its velocity times the channel volume (CC7) and expression
// (CC11) in force where it starts. The instruments turn it into volumes and wave levels.

#include <vector>

#include "midi/performance.h"

namespace tessivar {

// One entry per note of the performance, in its order.
std::vector<float> note_loudness(const Performance& performance);

}  // namespace tessivar
