#include "arranged/voices.h"

#include <algorithm>
#include <cmath>

namespace tessivar {

namespace {

struct Onset {
  std::uint32_t note;
  int pitch;
  RowTiming::Place place;
  std::int64_t on;
  std::int64_t off;
  int velocity;
  int track;
};

struct ChannelState {
  bool used = false;
  int pitch = 0;
  std::int64_t on = 0;
  std::int64_t off = 0;
  int track = -1;
};

// What taking `channel` for `onset` costs; lower is better.
double channel_cost(const Onset& onset, const ChannelState& state, const PitchRange& range) {
  double cost = 0;
  if (onset.pitch < range.low || onset.pitch > range.high) cost += 8;
  if (!state.used) return cost + 1;  // a line keeps to the channel it started on
  if (state.off > onset.on) {
    // Cutting a note that still sounds: the more of it is left, the worse.
    const double left = static_cast<double>(state.off - onset.on) /
                        static_cast<double>(std::max<std::int64_t>(1, state.off - state.on));
    cost += 6 + 4 * left;
  }
  if (state.track != onset.track) cost += 0.5;
  return cost + std::abs(onset.pitch - state.pitch) / 24.0;
}

// Onsets of one row: duplicates of a pitch merged, then at most three kept (top, bottom and the
// most salient of the rest); the rest land in `left`.
void thin(std::vector<Onset>& row, std::vector<Onset>& left) {
  std::sort(row.begin(), row.end(), [](const Onset& a, const Onset& b) {
    return a.pitch != b.pitch ? a.pitch < b.pitch : a.off > b.off;
  });
  row.erase(std::unique(row.begin(), row.end(),
                        [](const Onset& a, const Onset& b) { return a.pitch == b.pitch; }),
            row.end());
  if (row.size() <= PITCHED_CHANNELS) return;
  auto best = row.begin() + 1;
  for (auto it = row.begin() + 1; it != row.end() - 1; ++it) {
    if (it->velocity > best->velocity ||
        (it->velocity == best->velocity && it->off - it->on > best->off - best->on)) {
      best = it;
    }
  }
  for (auto it = row.begin() + 1; it != row.end() - 1; ++it) {
    if (it != best) left.push_back(*it);
  }
  const Onset top = row.back();
  const Onset bottom = row.front();
  const Onset middle = *best;
  row = {bottom, middle, top};
}

}  // namespace

Voices assign_voices(const Performance& performance, const RowTiming& timing,
                     const std::array<PitchRange, PITCHED_CHANNELS>& ranges, bool arpeggio) {
  Voices voices;
  std::array<ChannelState, PITCHED_CHANNELS> state;
  std::vector<Onset> row;
  std::vector<Onset> left;
  const auto& notes = performance.notes;

  // The permutations of three channels; an assignment takes the first k.
  static constexpr int ORDERS[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                       {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

  const auto flush = [&]() {
    if (row.empty()) return;
    left.clear();
    thin(row, left);
    voices.dropped += static_cast<std::int64_t>(left.size());
    // row is sorted by pitch, low to high.
    const std::size_t k = row.size();
    double best_cost = 1e300;
    const int* best = ORDERS[0];
    for (const auto& order : ORDERS) {
      double cost = 0;
      int pitch_at[PITCHED_CHANNELS];
      for (std::size_t c = 0; c < PITCHED_CHANNELS; ++c) {
        pitch_at[c] = state[c].used && state[c].off > row.front().on ? state[c].pitch : -1;
      }
      for (std::size_t i = 0; i < k; ++i) {
        const auto c = static_cast<std::size_t>(order[i]);
        cost += channel_cost(row[i], state[c], ranges[c]);
        pitch_at[c] = row[i].pitch;
      }
      // Pulse 1 above Pulse 2 above Wave.
      if (pitch_at[0] >= 0 && pitch_at[1] >= 0 && pitch_at[0] < pitch_at[1]) cost += 2;
      if (pitch_at[1] >= 0 && pitch_at[2] >= 0 && pitch_at[1] < pitch_at[2]) cost += 2;
      if (pitch_at[0] >= 0 && pitch_at[2] >= 0 && pitch_at[0] < pitch_at[2]) cost += 2;
      if (cost < best_cost - 1e-9) {
        best_cost = cost;
        best = order;
      }
    }
    for (std::size_t i = 0; i < k; ++i) {
      const auto c = static_cast<std::size_t>(best[i]);
      const Onset& o = row[i];
      VoiceNote v;
      v.note = o.note;
      v.row = static_cast<std::uint32_t>(o.place.row);
      v.delay = o.place.delay;
      v.on = o.on;
      v.off = o.off;
      voices.channels[c].push_back(v);
      state[c] = {true, o.pitch, o.on, o.off, o.track};
    }
    if (arpeggio && !left.empty()) {
      // Up to two left-out pitches over the lowest kept note they are within 15 semitones of.
      for (std::size_t i = 0; i < k; ++i) {
        const auto c = static_cast<std::size_t>(best[i]);
        VoiceNote& v = voices.channels[c].back();
        int steps[2] = {0, 0};
        int n = 0;
        std::int64_t until = v.off;
        for (const Onset& extra : left) {
          const int step = extra.pitch - row[i].pitch;
          if (n < 2 && step > 0 && step <= 15 && (n == 0 || step > steps[0])) {
            steps[n++] = step;
            until = std::min(until, extra.off);
          }
        }
        if (n > 0 && v.delay == 0) {
          v.arpeggio = static_cast<std::uint8_t>(steps[0] << 4 | (n > 1 ? steps[1] : steps[0]));
          v.arp_off = until;
          voices.arpeggios += n;
          break;
        }
      }
    }
    row.clear();
  };

  std::size_t current_row = static_cast<std::size_t>(-1);
  std::size_t hint = 0;
  for (std::uint32_t i = 0; i < notes.size(); ++i) {
    const PerformedNote& n = notes[i];
    if (n.is_drum()) continue;
    Onset o;
    o.note = i;
    o.pitch = static_cast<int>(n.pitch);
    o.place = timing.place(performance.seconds(n.start_tick), hint);
    hint = o.place.row;
    o.on = timing.row_ticks[o.place.row] + o.place.delay;
    o.off = std::max(o.on + 1, timing.tick_of(performance.seconds(n.end_tick)));
    o.velocity = static_cast<int>(n.velocity);
    o.track = static_cast<int>(n.track);
    if (o.place.row != current_row) {
      flush();
      current_row = o.place.row;
    }
    row.push_back(o);
  }
  flush();
  return voices;
}

}  // namespace tessivar
