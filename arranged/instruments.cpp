/*
 * Turns each note's loudness into a volume or wave level code and builds the pulse, wave and noise
 * instrument banks. choose_instruments first gives each part its own pulse tone and wave slot,
 * then records every tone and volume, wave slot and level, and drum shape and softness that a note
 * uses, and only then calls each bank's build. Instrument numbers are valid only after build, and
 * pitched() and drum() in the header read them back. When a bank would overflow, alike pulse tones
 * and nearby volumes are merged, and wave or soft drum sounds fall back to instruments that
 * already exist.
 */
#include "arranged/instruments.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "arranged/program_sounds.h"

namespace tessivar {

// Rounds to the nearest step, then lifts a sounding note to at least 1. With loudest 15, loudness
// 0.03 gives 0.45, which rounds to 0 and is raised to 1, and loudness 0.5 gives 7.5, which rounds
// to 8.
std::int64_t note_volume(double loudness, std::int64_t loudest) {
  loudest = std::clamp<std::int64_t>(loudest, 0, 15);
  if (loudest == 0 || loudness <= 0) return 0;
  const auto v = static_cast<std::int64_t>(std::lround(loudness * static_cast<double>(loudest)));
  return std::clamp<std::int64_t>(v, 1, loudest);
}

std::int64_t wave_level_for(double loudness, std::int64_t loudest_code) {
  // Codes 1..3 halve the output each step; 0 mutes.
  if (loudest_code == 0) return 0;
  // A higher code is quieter, so max keeps the quieter of this code and the loudest allowed.
  // Loudness 0.9 gives code 1, but with loudest_code 2 the result is 2.
  std::int64_t code = loudness > 0.7 ? 1 : loudness > 0.35 ? 2 : 3;
  return std::max(code, loudest_code);
}

// owner_ points each tone at the first earlier tone that sounds like it, so alike tones share
// instruments in fits(). Tone 0 always owns itself.
DutyBank::DutyBank(std::vector<PulseTone> tones)
    : tones_(std::move(tones)),
      owner_(tones_.size()),
      used_(tones_.size(), std::array<bool, 16>{}),
      number_(tones_.size(), std::array<std::uint8_t, 16>{}) {
  for (std::size_t t = 0; t < tones_.size(); ++t) {
    owner_[t] = t;
    for (std::size_t u = 0; u < t; ++u) {
      if (tones_[u].sounds_like(tones_[t])) {
        owner_[t] = owner_[u];
        break;
      }
    }
  }
}

// Counts the distinct pairs of owner tone and merged volume, and writes the bank and number_ only
// once they fit.
bool DutyBank::fits(int levels, songfile::InstrumentBank* bank) {
  // Volumes merge onto `levels` evenly spread steps.
  const auto merged = [&](int v) {
    if (v == 0 || levels == 15) return v;
    const double step = 14.0 / std::max(1, levels - 1);
    // With levels 4 the step is 14/3, so volumes merge onto 1, 6, 10 and 15. Volume 5 gives
    // round(4 / 4.67) = 1, then lround(4.67) = 5, so it becomes 6.
    return 1 + static_cast<int>(std::lround(std::round((v - 1) / step) * step));
  };
  std::vector<std::array<int, 16>> slots(tones_.size());
  for (auto& row : slots) row.fill(-1);
  int count = 0;
  for (std::size_t t = 0; t < tones_.size(); ++t) {
    for (int v = 0; v < 16; ++v) {
      if (!used_[t][static_cast<std::size_t>(v)]) continue;
      int& slot = slots[owner_[t]][static_cast<std::size_t>(merged(v))];
      if (slot < 0) slot = count++;
    }
  }
  if (count > static_cast<int>(songfile::BANK_SIZE)) return false;
  // A null bank only tests the count.
  if (bank == nullptr) return true;
  // The channels' own tones, when alike, are plain "Pulse".
  const bool shared = tones_.size() > 1 && owner_[1] == 0;
  for (std::size_t t = 0; t < tones_.size(); ++t) {
    for (int v = 0; v < 16; ++v) {
      if (!used_[t][static_cast<std::size_t>(v)]) continue;
      const int m = merged(v);
      const std::size_t owner = owner_[t];
      const int slot = slots[owner][static_cast<std::size_t>(m)];
      songfile::Instrument& instrument = (*bank)[static_cast<std::size_t>(slot)];
      instrument.name = (owner == 0 && shared ? std::string("Pulse") : tones_[owner].name) +
                        " vol " + std::to_string(m);
      instrument.duty = tones_[owner].duty;
      instrument.initial_volume = m;
      if (tones_[owner].decay > 0) {
        instrument.volume_sweep_direction = 1;
        instrument.volume_sweep_change = tones_[owner].decay;
      }
      // Numbers are slot + 1: bank entry 0 is instrument 1, and a volume never used stays 0.
      number_[t][static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(slot + 1);
    }
  }
  return true;
}

void DutyBank::build(songfile::InstrumentBank& bank) {
  // Level 15 leaves volumes unmerged, and each lower level merges them more coarsely.
  for (int levels = 15; levels >= 1; --levels) {
    if (fits(levels, &bank)) return;
  }
  // More tones than the bank holds, even at one volume each: tones of a duty share one.
  for (std::size_t t = 0; t < tones_.size(); ++t) {
    // Zeroing the decay makes tones of the same duty sound alike. Because the inner loop includes
    // u == t, every tone finds an owner, at worst itself.
    tones_[t].decay = 0;
    for (std::size_t u = 0; u <= t; ++u) {
      if (tones_[u].sounds_like(tones_[t])) {
        owner_[t] = owner_[u];
        break;
      }
    }
  }
  for (int levels = 15; levels >= 1; --levels) {
    if (fits(levels, &bank)) return;
  }
}

std::size_t WaveBank::slot(const WaveShape& shape) {
  for (std::size_t i = 0; i < shapes_.size(); ++i) {
    if (shapes_[i] == shape) return i;
  }
  // When the wave table is full, a new shape plays as the song's own wave in slot 0.
  if (shapes_.size() == songfile::WAVE_TABLE_SIZE) return 0;
  shapes_.push_back(shape);
  used_.emplace_back();
  number_.emplace_back();
  return shapes_.size() - 1;
}

void WaveBank::build(songfile::InstrumentBank& bank) {
  static const char* const LEVEL_NAMES[] = {"", "100%", "50%", "25%"};
  // Instruments 1 to 3 are always wave 0 at codes 1 to 3, whether or not a note uses them, and
  // LEVEL_NAMES is indexed by the level code.
  for (std::size_t i = 0; i < 3; ++i) {
    bank[i].name = std::string("Wave ") + LEVEL_NAMES[i + 1];
    bank[i].wave_output_level = static_cast<std::int64_t>(i + 1);
    bank[i].wave_index = 0;
    number_[0][i + 1] = static_cast<std::uint8_t>(i + 1);
  }
  std::size_t next = 3;
  for (std::size_t s = 1; s < shapes_.size(); ++s) {
    for (std::size_t level = 1; level <= 3; ++level) {
      if (!used_[s][level]) continue;
      if (next == songfile::BANK_SIZE) {
        number_[s][level] = number_[0][level];  // the bank is full: wave 0 at that level
        continue;
      }
      bank[next].name = "Wave " + std::to_string(s) + " " + LEVEL_NAMES[level];
      bank[next].wave_output_level = static_cast<std::int64_t>(level);
      bank[next].wave_index = static_cast<std::int64_t>(s);
      // next starts at 3, so the first extra shape's first used level becomes instrument 4.
      number_[s][level] = static_cast<std::uint8_t>(++next);
    }
  }
}

std::uint8_t WaveBank::instrument(std::size_t slot, std::int64_t level_code) const {
  // Level 0 mutes: wave 0's instruments carry no such level, so it plays as instrument 0.
  return number_[slot][static_cast<std::size_t>(level_code & 3)];
}

void DrumBank::build(songfile::InstrumentBank& bank) {
  // The loud instruments first; soft ones while the bank has room, else they share the loud.
  std::size_t next = 0;
  for (std::size_t d = 0; d < DRUM_SHAPE_COUNT; ++d) {
    if (!used_[d][0] && !used_[d][1]) continue;
    // Every shape that is hit gets a loud instrument at volume 15, even one hit only softly, and
    // the soft instruments follow at volume 9.
    bank[next] = drum_instrument(static_cast<DrumShape>(d), 15);
    number_[d][0] = static_cast<std::uint8_t>(++next);
  }
  for (std::size_t d = 0; d < DRUM_SHAPE_COUNT; ++d) {
    if (!used_[d][1]) continue;
    if (next == songfile::BANK_SIZE) {
      number_[d][1] = number_[d][0];
      continue;
    }
    bank[next] = drum_instrument(static_cast<DrumShape>(d), 9);
    bank[next].name += " soft";
    number_[d][1] = static_cast<std::uint8_t>(++next);
  }
}

SoundChoices sound_choices(const ConversionSettings& cfg) {
  SoundChoices choices;
  // The resolvers run in this order, so an unknown waveform is reported before a bad level or
  // duty.
  choices.wave = wave_shape(cfg.waveform);
  choices.wave_level = level_code(cfg.wave_level);
  choices.duty[0] = duty_code(cfg.p1_duty);
  choices.duty[1] = duty_code(cfg.p2_duty);
  choices.loudest[0] = cfg.p1_volume;
  choices.loudest[1] = cfg.p2_volume;
  return choices;
}

namespace {

// Each part's own pulse tone (added to `tones`) and wave slot, where it has one: a mapped part's
// from its map and program, an automatic part's from its program with `program_sounds`.
void part_sounds(Instruments& result, std::vector<PulseTone>& tones, const Parts& parts,
                 const Voices& voices, bool program_sounds) {
  std::vector<bool> on_wave(parts.list.size(), false);
  // Marks the parts that have any note on the wave channel, so an automatic part gets a wave slot
  // only if it plays there.
  for (const VoiceNote& v : voices.channels[songfile::WAVE]) on_wave[v.part] = true;
  result.part_tone.assign(parts.list.size(), -1);
  result.part_wave.assign(parts.list.size(), -1);
  for (std::size_t p = 0; p < parts.list.size(); ++p) {
    const PartChoice& choice = parts.choices[p];
    const ProgramSound sound = program_sound(parts.list[p].program);
    const bool automatic = choice.channel == PartChannel::automatic;
    const bool pulse =
        choice.channel == PartChannel::pulse1 || choice.channel == PartChannel::pulse2;
    // The size check covers a programmed list shorter than the parts, and kit parts never get a
    // sound of their own.
    const bool own = automatic && program_sounds && p < parts.programmed.size() &&
                     parts.programmed[p] && !parts.on_kit(p);
    if (pulse || own) {
      result.part_tone[p] = static_cast<std::int16_t>(tones.size());
      // A duty or shape named in the part's map overrides its program's sound.
      tones.push_back({duty_code(choice.duty.empty() ? sound.duty : choice.duty), sound.decay,
                       part_title(parts.list[p])});
    }
    if (choice.channel == PartChannel::wave || (own && on_wave[p])) {
      result.part_wave[p] = static_cast<std::int16_t>(
          result.wave_bank.slot(wave_shape(choice.shape.empty() ? sound.shape : choice.shape)));
    }
  }
}

}  // namespace

Instruments choose_instruments(const Parts& parts, const Voices& voices, const DrumHits& drums,
                               const std::vector<float>& loudness, const SoundChoices& choices,
                               bool program_sounds) {
  Instruments result;
  result.loudest[0] = choices.loudest[0];
  result.loudest[1] = choices.loudest[1];
  result.wave_level = choices.wave_level;
  // Tones 0 and 1 are the channels' own; a part with a sound of its own adds its tone, and on
  // Wave its shape.
  std::vector<PulseTone> tones = {{choices.duty[0], 0, "Pulse 1"}, {choices.duty[1], 0, "Pulse 2"}};
  result.wave_bank = WaveBank(choices.wave);
  part_sounds(result, tones, parts, voices, program_sounds);
  // The bank is built only after part_sounds, because part_sounds appends each part's tone to
  // tones.
  result.duty_bank = DutyBank(std::move(tones));
  for (const std::size_t c : {songfile::PULSE_1, songfile::PULSE_2}) {
    for (const VoiceNote& v : voices.channels[c]) {
      const std::int16_t own = v.part < result.part_tone.size() ? result.part_tone[v.part] : -1;
      result.duty_bank.use(own >= 0 ? static_cast<std::size_t>(own) : c,
                           note_volume(loudness[v.note], result.loudest[c]));
    }
  }
  result.duty_bank.build(result.duty);
  for (const VoiceNote& v : voices.channels[songfile::WAVE]) {
    const std::int16_t own = v.part < result.part_wave.size() ? result.part_wave[v.part] : -1;
    // Slot 0's instruments always exist, so only the extra shapes record their levels. A part
    // whose shape landed in slot 0 plays wave 0.
    if (own > 0) {
      result.wave_bank.use(static_cast<std::size_t>(own),
                           wave_level_for(loudness[v.note], result.wave_level));
    }
  }
  result.wave_bank.build(result.wave);
  for (const DrumHit& hit : drums.hits) result.drum_bank.use(hit.drum, hit.soft);
  result.drum_bank.build(result.noise);
  return result;
}

}  // namespace tessivar
