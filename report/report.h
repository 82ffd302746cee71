#pragma once

// What a conversion kept and what it changed, per channel, for the command line's --report and
// the window. Both conversions fill it: the plain one (fixed pitch bands, one speed) and the
// arranged one.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "songfile/export_size.h"
#include "songfile/module.h"

namespace tessivar {

struct ChannelReport {
  std::int64_t kept = 0;         // notes written to the channel
  std::int64_t folded = 0;       // of those, moved by octaves into the channel's range
  std::int64_t dropped_row = 0;  // lost to another note of the channel in the same row
  std::int64_t delayed = 0;      // placed off the row with a note delay
  std::int64_t moved = 0;        // placed more than one driver tick from their time
  std::int64_t cut = 0;          // ended with a note cut
};

// What became of one part of the file (a track on one MIDI channel) in the arranged conversion.
struct PartReport {
  int number = 0;          // from 1
  std::string title;       // the track's name, or "Track 3"
  std::string choice;      // where the map sent it: "auto", "pulse1", ..., "off"
  std::string role;        // arranged: "melody", "bass", "harmony" or "drums"
  std::int64_t notes = 0;  // its notes in the file
  std::array<std::int64_t, songfile::CHANNEL_COUNT> kept{};  // of those, played on each channel

  std::int64_t dropped() const {
    std::int64_t played = 0;
    for (const std::int64_t k : kept) played += k;
    return notes - played;
  }
};

// What became of one line of the arranged song: a part's one line, or a chordal part's top line,
// bass line or chords.
struct LineReport {
  int part = 0;                        // its part's number
  std::string title;                   // its part's title
  std::string role;                    // "melody", "bass", "harmony"
  std::string kind;                    // "line" (the whole part), "top", "bass" or "chords"
  std::int64_t notes = 0;              // its notes in the file
  std::array<std::int64_t, 3> kept{};  // of those, played on Pulse 1, Pulse 2 and Wave
  std::int64_t borrowed = 0;           // of those, on another line's channel while that line rested
  std::int64_t late = 0;               // of those, held notes taken up after their onset

  std::int64_t dropped() const { return notes - kept[0] - kept[1] - kept[2]; }
};

struct ConversionReport {
  bool arranged = false;
  bool counted = true;  // false when only the song's size was asked for: no notes counted
  std::array<ChannelReport, songfile::CHANNEL_COUNT> channels;  // Pulse 1, Pulse 2, Wave, Noise
  std::int64_t notes = 0;                                       // pitched notes in the file
  std::int64_t drum_hits = 0;                                   // notes on MIDI channel 10
  std::int64_t dropped_voices = 0;    // pitched notes beyond three at once
  std::int64_t drums_on_pitched = 0;  // drum hits written to a pulse or wave channel
  std::int64_t arpeggios = 0;         // chord notes written as arpeggios
  // Tempo: the file's (averaged over its length) and the song's as the driver plays it.
  double midi_bpm = 0;
  double song_bpm = 0;
  double tempo_error_percent = 0;  // song against file, signed
  double max_drift_ticks = 0;      // the largest distance of a row from its time
  // Arranged: how far from the file the onsets kept play, as the driver plays the song.
  double onset_error_median_ms = 0;
  double onset_error_largest_ms = 0;
  int rows_per_beat = 4;
  std::int64_t ticks_per_row = 0;  // the starting speed
  std::int64_t speed_changes = 0;  // Fxx effects written
  bool timer_tempo = false;
  std::int64_t timer_divider = 0;
  double clock_hz = 0;
  std::size_t patterns = 0;   // stored patterns
  std::size_t orders = 0;     // order list length
  songfile::ExportSize size;  // as the tracker's export stores the song for a game
  // Where the song's end goes: "loops to bar 5 (order 3)", "plays once, then silence"; empty for
  // the plain conversion, which the driver plays from the start again.
  std::string loop;
  std::int64_t bars = 0;       // bars the song holds (arranged)
  std::int64_t first_bar = 1;  // the file's number of its first bar: the empty ones before go
  double start_seconds = 0;    // where in the file (seconds) the song starts: that bar's line
  // What fitting one bank traded, e.g. "8 rows per beat -> 4: 31 onsets moved"; when even that
  // did not fit, how many bars do.
  std::vector<std::string> fit;
  // Arranged: what the game's developer must know, as warnings: the clock the game must program,
  // marks of the file left out, an end the orders impose.
  std::vector<std::string> warnings;
  std::vector<std::pair<std::string, std::int64_t>> drums;  // kit piece and hits kept
  std::vector<PartReport> parts;                            // arranged: per part, in number order
  bool mapped = false;                                      // arranged: some part is not automatic
  // Arranged by lines (--voices lines): per line, in the order they give way (the melody first).
  std::vector<LineReport> lines;
  bool program_sounds = false;  // arranged: automatic parts play their programs' sounds
  // Pitch bends: notes struck under a bend at the bent pitch, moves written during notes (3xx or a
  // new pitch without a trigger), and bends left out: a move whose row was taken, or, in the plain
  // conversion, every bend change of a pitched channel.
  std::int64_t bends_struck = 0;
  std::int64_t bend_moves = 0;
  std::int64_t bends_dropped = 0;
  std::int64_t vibrato_rows = 0;    // rows given a 4xy while the modulation wheel is up
  std::int64_t pedal_holds = 0;     // notes the sustain or sostenuto pedal held past their release
  std::vector<int> programs;        // programs met (0..127), in order of first use
  std::int64_t pan_changes = 0;     // controller changes no conversion uses: pan (10) ...
  std::int64_t other_controls = 0;  // ... and the rest (reverb, chorus and the like)
};

// One line, e.g. "arranged: 1234 of 1300 notes kept (3 folded), 96 of 100 drum hits; 120.0 BPM
// as 120.1 (+0.1%), 4 rows per beat".
std::string report_line(const ConversionReport& report);

// Several lines: the line above, then a line per channel, the tempo and the drums.
std::string report_text(const ConversionReport& report);

// A warning when the song plays nothing of the file, or under a tenth of its notes and drum hits
// (a tempo too fast for the driver's rows, a map that turns every part off); empty otherwise, and
// when the report counted no notes.
std::string heard_warning(const ConversionReport& report);

}  // namespace tessivar
