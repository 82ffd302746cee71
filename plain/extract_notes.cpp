#include "plain/extract_notes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "midi/midi_file.h"
#include "midi/runs.h"

namespace tessivar {

namespace {

// A track's notes are kept in the order their note-ons come, which is the order of their start
// ticks: each track comes out sorted but for notes starting on the same tick, and the tracks
// are then merged rather than sorted. A note's slot is taken at its note-on and marked until
// the note ends; a note that is restarted or never ended leaves a dropped slot.
constexpr int DROPPED = -1;
constexpr int SOUNDING = 128;  // added to the note number until the note ends
constexpr std::size_t SILENT = static_cast<std::size_t>(-1);

using Slots = std::array<std::size_t, 128>;  // by note number: the slot of its sounding note

// Removes dropped slots from notes[first, end), moving the sounding notes' slots along.
void compact(std::vector<NoteEvent>& notes, std::size_t first, Slots& sounding) {
  std::size_t out = first;
  for (std::size_t i = first; i < notes.size(); ++i) {
    const int note = notes[i].note;
    if (note == DROPPED) continue;
    if (note >= SOUNDING) sounding[static_cast<std::size_t>(note - SOUNDING)] = out;
    notes[out++] = notes[i];
  }
  notes.resize(out);
}

// Every track's notes, each track sorted, before the tracks are merged.
struct TrackNotes {
  NoteList list;
  std::vector<std::size_t> runs;  // where each track's notes begin
};

TrackNotes collect_notes(const std::uint8_t* data, std::size_t size) {
  MidiReader reader(data, size);
  TrackNotes result;
  result.list.ticks_per_beat = reader.header().ticks_per_beat;
  std::vector<NoteEvent>& notes = result.list.notes;
  std::vector<std::size_t>& starts = result.runs;
  // Never grown: growing would copy the list and touch up to twice its memory. A note kept
  // takes at least six bytes (two events of a delta and two data bytes), a note still sounding
  // or dropped at least three. Once the list is full, dropped slots are compacted away, and
  // what is left of the file can then add no more notes than were dropped, with 64 to spare for
  // up to 128 sounding notes. Pages never written stay unused.
  notes.reserve(size / 6 + 64);

  Slots sounding;
  while (reader.next_track()) {
    // Every track counts from tick 0, and a note is ended only within its own track.
    const std::size_t first = notes.size();
    std::size_t dropped = 0;
    sounding.fill(SILENT);
    std::int64_t now = 0;
    MidiEvent event;
    while (reader.next_event(event)) {
      now += event.delta;
      // Only bytes handed over in memory can be long enough for this; files are capped first.
      if (now > NoteEvent::MAX_TICK) {
        throw Error("track " + std::to_string(reader.track_number()) + ": time runs past tick " +
                    std::to_string(NoteEvent::MAX_TICK));
      }
      if (!is_note_event(event.kind)) continue;
      // Sounding notes are keyed by note number alone: a note-off on another channel still
      // ends the note.
      std::size_t& slot = sounding[event.note];
      if (event.kind == MidiEventKind::note_on && event.velocity > 0) {
        // A repeated note-on restarts the note; the earlier start is forgotten.
        if (slot != SILENT) {
          notes[slot].note = DROPPED;
          ++dropped;
        }
        if (dropped > 0 && notes.size() == notes.capacity()) {
          compact(notes, first, sounding);
          dropped = 0;
        }
        slot = notes.size();
        // The masks change nothing (both values are in range); they let the compiler see it.
        notes.push_back({now & NoteEvent::MAX_TICK, (SOUNDING + event.note) & 0xFF});
        // Keeps a track of endless restarts from holding more dropped slots than notes.
        if (dropped > 64 && dropped > (notes.size() - first) / 2) {
          compact(notes, first, sounding);
          dropped = 0;
        }
      } else if (slot != SILENT) {
        notes[slot].note = event.note;
        slot = SILENT;
      }
    }
    // Notes still sounding at the end of the track are dropped.
    for (const std::size_t slot : sounding) {
      if (slot != SILENT) {
        notes[slot].note = DROPPED;
        ++dropped;
      }
    }
    if (dropped > 0) compact(notes, first, sounding);
    runs::order_ties(
        notes.begin() + static_cast<std::ptrdiff_t>(first), notes.end(),
        [](const NoteEvent& n) { return static_cast<std::int64_t>(n.tick); }, std::less<>());
    if (notes.size() > first) starts.push_back(first);
  }

  return result;
}

}  // namespace

NoteList extract_notes_from_bytes(const std::uint8_t* data, std::size_t size) {
  TrackNotes tracks = collect_notes(data, size);
  runs::merge_runs(tracks.list.notes, std::move(tracks.runs), std::less<>());
  return std::move(tracks.list);
}

}  // namespace tessivar
