#include "midi/performance.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "base/error.h"
#include "midi/midi_file.h"
#include "midi/runs.h"

namespace tessivar {

namespace {

constexpr std::size_t SILENT = static_cast<std::size_t>(-1);

// Start order, ties by pitch: the order of Performance::notes.
bool earlier(const PerformedNote& a, const PerformedNote& b) {
  return a.start_tick != b.start_tick ? a.start_tick < b.start_tick : a.pitch < b.pitch;
}

std::int64_t start_of(const PerformedNote& n) {
  return n.start_tick;
}

[[noreturn]] void time_runs_past(int track_number) {
  throw Error("track " + std::to_string(track_number) + ": time runs past tick " +
              std::to_string(MAX_TRACK_TICK));
}

// A note that starts at `now`, past PerformedNote::MAX_NOTE_TICK; time past a track's reach is
// the first thing wrong there, as it would have been at an earlier event.
[[noreturn]] void past_reach(std::int64_t now, int track_number) {
  if (now > MAX_TRACK_TICK) time_runs_past(track_number);
  throw Error("track " + std::to_string(track_number) + ": a note starts at tick " +
              std::to_string(now) + ", past any song's reach");
}

// Note matching, track by track: a note starts at its note-on and ends at the next note-off (or
// note-on with velocity 0) of the same channel and pitch in its track, or when the same pitch
// starts again there. Each track's notes stay in the order they start, a run of their own. What
// a track leaves to do at its end (notes still sounding, notes to drop, ties out of pitch order)
// is counted as it is read, so that a track with none of it is not gone over again.
class NoteMatcher {
 public:
  NoteMatcher(std::vector<PerformedNote>& notes, std::int64_t ticks_per_beat)
      : notes_(notes), sixteenth_(std::max<std::int64_t>(1, ticks_per_beat / 4)) {}

  // Every slot is silent here: the last track's end silenced those it left sounding.
  void start_track(int track, int track_number) {
    first_ = notes_.size();
    track_ = track;
    track_number_ = track_number;
    ended_ = 0;
    to_drop_ = 0;
    ties_in_order_ = true;
    last_start_ = -1;
  }

  void note_event(const MidiEvent& event, std::int64_t now) {
    const bool starts = event.kind == MidiEventKind::note_on && event.velocity > 0;
    note(starts, event.channel, event.note, event.velocity, now);
  }

  // A note-on (`starts`) or a note-off of `number` on `channel`.
  void note(bool starts, unsigned channel, std::uint8_t number, std::uint8_t velocity,
            std::int64_t now) {
    std::size_t& slot = sounding_[(channel & 15u) * 128u + (number & 127u)];
    if (slot != SILENT) {
      end_note(notes_[slot], now);
      slot = SILENT;
    }
    if (!starts) return;
    if (now >= PerformedNote::MAX_NOTE_TICK) past_reach(now, track_number_);
    if (now == last_start_ && number < last_pitch_) ties_in_order_ = false;
    last_start_ = now;
    last_pitch_ = number;
    slot = notes_.size();
    // Unended until its note-off; the masks change nothing (the start is checked above).
    notes_.push_back({now & PerformedNote::MAX_NOTE_TICK, number & 127, channel & 15, -1,
                      velocity & 127, track_ & PerformedNote::MAX_TRACK});
  }

  // A drum note that never ends lasts a sixteenth; an unended pitched note, or one that ended
  // where it started, goes. Adds the track's notes as a run, ties in order, when it kept any.
  void end_track(std::vector<std::size_t>& run_starts) {
    if (ended_ < notes_.size() - first_) end_sounding();
    const auto begin = notes_.begin() + static_cast<std::ptrdiff_t>(first_);
    if (to_drop_ > 0) {
      notes_.erase(
          std::remove_if(begin, notes_.end(),
                         [](const PerformedNote& n) { return n.end_tick < 0 || n.velocity == 0; }),
          notes_.end());
    }
    if (notes_.size() == first_) return;
    if (!ties_in_order_) runs::order_ties(begin, notes_.end(), start_of, earlier);
    run_starts.push_back(first_);
  }

 private:
  // A note-off, or the same pitch starting again, ends the sounding note; one that would end
  // where it starts is marked to go.
  void end_note(PerformedNote& note, std::int64_t now) {
    ++ended_;
    if (now > note.start_tick) {
      note.end_tick = std::min(now, PerformedNote::MAX_NOTE_TICK) & PerformedNote::MAX_NOTE_TICK;
    } else {
      note.velocity = 0;
      ++to_drop_;
    }
  }

  // The notes the track leaves sounding: a drum note lasts a sixteenth, a pitched one goes.
  void end_sounding() {
    for (std::size_t& slot : sounding_) {
      if (slot == SILENT) continue;
      PerformedNote& n = notes_[slot];
      if (n.is_drum()) {
        n.end_tick = std::min(n.start_tick + sixteenth_, PerformedNote::MAX_NOTE_TICK) &
                     PerformedNote::MAX_NOTE_TICK;
      } else {
        ++to_drop_;
      }
      slot = SILENT;
    }
  }

