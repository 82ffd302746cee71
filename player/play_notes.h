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
  int note = 0;        // note code nearest to the pitch heard: 0 is C-3
  int instrument = 0;  // 1..15 of the channel's kind, the one last loaded
  int volume = 0;      // 0..15 when it starts (the wave channel: 15, 7 or 3 by output level)
  // The pitch register when it starts: the 11-bit period, or the noise channel's polynomial
  // counter (NR43).
  int period = 0;
  // The channel was started for this note; false where it went on from the note before at a
  // new pitch (legato, an arpeggio step, a slide).
  bool triggered = true;

  friend bool operator==(const PlayedNote& a, const PlayedNote& b) {
    return a.channel == b.channel && a.start == b.start && a.end == b.end && a.note == b.note &&
           a.instrument == b.instrument && a.volume == b.volume && a.period == b.period &&
           a.triggered == b.triggered;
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
