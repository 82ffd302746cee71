#include "quality/score.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace quality {

namespace {

constexpr double TOLERANCE = 0.05;

struct Ref {
  double start;
  double end;
  int pitch;
  bool triggered = true;
  int channel = -1;
};

// One-to-one matches between reference and heard onsets of equal key within the tolerance,
// closest first. Returns the pairs (reference index, heard index).
std::vector<std::pair<std::size_t, std::size_t>> match(const std::vector<Ref>& refs,
                                                       const std::vector<Ref>& est) {
  std::map<int, std::vector<std::size_t>> by_key;
  for (std::size_t j = 0; j < est.size(); ++j) by_key[est[j].pitch].push_back(j);
  struct Pair {
    double distance;
    std::size_t ref;
    std::size_t est;
  };
  std::vector<Pair> pairs;
  for (std::size_t i = 0; i < refs.size(); ++i) {
    const auto it = by_key.find(refs[i].pitch);
    if (it == by_key.end()) continue;
    const auto& list = it->second;  // heard in start order
    auto lo = std::lower_bound(list.begin(), list.end(), refs[i].start - TOLERANCE,
                               [&](std::size_t j, double t) { return est[j].start < t; });
    for (; lo != list.end() && est[*lo].start <= refs[i].start + TOLERANCE; ++lo) {
      pairs.push_back({std::abs(est[*lo].start - refs[i].start), i, *lo});
    }
  }
  std::sort(pairs.begin(), pairs.end(),
            [](const Pair& a, const Pair& b) { return a.distance < b.distance; });
  std::vector<bool> ref_used(refs.size()), est_used(est.size());
  std::vector<std::pair<std::size_t, std::size_t>> result;
  for (const Pair& p : pairs) {
    if (ref_used[p.ref] || est_used[p.est]) continue;
    ref_used[p.ref] = est_used[p.est] = true;
    result.emplace_back(p.ref, p.est);
  }
  return result;
}

}  // namespace

int sounding_pitch(int channel, int code) {
  // The wave channel runs at half a pulse channel's frequency for the same period.
  return code + (channel == 2 ? 24 : 36);
}

