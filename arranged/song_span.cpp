#include "arranged/song_span.h"

#include <algorithm>
#include <cmath>

#include "base/error.h"
#include "midi/bars.h"
#include "songfile/export_size.h"
#include "songfile/song.h"

namespace tessivar {

namespace {

constexpr std::size_t ROWS = songfile::ROWS_PER_PATTERN;

// A bar line's tick; a file whose meters draw no line past its first has none (far past any).
std::int64_t tick_at(double tick) {
  constexpr double FAR = 4.0 * static_cast<double>(PerformedNote::MAX_NOTE_TICK);
  return static_cast<std::int64_t>(std::llround(std::min(tick, FAR)));
}

// The music's own span: the bar of its first note, and the bar line it ends on.
struct Music {
  std::int64_t first_tick = 0;
  std::int64_t first_bar = 0;
  std::int64_t bars = 0;  // bars up to its end
  std::int64_t end_tick = 0;
};

// The bars up to the bar line after music whose last note starts at `last_start` and whose last
// end is `last_end`: a note that ends just past a bar line is cut there, unless a note starts
// after the line.
std::int64_t bars_to_end(const Performance& performance, const BarGrid& grid,
                         std::int64_t first_bar, std::int64_t last_start, std::int64_t last_end) {
  const std::int64_t sixteenth = std::max<std::int64_t>(1, performance.tempo.ticks_per_beat() / 4);
  const std::int64_t bar = grid.bar_of(static_cast<double>(last_end));
  const std::int64_t line = tick_at(grid.start_of(bar));
  const bool cut = line >= last_end || (last_end - line <= sixteenth && line > last_start);
  return std::max(first_bar + 1, cut ? bar : bar + 1);
}

Music music_of(const Performance& performance, const BarGrid& grid, std::int64_t last_end) {
  Music m;
  m.first_tick = performance.notes.front().start_tick;
  const std::int64_t last_start = performance.notes.back().start_tick;  // sorted by start
  m.first_bar = grid.bar_of(static_cast<double>(m.first_tick));
  m.bars = bars_to_end(performance, grid, m.first_bar, last_start, last_end);
  m.end_tick = tick_at(grid.start_of(m.bars));
  return m;
}

std::string bar_count(const Music& music) {
  return "the song has " + std::to_string(music.bars) + (music.bars == 1 ? " bar" : " bars");
}

std::string mark_place(const BarGrid& grid, std::int64_t tick) {
  return "bar " + std::to_string(grid.bar_of(static_cast<double>(tick)) + 1) + ", tick " +
         std::to_string(tick);
}

// The file's loop end, when it can be meant: after the music's first sixteenth, no later than
// its end and after the loop start mark. Else -1, with the warning that says why.
std::int64_t marked_end(const Performance& performance, const BarGrid& grid, const Music& music,
                        std::vector<std::string>& warnings) {
  const std::int64_t end = performance.loop_end;
  if (end < 0) return -1;
  const std::int64_t sixteenth = std::max<std::int64_t>(1, performance.tempo.ticks_per_beat() / 4);
  std::string why;
  if (end > music.end_tick) {
    why = "is after the music, which ends with bar " + std::to_string(music.bars);
  } else if (end <= music.first_tick + sixteenth) {
    why = "is within the first sixteenth of the music";
  } else if (performance.loop_start >= 0 && end <= performance.loop_start) {
    why = "is not after its loop start (" + mark_place(grid, performance.loop_start) + ")";
  } else {
    return end;
  }
  warnings.push_back("the file's loop end (" + mark_place(grid, end) + ") " + why + ": left out");
  return -1;
}

// Rows of MIDI ticks at `rpb` rows a beat: bar lines on the nearest row, marks on the row at or
// after them.
struct RowsOfTicks {
  int rpb;
  std::int64_t tpb;
  double rows_per_tick;
  std::size_t line_row(double tick) const {
    return static_cast<std::size_t>(std::llround(tick * rows_per_tick));
  }
  std::size_t mark_row(std::int64_t tick) const {
    return static_cast<std::size_t>((tick * rpb + tpb - 1) / tpb);
  }
};

// Whole patterns from the start, one more where the loop splits one: the fewest orders. A song
// past the orders the driver plays ends on the last bar line within them.
void cut_to_the_orders(SpanRows& rows, std::int64_t first_bar, const BarGrid& grid,
                       const RowsOfTicks& at, bool once) {
  const std::size_t limit = songfile::MAX_PLAYED_ORDERS - (once ? 1 : 0);
  const auto most_rows = [&] {
    const bool split = (rows.loop_row - rows.start_row) % ROWS != 0;
    return (limit - (split ? 1 : 0)) * ROWS;
  };
  if (rows.end_row - rows.start_row <= most_rows()) return;
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t last = rows.start_row + most_rows();
    const double tick = static_cast<double>(last) / at.rows_per_tick;
    std::int64_t bar = grid.bar_of(tick);
    while (bar > first_bar && at.line_row(grid.start_of(bar)) > last) --bar;
    const std::size_t line = at.line_row(grid.start_of(bar));
    rows.end_row = line > rows.start_row ? line : last;  // a bar longer than the whole song
    if (rows.loop_row < rows.end_row) break;
    rows.loop_row = rows.start_row;  // the loop start is past the end: the song loops whole
  }
  rows.cut_for_orders = true;
}

// The bar lines from the first bar's to the end, one row at least apart.
void add_bar_lines(SpanRows& rows, std::int64_t first_bar, const BarGrid& grid,
                   const RowsOfTicks& at) {
  for (std::int64_t bar = first_bar; std::isfinite(grid.start_of(bar)); ++bar) {
    const std::size_t row = at.line_row(grid.start_of(bar));
    if (row >= rows.end_row) break;
    if (rows.bar_rows.empty() || row > rows.bar_rows.back()) rows.bar_rows.push_back(row);
    bar = std::max(bar, grid.bar_of((static_cast<double>(row) + 0.5) / at.rows_per_tick));
  }
  if (rows.bar_rows.empty() || rows.bar_rows.front() != rows.start_row) {
    rows.bar_rows.insert(rows.bar_rows.begin(), rows.start_row);
  }
  rows.bars = static_cast<std::int64_t>(rows.bar_rows.size());
}

// Why `cfg` cannot make a song of `music`, the file's music on `grid`; empty when it can.
std::string refusal_of(const Performance& performance, const ConversionSettings& cfg,
                       const BarGrid& grid, const Music& music) {
  const std::string bars = bar_count(music);
  if (cfg.until_bar > music.bars) {
    return "--until " + std::to_string(cfg.until_bar) + ": " + bars;
  }
  if (cfg.loop_start_bar > music.bars) {
    return "--loop-start " + std::to_string(cfg.loop_start_bar) + ": " + bars;
  }
  if (cfg.until_bar > 0 && cfg.until_bar <= music.first_bar) {
    return "--until " + std::to_string(cfg.until_bar) +
           " ends the song before its first note, in bar " + std::to_string(music.first_bar + 1) +
           "; " + bars;
  }
  if (cfg.loop_start_bar == 0 || cfg.once) return "";
  std::vector<std::string> warnings;
  std::int64_t last = music.bars;
  std::string end = "its end";
  if (cfg.until_bar > 0) {
    last = cfg.until_bar;
    end = "the end at bar " + std::to_string(last) + " (--until)";
  } else if (const std::int64_t mark = marked_end(performance, grid, music, warnings); mark > 0) {
    last = grid.bar_of(static_cast<double>(mark - 1)) + 1;
    end = "the end at bar " + std::to_string(last) + " (the file's loop end)";
  }
  if (cfg.loop_start_bar > last) {
    return "--loop-start " + std::to_string(cfg.loop_start_bar) + " is after " + end + "; " + bars;
  }
  return "";
}

}  // namespace

