/*
 * Lists the notes the player model produces for a module, keeping only those with positive length.
 */
#include "quality/heard.h"

#include "player/play_notes.h"

namespace quality {

std::vector<HeardNote> play(const tessivar::songfile::Module& module) {
  std::vector<HeardNote> heard;
  for (const auto& n : tessivar::player::play_notes(module)) {
    // Zero-length or reversed notes are dropped as never heard.
    if (n.end > n.start)
      heard.push_back({n.channel, n.note, n.instrument, n.volume, n.start, n.end, n.triggered});
  }
  return heard;
}

}  // namespace quality