Score score(const tessivar::Performance& performance, const std::vector<HeardNote>& heard) {
  Score s;
  std::vector<Ref> refs, drums, est, est_drums;
  for (const auto& n : performance.notes) {
    (n.is_drum() ? drums : refs)
        .push_back({performance.seconds(n.start_tick), performance.seconds(n.end_tick),
                    static_cast<int>(n.pitch)});
  }
  // A note that a channel goes on with at a new pitch, without a trigger, carries the one before
  // it on: that one ends where the last of them ends.
  std::array<std::size_t, 3> last{};
  last.fill(heard.size());
  std::vector<std::size_t> owner(heard.size(), heard.size());
  for (std::size_t k = 0; k < heard.size(); ++k) {
    const HeardNote& h = heard[k];
    if (h.channel == 3) {
      est_drums.push_back({h.start, h.end, 0});
      continue;
    }
    const std::size_t before = last[static_cast<std::size_t>(h.channel)];
    if (!h.triggered && before < heard.size() && heard[before].end >= h.start - 1e-9) {
      const std::size_t first = owner[before] < heard.size() ? owner[before] : before;
      owner[k] = first;
    }
    last[static_cast<std::size_t>(h.channel)] = k;
  }
  std::vector<double> carried_end(heard.size());
  for (std::size_t k = 0; k < heard.size(); ++k) carried_end[k] = heard[k].end;
  for (std::size_t k = 0; k < heard.size(); ++k) {
    if (owner[k] < heard.size())
      carried_end[owner[k]] = std::max(carried_end[owner[k]], heard[k].end);
  }
  for (std::size_t k = 0; k < heard.size(); ++k) {
    const HeardNote& h = heard[k];
    if (h.channel == 3) continue;
    const double end = owner[k] < heard.size() ? h.end : carried_end[k];
    est.push_back({h.start, end, sounding_pitch(h.channel, h.code), h.triggered, h.channel});
  }
  const auto by_start = [](const Ref& a, const Ref& b) { return a.start < b.start; };
  std::sort(est.begin(), est.end(), by_start);
  std::sort(est_drums.begin(), est_drums.end(), by_start);
  s.notes = static_cast<std::int64_t>(refs.size());
  const auto pairs = match(refs, est);
  s.onsets_matched = static_cast<std::int64_t>(pairs.size());
  // Heard onsets: every triggered note, and the untriggered ones that a note of the file explains
  // (arpeggio steps); a pitch moving under a held note is no onset of its own.
  {
    std::vector<bool> matched(est.size());
    for (const auto& p : pairs) matched[p.second] = true;
    for (std::size_t j = 0; j < est.size(); ++j) s.heard += est[j].triggered || matched[j] ? 1 : 0;
  }
  std::array<std::vector<double>, 3> triggers;  // est is in start order
  for (const Ref& e : est) {
    if (e.triggered) triggers[static_cast<std::size_t>(e.channel)].push_back(e.start);
  }
  for (const auto& [i, j] : pairs) {
    const double tolerance = std::max(TOLERANCE, 0.2 * (refs[i].end - refs[i].start));
    if (std::abs(est[j].end - refs[i].end) <= tolerance) {
      ++s.whole_matched;
    } else if (est[j].end > refs[i].end) {
      ++s.ends_long;
    } else {
      // Taken for an onset when a triggered note starts on the same channel as this one ends.
      const auto& starts = triggers[static_cast<std::size_t>(est[j].channel)];
      const auto next = std::lower_bound(starts.begin(), starts.end(), est[j].end - 0.02);
      const bool taken = next != starts.end() && *next < est[j].end + 0.02;
      ++(taken ? s.ends_taken : s.ends_short);
    }
  }
  // Drums: onsets alone, and hits struck together (on one MIDI tick) are one onset, as the one
  // noise channel can only sound one.
  {
    std::vector<Ref> merged;
    std::int64_t last_tick = -1;
    for (const auto& n : performance.notes) {
      if (!n.is_drum() || n.start_tick == last_tick) continue;
      last_tick = n.start_tick;
      merged.push_back({performance.seconds(n.start_tick), performance.seconds(n.end_tick), 0});
    }
    drums = merged;
  }
  s.drums = static_cast<std::int64_t>(drums.size());
  s.drums_matched = static_cast<std::int64_t>(match(drums, est_drums).size());
  // Heard pitched notes that match no pitched note but a drum hit's pitch and time.
  {
    std::vector<bool> matched(est.size());
    for (const auto& p : pairs) matched[p.second] = true;
    std::vector<Ref> unmatched;
    for (std::size_t j = 0; j < est.size(); ++j) {
      if (!matched[j] && est[j].triggered) {
        unmatched.push_back(est[j]);
        s.unmatched.push_back({-1, est[j].pitch, 0, 0, est[j].start, est[j].end});
      }
    }
    std::vector<Ref> drum_pitches;
    for (const auto& n : performance.notes) {
      if (n.is_drum()) {
        drum_pitches.push_back({performance.seconds(n.start_tick), performance.seconds(n.end_tick),
                                static_cast<int>(n.pitch)});
      }
    }
    s.drums_on_pitched = static_cast<std::int64_t>(match(drum_pitches, unmatched).size());
  }

  // The onset limit: per sixteenth of the file, at most three distinct pitches.
  {
    const std::int64_t unit = std::max<std::int64_t>(1, performance.tempo.ticks_per_beat() / 4);
    std::map<std::int64_t, std::set<int>> rows;
    for (const auto& n : performance.notes) {
      if (!n.is_drum()) rows[(n.start_tick + unit / 2) / unit].insert(static_cast<int>(n.pitch));
    }
    double limit = 0;
    for (const auto& [row, pitches] : rows)
      limit += static_cast<double>(std::min<std::size_t>(3, pitches.size()));
    s.onset_limit = limit;
  }
  // The whole-note limit: interval scheduling on three machines, earliest end first, each note
  // on the channel free latest before it.
  {
    std::vector<Ref> sorted = refs;
    std::sort(sorted.begin(), sorted.end(),
              [](const Ref& a, const Ref& b) { return a.end < b.end; });
    std::multiset<double> free_at = {-1e9, -1e9, -1e9};
    double held = 0;
    for (const Ref& r : sorted) {
      auto it = free_at.upper_bound(r.start + 1e-9);
      if (it == free_at.begin()) continue;
      --it;
      free_at.erase(it);
      free_at.insert(r.end);
      ++held;
    }
    s.whole_limit = held;
  }
  return s;
}

}  // namespace quality
