#pragma once

// What a song sounds like, note by note: a small model of the driver's timing (ticks, speeds,
// note delays, cuts) enough to score an arrangement against its MIDI file.

#include <cstdint>
#include <vector>

#include "songfile/module.h"

namespace quality {

struct HeardNote {
  int channel = 0;  // 0 Pulse 1, 1 Pulse 2, 2 Wave, 3 Noise
  int code = 0;     // the note code 0..71
  double start = 0;
  double end = 0;
};

std::vector<HeardNote> play(const tessivar::songfile::Module& module);

}  // namespace quality
