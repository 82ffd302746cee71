#pragma once

// The parts of a MIDI file: what one track plays on one MIDI channel. Parts are numbered from 1
// in track order, then by channel within a track; the user's map names them by that number or
// by their track's name.

#include <cstdint>
#include <string>
#include <vector>

#include "midi/performance.h"

namespace tessivar {

struct Part {
  int number = 0;            // 1-based
  int track = 0;             // 0-based, as PerformedNote::track
  int channel = 0;           // MIDI channel 0..15
  std::string name;          // the track's name (may be empty)
  int program = 0;           // the General MIDI program at its first note; -1 on the drum channel
  std::string program_name;  // "Flute", or "Drums" for the drum channel
  std::int64_t notes = 0;
  int low = 127;
  int high = 0;
  int most_at_once = 0;  // the most of its notes sounding together

  bool is_drums() const { return channel == DRUM_CHANNEL; }
};

// "C4" for MIDI note 60 (middle C), "F#2" for 42.
std::string note_name(int midi_note);

// The track's name, or "Track 3" when it has none.
std::string part_title(const Part& part);

// Which part each note of a performance belongs to.
class PartIndex {
 public:
  // One key per track and MIDI channel: what a part is.
  static constexpr std::size_t KEYS = (PerformedNote::MAX_TRACK + 1) * 16;
  static std::size_t key(std::int64_t track, std::int64_t channel) {
    return static_cast<std::size_t>(track) * 16 + static_cast<std::size_t>(channel);
  }

  explicit PartIndex(const std::vector<Part>& parts);
  std::size_t of(const PerformedNote& note) const { return index_[key(note.track, note.channel)]; }
  std::uint16_t at(std::size_t key) const { return index_[key]; }

 private:
  std::vector<std::uint16_t> index_;
};

// The parts in number order; every note of `performance` belongs to exactly one. Without
// `overlaps`, most_at_once stays 0: for callers that only share the notes out, in less time.
// With `part_of`, it is filled with each note's part (its index in the list), found in the same
// pass over the notes.
std::vector<Part> find_parts(const Performance& performance, bool overlaps = true,
                             std::vector<std::uint16_t>* part_of = nullptr);

}  // namespace tessivar
