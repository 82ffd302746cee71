#pragma once

// MIDI files of a given size for the benchmarks: several tracks of four-note chords, one chord
// per track and row, spread over at most the 1024 patterns a song can hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/midi_builder.h"

namespace bench {

inline std::string generate_midi(std::size_t notes, int tracks = 4) {
  constexpr int ticks_per_beat = 96;
  constexpr int row_ticks = ticks_per_beat / 4;
  constexpr std::size_t chord = 4;
  const std::size_t chords_per_track = notes / chord / static_cast<std::size_t>(tracks);
  midi::File file(ticks_per_beat);
  for (int t = 0; t < tracks; ++t) {
    auto& track = file.track();
    track.tempo(0, 500000);
    for (std::size_t c = 0; c < chords_per_track; ++c) {
      const int root = 36 + static_cast<int>((c * 7 + static_cast<std::size_t>(t) * 5) % 48);
      // Running status: one note-on status, then data bytes; note-offs as note-on velocity 0.
      track.note_on(0, root, 100).running(0, {root + 4, 90}).running(0, {root + 7, 90});
      track.running(0, {root + 12, 90});
      track.running(row_ticks, {root, 0}).running(0, {root + 4, 0});
      track.running(0, {root + 7, 0}).running(0, {root + 12, 0});
    }
  }
  return file.bytes();
}

// About `bytes` bytes of rows a sixteenth apart, each of 2,000 notes at once (125 pitches on
// each of the 16 channels): millions of notes within the rows a song can hold.
inline std::string generate_crowd(std::size_t bytes) {
  constexpr int ticks_per_beat = 96;
  constexpr int row_ticks = ticks_per_beat / 4;
  constexpr std::size_t row_bytes = 16 * (4 + 124 * 3) * 2;  // note-ons and -offs, 3 bytes each
  midi::File file(ticks_per_beat);
  auto& track = file.track();
  for (std::size_t row = 0; row < bytes / row_bytes; ++row) {
    for (int velocity : {100, 0}) {
      for (int channel = 0; channel < 16; ++channel) {
        const bool first = velocity == 0 && channel == 0;
        track.note_on(first ? row_ticks : 0, 0, velocity, channel);
        for (int pitch = 1; pitch < 125; ++pitch) track.running(0, {pitch, velocity});
      }
    }
  }
  return file.bytes();
}

// What a flood file repeats: three bytes an event under running status, or eight for a time
// signature.
enum class Flood { bends, pedals, controllers, meters };

// About `bytes` bytes: a melody track of a note a beat over 2,000 beats, and a track that fills
// the rest with one kind of event on channel 1, sixteen at a tick, each differing from the last;
// time signatures one a tick, each starting a bar of its own.
inline std::string generate_flood(Flood kind, std::size_t bytes) {
  constexpr int ticks_per_beat = 960;
  constexpr std::uint32_t beats = 2000;
  midi::File file(ticks_per_beat);
  auto& melody = file.track();
  melody.tempo(0, 500000);
  for (std::uint32_t b = 0; b < beats; ++b) {
    const int pitch = 48 + static_cast<int>(b * 5 % 36);
    melody.note_on(0, pitch, 100).note_off(ticks_per_beat, pitch);
  }
  auto& flood = file.track();
  if (kind == Flood::meters) {
    for (std::size_t i = 0; i < bytes / 8; ++i) {
      const char numerator = static_cast<char>(2 + i % 7);
      flood.meta(1, 0x58, std::string{numerator, 2, 24, 8});
    }
    return file.bytes();
  }
  const int status = kind == Flood::bends ? 0xE0 : 0xB0;
  flood.message(0, status, {0, 64});
  const std::size_t events = bytes / 3;
  for (std::size_t i = 1; i < events; ++i) {
    const auto delta = static_cast<std::uint32_t>(i % 16 == 0 ? 1 : 0);
    const int wave = static_cast<int>(i % 128);
    switch (kind) {
      case Flood::bends:
        flood.running(delta, {wave, static_cast<int>(i / 128 % 128)});
        break;
      case Flood::pedals:
        flood.running(delta, {i % 2 == 0 ? 66 : 64, i % 4 < 2 ? 127 : 0});
        break;
      case Flood::controllers:
        flood.running(delta, {i % 3 == 0 ? 1 : i % 3 == 1 ? 7 : 11, wave});
        break;
      case Flood::meters:
        break;
    }
  }
  return file.bytes();
}

inline bool write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

}  // namespace bench
