#include "settings/settings.h"

#include <string>

#include "base/error.h"

namespace tessivar {

void check_thresholds(std::int64_t p1_threshold, std::int64_t p2_threshold) {
  if (p2_threshold >= p1_threshold) {
    throw Error("Pulse 2 threshold must be lower than Pulse 1 threshold.");
  }
}

TempoMode played_tempo(const ConversionSettings& cfg) {
  if (cfg.engine == Engine::gbstudio && cfg.tempo == TempoMode::timer) return TempoMode::exact;
  return cfg.tempo;
}

std::vector<std::string> tracker_warnings(const ConversionSettings& cfg) {
  // The tracker's speed field; above 2^31 it even reads the stored value as negative.
  constexpr std::int64_t MIN_TICKS = 1;
  constexpr std::int64_t MAX_TICKS = 20;
  // The Game Boy's envelope volume has four bits: it plays only the low four of the byte.
  constexpr std::int64_t MAX_VOLUME = 15;

  std::vector<std::string> warnings;
  // The arranged conversion picks its own speeds and keeps its volumes within four bits.
  if (cfg.arrange) return warnings;
  if (cfg.ticks_per_row < MIN_TICKS || cfg.ticks_per_row > MAX_TICKS) {
    warnings.push_back("ticks per row " + std::to_string(cfg.ticks_per_row) +
                       " is outside the tracker's " + std::to_string(MIN_TICKS) + " to " +
                       std::to_string(MAX_TICKS));
  }
  const struct {
    const char* name;
    std::int64_t volume;
  } volumes[] = {{"Pulse 1", cfg.p1_volume}, {"Pulse 2", cfg.p2_volume}};
  for (const auto& v : volumes) {
    if (v.volume <= MAX_VOLUME) continue;
    warnings.push_back(std::string(v.name) + " volume " + std::to_string(v.volume) + " is above " +
                       std::to_string(MAX_VOLUME) + ", the Game Boy plays volume " +
                       std::to_string(v.volume & MAX_VOLUME));
  }
  return warnings;
}

}  // namespace tessivar
