#pragma once

// The arranged conversion's first stage: which notes of the performance form which part, and
// where each part goes. The file's parts (midi/parts.h: a track on one MIDI channel) go where the
// user's map sends them; parts it leaves out are automatic: drum parts (MIDI channel 10) to the
// noise channel's kit, the rest shared out by the voices over Pulse 1, Pulse 2 and Wave. Before
// it, the notes are taken as they sound (sounding_notes).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "midi/bends.h"
#include "midi/parts.h"
#include "midi/performance.h"
#include "settings/part_map.h"

namespace tessivar {

// Where the pitched notes may go: a channel of their own, or any channel open to automatic notes.
struct PitchedRoutes {
  static constexpr std::int8_t AUTOMATIC = -1;
  // Per entry of Parts::pitched: its channel 0..2 (Pulse 1, Pulse 2, Wave) or AUTOMATIC; empty
  // when every note is automatic.
  std::vector<std::int8_t> channel;
  // The channels automatic notes may take: those no part is mapped to.
  std::array<bool, 3> open = {true, true, true};
};

struct Parts {
  std::vector<std::uint32_t> pitched;  // indices into Performance::notes, in start order
  std::vector<std::uint32_t> drums;    // played through the kit on the noise channel
  PitchedRoutes routes;
  std::vector<Part> list;              // the file's parts, in number order
  std::vector<PartChoice> choices;     // per part: the map's choice, automatic where it has none
  std::vector<std::uint16_t> part_of;  // per note of the performance: its part's index in `list`
  std::vector<bool> programmed;        // per part: the file gives its MIDI channel a program

  // Whether part `p` plays through the kit: mapped to Noise, or an automatic drum part.
  bool on_kit(std::size_t p) const {
    return choices[p].channel == PartChannel::noise ||
           (choices[p].channel == PartChannel::automatic && list[p].is_drums());
  }
};

// One choice per part of `parts`, in their order: the map's choice where it names the part (by
// its number in decimal digits, or by its track's name as same_name matches it), automatic
// elsewhere. Throws Error for a part the file does not have (listing those it has), a number
// that is not a whole one, a name that several parts share, or a part named twice.
std::vector<PartChoice> resolve_part_map(const PartMap& map, const std::vector<Part>& parts);

// Throws Error as resolve_part_map does.
Parts split_parts(const Performance& performance, const PartMap& map = {});

// The notes as a listener hears them, before anything is placed: each pitched note's end as the
// sustain and sostenuto pedals hold it (midi/pedal.h), and its pitch as the bend where it starts
// makes it, to the nearest semitone. The performance is copied only when something changes, and
// then without its controller changes and bends (read them from the performance as read).
struct SoundingNotes {
  std::optional<Performance> changed;
  std::int64_t pedal_holds = 0;   // notes held past their release
  std::int64_t bends_struck = 0;  // notes struck under a bend of half a semitone or more

  const Performance& of(const Performance& original) const { return changed ? *changed : original; }
};

SoundingNotes sounding_notes(const Performance& performance, const BendMap& bends);

}  // namespace tessivar
