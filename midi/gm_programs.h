#pragma once

// General MIDI's 128 programs by name.

#include <string_view>

namespace tessivar {

// "Acoustic Grand Piano" for 0 ... "Gunshot" for 127; programs outside 0..127 read as 0.
std::string_view gm_program_name(int program);

}  // namespace tessivar