  std::vector<PerformedNote>& notes_;
  const std::int64_t sixteenth_;
  // Sounding notes by channel and pitch: the index of the note in `notes_`.
  std::vector<std::size_t> sounding_ = std::vector<std::size_t>(16 * 128, SILENT);
  std::size_t first_ = 0;
  int track_ = 0;
  int track_number_ = 0;          // the reader's, for its messages
  std::size_t ended_ = 0;         // notes of the track ended by a note-off or a restart
  std::size_t to_drop_ = 0;       // notes of the track that go at its end
  bool ties_in_order_ = true;     // no note starts with a lower pitch than the one before it
  std::int64_t last_start_ = -1;  // the track's last note-on, and its pitch
  int last_pitch_ = 0;
};

// The earliest tick a loop point is marked at, over all tracks.
void mark(std::int64_t& point, std::int64_t tick) {
  if (point < 0 || tick < point) point = tick;
}

// The fewest bytes a time signature takes with its delta.
constexpr std::size_t METER_BYTES = 6;

// A tick as controller changes, bends and programs hold it (masked again where it is stored, so
// that the compiler sees it fits).
std::int64_t event_tick(std::int64_t now) {
  return std::min(now, MAX_EVENT_TICK);
}

// Controllers: every change counted by number; those a conversion reads kept, and those that
// mark a loop taken as its marks.
void read_control(const MidiEvent& event, std::int64_t now, const MidiReader& reader,
                  Performance& result) {
  ++result.controller_changes[event.note & 127];
  if (is_kept_controller(event.note)) {
    const ControlChange change{event_tick(now) & MAX_EVENT_TICK, event.channel & 15,
                               event.note & 127, event.velocity & 127};
    add_read(result.controls, change, reader, CHANNEL_MESSAGE_BYTES);
  } else if (event.note == LOOP_START_CONTROLLER || event.note == LOOP_BEGIN_CONTROLLER) {
    mark(result.loop_start, now);
  } else if (event.note == LOOP_END_CONTROLLER) {
    mark(result.loop_end, now);
  }
}

// The track's first name.
void read_track_name(const MidiEvent& event, int track, Performance& result) {
  const auto index = static_cast<std::size_t>(track);
  if (result.track_names.size() <= index) result.track_names.resize(index + 1);
  if (result.track_names[index].empty()) {
    result.track_names[index].assign(reinterpret_cast<const char*>(event.text), event.text_size);
  }
}

// Everything but notes and controllers, as the event gives it.
void read_other(const MidiEvent& event, std::int64_t now, int track, const MidiReader& reader,
                Performance& result, std::vector<TempoChange>& tempo) {
  switch (event.kind) {
    case MidiEventKind::tempo:
      tempo.push_back({now, event.tempo});
      break;
    case MidiEventKind::track_name:
      read_track_name(event, track, result);
      break;
    case MidiEventKind::loop:
      mark(event.note == 0 ? result.loop_start : result.loop_end, now);
      break;
    case MidiEventKind::meter:
      // A denominator past 2^6 (a 64th note) or a numerator of 0 is no meter to bar by.
      if (event.note > 0 && event.velocity <= 6) {
        add_read(result.meters, Meter{now, event.note, 1 << event.velocity}, reader, METER_BYTES);
      }
      break;
    case MidiEventKind::program:
      add_read(result.programs, program_change_at(event, now), reader, PROGRAM_BYTES);
      break;
    case MidiEventKind::pitch_bend:
      add_read(result.bends, pitch_bend_at(event, now), reader, CHANNEL_MESSAGE_BYTES);
      break;
    default:
      break;
  }
}

// Where each track's items begin in each list read track by track: every list is in tick order
// within a track, so the lists are merged rather than sorted.
struct TrackRuns {
  std::vector<std::size_t> notes;
  std::vector<std::size_t> controls;
  std::vector<std::size_t> bends;
  std::vector<std::size_t> programs;
  std::vector<std::size_t> meters;
};

// The list's items from `first` on, when there are any, are a track's run.
void end_run(std::vector<std::size_t>& starts, std::size_t first, std::size_t size) {
  if (size > first) starts.push_back(first);
}

// One event of the track numbered `track`, at `now`.
void read_event(const MidiEvent& event, std::int64_t now, int track, const MidiReader& reader,
                NoteMatcher& matcher, Performance& result, std::vector<TempoChange>& tempo) {
  if (is_note_event(event.kind)) {
    matcher.note_event(event, now);
  } else if (event.kind == MidiEventKind::control) {
    read_control(event, now, reader, result);
  } else {
    read_other(event, now, track, reader, result, tempo);
  }
}

// One track's events, in order; its notes end with it.
void read_track(MidiReader& reader, NoteMatcher& matcher, Performance& result,
                std::vector<TempoChange>& tempo, TrackRuns& track_runs) {
  const int track = std::min(reader.track_number() - 1, PerformedNote::MAX_TRACK);
  const std::size_t firsts[] = {result.controls.size(), result.bends.size(), result.programs.size(),
                                result.meters.size()};
  matcher.start_track(track, reader.track_number());
  std::int64_t now = 0;
  MidiEvent event;
  for (;;) {
    // Most of a large file: notes, controllers and bends with a one-byte delta, read without
    // filling in an event for each note.
    reader.quick_events(
        [&](std::uint8_t delta, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
          now += delta;
          if ((status & 0xE0u) == 0x80) {  // a note-off (0x8n) or a note-on (0x9n)
            matcher.note((status & 0x10u) != 0 && data2 > 0, status & 0x0Fu, data1, data2, now);
            return;
          }
          read_event(MidiReader::quick_event_of(delta, status, data1, data2), now, track, reader,
                     matcher, result, tempo);
        });
    // Checked after the quick events, which add less than 2^39 ticks to a chunk (a note that
    // starts past it is checked where it starts).
    if (now > MAX_TRACK_TICK) time_runs_past(reader.track_number());
    if (!reader.next_event(event)) break;
    now += event.delta;
    if (now > MAX_TRACK_TICK) time_runs_past(reader.track_number());
    read_event(event, now, track, reader, matcher, result, tempo);
  }
  matcher.end_track(track_runs.notes);
  end_run(track_runs.controls, firsts[0], result.controls.size());
  end_run(track_runs.bends, firsts[1], result.bends.size());
  end_run(track_runs.programs, firsts[2], result.programs.size());
  end_run(track_runs.meters, firsts[3], result.meters.size());
}

// Time signatures one a tick: the last one read there.
void settle_meters(std::vector<Meter>& meters) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < meters.size(); ++i) {
    const Meter m = meters[i];
    if (kept > 0 && meters[kept - 1].tick == m.tick) --kept;
    meters[kept++] = m;
  }
  meters.resize(kept);
}

