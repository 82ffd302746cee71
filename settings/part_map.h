#pragma once

// The user's map of parts onto channels for the arranged conversion, as the command line's
// --map spells it and the window's Parts dialog sets it:
//
//   2=pulse1,3=pulse2,Drums=noise,5=off,Bass=wave:shape=triangle:octave=-1,1=pulse1:duty=25%
//
// Each item names a part (its number, or its track's name) and a channel, then optionally its
// sound: `duty=` (pulse channels), `shape=` (the wave channel), `octave=` (any pitched channel).
// Parts left out stay automatic.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace tessivar {

enum class PartChannel : std::uint8_t { automatic, pulse1, pulse2, wave, noise, off };

struct PartChoice {
  std::string part;  // a part number ("3") or a track name, as the user gave it
  PartChannel channel = PartChannel::automatic;
  std::string duty;         // a duty name ("25%"); empty: from the part's program
  std::string shape;        // a waveform name ("Triangle"); empty: from the part's program
  std::int64_t octave = 0;  // octaves added to the part's notes on its channel

  friend bool operator==(const PartChoice& a, const PartChoice& b) {
    return a.part == b.part && a.channel == b.channel && a.duty == b.duty && a.shape == b.shape &&
           a.octave == b.octave;
  }
};

using PartMap = std::vector<PartChoice>;

// The spelling --map uses: "auto", "pulse1", "pulse2", "wave", "noise", "off".
std::string_view part_channel_name(PartChannel channel);

// Reads a map. Throws Error naming the item at fault: an empty part, an unknown channel or
// option, a duty or shape the channel cannot play, a value that is not one of the choices, or a
// part named twice. Whether the parts exist is for the file to say (resolve_part_map).
PartMap parse_part_map(std::string_view spec);

// The spec parse_part_map reads back as `map`; items that choose nothing are left out.
std::string format_part_map(const PartMap& map);

}  // namespace tessivar
