#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "midi/midi_file.h"

namespace tessivar {

// One note as the plain conversion reads it: it starts at a note-on and ends at the next note-off
// (or note-on with velocity 0) of its number in its track, whatever the channel. Ticks count from
// the start of the note's own track.
struct PlainNote {
  std::int64_t start = 0;
  std::int64_t end = 0;      // >= start
  std::uint8_t pitch = 0;    // 0..127
  std::uint8_t channel = 0;  // its note-on's, 0..15
};

// For a reading that wants the notes alone.
struct NoEvents {
  void operator()(const MidiEvent&, std::int64_t, const MidiReader&) const {}
};

namespace detail {
[[noreturn]] void time_runs_past(int track);
}  // namespace detail

// Reads a Standard MIDI File once and hands `on_note` every note that starts and ends within its
// track, as it ends: track by track, and within a track in the order the notes end, not the
// order they start. A note restarted before it ends, or never ended, is dropped. `on_event`
// gets every other event with its tick and the reader (its track number, the bytes left); with
// NoEvents nothing is done for them. Reader failures throw Error with the reader's message.
template <class OnNote, class OnEvent = NoEvents>
void extract_notes(const std::uint8_t* data, std::size_t size, OnNote&& on_note,
                   OnEvent&& on_event = {}) {
  constexpr std::int64_t SILENT = -1;
  constexpr bool wants_events = !std::is_same_v<std::decay_t<OnEvent>, NoEvents>;
  MidiReader reader(data, size);
  // The sounding notes by number alone: a note-off on another channel still ends the note.
  std::array<std::int64_t, 128> starts;
  std::array<std::uint8_t, 128> channels{};
  std::int64_t now = 0;
  const auto note = [&](bool on, std::uint8_t number, std::uint8_t channel) {
    std::int64_t& start = starts[number & 127];
    if (on) {
      start = now;  // a note sounding is restarted: its earlier start is forgotten
      channels[number & 127] = channel;
    } else if (start != SILENT) {
      on_note(PlainNote{start, now, number, channels[number & 127]});
      start = SILENT;
    }
  };
  while (reader.next_track()) {
    starts.fill(SILENT);
    now = 0;
    MidiEvent event;
    for (;;) {
      // Most of a large file: notes, controllers and bends, read without filling in an event.
      reader.quick_events(
          [&](std::uint8_t delta, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
            now += delta;
            const unsigned type = status & 0xF0u;
            const auto channel = static_cast<std::uint8_t>(status & 0x0F);
            if (type == 0x90 || type == 0x80) {
              note(type == 0x90 && data2 > 0, data1, channel);
            } else if constexpr (wants_events) {
              on_event(MidiReader::quick_event_of(delta, status, data1, data2), now, reader);
            }
          });
      // Checked after the quick events, which add less than 2^39 ticks to a chunk.
      if (now > MAX_TRACK_TICK) detail::time_runs_past(reader.track_number());
      if (!reader.next_event(event)) break;
      now += event.delta;
      // Only bytes handed over in memory can be long enough for this; files are capped first.
      if (now > MAX_TRACK_TICK) detail::time_runs_past(reader.track_number());
      if (is_note_event(event.kind)) {
        note(event.kind == MidiEventKind::note_on && event.velocity > 0, event.note, event.channel);
      } else if constexpr (wants_events) {
        on_event(event, now, reader);
      }
    }
  }
}

}  // namespace tessivar
