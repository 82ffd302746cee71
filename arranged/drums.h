#pragma once

// General MIDI percussion (MIDI channel 10) on the noise channel: each drum note maps onto a
// small kit, each piece a noise instrument with its own envelope and a note that sets the noise
// frequency.

#include <array>
#include <cstdint>
#include <string_view>

#include "songfile/module.h"

namespace tessivar {

enum class Drum : std::uint8_t {
  kick,
  snare,
  closed_hat,
  open_hat,
  crash,
  ride,
  low_tom,
  high_tom,
  count
};

inline constexpr std::size_t DRUM_COUNT = static_cast<std::size_t>(Drum::count);

// The kit piece a General MIDI percussion note plays (35..81; other notes as a closed hi-hat).
Drum drum_for(int midi_note);

std::string_view drum_name(Drum drum);

// Which hit wins a row: higher is kept.
int drum_priority(Drum drum);

// The noise note (0..63; higher is brighter) and the instrument record of each piece, at a loudest
// volume of 1..15.
std::uint8_t drum_note(Drum drum);
songfile::Instrument drum_instrument(Drum drum, std::int64_t volume);

}  // namespace tessivar
