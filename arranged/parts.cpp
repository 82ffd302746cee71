#include "arranged/parts.h"

#include <algorithm>
#include <cmath>

#include "midi/pedal.h"

namespace tessivar {

Parts split_parts(const Performance& performance) {
  Parts parts;
  const auto& notes = performance.notes;
  parts.pitched.reserve(notes.size());
  for (std::uint32_t i = 0; i < notes.size(); ++i) {
    (notes[i].is_drum() ? parts.drums : parts.pitched).push_back(i);
  }
  return parts;
}

SoundingNotes sounding_notes(const Performance& performance, const BendMap& bends) {
  SoundingNotes result;
  if (!pedal_pressed(performance.controls) && bends.empty()) return result;
  Performance& heard = result.changed.emplace(performance);
  result.pedal_holds = hold_pedal_notes(heard.notes, heard.controls);
  if (bends.empty()) return result;
  for (PerformedNote& n : heard.notes) {
    if (n.is_drum()) continue;
    const long step = std::lround(bends.at(static_cast<int>(n.channel), n.start_tick));
    if (step == 0) continue;
    n.pitch = std::clamp<long>(n.pitch + step, 0, 127) & 0x7F;
    ++result.bends_struck;
  }
  return result;
}

}  // namespace tessivar
