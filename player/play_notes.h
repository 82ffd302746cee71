#pragma once

// Every note the song sounds when the driver plays it once through its order list, in seconds
// from its start: what a listener hears, channel by channel.

#include <vector>

#include "songfile/module.h"

namespace tessivar::player {

// One stretch of one channel sounding at one pitch. A note starts where the channel is
// triggered or given a new pitch while it sounds (each arpeggio step is a note of its own), and
// ends at the next such change, a cut, its length or envelope running out, or the song's end.
struct PlayedNote {
  int channel = 0;  // 0 Pulse 1, 1 Pulse 2, 2 Wave, 3 Noise
  double start = 0.0;
  double end = 0.0;
  int note = 0;        // note code as heard: 0 is C-3; may pass 71 under an arpeggio
  int instrument = 0;  // 1..15 of the channel's kind, the one last loaded
  int volume = 0;      // 0..15 when it starts (the wave channel: 15, 7 or 3 by output level)

  friend bool operator==(const PlayedNote& a, const PlayedNote& b) {
    return a.channel == b.channel && a.start == b.start && a.end == b.end && a.note == b.note &&
           a.instrument == b.instrument && a.volume == b.volume;
  }
};

struct Performance {
  std::vector<PlayedNote> notes;  // by start, then channel
  double duration = 0.0;          // the end of the last tick
  double tick_seconds = 0.0;
};

// Throws Error for order lists the driver cannot play or a timer divider outside 0..255.
Performance perform(const songfile::Module& module);

inline std::vector<PlayedNote> play_notes(const songfile::Module& module) {
  return perform(module).notes;
}

}  // namespace tessivar::player
