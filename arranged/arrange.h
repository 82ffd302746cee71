#pragma once

// The arranged conversion: the performed MIDI file (performance.h) as a song whose playback
// follows it as closely as three pitched channels and a noise channel allow. arrange() runs its
// stages in turn, each in a file of its own and each taking only what earlier ones made:
//   parts.h        which notes are pitched and which are drum hits
//   row_timing.h   the grid, the driver clock and the tick each row starts on
//   lines.h        the parts' lines and their roles (melody, bass, harmony)
//   line_voices.h  by lines: each line's channel per section, borrowed notes, arpeggios
//   voices.h       note by note: the voices of each row and the channel each takes
//   loudness.h     each note's loudness from velocity, channel volume and expression
//   drums.h        the drum hits on the noise channel's rows
//   instruments.h  the instrument banks, and which instrument plays each note
//   cells.h        the notes, delays, arpeggios, cuts and speed changes in every row
//   patterns.h     the rows cut into patterns, each stored once, and the order lists
//   summary.h      the report gathered from them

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
