#pragma once

namespace tessivar {

// One bar of the piano roll. `channel` 0..3 is the song's channel (Pulse 1, Pulse 2, Wave,
// Noise); -1 is a note of the MIDI file that the song does not keep.
struct RollNote {
  double start = 0.0;  // seconds
  double end = 0.0;
  int pitch = 0;  // MIDI note number; unused for the noise channel and drums
  int channel = -1;
  bool drum = false;  // noise and percussion sit in a strip of their own under the pitches
};

}  // namespace tessivar
