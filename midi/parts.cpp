#include "midi/parts.h"

#include <algorithm>
#include <functional>
#include <queue>

#include "midi/gm_programs.h"

namespace tessivar {

namespace {

// The program a channel plays at `tick`: the last change at or before it (the changes come
// sorted by tick); General MIDI's piano when there is none.
int program_at(const std::vector<ProgramChange>& programs, int channel, std::int64_t tick) {
  int program = 0;
  for (const ProgramChange& p : programs) {
    if (p.tick > tick) break;
    if (p.channel == channel) program = p.program;
  }
  return program;
}

}  // namespace

std::string note_name(int midi_note) {
  static const char* const NAMES[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                      "F#", "G",  "G#", "A",  "A#", "B"};
  return NAMES[midi_note % 12] + std::to_string(midi_note / 12 - 1);
}

std::string part_title(const Part& part) {
  return part.name.empty() ? "Track " + std::to_string(part.track + 1) : part.name;
}

PartIndex::PartIndex(const std::vector<Part>& parts) : index_(KEYS, 0) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    index_[key(parts[i].track, parts[i].channel)] = static_cast<std::uint16_t>(i);
  }
}

namespace {

// What one (track, channel) holds, by PartIndex::key; its program is read at its first note.
// Its pitches are marked in two words of 64 (one store a note, where the lowest and highest so
// far would take two that each wait on the note before); its range is read from them after.
struct Seen {
  std::int64_t notes = 0;
  std::size_t first = 0;
  std::uint64_t pitches[2] = {0, 0};

  int low() const {
    for (int p = 0; p < 128; ++p) {
      if ((pitches[p >> 6] >> (p & 63) & 1) != 0) return p;
    }
    return 127;
  }
  int high() const {
    for (int p = 127; p >= 0; --p) {
      if ((pitches[p >> 6] >> (p & 63) & 1) != 0) return p;
    }
    return 0;
  }
};

// One pass over the notes, each note's key written to `keys` when it is given (its part is not
// known until every key is seen).
std::vector<Seen> tally(const std::vector<PerformedNote>& notes, std::uint16_t* keys) {
  std::vector<Seen> seen(PartIndex::KEYS);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const PerformedNote& n = notes[i];
    const std::size_t key = PartIndex::key(n.track, n.channel);
    if (keys != nullptr) keys[i] = static_cast<std::uint16_t>(key);
    Seen& s = seen[key];
    if (s.notes++ == 0) s.first = i;
    const auto pitch = static_cast<unsigned>(n.pitch) & 127u;
    s.pitches[pitch >> 6] |= std::uint64_t{1} << (pitch & 63u);
  }
  return seen;
}

}  // namespace

std::vector<Part> find_parts(const Performance& performance, bool overlaps,
                             std::vector<std::uint16_t>* part_of) {
  const auto& notes = performance.notes;
  if (part_of != nullptr) part_of->resize(notes.size());
  const std::vector<Seen> seen = tally(notes, part_of != nullptr ? part_of->data() : nullptr);
  std::vector<Part> parts;
  for (std::size_t k = 0; k < PartIndex::KEYS; ++k) {
    const Seen& s = seen[k];
    if (s.notes == 0) continue;
    Part part;
    part.number = static_cast<int>(parts.size()) + 1;
    part.track = static_cast<int>(k / 16);
    part.channel = static_cast<int>(k % 16);
    const auto t = static_cast<std::size_t>(part.track);
    if (t < performance.track_names.size()) part.name = performance.track_names[t];
    part.program = part.is_drums()
                       ? -1
                       : program_at(performance.programs, part.channel, notes[s.first].start_tick);
    part.program_name = part.is_drums() ? "Drums" : std::string(gm_program_name(part.program));
    part.notes = s.notes;
    part.low = s.low();
    part.high = s.high();
    parts.push_back(std::move(part));
  }
  if (part_of != nullptr) {
    const PartIndex index(parts);
    for (std::uint16_t& key : *part_of) key = index.at(key);
  }
  if (!overlaps) return parts;

  // Notes come by start: ends still sounding are kept per part in a min-heap.
  using Ends = std::priority_queue<std::int64_t, std::vector<std::int64_t>, std::greater<>>;
  std::vector<Ends> sounding(parts.size());
  const PartIndex index(parts);
  for (const PerformedNote& n : notes) {
    const std::size_t i = index.of(n);
    Ends& ends = sounding[i];
    while (!ends.empty() && ends.top() <= n.start_tick) ends.pop();
    ends.push(n.end_tick);
    parts[i].most_at_once = std::max(parts[i].most_at_once, static_cast<int>(ends.size()));
  }
  return parts;
}

}  // namespace tessivar
