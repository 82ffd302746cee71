#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tessivar {

struct DutyChoice {
  std::string_view name;
  int code;
};

struct LevelChoice {
  std::string_view name;
  int code;
};

using WaveShape = std::array<std::uint8_t, 32>;

struct Waveform {
  std::string_view name;
  WaveShape samples;
};

// In the order the window offers them.
extern const std::array<DutyChoice, 4> DUTIES;
extern const std::array<LevelChoice, 3> LEVELS;
extern const std::array<Waveform, 6> WAVEFORMS;

// Exact, case-sensitive look-ups; an unknown name throws Error listing the valid names.
int duty_code(std::string_view name);
int level_code(std::string_view name);
const WaveShape& wave_shape(std::string_view name);

}  // namespace tessivar
