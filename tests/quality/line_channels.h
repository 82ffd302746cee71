#pragma once

// Whether each part of a file is heard on one channel: a MIDI note counts as heard on a channel
// when that channel sounds its pitch within 50 ms of its onset (so parts doubling each other in
// unison are each heard), counted per part from the song as played, not from the converter's own
// counts.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "midi/performance.h"
#include "quality/heard.h"

namespace quality {

struct PartChannels {
  int number = 0;  // as --parts numbers it
  std::string name;
  int most_at_once = 0;
  std::int64_t notes = 0;            // its pitched notes in the file
  std::int64_t heard = 0;            // of those, heard on some pitched channel
  std::array<std::int64_t, 3> on{};  // heard on each pitched channel
  bool named_melody = false;         // its track is named melody, lead, vocal, voice or solo
  // The same, for its notes that no other part strikes at the same pitch within 50 ms: where an
  // ensemble doubles a part in unison, the note is heard wherever its partner plays it, so these
  // tell where the part itself is placed.
  std::int64_t alone_heard = 0;
  std::array<std::int64_t, 3> alone_on{};

  // The share of its heard notes that its most used channel plays.
  double one_channel() const;
  double alone_one_channel() const;
  double kept() const { return notes ? double(heard) / double(notes) : 1; }
};

// Per pitched part of `performance` (the notes as they sound), in number order.
std::vector<PartChannels> part_channels(const tessivar::Performance& performance,
                                        const std::vector<HeardNote>& heard);

}  // namespace quality
