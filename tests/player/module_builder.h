#pragma once

// Small songs built in code for the player's tests: one pattern per channel, played once.

#include <cstddef>
#include <cstdint>

#include "songfile/module.h"

namespace tessivar::testing_util {

using songfile::Cell;
using songfile::Effect;
using songfile::Module;

// `orders` patterns per channel; channel c plays patterns c*orders+1 .. c*orders+orders. Every
// instrument 1 is audible: full volume, the wave channel at 100% on wave 0 (a saw).
inline Module blank_module(std::int64_t ticks_per_row = 6, std::size_t orders = 1) {
  Module m;
  m.ticks_per_row = ticks_per_row;
  m.patterns.resize(4 * orders);
  for (std::size_t c = 0; c < 4; ++c) {
    for (std::size_t o = 0; o < orders; ++o) {
      m.orders[c].push_back(static_cast<std::int64_t>(c * orders + o + 1));
    }
  }
  for (auto& wave : m.wave_instruments) wave.wave_output_level = 1;
  for (std::size_t i = 0; i < 32; ++i) m.waves[0][i] = static_cast<std::uint8_t>(i / 2);
  return m;
}

inline Cell& at(Module& m, std::size_t channel, std::size_t row, std::size_t order = 0) {
  const std::size_t orders = m.orders[0].size();
  return m.patterns[channel * orders + order][row];
}

inline Cell note(std::uint8_t code, std::uint8_t instrument = 1, Effect effect = Effect::arpeggio,
                 std::uint8_t param = 0) {
  return Cell{code, instrument, effect, param};
}

inline Cell fx(Effect effect, std::uint8_t param) {
  return Cell{songfile::EMPTY_NOTE, 0, effect, param};
}

}  // namespace tessivar::testing_util
