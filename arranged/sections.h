#pragma once

// The arranged song's sections: its rows cut into patterns on bar lines, each holding whole bars
// (a bar longer than a pattern is cut into 64-row pieces), and the song's end and loop. A section
// shorter than 64 rows ends with a pattern break on its last row. The end jumps back to the
// section where the loop starts; a song played once ends on a silent pattern that holds itself.
// Section lengths are chosen so that repeated music lines up and is stored once; a pattern is
// shared only by channels of one kind (the two pulse channels, the wave channel, the noise
// channel), as the tracker's export reads a pattern's instruments for the first kind that plays it.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "arranged/cells.h"
#include "arranged/patterns.h"
#include "arranged/song_span.h"
#include "midi/performance.h"
#include "settings/settings.h"
#include "songfile/module.h"

namespace tessivar {

struct SongShape {
  std::vector<std::size_t> bar_rows;  // the rows bars start on, ascending, starting with 0
  std::size_t rows = 0;               // the song's length: it ends before this row
  std::size_t loop_row = 0;           // where the end goes back to (a bar line)
  bool once = false;                  // end on a silent pattern instead of looping
};

struct Sections {
  std::vector<std::size_t> starts;  // each section's first row, the first 0
  std::size_t loop_order = 0;       // the order the song goes back to
  PatternsAndOrders song;           // the patterns, each stored once, and the order lists
  GaveWay gave_way;                 // to the breaks and the jump
};

// The sections of bars_per_section bars, shorter where the bars change length or the loop starts.
std::vector<std::size_t> section_starts(const SongShape& shape, std::size_t bars_per_section);

// The columns (shape.rows rows each) as patterns and order lists, with the sections that store the
// song in the fewest bytes (then the fewest orders), and the pattern breaks and jumps the driver
// needs. A break or jump takes a row's free effect slot, or the least harmful effect's
// (song_wide_cell).
Sections store_sections(Columns& columns, const SongShape& shape);

// The arranged conversion's pattern stage: the song's rows laid out on the file's bar lines,
// from the span's start (the rows before it are dropped, the song starts at the speed in force
// there) to its end; its end goes back to the span's loop row, or ends on silence (`once`). The
// speed in force where the loop starts is set there again. `columns` are the written cells,
// `start_speed` the header's ticks per row for their row 0.
struct BarLayout {
  PatternsAndOrders song;
  std::int64_t bars = 0;           // bars the song holds
  std::string loop;                // where the end goes, for the report
  Columns cells;                   // the song's rows as written, from its first
  std::int64_t start_speed = 0;    // the header's ticks per row
  std::int64_t speed_changes = 0;  // Fxx added where the song or the loop starts
  GaveWay gave_way;                // to those speeds, the breaks and the jump
};
BarLayout lay_out_on_bars(Columns columns, std::int64_t start_speed, const SpanRows& span,
                          bool once);

}  // namespace tessivar
