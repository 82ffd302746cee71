#pragma once

// How loud each note plays, 0..1. A note's level is its velocity times its channel's volume (CC7)
// and expression (CC11) where it starts, each out of 127; its loudness is the square of that
// level, the General MIDI curve (every halving of the level is 12 dB softer), as a General MIDI
// synthesiser plays it, and the Game Boy's volumes are amplitudes. Normalised, the loudest note
// of the song is 1 and the others keep their ratio to it; else the levels are the file's own.
// The instruments turn the loudness into volumes and wave levels.

#include <vector>

#include "midi/performance.h"

namespace tessivar {

// One entry per note of the performance, in its order.
std::vector<float> note_loudness(const Performance& performance, bool normalise);

}  // namespace tessivar
