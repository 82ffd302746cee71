#pragma once

// What the preview shows for a MIDI file and the current settings: the song Convert would write,
// played as the Game Boy plays it, over the file's notes that the song does not keep. No Qt, so
// that it runs on a worker thread and in the benchmark.

#include <filesystem>
#include <string>
#include <vector>

#include "report/report.h"
#include "settings/settings.h"
#include "songfile/export_size.h"
#include "songfile/module.h"
#include "ui/roll_note.h"

namespace tessivar {

struct PreviewData {
  bool ok = false;        // false: the file could not be converted; `report` says why
  std::string report;     // one line
  double midi_bpm = 0.0;  // the file's tempo
  std::vector<RollNote> notes;
  double duration = 0.0;  // seconds, the song's
  songfile::Module module;
};

// The MIDI pitch a song note sounds at: the tracker's C-3 is MIDI 36 on the pulse channels; the
// wave channel plays an octave lower.
int heard_pitch(int channel, int note_code);

// The window's report line: the notes kept per channel, the notes dropped, the tempo and
// whatever the user should know ("Pulse 1 745 · Pulse 2 447 · Wave 414 · Noise 0 · dropped 1007
// of 2613 · ♩ = 75").
std::string report_label(const ConversionReport& report, const ConversionSettings& cfg);

// The song's size as the tracker exports it and its order count, with what a game's bank and
// the driver's order count do not take: "19090 bytes, passes one 16 KiB bank · 434 orders, the
// driver plays 50".
std::string size_label(const songfile::ExportSize& size);

// Never throws: a conversion error becomes the report line.
PreviewData make_preview(const std::filesystem::path& midi_path, const ConversionSettings& cfg);

}  // namespace tessivar
