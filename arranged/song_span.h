#pragma once

// Where the arranged song starts, ends and loops, in the file's bars. The song starts with the
// bar of its first note: empty bars before it would be played again on every pass. It ends on
// the bar line after the music (a note that ends less than a sixteenth past a bar line is cut
// there rather than given a bar of its own), or where the file marks its loop's end, or after
// the bar --until names. The end goes back to --loop-start's bar, else the file's loop start
// mark, else the start. A mark that cannot be meant (a loop end past the music, within its first
// sixteenth or before the loop start, a loop start past the end) is left out with a warning.
// Bars are numbered as the file's, from 1; a meter change starts a bar.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "midi/performance.h"
#include "settings/settings.h"

namespace tessivar {

struct SongSpan {
  std::int64_t first_bar = 0;         // the bar (from 0) the song starts with: its first note's
  std::int64_t music_bars = 0;        // bars up to where the music ends: the bars --until may name
  std::int64_t end_tick = 0;          // the song ends before this tick
  std::int64_t loop_tick = 0;         // where its end goes back to, at or after the first bar
  std::int64_t end_bars = 0;          // bars up to the end (a part bar counts), from bar 1
  bool end_marked = false;            // the end is the file's loop end mark
  bool until = false;                 // the end is the bar --until names
  bool loop_marked = false;           // the loop is the file's loop start mark
  std::vector<std::string> warnings;  // marks left out, and why
};

// The message refusing cfg's --loop-start or --until when it names a bar the song does not have
// or a loop start after the end (it gives the song's bar count), or empty when they are fine.
// `performance` as it sounds (sounding_notes), where a pedal may hold the last note longer.
std::string span_refusal(const Performance& performance, const ConversionSettings& cfg);

// Throws Error with span_refusal's message. `last_end` is the performance's latest_end.
SongSpan plan_song_span(const Performance& performance, const ConversionSettings& cfg,
                        std::int64_t last_end);

// `span` ended on the bar line after the music the song plays, whose last note starts at tick
// `last_start` and whose last note ends at `last_end`, where that comes before the music's own
// end: the notes an arrangement leaves out (parts mapped off, notes beyond the channels) leave no
// silence before the loop. An end that --until or the file's loop end mark gives, and a loop
// start past the new end, keep the span as it is.
SongSpan end_with_played(SongSpan span, const Performance& performance, std::int64_t last_start,
                         std::int64_t last_end);

// The span on a grid of `rows_per_beat`, in the rows of the whole file (row 0 at tick 0), cut
// where the song would pass the 127 orders the driver plays even in whole patterns (from
// `start_row`, one more where the loop starts, one more for the silence of a song played once).
struct SpanRows {
  std::size_t start_row = 0;
  std::size_t end_row = 0;
  std::size_t loop_row = 0;
  std::vector<std::size_t> bar_rows;  // each bar line from the first bar's on, below end_row
  std::int64_t first_bar_number = 1;  // the file's number of the first bar
  std::int64_t bars = 0;              // bars the song holds
  bool cut_for_orders = false;        // the end was brought forward to keep to 127 orders
  std::string marks;                  // the file's loop marks honoured: "its loop start and end"
  std::vector<std::string> warnings;  // the span's, and what cutting it for the orders did
};
SpanRows span_rows(const SongSpan& span, const Performance& performance, int rows_per_beat,
                   bool once);

}  // namespace tessivar