std::string span_refusal(const Performance& performance, const ConversionSettings& cfg) {
  if (performance.notes.empty()) return "";
  const BarGrid grid(performance.meters, performance.tempo.ticks_per_beat(), 1.0);
  return refusal_of(performance, cfg, grid, music_of(performance, grid, latest_end(performance)));
}

SongSpan plan_song_span(const Performance& performance, const ConversionSettings& cfg,
                        std::int64_t last_end) {
  // The bars and the music once, for the refusal and the span.
  const BarGrid grid(performance.meters, performance.tempo.ticks_per_beat(), 1.0);
  const Music music = music_of(performance, grid, last_end);
  if (const std::string refusal = refusal_of(performance, cfg, grid, music); !refusal.empty()) {
    throw Error(refusal + ".");
  }
  SongSpan span;
  span.first_bar = music.first_bar;
  span.music_bars = music.bars;
  span.end_tick = music.end_tick;
  const std::int64_t marked = marked_end(performance, grid, music, span.warnings);
  if (cfg.until_bar > 0) {
    span.end_tick = tick_at(grid.start_of(cfg.until_bar));
    span.until = true;
  } else if (marked > 0) {
    span.end_tick = marked;
    span.end_marked = true;
  }
  span.end_bars = grid.bar_of(static_cast<double>(span.end_tick - 1)) + 1;
  const std::int64_t first = tick_at(grid.start_of(music.first_bar));
  span.loop_tick = first;
  if (cfg.once) return span;
  if (cfg.loop_start_bar > 0) {
    span.loop_tick = std::max(first, tick_at(grid.start_of(cfg.loop_start_bar - 1)));
  } else if (performance.loop_start >= span.end_tick) {
    span.warnings.push_back("the file's loop start (" + mark_place(grid, performance.loop_start) +
                            ") is not before the song's end: left out");
  } else if (performance.loop_start > first) {
    span.loop_tick = performance.loop_start;
    span.loop_marked = true;
  }
  return span;
}

