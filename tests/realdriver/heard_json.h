#pragma once

// The notes the real driver played, as render.sh's notes.json gives them.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace realdriver {

struct DriverNote {
  double start = 0;  // seconds from the first driver call
  double end = 0;
  int period = 0;            // the 11-bit period, or the noise channel's polynomial counter
  int midi = -1;             // the nearest MIDI note, -1 on the noise channel
  int call = 0;              // the driver call (tick) it started in, from 0
  std::array<int, 3> pos{};  // order, row and tick where it started
  // What ended it as the tool tells ("new note", "dac off", "envelope", "length", ...).
  std::string ended_by;
};

struct DriverPlay {
  std::array<std::vector<DriverNote>, 4> channels;  // Pulse 1, Pulse 2, Wave, Noise
  double duration = 0;
};

// Throws tessivar::Error for a file that cannot be read or is not such a list.
DriverPlay read_notes_json(const std::filesystem::path& path);

// Gives each noise note the polynomial counter that the driver call it started in left written,
// from render.sh's register trace: the note list takes the counter at the trigger, and an Axy
// restarts the channel before the call writes the note's counter.
void settle_noise_pitch(DriverPlay& play, const std::filesystem::path& trace);

}  // namespace realdriver
