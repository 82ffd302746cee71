#pragma once

// Short MIDI pieces of the kinds real files bring: a drum groove, triplets, swing, tempo changes
// and rubato, an unquantised performance, pedal notes, dense chords, fast runs, pitch bends,
// the sustain pedal, quiet dynamics and every General MIDI drum.

#include <string>
#include <utility>
#include <vector>

namespace quality {

std::vector<std::pair<std::string, std::string>> generated_pieces();  // name, MIDI bytes

}  // namespace quality
