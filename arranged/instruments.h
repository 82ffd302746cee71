#pragma once

// Dynamics baked into instruments: each note's loudness (velocity with channel volume and
// expression, 0..1) becomes a volume, and each volume the arranged song uses becomes an
// instrument of its kind. The tracker has 15 instruments per kind; when the pulse channels need
// more (two duties times many volumes), neighbouring volumes are merged until they fit.

#include <array>
#include <cstdint>
#include <vector>

#include "arranged/drums.h"
#include "arranged/voices.h"
#include "settings/choices.h"
#include "settings/settings.h"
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

// Noise instruments: one per sound shape the kit pieces hit use, and a soft one beside each
// while the bank has room.
class DrumBank {
 public:
  void use(Drum drum, bool soft) { used_[shape(drum)][soft ? 1 : 0] = true; }
  void build(songfile::InstrumentBank& bank);
  std::uint8_t instrument(Drum drum, bool soft) const { return number_[shape(drum)][soft ? 1 : 0]; }

 private:
  static std::size_t shape(Drum drum) { return static_cast<std::size_t>(drum_shape(drum)); }
  bool used_[DRUM_SHAPE_COUNT][2] = {};
  std::uint8_t number_[DRUM_SHAPE_COUNT][2] = {};
};

// The settings' sound choices, resolved: an unknown name throws Error, the waveform's first,
// then the wave level's, then the duties'.
struct SoundChoices {
  WaveShape wave{};
  std::int64_t wave_level = 1;  // the loudest output level code
  std::int64_t duty[2] = {2, 2};
  std::int64_t loudest[2] = {15, 15};  // each pulse channel's loudest volume
};

SoundChoices sound_choices(const ConversionSettings& cfg);

// The arranged song's three instrument banks and which instrument plays each note.
struct Instruments {
  songfile::InstrumentBank duty;
  songfile::InstrumentBank wave;
  songfile::InstrumentBank noise;
  DutyBank duty_bank{2, 2};
  DrumBank drum_bank;
  std::int64_t loudest[2] = {15, 15};
  std::int64_t wave_level = 1;

  // The instrument of a note at `loudness` on pitched channel `channel` (0..2).
  std::uint8_t pitched(std::size_t channel, float loudness) const {
    return channel < 2 ? duty_bank.instrument(channel, note_volume(loudness, loudest[channel]))
                       : wave_instrument(wave_level_for(loudness, wave_level));
  }
  std::uint8_t drum(const DrumHit& hit) const { return drum_bank.instrument(hit.drum, hit.soft); }
};

// The arranged conversion's instrument stage: a duty instrument per pulse volume the voices use,
// the wave channel's three levels, and a noise instrument per kit piece (loud or soft) hit.
Instruments choose_instruments(const Voices& voices, const DrumHits& drums,
                               const std::vector<float>& loudness, const SoundChoices& choices);

}  // namespace tessivar