SongSpan end_with_played(SongSpan span, const Performance& performance, std::int64_t last_start,
                         std::int64_t last_end) {
  if (span.end_marked || span.until || last_end <= 0) return span;
  const BarGrid grid(performance.meters, performance.tempo.ticks_per_beat(), 1.0);
  const std::int64_t bars = bars_to_end(performance, grid, span.first_bar, last_start, last_end);
  const std::int64_t end = tick_at(grid.start_of(bars));
  // A loop start the song would pass keeps the bars up to it.
  if (end >= span.end_tick || span.loop_tick >= end) return span;
  span.end_tick = end;
  span.end_bars = bars;
  return span;
}

SpanRows span_rows(const SongSpan& span, const Performance& performance, int rows_per_beat,
                   bool once) {
  const std::int64_t tpb = std::max<std::int64_t>(1, performance.tempo.ticks_per_beat());
  const BarGrid grid(performance.meters, tpb, 1.0);
  const RowsOfTicks at{rows_per_beat, tpb,
                       static_cast<double>(rows_per_beat) / static_cast<double>(tpb)};
  const auto line_row = [&](double tick) { return at.line_row(tick); };
  const auto mark_row = [&](std::int64_t tick) { return at.mark_row(tick); };
  SpanRows rows;
  rows.warnings = span.warnings;
  rows.first_bar_number = span.first_bar + 1;
  rows.start_row = line_row(grid.start_of(span.first_bar));
  rows.end_row =
      std::max(rows.start_row + 1, span.end_marked ? mark_row(span.end_tick)
                                                   : line_row(static_cast<double>(span.end_tick)));
  rows.loop_row =
      span.loop_marked ? mark_row(span.loop_tick) : line_row(static_cast<double>(span.loop_tick));
  if (rows.loop_row < rows.start_row || rows.loop_row >= rows.end_row)
    rows.loop_row = rows.start_row;

  cut_to_the_orders(rows, span.first_bar, grid, at, once);
  add_bar_lines(rows, span.first_bar, grid, at);
  const bool loop_mark = span.loop_marked && rows.loop_row != rows.start_row;
  const bool end_mark = span.end_marked && !rows.cut_for_orders;
  if (loop_mark || end_mark) {
    rows.marks = std::string("its loop ") + (loop_mark ? "start" : "") +
                 (loop_mark && end_mark ? " and " : "") + (end_mark ? "end" : "");
  }
  if (rows.cut_for_orders) {
    const std::int64_t last_bar = rows.first_bar_number + rows.bars - 1;
    rows.warnings.push_back("the song passes the " + std::to_string(songfile::MAX_PLAYED_ORDERS) +
                            " orders the driver plays: it ends with bar " +
                            std::to_string(last_bar) + " of " + std::to_string(span.end_bars) +
                            " (--until " + std::to_string(last_bar) + " ends it there)");
  }
  return rows;
}

}  // namespace tessivar
