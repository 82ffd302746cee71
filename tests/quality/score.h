#pragma once

// Scores a song as heard against the MIDI file's notes in seconds, as note transcription is
// scored: an onset matches within 50 ms at the same pitch, an offset within 50 ms or a fifth of
// the note's length. Pitches are compared as the channels sound them: a note code c sounds MIDI
// note c + 36 on a pulse channel and c + 24 on the wave channel (one cycle per wave), whatever
// octave shift the conversion was given.

#include <array>
#include <cstdint>
#include <vector>

#include "midi/performance.h"
#include "quality/heard.h"

namespace quality {

struct Score {
  std::int64_t notes = 0;  // pitched notes in the file
  std::int64_t heard = 0;  // pitched notes the song plays
  std::int64_t onsets_matched = 0;
  std::int64_t whole_matched = 0;  // onset and offset
  // Matched onsets whose end misses: cut where the channel's next note starts, cut or faded
  // earlier with nothing after it, or sounding on too long.
  std::int64_t ends_taken = 0;
  std::int64_t ends_short = 0;
  std::int64_t ends_long = 0;
  double onset_limit = 0;  // most onsets three channels keep on a sixteenth grid
  double whole_limit = 0;  // most notes three one-note channels hold whole
  std::int64_t drums = 0;  // drum onsets: hits on one tick count once
  std::int64_t drums_matched = 0;
  std::int64_t drums_on_pitched = 0;  // heard pitched notes that only a drum hit explains
  std::vector<HeardNote> unmatched;   // heard pitched notes no MIDI note explains

  double onset_recall() const { return notes ? double(onsets_matched) / double(notes) : 1; }
  double onset_precision() const { return heard ? double(onsets_matched) / double(heard) : 1; }
  double onset_ratio() const { return onset_limit > 0 ? double(onsets_matched) / onset_limit : 1; }
  double whole_ratio() const { return whole_limit > 0 ? double(whole_matched) / whole_limit : 1; }
  double drum_recall() const { return drums ? double(drums_matched) / double(drums) : 1; }
};

// The MIDI note a channel sounds for a heard note code.
int sounding_pitch(int channel, int code);

// `performance` as the listener hears it: note ends as the pedals hold them, pitches as bent at
// their onsets (sounding_notes in arranged/parts.h).
Score score(const tessivar::Performance& performance, const std::vector<HeardNote>& heard);

}  // namespace quality
