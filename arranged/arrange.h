#pragma once

// The arranged conversion: the performed MIDI file (performance.h) as a song whose playback
// follows it as closely as three pitched channels and a noise channel allow. Row timing follows
// the tempo map (row_timing.h), pitched notes go to channels by voice (voices.h), drums to the
// noise channel's kit (drums.h), loudness to instruments (instruments.h); notes that end before
// the next one are cut, onsets between rows are delayed, and identical patterns are stored once.

#include "midi/performance.h"
#include "report/report.h"
#include "settings/settings.h"
#include "songfile/module.h"

namespace tessivar {

struct Arrangement {
  songfile::Module module;
  ConversionReport report;
};

// Throws Error for a file without notes, a note past the song's 1024 patterns, or an unknown
// choice name in the settings.
Arrangement arrange(const Performance& performance, const ConversionSettings& cfg);

}  // namespace tessivar
