#pragma once

// Pitched notes onto Pulse 1, Pulse 2 and Wave by line (lines.h) rather than note by note. The
// song is cut into sections of whole bars; in each, the lines that play take the channels in the
// order they give way (the melody first, then the bass, then the others by how much a listener
// hears them), each keeping the channel it had before where it can, so a line moves only where it
// rests or at a section's start. A line without a channel in a section, and the notes a line
// plays beside its own (a double stop, a chord), borrow a channel whose line rests; with
// `arpeggio`, a chordal part's chords ride on its top line's note as 0xy instead.

#include <cstddef>
#include <vector>

#include "arranged/lines.h"
#include "arranged/parts.h"
#include "arranged/row_timing.h"
#include "arranged/voices.h"

namespace tessivar {

// Bars per section of the channel plan.
inline constexpr std::size_t BARS_PER_LINE_SECTION = 4;

// The rows the channel plan's sections start on: every BARS_PER_LINE_SECTION-th of `bar_rows`
// (ascending, from row 0).
std::vector<std::size_t> line_sections(const std::vector<std::size_t>& bar_rows);

// The line at home on each pitched channel in each section (-1: none), in section order.
using ChannelHomes = std::array<std::int32_t, PITCHED_CHANNELS>;
std::vector<ChannelHomes> plan_channels(const std::vector<PlacedNote>& placed, const Lines& lines,
                                        const Parts& parts,
                                        const std::vector<std::size_t>& sections);

// The voice stage by lines: the placed notes on their lines' channels, as they will play (wave
// delays settled); Voices::lines tallies each line.
Voices place_lines(const std::vector<PlacedNote>& placed, const Lines& lines, const Parts& parts,
                   const RowTiming& timing, const std::vector<std::size_t>& sections,
                   const PitchedChannels& channels, bool arpeggio);

}  // namespace tessivar
