#include "midi/parts.h"

#include <algorithm>
#include <functional>
#include <queue>

#include "midi/gm_programs.h"

namespace tessivar {

namespace {

constexpr std::size_t KEYS = (PerformedNote::MAX_TRACK + 1) * 16;

std::size_t key_of(int track, int channel) {
  return static_cast<std::size_t>(track) * 16 + static_cast<std::size_t>(channel);
}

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
    index_[key_of(parts[i].track, parts[i].channel)] = static_cast<std::uint16_t>(i);
  }
}

std::vector<Part> find_parts(const Performance& performance) {
  std::vector<std::int64_t> counts(KEYS, 0);
  for (const PerformedNote& n : performance.notes) {
    ++counts[key_of(static_cast<int>(n.track), static_cast<int>(n.channel))];
  }
  std::vector<Part> parts;
  std::vector<std::int32_t> slot(KEYS, -1);
  for (std::size_t k = 0; k < KEYS; ++k) {
    if (counts[k] == 0) continue;
    Part part;
    part.number = static_cast<int>(parts.size()) + 1;
    part.track = static_cast<int>(k / 16);
    part.channel = static_cast<int>(k % 16);
    const auto t = static_cast<std::size_t>(part.track);
    if (t < performance.track_names.size()) part.name = performance.track_names[t];
    slot[k] = static_cast<std::int32_t>(parts.size());
    parts.push_back(std::move(part));
  }

  // Notes come by start: ends still sounding are kept per part in a min-heap.
  using Ends = std::priority_queue<std::int64_t, std::vector<std::int64_t>, std::greater<>>;
  std::vector<Ends> sounding(parts.size());
  for (const PerformedNote& n : performance.notes) {
    const auto i = static_cast<std::size_t>(
        slot[key_of(static_cast<int>(n.track), static_cast<int>(n.channel))]);
    Part& part = parts[i];
    if (part.notes == 0) {
      part.program = part.is_drums()
                         ? -1
                         : program_at(performance.programs, part.channel, n.start_tick);
      part.program_name = part.is_drums() ? "Drums" : std::string(gm_program_name(part.program));
    }
    ++part.notes;
    part.low = std::min(part.low, static_cast<int>(n.pitch));
    part.high = std::max(part.high, static_cast<int>(n.pitch));
    Ends& ends = sounding[i];
    while (!ends.empty() && ends.top() <= n.start_tick) ends.pop();
    ends.push(n.end_tick);
    part.most_at_once = std::max(part.most_at_once, static_cast<int>(ends.size()));
  }
  return parts;
}

}  // namespace tessivar
