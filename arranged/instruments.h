#pragma once

// Dynamics baked into instruments: each note's loudness (velocity with channel volume and
// expression, 0..1) becomes a volume, and each volume the arranged song uses becomes an
// instrument of its kind. The tracker has 15 instruments per kind; when the pulse channels need
// more (two duties times many volumes), neighbouring volumes are merged until they fit.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "arranged/drums.h"
#include "arranged/parts.h"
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

// A pulse sound: the duty, and how the envelope moves. Pulse instruments are made per tone and
// volume.
struct PulseTone {
  std::int64_t duty = 2;   // 0..3
  std::int64_t decay = 0;  // envelope pace 1..7, softer at each step; 0 holds
  std::string name;        // the instruments' names start with it

  bool sounds_like(const PulseTone& other) const {
    return duty == other.duty && decay == other.decay;
  }
};

class DutyBank {
 public:
  // Tones that sound alike share their instruments. Tones 0 and 1 are Pulse 1's and Pulse 2's
  // own; when they sound alike their instruments are named "Pulse".
  explicit DutyBank(std::vector<PulseTone> tones);
  // The channels' own duties (0..3), as tones 0 and 1.
  DutyBank(std::int64_t duty1, std::int64_t duty2)
      : DutyBank({{duty1, 0, "Pulse 1"}, {duty2, 0, "Pulse 2"}}) {}
  // Records that `tone` plays a note at `volume` (0..15).
  void use(std::size_t tone, std::int64_t volume) { used_[tone][volume & 15] = true; }
  // Allocates the instruments; then instrument() answers. When even one volume per tone does not
  // fit the bank, tones of one duty share their instruments without an envelope.
  void build(songfile::InstrumentBank& bank);
  std::uint8_t instrument(std::size_t tone, std::int64_t volume) const {
    return number_[tone][volume & 15];
  }

 private:
  // Slots for every used volume at `levels` merged volumes; false when they do not fit the bank.
  bool fits(int levels, songfile::InstrumentBank* bank);

  std::vector<PulseTone> tones_;
  std::vector<std::size_t> owner_;  // the first tone that sounds alike
  std::vector<std::array<bool, 16>> used_;
  std::vector<std::array<std::uint8_t, 16>> number_;
};

// The wave channel's instruments: wave 0 (the song's own shape) at each output level as
// instruments 1..3, then each shape of a part's own at the levels it uses.
class WaveBank {
 public:
  explicit WaveBank(const WaveShape& first) : shapes_{first} {}
  // The wave slot for `shape`, added to the song's waves when new (slot 0 when all 16 are taken).
  std::size_t slot(const WaveShape& shape);
  void use(std::size_t slot, std::int64_t level_code) {
    if (slot > 0) used_[slot][static_cast<std::size_t>(level_code & 3)] = true;
  }
  void build(songfile::InstrumentBank& bank);
  std::uint8_t instrument(std::size_t slot, std::int64_t level_code) const;
  // The song's waves, from wave 0.
  const std::vector<WaveShape>& shapes() const { return shapes_; }

 private:
  std::vector<WaveShape> shapes_;
  std::vector<std::array<bool, 4>> used_{1};
  std::vector<std::array<std::uint8_t, 4>> number_{1};
};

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
  WaveBank wave_bank{WaveShape{}};
  DrumBank drum_bank;
  std::int64_t loudest[2] = {15, 15};
  std::int64_t wave_level = 1;
  // Per part with a sound of its own: its pulse tone and its wave slot; -1 where it plays the
  // channel's own sound.
  std::vector<std::int16_t> part_tone;
  std::vector<std::int16_t> part_wave;

  // The instrument of a note of part `part` at `loudness` on pitched channel `channel` (0..2).
  std::uint8_t pitched(std::size_t channel, std::size_t part, float loudness) const {
    if (channel != songfile::WAVE) {
      const std::int16_t own = part < part_tone.size() ? part_tone[part] : -1;
      const std::size_t tone = own >= 0 ? static_cast<std::size_t>(own) : channel;
      return duty_bank.instrument(tone, note_volume(loudness, loudest[channel]));
    }
    const std::int16_t own = part < part_wave.size() ? part_wave[part] : -1;
    return wave_bank.instrument(own >= 0 ? static_cast<std::size_t>(own) : 0,
                                wave_level_for(loudness, wave_level));
  }
  std::uint8_t drum(const DrumHit& hit) const { return drum_bank.instrument(hit.drum, hit.soft); }
};

// The arranged conversion's instrument stage: a duty instrument per pulse tone and volume the
// voices use, the wave channel's three levels and a part's own shapes at the levels they use,
// and a noise instrument per kit piece (loud or soft) hit. A part mapped to a pitched channel
// plays its program's sound (program_sounds.h), or the duty and shape its map gives; with
// `program_sounds`, so does every automatic part the file gives a program, on whichever channel
// it plays; the other parts play the channels' sounds from the settings.
Instruments choose_instruments(const Parts& parts, const Voices& voices, const DrumHits& drums,
                               const std::vector<float>& loudness, const SoundChoices& choices,
                               bool program_sounds);

}  // namespace tessivar