// The lists read from all tracks, each in the order Performance gives it: by tick, and of equal
// ticks in the order of their tracks and then as read.
void sort_by_tick(Performance& result, TrackRuns track_runs) {
  runs::merge_runs(result.notes, std::move(track_runs.notes), earlier);
  const auto by_tick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
  runs::merge_runs(result.meters, std::move(track_runs.meters), by_tick);
  settle_meters(result.meters);
  runs::merge_runs(result.controls, std::move(track_runs.controls), by_tick);
  runs::merge_runs(result.bends, std::move(track_runs.bends), by_tick);
  runs::merge_runs(result.programs, std::move(track_runs.programs), by_tick);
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
  // A note takes at least six bytes; pages reserved and never written stay unused.
  result.notes.reserve(size / 6);
  std::vector<TempoChange> tempo;
  TrackRuns track_runs;
  NoteMatcher matcher(result.notes, result.ticks_per_beat);
  while (reader.next_track()) read_track(reader, matcher, result, tempo, track_runs);
  sort_by_tick(result, std::move(track_runs));
  result.tempo = TempoMap(result.ticks_per_beat, std::move(tempo));
  return result;
}

std::int64_t latest_end(const Performance& performance) {
  std::int64_t last_end = 0;
  for (const PerformedNote& n : performance.notes)
    last_end = std::max<std::int64_t>(last_end, n.end_tick);
  return last_end;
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

ProgramChange program_change_at(const MidiEvent& event, std::int64_t now) {
  return {event_tick(now) & MAX_EVENT_TICK, event.channel & 15, event.note & 127};
}

PitchBend pitch_bend_at(const MidiEvent& event, std::int64_t now) {
  return {event_tick(now) & MAX_EVENT_TICK, event.channel & 15,
          (event.velocity << 7 | event.note) & 0x3FFF};
}

bool is_kept_controller(int number) {
  switch (number) {
    case controller::MODULATION:
    case controller::DATA_ENTRY:
    case controller::VOLUME:
    case controller::EXPRESSION:
    case controller::DATA_ENTRY_FINE:
    case controller::SUSTAIN:
    case controller::SOSTENUTO:
    case controller::NRPN_LSB:
    case controller::NRPN_MSB:
    case controller::RPN_LSB:
    case controller::RPN_MSB:
      return true;
    default:
      return false;
  }
}

void ChannelLevels::read_until(std::int64_t tick) {
  while (next_ < controls_.size() && controls_[next_].tick <= tick) {
    const ControlChange& c = controls_[next_++];
    const auto channel = static_cast<std::size_t>(c.channel & 15);
    if (c.controller == controller::VOLUME) volume_[channel] = c.value & 127;
    if (c.controller == controller::EXPRESSION) expression_[channel] = c.value & 127;
    level_[channel] = volume_[channel] / 127.0 * (expression_[channel] / 127.0);
  }
  next_tick_ = next_ < controls_.size() ? static_cast<std::int64_t>(controls_[next_].tick)
                                        : std::numeric_limits<std::int64_t>::max();
}

}  // namespace tessivar
