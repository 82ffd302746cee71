#pragma once

// The sound a part gets by default from its General MIDI program, on the Game Boy's channels.

#include <cstdint>
#include <string_view>

namespace tessivar {

// How a program's family sounds on the Game Boy: the pulse duty, the envelope (plucked and
// struck families fade, the rest hold), and the wave channel's shape.
struct ProgramSound {
  std::string_view duty;   // a duty name, "50%"
  std::int64_t decay = 0;  // envelope pace 1..7 (64ths of a second per step); 0 holds
  std::string_view shape;  // a waveform name, "Triangle"
};

// Programs outside 0..127 (the drum channel's -1) sound as the piano.
ProgramSound program_sound(int program);

}  // namespace tessivar
