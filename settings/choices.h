#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "settings/settings.h"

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

// The command line's names of the tempo modes and engines.
struct TempoChoice {
  std::string_view name;
  TempoMode mode;
};

struct EngineChoice {
  std::string_view name;
  Engine engine;
};

// In the order the window offers them.
extern const std::array<TempoChoice, 3> TEMPO_MODES;
extern const std::array<EngineChoice, 2> ENGINES;
extern const std::array<DutyChoice, 4> DUTIES;
extern const std::array<LevelChoice, 3> LEVELS;
extern const std::array<Waveform, 6> WAVEFORMS;

// Exact, case-sensitive look-ups; an unknown name throws Error listing the valid names.
int duty_code(std::string_view name);
int level_code(std::string_view name);
const WaveShape& wave_shape(std::string_view name);
TempoMode tempo_mode(std::string_view name);
Engine engine(std::string_view name);
std::string_view name_of(TempoMode mode);
std::string_view name_of(Engine engine);

}  // namespace tessivar
