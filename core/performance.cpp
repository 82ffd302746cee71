/*
 * Reads a Standard MIDI File track by track into a Performance. Within a track, note-ons and
 * note-offs are paired by channel and pitch. Tempo changes and CC7/CC11 controls are gathered from
 * every track. Unended drums get a sixteenth, while unended or zero-length notes are dropped. The
 * tracks are then merged into start-then-pitch order, and ticks are turned into seconds through
 * one tempo map built from all tempo events. ChannelLevels replays the sorted controls forward, so
 * its queries must come in rising tick order.
 */
#include "core/performance.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/error.h"
#include "core/extract_notes.h"
#include "core/midi_file.h"

namespace tessivar {

namespace {

// Marks a channel and pitch with nothing sounding; the largest size_t can never be an index into
// `notes`.
constexpr std::size_t SILENT = static_cast<std::size_t>(-1);

}  // namespace

// Reads the whole file into memory, then parses it exactly as bytes given directly.
Performance read_performance(const std::filesystem::path& midi_path) {
  const std::vector<std::uint8_t> bytes = read_midi_file(midi_path);
  return read_performance(bytes.data(), bytes.size());
}

Performance read_performance(const std::uint8_t* data, std::size_t size) {
  MidiReader reader(data, size);
  Performance result;
  result.ticks_per_beat = reader.header().ticks_per_beat;
  // Tempo changes from every track go into one list, so a tempo event in one track times the notes
  // of all tracks.
  std::vector<TempoChange> tempo;
  std::vector<PerformedNote>& notes = result.notes;
  // Sounding notes by channel and pitch: the index of the note in `notes`.
  std::vector<std::size_t> sounding(16 * 128, SILENT);
  std::vector<std::size_t> track_starts;
  // A quarter of a beat, at least one tick, so divisions under 4 (e.g. 0 or 3) still give drums a
  // length; at 96 ticks per beat it is 24.
  const std::int64_t sixteenth = std::max<std::int64_t>(1, result.ticks_per_beat / 4);

  while (reader.next_track()) {
    const std::size_t first = notes.size();
    // The reader counts tracks from 1; stored from 0 and capped to fit the 16-bit field.
    const auto track = static_cast<std::uint16_t>(std::min(reader.track_number() - 1, 65535));
    // Cleared per track, so a note-off in one track never ends a note begun in another.
    std::fill(sounding.begin(), sounding.end(), SILENT);
    std::int64_t now = 0;
    MidiEvent event;
    while (reader.next_event(event)) {
      now += event.delta;
      // Checked after every delta, so a track whose running time passes MAX_TICK is refused at the
      // event that crosses it.
      if (now > NoteEvent::MAX_TICK) {
        throw Error("track " + std::to_string(reader.track_number()) + ": time runs past tick " +
                    std::to_string(NoteEvent::MAX_TICK));
      }
      switch (event.kind) {
        case MidiEventKind::other:
          break;
        case MidiEventKind::tempo:
          tempo.push_back({now, event.tempo});
          break;
        case MidiEventKind::control:
          // Only volume and expression are kept; these are the two controllers ChannelLevels
          // reads.
          if (event.note == 7 || event.note == 11) {
            result.controls.push_back({now, event.channel, event.note, event.velocity});
          }
          break;
        case MidiEventKind::note_on:
        case MidiEventKind::note_off: {
          // 128 slots per channel: with channel below 16 and pitch below 128 the index stays under
          // 2048.
          std::size_t& slot = sounding[event.channel * 128u + event.note];
          // A note-on with velocity 0 counts as a note-off.
          const bool starts = event.kind == MidiEventKind::note_on && event.velocity > 0;
          if (slot != SILENT) {
            // A note-off, or the same pitch starting again, ends the sounding note; one that
            // would end where it starts is dropped.
            if (now > notes[slot].start_tick) {
              notes[slot].end_tick = now;
            } else {
              // A note ending on its own start tick, e.g. on and off both at tick 48, gets
              // velocity 0 so the erase below removes it.
              notes[slot].velocity = 0;
            }
            slot = SILENT;
          }
          if (starts) {
            slot = notes.size();
            PerformedNote note;
            note.start_tick = now;
            // -1 means still sounding; the track's end decides what happens to it.
            note.end_tick = -1;
            note.pitch = event.note;
            note.velocity = event.velocity;
            note.channel = event.channel;
            note.track = track;
            notes.push_back(note);
          }
          break;
        }
      }
    }
    // Only this track's notes are scanned, from `first` on.
    for (std::size_t i = first; i < notes.size(); ++i) {
      if (notes[i].end_tick < 0 && notes[i].is_drum()) {
        notes[i].end_tick = notes[i].start_tick + sixteenth;
      }
    }
    // Unended pitched notes and empty ones go.
    notes.erase(
        std::remove_if(notes.begin() + static_cast<std::ptrdiff_t>(first), notes.end(),
                       [](const PerformedNote& n) { return n.end_tick < 0 || n.velocity == 0; }),
        notes.end());
    // Only tracks that kept notes record a start, so every range between starts is non-empty.
    if (notes.size() > first) track_starts.push_back(first);
  }

  const auto earlier = [](const PerformedNote& a, const PerformedNote& b) {
    return a.start_tick != b.start_tick ? a.start_tick < b.start_tick : a.pitch < b.pitch;
  };
  // Each track's notes come in start order; merging the tracks is cheaper than sorting them all.
  for (std::size_t i = 0; i < track_starts.size(); ++i) {
    const auto begin = notes.begin() + static_cast<std::ptrdiff_t>(track_starts[i]);
    const auto end = i + 1 < track_starts.size()
                         ? notes.begin() + static_cast<std::ptrdiff_t>(track_starts[i + 1])
                         : notes.end();
    // After step i, notes up to `end` form one sorted run; stable sorting and merging keep earlier
    // tracks first on equal start and pitch.
    std::stable_sort(begin, end, earlier);  // ties within the track by pitch
    if (i > 0) std::inplace_merge(notes.begin(), begin, end, earlier);
  }
  // Controls arrive in track order; the stable sort keeps that order within a tick, so a later
  // track's value is applied last.
  std::stable_sort(result.controls.begin(), result.controls.end(),
                   [](const ControlChange& a, const ControlChange& b) { return a.tick < b.tick; });

  // Built only after every track is read, because a tempo change in a late track can move notes of
  // earlier ones.
  result.tempo = TempoMap(result.ticks_per_beat, std::move(tempo));
  for (PerformedNote& note : notes) {
    note.start = result.tempo.seconds(static_cast<double>(note.start_tick));
    note.end = result.tempo.seconds(static_cast<double>(note.end_tick));
  }
  return result;
}

// Applies every control up to and including `tick` from where the last call stopped; `next_` never
// goes back. E.g. volume 64 and expression 127 give 64/127, about 0.504.
double ChannelLevels::level(int channel, std::int64_t tick) {
  while (next_ < controls_.size() && controls_[next_].tick <= tick) {
    const ControlChange& c = controls_[next_++];
    (c.controller == 7 ? volume_ : expression_)[c.channel & 15] = c.value;
  }
  return volume_[channel & 15] / 127.0 * (expression_[channel & 15] / 127.0);
}

}  // namespace tessivar
