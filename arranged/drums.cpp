#include "arranged/drums.h"

#include <algorithm>

namespace tessivar {

namespace {

struct Piece {
  std::string_view name;
  int priority;
  std::uint8_t note;
  std::int64_t pace;    // envelope steps of 1/64 s each; 0 holds
  std::int64_t length;  // 0 rings until the envelope ends; else (64 - length) / 256 s
};

// The noise note n sets the polynomial counter from 63 - n: low notes rumble, high ones hiss.
constexpr std::array<Piece, DRUM_COUNT> KIT = {{
    {"Kick", 7, 18, 1, 0},
    {"Snare", 6, 44, 1, 0},
    {"Closed hi-hat", 2, 61, 1, 58},
    {"Open hi-hat", 3, 58, 3, 0},
    {"Crash", 5, 52, 5, 0},
    {"Ride", 1, 56, 3, 0},
    {"Low tom", 4, 28, 1, 0},
    {"High tom", 4, 34, 1, 0},
}};

const Piece& piece(Drum drum) {
  return KIT[static_cast<std::size_t>(drum)];
}

}  // namespace

Drum drum_for(int midi_note) {
  switch (midi_note) {
    case 35:
    case 36:
      return Drum::kick;
    case 37:  // side stick
    case 38:
    case 39:  // hand clap
    case 40:
      return Drum::snare;
    case 41:
    case 43:
    case 45:
      return Drum::low_tom;
    case 47:
    case 48:
    case 50:
      return Drum::high_tom;
    case 46:
      return Drum::open_hat;
    case 49:
    case 52:  // Chinese cymbal
    case 55:  // splash
    case 57:
      return Drum::crash;
    case 51:
    case 53:  // ride bell
    case 59:
      return Drum::ride;
    default:  // 42, 44 and the hand percussion
      return Drum::closed_hat;
  }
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

songfile::Instrument drum_instrument(Drum drum, std::int64_t volume) {
  const Piece& p = piece(drum);
  songfile::Instrument instrument;
  instrument.name = std::string(p.name);
  instrument.initial_volume = std::clamp<std::int64_t>(volume, 1, 15);
  instrument.volume_sweep_direction = p.pace > 0 ? 1 : 0;
  instrument.volume_sweep_change = p.pace;
  instrument.length_enabled = p.length > 0;
  instrument.length = p.length;
  instrument.noise_counter_step = 0;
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
    DrumHit hit{place.row, place.delay, drum_for(static_cast<int>(n.pitch)), loudness[i] < 0.5f,
                start};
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
