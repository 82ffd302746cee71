#include "arranged/instruments.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tessivar {

std::int64_t note_volume(double loudness, std::int64_t loudest) {
  loudest = std::clamp<std::int64_t>(loudest, 0, 15);
  if (loudest == 0 || loudness <= 0) return 0;
  const auto v = static_cast<std::int64_t>(std::lround(loudness * static_cast<double>(loudest)));
  return std::clamp<std::int64_t>(v, 1, loudest);
}

std::int64_t wave_level_for(double loudness, std::int64_t loudest_code) {
  // Codes 1..3 halve the output each step; 0 mutes.
  if (loudest_code == 0) return 0;
  std::int64_t code = loudness > 0.7 ? 1 : loudness > 0.35 ? 2 : 3;
  return std::max(code, loudest_code);
}

void DutyBank::build(songfile::InstrumentBank& bank) {
  const bool shared = duty_[0] == duty_[1];
  // Volumes merge onto `levels` evenly spread steps until the pairs fit the bank.
  for (int levels = 15; levels >= 1; --levels) {
    const auto merged = [&](int v) {
      if (v == 0 || levels == 15) return v;
      const double step = 14.0 / std::max(1, levels - 1);
      return 1 + static_cast<int>(std::lround(std::round((v - 1) / step) * step));
    };
    int slots[2][16];
    int count = 0;
    for (auto& row : slots) std::fill(std::begin(row), std::end(row), -1);
    for (std::size_t c = 0; c < 2; ++c) {
      for (int v = 0; v < 16; ++v) {
        if (!used_[c][v]) continue;
        const int m = merged(v);
        const std::size_t owner = shared ? 0 : c;
        if (slots[owner][m] < 0) slots[owner][m] = count++;
      }
    }
    if (count > static_cast<int>(songfile::BANK_SIZE)) continue;
    for (std::size_t c = 0; c < 2; ++c) {
      for (int v = 0; v < 16; ++v) {
        if (!used_[c][v]) continue;
        const int m = merged(v);
        const int slot = slots[shared ? 0 : c][m];
        songfile::Instrument& instrument = bank[static_cast<std::size_t>(slot)];
        instrument.name = (shared ? std::string("Pulse") : "Pulse " + std::to_string(c + 1)) +
                          " vol " + std::to_string(m);
        instrument.duty = duty_[c];
        instrument.initial_volume = m;
        number_[c][v] = static_cast<std::uint8_t>(slot + 1);
      }
    }
    return;
  }
}

void build_wave_bank(songfile::InstrumentBank& bank) {
  static const char* const NAMES[] = {"Wave 100%", "Wave 50%", "Wave 25%"};
  for (std::size_t i = 0; i < 3; ++i) {
    bank[i].name = NAMES[i];
    bank[i].wave_output_level = static_cast<std::int64_t>(i + 1);
    bank[i].wave_index = 0;
  }
}

void DrumBank::build(songfile::InstrumentBank& bank) {
  // The loud instruments first; soft ones while the bank has room, else they share the loud.
  std::size_t next = 0;
  for (std::size_t d = 0; d < DRUM_SHAPE_COUNT; ++d) {
    if (!used_[d][0] && !used_[d][1]) continue;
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
  choices.wave = wave_shape(cfg.waveform);
  choices.wave_level = level_code(cfg.wave_level);
  choices.duty[0] = duty_code(cfg.p1_duty);
  choices.duty[1] = duty_code(cfg.p2_duty);
  choices.loudest[0] = cfg.p1_volume;
  choices.loudest[1] = cfg.p2_volume;
  return choices;
}

Instruments choose_instruments(const Voices& voices, const DrumHits& drums,
                               const std::vector<float>& loudness, const SoundChoices& choices) {
  Instruments result;
  result.loudest[0] = choices.loudest[0];
  result.loudest[1] = choices.loudest[1];
  result.wave_level = choices.wave_level;
  result.duty_bank = DutyBank(choices.duty[0], choices.duty[1]);
  for (std::size_t c = 0; c < 2; ++c) {
    for (const VoiceNote& v : voices.channels[c]) {
      result.duty_bank.use(c, note_volume(loudness[v.note], result.loudest[c]));
    }
  }
  result.duty_bank.build(result.duty);
  build_wave_bank(result.wave);
  for (const DrumHit& hit : drums.hits) result.drum_bank.use(hit.drum, hit.soft);
  result.drum_bank.build(result.noise);
  return result;
}

}  // namespace tessivar
