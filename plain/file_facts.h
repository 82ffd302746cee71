#pragma once

// What the plain conversion's report tells of the file beside the notes its song keeps: the
// notes it was given by kind, the tempo, and what the file holds that the song does not play
// (programs, controllers, bends). Gathered in the same reading as the notes, and only when a
// report is asked for.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "midi/midi_file.h"
#include "midi/performance.h"
#include "midi/tempo.h"
#include "plain/extract_notes.h"

namespace tessivar {

struct FileFacts {
  std::int64_t notes = 0;                        // notes read off the pitched channels
  std::int64_t drum_hits = 0;                    // notes read off the percussion channel
  std::array<std::int64_t, 128> drum_pitches{};  // drum hits by note number
  std::int64_t last_end = 0;                     // the latest note's end
  std::vector<std::int64_t> starts;              // every note's start, as read
  TempoMap tempo;
  std::vector<ProgramChange> programs;                  // by tick, of equal ticks in track order
  std::vector<PitchBend> bends;                         // by tick, of equal ticks in track order
  std::array<std::uint32_t, 128> controller_changes{};  // every controller change, by number
};

// Fills FileFacts from extract_notes' notes and events, then finish() puts the lists read
// track by track in tick order.
class FactGatherer {
 public:
  // `file_bytes`: the size of the file read, which bounds how many notes it holds.
  FactGatherer(std::int64_t ticks_per_beat, std::size_t file_bytes)
      : ticks_per_beat_(ticks_per_beat), file_bytes_(file_bytes) {}

  void note(const PlainNote& note);
  void event(const MidiEvent& event, std::int64_t now, const MidiReader& reader);
  FileFacts finish();

 private:
  std::int64_t ticks_per_beat_;
  std::size_t file_bytes_;
  FileFacts facts_;
  std::vector<TempoChange> tempo_;
  // Where each track's items begin in a list read track by track, and the track of the last.
  struct Runs {
    std::vector<std::size_t> starts;
    int track = 0;
    void add(std::size_t size, int of_track);
  };
  Runs program_runs_;
  Runs bend_runs_;
};

}  // namespace tessivar
