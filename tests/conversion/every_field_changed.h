#pragma once

#include "settings/settings.h"

namespace tessivar {

// The plain conversion's settings with every field moved from its default, for the tests that pin
// its bytes.
inline ConversionSettings every_field_changed() {
  ConversionSettings other;
  other.song_name = "Caf\xC3\xA9 x";
  other.artist = "A";
  other.ticks_per_row = 3;
  other.p1_duty = "12.5%";
  other.p2_duty = "75%";
  other.p1_volume = 7;
  other.p2_volume = 200;
  other.waveform = "Organ";
  other.wave_level = "25%";
  return other;
}

}  // namespace tessivar
