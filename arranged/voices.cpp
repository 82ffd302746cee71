#include "arranged/voices.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "songfile/module.h"
#include "songfile/note_code.h"

namespace tessivar {

namespace {

using Onset = PlacedNote;

struct ChannelState {
  bool used = false;
  int pitch = 0;
  std::int64_t on = 0;
  std::int64_t off = 0;
  int track = -1;
};

// How close to its end, in driver ticks, a note may be cut and still be heard to end in time (a
// fifth of its length being the other bound), and the ticks of a second.
struct CutScale {
  std::int64_t near_end = 1;
  std::int64_t second = 60;
};

// What taking `channel` for `onset` costs; lower is better.
double channel_cost(const Onset& onset, const ChannelState& state, const PitchRange& range,
                    const CutScale& scale) {
  double cost = 0;
  if (!range.holds(onset.pitch)) cost += 40;  // rather than fold
  if (!state.used) return cost + 1;           // a line keeps to the channel it started on
  if (state.off > onset.on) {
    const std::int64_t left = state.off - onset.on;
    if (left <= std::max(scale.near_end, (state.off - state.on) / 5)) {
      cost += 3;  // the tail is as good as over
    } else {
      // A note cut short is lost whole, whichever it is: the one that would hold its channel
      // longest gives way, so that the channel is free soonest for the notes to come. This
      // outweighs the lines' order and a track's channel.
      const auto second = static_cast<double>(scale.second);
      cost += 9 + 20 * second / (second + static_cast<double>(left));
    }
  }
  if (state.track != onset.track) cost += 0.5;
  return cost + std::abs(onset.pitch - state.pitch) / 24.0;
}

// Onsets of one row: duplicates of a pitch merged, then at most `limit` (up to three) kept: top,
// bottom and the most salient of the rest, in that order of need; the rest land in `left`.
void thin(std::vector<Onset>& row, std::vector<Onset>& left, std::size_t limit) {
  std::sort(row.begin(), row.end(), [](const Onset& a, const Onset& b) {
    return a.pitch != b.pitch ? a.pitch < b.pitch : a.off > b.off;
  });
  row.erase(std::unique(row.begin(), row.end(),
                        [](const Onset& a, const Onset& b) { return a.pitch == b.pitch; }),
            row.end());
  if (row.size() <= limit) return;
  if (limit < PITCHED_CHANNELS) {
    // Fewer channels open: the top line first, then the bottom.
    std::vector<Onset> kept;
    if (limit >= 1) kept.push_back(row.back());
    if (limit >= 2) kept.insert(kept.begin(), row.front());
    left.insert(left.end(), row.begin() + (limit >= 2 ? 1 : 0), row.end() - (limit >= 1 ? 1 : 0));
    row = std::move(kept);
    return;
  }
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

// The permutations of three channels; an assignment takes the first k.
constexpr int ORDERS[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

// Shares the onsets out row by row: each row is thinned to three voices, which take the channels
// that disturb least; with `arpeggio`, pitches left out ride on a kept note as 0xy.
class VoiceAssigner {
 public:
  VoiceAssigner(const PitchedChannels& channels, bool arpeggio, CutScale scale,
                const std::array<bool, PITCHED_CHANNELS>& open)
      : ranges_(channels.ranges),
        shifts_(channels.shifts),
        arpeggio_(arpeggio),
        scale_(scale),
        open_(open) {
    for (const bool o : open_) open_count_ += o ? 1 : 0;
  }

  // Onsets come in start order; a new row closes the one before.
  void add(const Onset& onset) {
    if (onset.place.row != current_row_) {
      flush();
      current_row_ = onset.place.row;
    }
    (onset.route == PitchedRoutes::AUTOMATIC ? row_ : routed_).push_back(onset);
  }

  Voices finish() {
    flush();
    return std::move(voices_);
  }

 private:
  void flush() {
    if (!routed_.empty()) place_routed();
    if (row_.empty()) return;
    left_.clear();
    thin(row_, left_, open_count_);
    voices_.dropped += static_cast<std::int64_t>(left_.size());
    if (row_.empty()) return;  // every channel is mapped to a part
    const int* order = choose_channels();
    place(order);
    if (arpeggio_ && !left_.empty()) add_arpeggio(order);
    row_.clear();
  }

  // The order of channels for the row's voices (sorted by pitch, low to high) that costs least.
  const int* choose_channels() const {
    const std::size_t k = row_.size();
    // What each voice costs on each channel, the same in every order.
    double costs[PITCHED_CHANNELS][PITCHED_CHANNELS];
    for (std::size_t i = 0; i < k; ++i) {
      for (std::size_t c = 0; c < PITCHED_CHANNELS; ++c) {
        costs[i][c] = open_[c] ? channel_cost(row_[i], state_[c], ranges_[c], scale_) : 0;
      }
    }
    int held[PITCHED_CHANNELS];  // the pitch each channel still sounds, or -1
    for (std::size_t c = 0; c < PITCHED_CHANNELS; ++c) {
      held[c] = state_[c].used && state_[c].off > row_.front().on ? state_[c].pitch : -1;
    }
    double best_cost = 1e300;
    const int* best = ORDERS[0];
    for (const auto& order : ORDERS) {
      bool allowed = true;
      for (std::size_t i = 0; i < k; ++i) {
        allowed = allowed && open_[static_cast<std::size_t>(order[i])];
      }
      if (!allowed) continue;
      double cost = 0;
      int pitch_at[PITCHED_CHANNELS] = {held[0], held[1], held[2]};
      for (std::size_t i = 0; i < k; ++i) {
        const auto c = static_cast<std::size_t>(order[i]);
        cost += costs[i][c];
        pitch_at[c] = row_[i].pitch;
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
    return best;
  }

  void place(const int* order) {
    for (std::size_t i = 0; i < row_.size(); ++i) {
      place_on(static_cast<std::size_t>(order[i]), row_[i]);
    }
  }

  void place_on(std::size_t c, const Onset& o) {
    voices_.channels[c].push_back(o.voice());
    state_[c] = {true, o.pitch, o.on, o.off, o.track};
  }

  // The row's onsets of parts mapped to a channel: the highest of each channel plays.
  void place_routed() {
    std::array<const Onset*, PITCHED_CHANNELS> top{};
    for (const Onset& o : routed_) {
      const Onset*& slot = top[static_cast<unsigned char>(o.route)];
      if (slot != nullptr && slot->pitch == o.pitch) continue;  // the same key twice
      if (slot != nullptr) ++voices_.dropped;
      if (slot == nullptr || o.pitch > slot->pitch) slot = &o;
    }
    for (std::size_t c = 0; c < PITCHED_CHANNELS; ++c) {
      if (top[c] != nullptr) place_on(c, *top[c]);
    }
    routed_.clear();
  }

  // Up to two left-out pitches over the lowest kept note they are within 15 semitones of, and
  // within the driver's note table: a step past its last note reads whatever follows it.
  void add_arpeggio(const int* order) {
    for (std::size_t i = 0; i < row_.size(); ++i) {
      const auto c = static_cast<std::size_t>(order[i]);
      VoiceNote& v = voices_.channels[c].back();
      const int highest_step =
          songfile::LAST_NOTE - songfile::midi_to_uge(row_[i].pitch, shifts_[c]);
      int steps[2] = {0, 0};
      int n = 0;
      std::int64_t until = v.off;
      for (const Onset& extra : left_) {
        const int step = extra.pitch - row_[i].pitch;
        if (n < 2 && step > 0 && step <= std::min(15, highest_step) &&
            (n == 0 || step > steps[0])) {
          steps[n++] = step;
          until = std::min(until, extra.off);
        }
      }
      if (n > 0 && v.delay == 0) {
        v.arpeggio = static_cast<std::uint8_t>(steps[0] << 4 | (n > 1 ? steps[1] : steps[0]));
        v.arp_off = until;
        voices_.arpeggios += n;
        return;
      }
    }
  }

  const std::array<PitchRange, PITCHED_CHANNELS>& ranges_;
  const std::array<std::int64_t, PITCHED_CHANNELS>& shifts_;
  bool arpeggio_;
  CutScale scale_;
  std::array<bool, PITCHED_CHANNELS> open_;
  std::size_t open_count_ = 0;
  Voices voices_;
  std::array<ChannelState, PITCHED_CHANNELS> state_;
  std::vector<Onset> row_;
  std::vector<Onset> routed_;
  std::vector<Onset> left_;
  std::size_t current_row_ = static_cast<std::size_t>(-1);
};

PitchRange range_for(std::int64_t octave_shift) {
  // midi_to_uge: code = midi - 24 + 12 * shift, within 0..71.
  const std::int64_t low = std::clamp<std::int64_t>(24 - 12 * octave_shift, -1000, 1000);
  return {static_cast<int>(low), static_cast<int>(low + 71)};
}

}  // namespace

PitchedChannels pitched_channels(const ConversionSettings& cfg) {
  // The channels sound the written pitch at these note-code shifts: a pulse channel plays note
  // code c at MIDI note c + 36, the wave channel (one cycle per wave) an octave lower, at c + 24.
  // The settings shift from there, by whole octaves.
  const auto from_written = [](std::int64_t octaves, std::int64_t base) {
    return base + std::clamp<std::int64_t>(octaves, -100, 100);
  };
  PitchedChannels channels;
  channels.shifts = {from_written(cfg.arranged_p1_octave, -1),
                     from_written(cfg.arranged_p2_octave, -1),
                     from_written(cfg.arranged_wave_octave, 0)};
  for (std::size_t c = 0; c < PITCHED_CHANNELS; ++c) {
    channels.ranges[c] = range_for(channels.shifts[c]);
  }
  return channels;
}

namespace {

// How many of the pitched notes start before the song's end row. They come in start order and a
// later start never takes an earlier row, so the first that does not is found by bisection.
std::size_t notes_before(const Performance& performance, const Parts& parts,
                         const RowTiming& timing, std::size_t end_row) {
  const auto before = [&](std::uint32_t i) {
    return timing.place(performance.seconds(performance.notes[i].start_tick)).row < end_row;
  };
  return static_cast<std::size_t>(
      std::partition_point(parts.pitched.begin(), parts.pitched.end(), before) -
      parts.pitched.begin());
}

// Where the notes' starts play and their ends fall, each worked out once for the notes that share
// it (a chord's notes start together, and often end together). Starts come in order: each is
// searched for from the row of the one before.
class NoteTimes {
 public:
  NoteTimes(const Performance& performance, const RowTiming& timing)
      : performance_(performance), timing_(timing) {}
  RowTiming::Place start(std::int64_t tick) {
    if (tick != start_tick_) {
      start_ = timing_.place(performance_.seconds(tick), start_.row);
      start_tick_ = tick;
    }
    return start_;
  }
  std::int64_t end(std::int64_t tick) {
    if (tick != end_tick_) {
      end_ = timing_.tick_of(performance_.seconds(tick));
      end_tick_ = tick;
    }
    return end_;
  }

 private:
  const Performance& performance_;
  const RowTiming& timing_;
  std::int64_t start_tick_ = -1;  // no note's: ticks start at 0
  RowTiming::Place start_;
  std::int64_t end_tick_ = -1;
  std::int64_t end_ = 0;
};

}  // namespace

std::vector<PlacedNote> place_notes(const Performance& performance, const Parts& parts,
                                    const RowTiming& timing, std::size_t end_row) {
  std::vector<PlacedNote> placed;
  // Only as many as play: a list for every note of a long file the song ends early would take
  // many times the memory, and fresh pages each time.
  placed.reserve(notes_before(performance, parts, timing, end_row));
  NoteTimes times(performance, timing);
  for (std::size_t k = 0; k < parts.pitched.size(); ++k) {
    const std::uint32_t i = parts.pitched[k];
    const PerformedNote& n = performance.notes[i];
    const RowTiming::Place place = times.start(n.start_tick);
    // The notes come in start order and a later start never takes an earlier row: none after
    // this one plays (a song the orders end early leaves most of a long file unplaced).
    if (place.row >= end_row) break;
    // Filled in where it stays: built on the stack and copied, each note would wait on its own
    // stores.
    PlacedNote& o = placed.emplace_back();
    o.route = parts.routes.channel.empty() ? PitchedRoutes::AUTOMATIC : parts.routes.channel[k];
    o.part = parts.part_of.empty() ? 0 : parts.part_of[i];
    o.octave = o.route == PitchedRoutes::AUTOMATIC
                   ? 0
                   : static_cast<std::int8_t>(parts.choices[o.part].octave);
    o.note = i;
    o.pitch = static_cast<int>(n.pitch);
    o.place = place;
    o.on = timing.row_ticks[o.place.row] + o.place.delay;
    o.off = std::max(o.on + 1, times.end(n.end_tick));
    o.velocity = static_cast<int>(n.velocity);
    o.track = static_cast<int>(n.track);
  }
  return placed;
}

std::int64_t near_end_ticks(const RowTiming& timing) {
  // A listener hears an end within 50 ms as on time.
  return std::max<std::int64_t>(1, std::llround(0.05 * timing.clock.hz));
}

Voices assign_voices(const std::vector<PlacedNote>& placed, const Parts& parts,
                     const RowTiming& timing, const PitchedChannels& channels, bool arpeggio) {
  const CutScale scale{near_end_ticks(timing),
                       std::max<std::int64_t>(1, std::llround(timing.clock.hz))};
  VoiceAssigner assigner(channels, arpeggio, scale, parts.routes.open);
  for (const PlacedNote& o : placed) assigner.add(o);
  return assigner.finish();
}

void settle_wave_delays(std::vector<VoiceNote>& notes, const RowTiming& timing) {
  for (std::size_t i = 1; i < notes.size(); ++i) {
    VoiceNote& v = notes[i];
    VoiceNote& before = notes[i - 1];
    if (v.delay == 0 || before.off >= v.on) continue;
    const std::int64_t speed = timing.speed(v.row);
    const bool next_row_free =
        v.row + 1 < timing.rows() && (i + 1 == notes.size() || notes[i + 1].row > v.row + 1);
    const bool later = 2 * v.delay > speed && next_row_free;
    const std::int64_t shift = later ? speed - v.delay : v.delay;
    if (shift > 2 && v.on - before.off <= speed) {
      before.off = v.on;
      continue;
    }
    if (later) ++v.row;
    v.delay = 0;
    v.on = timing.row_ticks[v.row];
    v.off = std::max(v.off, v.on + 1);
  }
}

Voices place_voices(const std::vector<PlacedNote>& placed, const Parts& parts,
                    const RowTiming& timing, const PitchedChannels& channels, bool arpeggio) {
  Voices voices = assign_voices(placed, parts, timing, channels, arpeggio);
  settle_wave_delays(voices.channels[songfile::WAVE], timing);
  return voices;
}

}  // namespace tessivar
