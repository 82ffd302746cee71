#pragma once

// The sustain pedal (controller 64) and sostenuto (66) as a listener hears them: a note released
// while its channel's sustain pedal is down sounds on until the pedal lifts; a note down when
// sostenuto is pressed sounds on until sostenuto lifts. Either way it ends no later than the next
// strike of the same key on its channel. A pedal counts as down at 64 or more.

#include <cstdint>
#include <vector>

#include "midi/performance.h"

namespace tessivar {

// Whether any pedal goes down in `controls`.
bool pedal_pressed(const std::vector<ControlChange>& controls);

// Moves the end of every held pitched note of `notes` (sorted by start, as Performance keeps
// them) to where the pedals let it go; `controls` sorted by tick, other controllers ignored. A
// pedal never lifted holds until the last note of the file ends. Returns the number of notes held.
std::int64_t hold_pedal_notes(std::vector<PerformedNote>& notes,
                              const std::vector<ControlChange>& controls);

}  // namespace tessivar
