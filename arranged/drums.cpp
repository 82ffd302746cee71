#include "arranged/drums.h"

#include <algorithm>

namespace tessivar {

namespace {

struct Piece {
  std::string_view name;
  int priority;
  std::uint8_t note;
  DrumShape shape;
};

struct Shape {
  std::string_view name;
  std::int64_t pace;    // envelope steps of 1/64 s each; 0 holds
  std::int64_t length;  // 0 rings until the envelope ends; else (64 - length) / 256 s
  bool tuned;           // 7-bit noise: a metallic, pitched sound
};

constexpr std::array<Shape, DRUM_SHAPE_COUNT> SHAPES = {{
    {"Kick", 1, 0, true},  // a low buzz: 7-bit noise repeats at about 43 Hz
    {"Snare", 1, 0, false},
    {"Tick", 1, 58, false},  // a short burst: closed and pedal hi-hat, rim, shakers
    {"Open", 3, 0, false},   // open hi-hat, tambourine
    {"Cymbal", 5, 0, false},
    {"Ride", 3, 0, false},
    {"Tom", 2, 0, true},
    {"Tuned", 1, 40, true},   // hand drums and cowbell: short tuned noise
    {"Bright", 1, 52, true},  // triangle, agogo, claves, wood block: short bright noise
}};

// The noise note n sets the polynomial counter from 63 - n: low notes rumble, high ones hiss.
// The generator starts silent on each hit and sounds after 15 clock steps (7 in 7-bit mode), so
// no note is below 40: note 18 clocks at 51 Hz, silent for longer than a kick lasts.
constexpr std::array<Piece, DRUM_COUNT> KIT = {{
    {"Kick", 9, 45, DrumShape::kick},          {"Snare", 8, 46, DrumShape::snare},
    {"Clap", 7, 48, DrumShape::snare},         {"Rim", 3, 53, DrumShape::tick},
    {"Closed hi-hat", 2, 61, DrumShape::tick}, {"Pedal hi-hat", 2, 59, DrumShape::tick},
    {"Open hi-hat", 3, 58, DrumShape::open},   {"Low tom", 5, 47, DrumShape::tom},
    {"Mid tom", 5, 49, DrumShape::tom},        {"High tom", 5, 51, DrumShape::tom},
    {"Crash", 6, 52, DrumShape::cymbal},       {"Splash", 6, 55, DrumShape::cymbal},
    {"China", 6, 50, DrumShape::cymbal},       {"Ride", 1, 56, DrumShape::ride},
    {"Tambourine", 3, 62, DrumShape::open},    {"Cowbell", 3, 42, DrumShape::tuned},
    {"Shaker", 1, 63, DrumShape::tick},        {"Claves", 3, 57, DrumShape::bright},
    {"Conga", 4, 40, DrumShape::tuned},        {"Bongo", 4, 54, DrumShape::tuned},
    {"Timbale", 4, 44, DrumShape::tuned},      {"Triangle", 3, 60, DrumShape::bright},
}};

const Piece& piece(Drum drum) {
  return KIT[static_cast<std::size_t>(drum)];
}

// General MIDI keys 35 to 81.
constexpr Drum GM[] = {
    Drum::kick,       Drum::kick,      Drum::rim,
    Drum::snare,  // 35-38
    Drum::clap,       Drum::snare,     Drum::low_tom,
    Drum::closed_hat,  // 39-42
    Drum::low_tom,    Drum::pedal_hat, Drum::mid_tom,
    Drum::open_hat,  // 43-46
    Drum::mid_tom,    Drum::high_tom,  Drum::crash,
    Drum::high_tom,  // 47-50
    Drum::ride,       Drum::china,     Drum::ride,
    Drum::tambourine,  // 51-54
    Drum::splash,     Drum::cowbell,   Drum::crash,
    Drum::shaker,  // 55-58 (58 vibraslap)
    Drum::ride,       Drum::bongo,     Drum::bongo,
    Drum::conga,  // 59-62
    Drum::conga,      Drum::conga,     Drum::timbale,
    Drum::timbale,  // 63-66
    Drum::triangle,   Drum::triangle,  Drum::shaker,
    Drum::shaker,  // 67-70 (agogo, cabasa, maracas)
    Drum::triangle,   Drum::triangle,  Drum::shaker,
    Drum::shaker,  // 71-74 (whistles, guiro)
    Drum::claves,     Drum::claves,    Drum::claves,
    Drum::conga,                                        // 75-78 (wood blocks, cuica)
    Drum::conga,      Drum::triangle,  Drum::triangle,  // 79-81
};

}  // namespace

Drum drum_for(int midi_note) {
  if (midi_note < 35 || midi_note > 81) return Drum::closed_hat;
  return GM[midi_note - 35];
}

std::string_view drum_name(Drum drum) {
  return piece(drum).name;
}

int drum_priority(Drum drum) {
  return piece(drum).priority;
}

std::uint8_t drum_note(Drum drum) {
  return piece(drum).note;
}

DrumShape drum_shape(Drum drum) {
  return piece(drum).shape;
}

songfile::Instrument drum_instrument(DrumShape shape, std::int64_t volume) {
  const Shape& s = SHAPES[static_cast<std::size_t>(shape)];
  songfile::Instrument instrument;
  instrument.name = std::string(s.name);
  instrument.initial_volume = std::clamp<std::int64_t>(volume, 1, 15);
  instrument.volume_sweep_direction = s.pace > 0 ? 1 : 0;
  instrument.volume_sweep_change = s.pace;
  instrument.length_enabled = s.length > 0;
  instrument.length = s.length;
  instrument.noise_counter_step = s.tuned ? 1 : 0;
  return instrument;
}

DrumHits place_drums(const Performance& performance, const std::vector<std::uint32_t>& drums,
                     const RowTiming& timing, const std::vector<float>& loudness) {
  DrumHits result;
  auto& hits = result.hits;
  for (const std::uint32_t i : drums) {
    const PerformedNote& n = performance.notes[i];
    const double start = performance.seconds(n.start_tick);
    const RowTiming::Place place = timing.place(start, hits.empty() ? 0 : hits.back().row);
    DrumHit hit{place.row,          place.delay, drum_for(static_cast<int>(n.pitch)),
                loudness[i] < 0.5f, start,       i};
    if (!hits.empty() && hits.back().row == hit.row) {
      ++result.dropped;
      if (drum_priority(hit.drum) > drum_priority(hits.back().drum)) hits.back() = hit;
      continue;
    }
    hits.push_back(hit);
  }
  return result;
}

}  // namespace tessivar
