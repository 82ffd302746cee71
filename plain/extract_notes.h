#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "midi/midi_file.h"

namespace tessivar {

// One note onset: the absolute tick counted from the start of the note's own track. Packed
// into eight bytes, as a million-note file makes a million of them: 55 bits hold MAX_TRACK_TICK.
struct NoteEvent {
  static constexpr std::int64_t MAX_TICK = MAX_TRACK_TICK;

  std::int64_t tick : 55;
  std::int64_t note : 9;  // 0..127; extraction also keeps working marks in it

  friend bool operator==(const NoteEvent& a, const NoteEvent& b) {
    return a.tick == b.tick && a.note == b.note;
  }
  friend bool operator<(const NoteEvent& a, const NoteEvent& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.note < b.note;
  }
};

struct NoteList {
  std::vector<NoteEvent> notes;  // sorted by (tick, note); equal pairs all kept
  std::int64_t ticks_per_beat = 0;
};

// Reads a Standard MIDI File and returns every note that starts and ends within its track.
// Reader failures throw Error with the reader's message.
NoteList extract_notes_from_bytes(const std::uint8_t* data, std::size_t size);

}  // namespace tessivar
