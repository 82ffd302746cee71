#pragma once

// The arranged conversion's first stage: which notes of the performance form which part. Today
// a file has two: the pitched notes, which the voices share out over Pulse 1, Pulse 2 and Wave,
// and the drum hits (MIDI channel 10), which go to the noise channel's kit. Before it, the notes
// are taken as they sound (sounding_notes).

#include <cstdint>
#include <optional>
#include <vector>

#include "midi/bends.h"
#include "midi/performance.h"

namespace tessivar {

struct Parts {
  std::vector<std::uint32_t> pitched;  // indices into Performance::notes, in start order
  std::vector<std::uint32_t> drums;
};

Parts split_parts(const Performance& performance);

// The notes as a listener hears them, before anything is placed: each pitched note's end as the
// sustain and sostenuto pedals hold it (midi/pedal.h), and its pitch as the bend where it starts
// makes it, to the nearest semitone. The performance is copied only when something changes.
struct SoundingNotes {
  std::optional<Performance> changed;
  std::int64_t pedal_holds = 0;   // notes held past their release
  std::int64_t bends_struck = 0;  // notes struck under a bend of half a semitone or more

  const Performance& of(const Performance& original) const {
    return changed ? *changed : original;
  }
};

SoundingNotes sounding_notes(const Performance& performance, const BendMap& bends);

}  // namespace tessivar
