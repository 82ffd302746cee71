#pragma once

// What a song sounds like, note by note, as the player's model of the driver plays it.

#include <vector>

#include "songfile/module.h"

namespace quality {

struct HeardNote {
  int channel = 0;  // 0 Pulse 1, 1 Pulse 2, 2 Wave, 3 Noise
  int code = 0;     // the note code as heard
  double start = 0;
  double end = 0;
};

// The notes heard, by start. Each arpeggio step and each retrigger is a note of its own; a note
// that continues at the same pitch without a retrigger is one.
std::vector<HeardNote> play(const tessivar::songfile::Module& module);

}  // namespace quality
