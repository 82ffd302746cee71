#pragma once

// What the preview shows for a MIDI file and the current settings: the song Convert would write,
// played as the Game Boy plays it, over the file's notes that the song does not keep. No Qt, so
// that it runs on a worker thread and in the benchmark.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "midi/bars.h"
#include "midi/performance.h"
#include "report/report.h"
#include "settings/settings.h"
#include "songfile/export_size.h"
#include "songfile/module.h"
#include "ui/preview/roll_note.h"

namespace tessivar {

// A bar line or a beat of the file, on the song's clock.
struct BarLine {
  double seconds = 0.0;
  int bar = 1;        // counted from 1
  bool beat = false;  // a beat within the bar rather than the bar line itself
};

// The bar lines and beats from tick 0 until `end_seconds`, on the file's bar grid (midi/bars.h:
// the song's own bars), each placed by `seconds_at(tick)`.
template <typename SecondsAt>
std::vector<BarLine> bar_lines(std::int64_t ticks_per_beat, const std::vector<Meter>& meters,
                               double end_seconds, SecondsAt seconds_at);

struct PreviewData {
  std::filesystem::path midi_path;  // the file previewed
  bool ok = false;                  // false: the file could not be converted; `report` says why
  std::string report;               // one line
  std::string size;     // the song's size as exported and its orders, one line (size_label)
  std::string details;  // the whole report, several lines (report_text)
  std::vector<std::string> warnings;  // as the command line prints them (conversion_warnings)
  double midi_bpm = 0.0;              // the file's tempo
  std::vector<RollNote> notes;
  double duration = 0.0;  // seconds, the song's
  std::vector<BarLine> bars;
  int file_bars = 0;  // the bars of the file's music, the last note's end in the last one
  // Where the arrangement plays each part, by part (the report's, in the file's order).
  std::vector<PartReport> parts;
  songfile::Module module;
};

// The MIDI pitch a song note sounds at: the tracker's C-3 is MIDI 36 on the pulse channels; the
// wave channel plays an octave lower.
int heard_pitch(int channel, int note_code);

// The window's report line: the notes kept per channel, the notes dropped, the tempo and
// whatever the user should know ("Pulse 1 745 · Pulse 2 447 · Wave 414 · Noise 0 · dropped 1007
// of 2613 · ♩ = 75").
std::string report_label(const ConversionReport& report);

// The song's size as the tracker exports it and its order count: "19090 bytes · 434 orders".
// What a game's bank or the driver's order count does not take is for the warnings to say.
std::string size_label(const songfile::ExportSize& size);

// The bars that hold the file's notes: the last bar is the one the last note ends in.
int count_bars(const std::vector<BarLine>& bars, double music_end);

// Never throws: a conversion error becomes the report line.
PreviewData make_preview(const std::filesystem::path& midi_path, const ConversionSettings& cfg);

template <typename SecondsAt>
std::vector<BarLine> bar_lines(std::int64_t ticks_per_beat, const std::vector<Meter>& meters,
                               double end_seconds, SecondsAt seconds_at) {
  std::vector<BarLine> lines;
  if (ticks_per_beat <= 0) return lines;
  BarGrid grid(meters, ticks_per_beat, 1.0);
  // A bound on the lines, whatever the file says.
  for (int number = 1; lines.size() < 100000; ++number) {
    const Bar bar = grid.next();
    if (!std::isfinite(bar.tick)) break;
    const double start = seconds_at(bar.tick);
    if (start > end_seconds) break;
    lines.push_back({start, number, false});
    for (int b = 1; b < bar.beats; ++b) {
      lines.push_back({seconds_at(bar.tick + b * bar.beat_ticks), number, true});
    }
  }
  return lines;
}

}  // namespace tessivar
