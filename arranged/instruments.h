#pragma once

// Dynamics baked into instruments: each note's loudness (velocity with channel volume and
// expression, 0..1) becomes a volume, and each volume the arranged song uses becomes an
// instrument of its kind. The tracker has 15 instruments per kind; when the pulse channels need
// more (two duties times many volumes), neighbouring volumes are merged until they fit.

#include <array>
#include <cstdint>
#include <vector>

#include "arranged/drums.h"
#include "songfile/module.h"

namespace tessivar {

// 0..loudest for a loudness 0..1; a note that sounds at all gets at least 1.
std::int64_t note_volume(double loudness, std::int64_t loudest);

// The wave channel's output level code (1 100%, 2 50%, 3 25%) for a loudness 0..1, never louder
// than `loudest_code`.
std::int64_t wave_level_for(double loudness, std::int64_t loudest_code);

class DutyBank {
 public:
  // `duty` per pulse channel (0..3).
  DutyBank(std::int64_t duty1, std::int64_t duty2) : duty_{duty1, duty2} {}
  // Records that `channel` (0 or 1) plays a note at `volume` (0..15).
  void use(std::size_t channel, std::int64_t volume) { used_[channel][volume & 15] = true; }
  // Allocates the instruments; then instrument() answers.
  void build(songfile::InstrumentBank& bank);
  std::uint8_t instrument(std::size_t channel, std::int64_t volume) const {
    return number_[channel][volume & 15];
  }

 private:
  std::int64_t duty_[2];
  bool used_[2][16] = {};
  std::uint8_t number_[2][16] = {};
};

// Wave instruments 1..3: wave 0 at each output level used.
void build_wave_bank(songfile::InstrumentBank& bank);
inline std::uint8_t wave_instrument(std::int64_t level_code) {
  return static_cast<std::uint8_t>(level_code);
}

// Noise instruments: a loud and a soft one per kit piece used.
class DrumBank {
 public:
  void use(Drum drum, bool soft) { used_[static_cast<std::size_t>(drum)][soft ? 1 : 0] = true; }
  void build(songfile::InstrumentBank& bank);
  std::uint8_t instrument(Drum drum, bool soft) const {
    return number_[static_cast<std::size_t>(drum)][soft ? 1 : 0];
  }

 private:
  bool used_[DRUM_COUNT][2] = {};
  std::uint8_t number_[DRUM_COUNT][2] = {};
};

}  // namespace tessivar
