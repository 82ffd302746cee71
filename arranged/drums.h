#pragma once

// General MIDI percussion (MIDI channel 10) on the noise channel: each drum note maps onto a
// small kit, each piece a noise instrument with its own envelope and a note that sets the noise
// frequency.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "arranged/row_timing.h"
#include "midi/performance.h"
#include "songfile/module.h"

namespace tessivar {

enum class Drum : std::uint8_t {
  kick,
  snare,
  closed_hat,
  open_hat,
  crash,
  ride,
  low_tom,
  high_tom,
  count
};

inline constexpr std::size_t DRUM_COUNT = static_cast<std::size_t>(Drum::count);

// The kit piece a General MIDI percussion note plays (35..81; other notes as a closed hi-hat).
Drum drum_for(int midi_note);

std::string_view drum_name(Drum drum);

// Which hit wins a row: higher is kept.
int drum_priority(Drum drum);

// The noise note (0..63; higher is brighter) and the instrument record of each piece, at a loudest
// volume of 1..15.
std::uint8_t drum_note(Drum drum);
songfile::Instrument drum_instrument(Drum drum, std::int64_t volume);

// A hit as the noise channel plays it.
struct DrumHit {
  std::size_t row = 0;
  std::int64_t delay = 0;  // ticks into the row
  Drum drum = Drum::kick;
  bool soft = false;  // loudness below a half: the kit piece's soft instrument
  double time = 0;    // the hit's time in the file, in seconds
};

struct DrumHits {
  std::vector<DrumHit> hits;  // at most one per row, in row order
  std::int64_t dropped = 0;   // hits that gave way to a more important one in their row
};

// The arranged conversion's drum stage: the hits of `drums` (indices into the performance's
// notes, in start order) placed on rows, the most important hit of each row kept.
DrumHits place_drums(const Performance& performance, const std::vector<std::uint32_t>& drums,
                     const RowTiming& timing, const std::vector<float>& loudness);

}  // namespace tessivar
