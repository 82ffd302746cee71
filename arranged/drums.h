#pragma once

// General MIDI percussion (MIDI channel 10) on the noise channel: every drum key 35 to 81 maps
// onto a kit piece that sounds like it. A piece is a noise note (the noise frequency, its own for
// each piece) played with one of a few sound shapes (envelope, length and noise mode), each shape
// a noise instrument, so a whole kit fits the tracker's 15 noise instruments.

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
  clap,
  rim,
  closed_hat,
  pedal_hat,
  open_hat,
  low_tom,
  mid_tom,
  high_tom,
  crash,
  splash,
  china,
  ride,
  tambourine,
  cowbell,
  shaker,  // shaker, cabasa, maracas, guiro, vibraslap
  claves,  // claves and wood blocks
  conga,   // congas and cuica
  bongo,
  timbale,
  triangle,  // triangles, agogo, whistles
  count
};

inline constexpr std::size_t DRUM_COUNT = static_cast<std::size_t>(Drum::count);

// The sound shapes the pieces share: one noise instrument each (and a soft one when room).
enum class DrumShape : std::uint8_t {
  kick,
  snare,
  tick,
  open,
  cymbal,
  ride,
  tom,
  tuned,
  bright,
  count
};

inline constexpr std::size_t DRUM_SHAPE_COUNT = static_cast<std::size_t>(DrumShape::count);

// The kit piece a General MIDI percussion key plays (35..81; other keys as a closed hi-hat).
Drum drum_for(int midi_note);

std::string_view drum_name(Drum drum);

// Which hit wins a row: higher is kept.
int drum_priority(Drum drum);

// The noise note (0..63; higher is brighter), distinct for each piece, and the piece's shape.
std::uint8_t drum_note(Drum drum);
DrumShape drum_shape(Drum drum);

// The noise instrument of a shape at a loudest volume of 1..15.
songfile::Instrument drum_instrument(DrumShape shape, std::int64_t volume);

// A hit as the noise channel plays it.
struct DrumHit {
  std::size_t row = 0;
  std::int64_t delay = 0;  // ticks into the row
  Drum drum = Drum::kick;
  bool soft = false;       // loudness below a half: the kit piece's soft instrument
  double time = 0;         // the hit's time in the file, in seconds
  std::uint32_t note = 0;  // index into Performance::notes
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
