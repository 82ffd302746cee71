#pragma once

// MIDI files of a given size for the benchmarks: several tracks of four-note chords, one chord
// per track and row, spread over at most the 1024 patterns a song can hold.
#include <algorithm>
#include <cstddef>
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

inline bool write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

}  // namespace bench
