#include "midi/performance.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/error.h"
#include "midi/midi_file.h"

namespace tessivar {

namespace {

constexpr std::size_t SILENT = static_cast<std::size_t>(-1);

// The earliest tick a loop point is marked at, over all tracks.
void mark(std::int64_t& point, std::int64_t tick) {
  if (point < 0 || tick < point) point = tick;
}

}  // namespace

Performance read_performance(const std::filesystem::path& midi_path) {
  const std::vector<std::uint8_t> bytes = read_midi_file(midi_path);
  return read_performance(bytes.data(), bytes.size());
}

Performance read_performance(const std::uint8_t* data, std::size_t size) {
  MidiReader reader(data, size);
  Performance result;
  result.ticks_per_beat = reader.header().ticks_per_beat;
  std::vector<TempoChange> tempo;
  std::vector<PerformedNote>& notes = result.notes;
  // A note takes at least six bytes; pages reserved and never written stay unused.
  notes.reserve(size / 6);
  // Sounding notes by channel and pitch: the index of the note in `notes`.
  std::vector<std::size_t> sounding(16 * 128, SILENT);
  std::vector<std::size_t> track_starts;
  const std::int64_t sixteenth = std::max<std::int64_t>(1, result.ticks_per_beat / 4);

  while (reader.next_track()) {
    const std::size_t first = notes.size();
    const int track = std::min(reader.track_number() - 1, PerformedNote::MAX_TRACK);
    std::fill(sounding.begin(), sounding.end(), SILENT);
    std::int64_t now = 0;
    MidiEvent event;
    while (reader.next_event(event)) {
      now += event.delta;
      if (now > MAX_TICK) {
        throw Error("track " + std::to_string(reader.track_number()) + ": time runs past tick " +
                    std::to_string(MAX_TICK));
      }
      switch (event.kind) {
        case MidiEventKind::other:
          break;
        case MidiEventKind::tempo:
          tempo.push_back({now, event.tempo});
          break;
        case MidiEventKind::track_name:
          if (result.track_names.size() <= static_cast<std::size_t>(track)) {
            result.track_names.resize(static_cast<std::size_t>(track) + 1);
          }
          if (result.track_names[static_cast<std::size_t>(track)].empty()) {
            result.track_names[static_cast<std::size_t>(track)].assign(
                reinterpret_cast<const char*>(event.text), event.text_size);
          }
          break;
        case MidiEventKind::control:
          ++result.controller_changes[event.note & 127];
          if (is_kept_controller(event.note)) {
            result.controls.push_back({now, event.channel, event.note, event.velocity});
          } else if (event.note == LOOP_START_CONTROLLER || event.note == LOOP_BEGIN_CONTROLLER) {
            mark(result.loop_start, now);
          } else if (event.note == LOOP_END_CONTROLLER) {
            mark(result.loop_end, now);
          }
          break;
        case MidiEventKind::loop:
          mark(event.note == 0 ? result.loop_start : result.loop_end, now);
          break;
        case MidiEventKind::meter:
          // A denominator past 2^6 (a 64th note) or a numerator of 0 is no meter to bar by.
          if (event.note > 0 && event.velocity <= 6) {
            result.meters.push_back({now, event.note, 1 << event.velocity});
          }
          break;
        case MidiEventKind::program:
          result.programs.push_back({now, event.channel, event.note});
          break;
        case MidiEventKind::pitch_bend:
          result.bends.push_back(
              {now, event.channel, static_cast<std::uint16_t>(event.velocity << 7 | event.note)});
          break;
        case MidiEventKind::note_on:
        case MidiEventKind::note_off: {
          std::size_t& slot = sounding[event.channel * 128u + event.note];
          const bool starts = event.kind == MidiEventKind::note_on && event.velocity > 0;
          if (slot != SILENT) {
            // A note-off, or the same pitch starting again, ends the sounding note; one that
            // would end where it starts is dropped.
            if (now > notes[slot].start_tick) {
              notes[slot].end_tick =
                  std::min(now, PerformedNote::MAX_TICK) & PerformedNote::MAX_TICK;
            } else {
              notes[slot].velocity = 0;
            }
            slot = SILENT;
          }
          if (starts) {
            if (now >= PerformedNote::MAX_TICK) {
              throw Error("track " + std::to_string(reader.track_number()) +
                          ": a note starts at tick " + std::to_string(now) +
                          ", past any song's reach");
            }
            slot = notes.size();
            PerformedNote note{};
            note.start_tick = now & PerformedNote::MAX_TICK;  // checked above
            note.end_tick = -1;
            note.pitch = event.note;
            note.velocity = event.velocity;
            note.channel = event.channel & 15;
            note.track = track & PerformedNote::MAX_TRACK;
            notes.push_back(note);
          }
          break;
        }
      }
    }
    for (std::size_t i = first; i < notes.size(); ++i) {
      if (notes[i].end_tick < 0 && notes[i].is_drum()) {
        notes[i].end_tick = std::min(notes[i].start_tick + sixteenth, PerformedNote::MAX_TICK) &
                            PerformedNote::MAX_TICK;
      }
    }
    // Unended pitched notes and empty ones go.
    notes.erase(
        std::remove_if(notes.begin() + static_cast<std::ptrdiff_t>(first), notes.end(),
                       [](const PerformedNote& n) { return n.end_tick < 0 || n.velocity == 0; }),
        notes.end());
    if (notes.size() > first) track_starts.push_back(first);
  }

  const auto earlier = [](const PerformedNote& a, const PerformedNote& b) {
    return a.start_tick != b.start_tick ? a.start_tick < b.start_tick : a.pitch < b.pitch;
  };
  // Each track's notes come in start order (ties by pitch sorted here); merging neighbouring
  // tracks pairwise is cheaper than sorting them all.
  for (std::size_t i = 0; i < track_starts.size(); ++i) {
    const auto begin = notes.begin() + static_cast<std::ptrdiff_t>(track_starts[i]);
    const auto end = i + 1 < track_starts.size()
                         ? notes.begin() + static_cast<std::ptrdiff_t>(track_starts[i + 1])
                         : notes.end();
    if (!std::is_sorted(begin, end, earlier)) std::stable_sort(begin, end, earlier);
  }
  while (track_starts.size() > 1) {
    std::vector<std::size_t> merged;
    for (std::size_t i = 0; i < track_starts.size(); i += 2) {
      merged.push_back(track_starts[i]);
      if (i + 1 == track_starts.size()) break;
      const std::size_t end = i + 2 < track_starts.size() ? track_starts[i + 2] : notes.size();
      const auto at = [&](std::size_t k) { return notes.begin() + static_cast<std::ptrdiff_t>(k); };
      if (earlier(notes[track_starts[i + 1]], notes[track_starts[i + 1] - 1])) {
        std::inplace_merge(at(track_starts[i]), at(track_starts[i + 1]), at(end), earlier);
      }
    }
    track_starts.swap(merged);
  }
  // One meter a tick: the last one read there.
  std::stable_sort(result.meters.begin(), result.meters.end(),
                   [](const Meter& a, const Meter& b) { return a.tick < b.tick; });
  std::vector<Meter> meters;
  for (const Meter& m : result.meters) {
    if (!meters.empty() && meters.back().tick == m.tick) meters.pop_back();
    meters.push_back(m);
  }
  result.meters = std::move(meters);
  const auto by_tick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
  std::stable_sort(result.controls.begin(), result.controls.end(), by_tick);
  std::stable_sort(result.bends.begin(), result.bends.end(), by_tick);
  std::stable_sort(result.programs.begin(), result.programs.end(), by_tick);

  result.tempo = TempoMap(result.ticks_per_beat, std::move(tempo));
  return result;
}

std::vector<TimedNote> timed_notes(const Performance& performance) {
  std::vector<TimedNote> timed;
  timed.reserve(performance.notes.size());
  for (const PerformedNote& n : performance.notes) {
    timed.push_back({performance.seconds(n.start_tick), performance.seconds(n.end_tick),
                     static_cast<int>(n.pitch), static_cast<int>(n.velocity),
                     static_cast<int>(n.channel), static_cast<int>(n.track)});
  }
  return timed;
}

bool is_kept_controller(int controller) {
  switch (controller) {
    case 1:
    case 6:
    case 7:
    case 11:
    case 38:
    case 64:
    case 66:
    case 98:
    case 99:
    case 100:
    case 101:
      return true;
    default:
      return false;
  }
}

double ChannelLevels::level(int channel, std::int64_t tick) {
  while (next_ < controls_.size() && controls_[next_].tick <= tick) {
    const ControlChange& c = controls_[next_++];
    if (c.controller == 7) volume_[c.channel & 15] = c.value;
    if (c.controller == 11) expression_[c.channel & 15] = c.value;
  }
  return volume_[channel & 15] / 127.0 * (expression_[channel & 15] / 127.0);
}

}  // namespace tessivar
