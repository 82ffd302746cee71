#pragma once

// The MIDI file as it is performed: every note with its start and end (in ticks and in seconds,
// through the tempo map of all tracks), pitch, velocity, MIDI channel and track, and the channel
// volume (CC7) and expression (CC11) changes. The arranged conversion and the window's preview
// read this; the plain conversion reads the leaner NoteList of extract_notes.h.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/tempo.h"

namespace tessivar {

inline constexpr int DRUM_CHANNEL = 9;  // MIDI channel 10, counted from 0

struct PerformedNote {
  std::int64_t start_tick = 0;
  std::int64_t end_tick = 0;  // > start_tick
  double start = 0;           // seconds
  double end = 0;
  std::uint8_t pitch = 0;     // 0..127
  std::uint8_t velocity = 0;  // 1..127
  std::uint8_t channel = 0;   // 0..15; DRUM_CHANNEL holds General MIDI percussion
  std::uint16_t track = 0;    // 0-based MTrk chunk count (capped at 65535)

  bool is_drum() const { return channel == DRUM_CHANNEL; }
};

struct ControlChange {
  std::int64_t tick = 0;
  std::uint8_t channel = 0;
  std::uint8_t controller = 0;  // 7 channel volume, 11 expression
  std::uint8_t value = 0;
};

struct Performance {
  std::int64_t ticks_per_beat = 0;  // as the header gives it (time code converted at 120 BPM)
  TempoMap tempo;
  std::vector<PerformedNote> notes;     // sorted by start tick, then pitch
  std::vector<ControlChange> controls;  // CC7 and CC11 only, sorted by tick (stable)
};

// Reads a Standard MIDI File. A note ends at the next note-off (or note-on with velocity 0) of
// the same channel and pitch in its track, or when the same pitch starts again on that channel.
// A pitched note that never ends is dropped, as in extract_notes; a drum note that never ends
// lasts a sixteenth. Reader failures throw Error with the reader's message.
Performance read_performance(const std::uint8_t* data, std::size_t size);
Performance read_performance(const std::filesystem::path& midi_path);

// The level 0..1 that channel volume and expression give a note of `channel` at `tick`
// (127/127 at the start, as General MIDI devices reset to 100 and 127: the file's own values win).
class ChannelLevels {
 public:
  explicit ChannelLevels(const std::vector<ControlChange>& controls) : controls_(controls) {}
  // Ticks must not decrease from call to call.
  double level(int channel, std::int64_t tick);

 private:
  const std::vector<ControlChange>& controls_;
  std::size_t next_ = 0;
  std::uint8_t volume_[16] = {127, 127, 127, 127, 127, 127, 127, 127,
                              127, 127, 127, 127, 127, 127, 127, 127};
  std::uint8_t expression_[16] = {127, 127, 127, 127, 127, 127, 127, 127,
                                  127, 127, 127, 127, 127, 127, 127, 127};
};

}  // namespace tessivar
