#pragma once

// What a song sounds like, note by note, as the player's model of the driver plays it.

#include <vector>

#include "songfile/module.h"

namespace quality {

struct HeardNote {
  int channel = 0;     // 0 Pulse 1, 1 Pulse 2, 2 Wave, 3 Noise
  int code = 0;        // the note code as heard
  int instrument = 0;  // the instrument last loaded on the channel, 1..15
  int volume = 0;      // 0..15 at the start (Wave: 15, 7 or 3 by output level)
  double start = 0;
  double end = 0;
  // Started with a trigger; false where the channel went on from the note before at a new pitch
  // (a bend, an arpeggio step, a slide).
  bool triggered = true;
};

// The notes heard, by start. Each arpeggio step, pitch move and retrigger is a note of its own; a
// note that continues at the same pitch without a retrigger is one.
std::vector<HeardNote> play(const tessivar::songfile::Module& module);

}  // namespace quality
