/*
 * Measures, for each pitched part of a MIDI performance, on which of the three pitched channels
 * its notes are heard. part_channels finds the parts, indexes heard starts by channel and sounding
 * pitch, then checks each pitched MIDI note against every channel within the tolerance. Unison
 * doubling is found from the file's own strikes by pitch, so notes no other part shares are
 * tallied separately. Parts left with no pitched notes are dropped.
 */
#include "quality/line_channels.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "midi/parts.h"
#include "quality/score.h"

namespace quality {

namespace {

// Case-insensitive substring test, so "Lead Vocal" matches through either word.
bool melody_name(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* word : {"melody", "lead", "vocal", "voice", "solo"}) {
    if (name.find(word) != std::string::npos) return true;
  }
  return false;
}

// Seconds either side of an onset that still count as the same moment.
constexpr double TOLERANCE = 0.05;

double share_of_most(const std::array<std::int64_t, 3>& on, std::int64_t heard) {
  // With nothing heard there is no spread to measure, so the share is taken as whole.
  if (heard == 0) return 1;
  // Example: on {6, 2, 0} with 8 heard gives 0.75; on counts a note once per channel sounding it,
  // heard once, so the largest entry never exceeds heard.
  return static_cast<double>(*std::max_element(on.begin(), on.end())) / static_cast<double>(heard);
}

// Per pitch, the onsets (seconds) and parts of the file's pitched notes, by onset.
using Strikes = std::map<int, std::vector<std::pair<double, std::size_t>>>;

Strikes strikes_of(const tessivar::Performance& performance, const tessivar::PartIndex& index) {
  Strikes strikes;
  for (const tessivar::PerformedNote& n : performance.notes) {
    if (!n.is_drum()) {
      strikes[static_cast<int>(n.pitch)].emplace_back(performance.seconds(n.start_tick),
                                                      index.of(n));
    }
  }
  // Sorted by onset so doubled_in_unison can binary-search each pitch.
  for (auto& [pitch, list] : strikes) std::sort(list.begin(), list.end());
  return strikes;
}

bool doubled_in_unison(const Strikes& strikes, int pitch, double onset, std::size_t part) {
  // at cannot throw here, since the caller's own note put its pitch into the map.
  const auto& list = strikes.at(pitch);
  auto it =
      std::lower_bound(list.begin(), list.end(), std::make_pair(onset - TOLERANCE, std::size_t{0}));
  for (; it != list.end() && it->first <= onset + TOLERANCE; ++it) {
    // The note's own strike carries its own part, so it never counts as doubling.
    if (it->second != part) return true;
  }
  return false;
}

}  // namespace

double PartChannels::one_channel() const {
  return share_of_most(on, heard);
}

double PartChannels::alone_one_channel() const {
  return share_of_most(alone_on, alone_heard);
}

std::vector<PartChannels> part_channels(const tessivar::Performance& performance,
                                        const std::vector<HeardNote>& heard) {
  const std::vector<tessivar::Part> parts = tessivar::find_parts(performance);
  const tessivar::PartIndex index(parts);
  std::vector<PartChannels> result(parts.size());
  for (std::size_t p = 0; p < parts.size(); ++p) {
    result[p].number = parts[p].number;
    result[p].name = parts[p].name;
    result[p].most_at_once = parts[p].most_at_once;
    result[p].named_melody = melody_name(parts[p].name);
  }
  // Per channel and sounding pitch, the starts of the notes heard there.
  std::array<std::map<int, std::vector<double>>, 3> starts;
  for (const HeardNote& h : heard) {
    // The noise channel is skipped; codes become MIDI pitch so they compare directly with n.pitch.
    if (h.channel < 3) starts[h.channel][sounding_pitch(h.channel, h.code)].push_back(h.start);
  }
  for (auto& channel : starts) {
    for (auto& [pitch, list] : channel) std::sort(list.begin(), list.end());
  }
  const Strikes strikes = strikes_of(performance, index);
  for (const tessivar::PerformedNote& n : performance.notes) {
    if (n.is_drum()) continue;
    PartChannels& part = result[index.of(n)];
    ++part.notes;
    const double onset = performance.seconds(n.start_tick);
    const bool alone = !doubled_in_unison(strikes, static_cast<int>(n.pitch), onset, index.of(n));
    bool any = false;
    for (std::size_t c = 0; c < 3; ++c) {
      const auto it = starts[c].find(static_cast<int>(n.pitch));
      if (it == starts[c].end()) continue;
      const auto near = std::lower_bound(it->second.begin(), it->second.end(), onset - TOLERANCE);
      // Only the first start at or after onset - TOLERANCE needs checking, as the list is sorted.
      if (near == it->second.end() || *near > onset + TOLERANCE) continue;
      ++part.on[c];
      if (alone) ++part.alone_on[c];
      any = true;
    }
    // Counted once however many channels sound the note.
    part.heard += any ? 1 : 0;
    part.alone_heard += any && alone ? 1 : 0;
  }
  // Drum-only parts gain no notes and are removed, so result no longer lines up with the part
  // index.
  result.erase(std::remove_if(result.begin(), result.end(),
                              [](const PartChannels& p) { return p.notes == 0; }),
               result.end());
  return result;
}

}  // namespace quality
