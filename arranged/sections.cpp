#include "arranged/sections.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/error.h"
#include "midi/bars.h"
#include "songfile/export_size.h"
#include "songfile/note_code.h"

namespace tessivar {

namespace {

using songfile::Cell;
using songfile::Effect;
using songfile::has_effect;
using songfile::Pattern;

constexpr std::size_t ROWS = songfile::ROWS_PER_PATTERN;
constexpr std::size_t MAX_ORDERS = static_cast<std::size_t>(songfile::MAX_PATTERNS);

// Channels of one kind share patterns: the pulse channels, the wave channel, the noise channel.
std::size_t kind_of(std::size_t channel) {
  return channel <= songfile::PULSE_2 ? 0 : channel - 1;
}

// The song's cells as bytes, four a row, and the instruments loaded before each row, per
// channel: what a section's key is read from.
struct Encoded {
  std::array<std::string, songfile::CHANNEL_COUNT> cells;
  std::array<std::vector<std::size_t>, songfile::CHANNEL_COUNT> loads;
};

Encoded encode(const Columns& columns) {
  Encoded e;
  for (std::size_t c = 0; c < songfile::CHANNEL_COUNT; ++c) {
    const std::vector<Cell>& column = columns[c];
    e.cells[c].resize(4 * column.size());
    e.loads[c].resize(column.size() + 1);
    for (std::size_t r = 0; r < column.size(); ++r) {
      const Cell& cell = column[r];
      e.cells[c][4 * r] = static_cast<char>(cell.note);
      e.cells[c][4 * r + 1] = static_cast<char>(cell.instrument);
      e.cells[c][4 * r + 2] = static_cast<char>(cell.effect);
      e.cells[c][4 * r + 3] = static_cast<char>(cell.param);
      e.loads[c][r + 1] = e.loads[c][r] + (cell.instrument != 0 ? 1 : 0);
    }
  }
  return e;
}

// A section's cells on one channel with its kind: what identical patterns share. A section
// that loads no instrument may serve any kind.
struct SectionKey {
  std::size_t kind;
  std::string_view cells;
  bool operator==(const SectionKey& other) const {
    return kind == other.kind && cells == other.cells;
  }
};

struct SectionKeyHash {
  std::size_t operator()(const SectionKey& key) const {
    return std::hash<std::string_view>{}(key.cells) * 31 + key.kind;
  }
};

SectionKey section_key(const Encoded& e, std::size_t channel, std::size_t start, std::size_t end) {
  const bool plays = e.loads[channel][end] != e.loads[channel][start];
  return {plays ? kind_of(channel) : 255,
          std::string_view(e.cells[channel]).substr(4 * start, 4 * (end - start))};
}

std::size_t section_end(const std::vector<std::size_t>& starts, std::size_t k, std::size_t rows) {
  return k + 1 < starts.size() ? starts[k + 1] : rows;
}

// Bytes the export needs for these sections' patterns and order entries.
std::size_t cost(const Encoded& encoded, const std::vector<std::size_t>& starts, std::size_t rows) {
  std::unordered_set<SectionKey, SectionKeyHash> seen;
  seen.reserve(starts.size() * songfile::CHANNEL_COUNT);
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t end = section_end(starts, k, rows);
    for (std::size_t c = 0; c < songfile::CHANNEL_COUNT; ++c) {
      seen.insert(section_key(encoded, c, starts[k], end));
    }
  }
  return 3 * ROWS * seen.size() + 2 * songfile::CHANNEL_COUNT * starts.size();
}

// Whether `column` still sounds after its rows before `row`: its last note is not cut.
bool sounds_before(const std::vector<Cell>& column, std::size_t row) {
  for (std::size_t r = row; r-- > 0;) {
    if (column[r].effect == Effect::note_cut) return false;
    if (column[r].note != songfile::EMPTY_NOTE) return true;
  }
  return false;
}

// Starts of whole 64-row patterns, with one more where the loop starts.
std::vector<std::size_t> whole_pattern_starts(std::size_t rows, std::size_t loop_row) {
  std::vector<std::size_t> starts;
  for (std::size_t r = 0; r < rows; r += ROWS) starts.push_back(r);
  const auto at = std::lower_bound(starts.begin(), starts.end(), loop_row);
  if (at == starts.end() || *at != loop_row) starts.insert(at, loop_row);
  return starts;
}

// The speed in force on each row of `columns` up to `rows`, from the header's `start_speed`.
std::vector<std::int64_t> speeds_in_force(const Columns& columns, std::int64_t start_speed,
                                          std::size_t rows) {
  const std::size_t written = columns[0].size();
  std::vector<std::int64_t> speeds(std::max(rows, written));
  std::int64_t speed = start_speed;
  for (std::size_t r = 0; r < speeds.size(); ++r) {
    for (std::size_t c = 0; c < songfile::CHANNEL_COUNT && r < written; ++c) {
      if (columns[c][r].effect == Effect::set_speed) speed = columns[c][r].param;
    }
    speeds[r] = speed;
  }
  return speeds;
}

// Sets `speed` on `row` with an Fxx, unless the row sets one already. Returns whether it did.
bool set_speed_on(Columns& columns, std::size_t row, std::int64_t speed, GaveWay& gave_way) {
  for (const auto& column : columns) {
    if (column[row].effect == Effect::set_speed) return false;
  }
  Cell& cell = song_wide_cell(columns, row, gave_way);
  cell.effect = Effect::set_speed;
  cell.param = static_cast<std::uint8_t>(speed);
  return true;
}

// The section length that keeps to the 127 orders the driver plays, then stores the song in the
// fewest bytes, then in the fewest orders. Bars too short or too irregular to hold the song in the
// orders the driver plays (or the song may have) give way to whole patterns, with a section
// starting where the loop does, when they keep to the limit the bars could not.
std::vector<std::size_t> choose_starts(const Encoded& cut, const SongShape& shape) {
  // The orders the song may hold: its sections, and the silent pattern of a song played once.
  const std::size_t order_limit = MAX_ORDERS - (shape.once ? 1 : 0);
  std::vector<std::size_t> chosen;
  std::tuple<bool, bool, std::size_t> best{};
  std::vector<std::size_t> previous;
  for (std::size_t bars = 1; bars <= ROWS; ++bars) {
    std::vector<std::size_t> starts = section_starts(shape, bars);
    if (starts == previous) break;  // no more bars fit a section
    const std::tuple<bool, bool, std::size_t> rank{starts.size() > order_limit,
                                                   starts.size() > songfile::MAX_PLAYED_ORDERS,
                                                   cost(cut, starts, shape.rows)};
    if (chosen.empty() || rank <= best) {
      best = rank;
      chosen = starts;
    }
    previous = std::move(starts);
  }
  const std::size_t played_limit = songfile::MAX_PLAYED_ORDERS - (shape.once ? 1 : 0);
  if (chosen.size() > played_limit) {
    std::vector<std::size_t> whole = whole_pattern_starts(shape.rows, shape.loop_row);
    if (whole.size() <= played_limit || chosen.size() > order_limit) chosen = std::move(whole);
    if (chosen.size() > order_limit) {
      throw Error("The arranged song needs " + std::to_string(chosen.size()) +
                  " orders, past the song's limit of " + std::to_string(order_limit) + ".");
    }
  }
  return chosen;
}

// Breaks and the jump back. The driver goes on to the next order after a pattern's 64th row, and
// from the last order back to the first; a pattern break D01 goes on from row 0 of the next
// order, a position jump Bxx from row 0 of order xx - 1.
void write_breaks_and_jump(Columns& columns, const SongShape& shape,
                           const std::vector<std::size_t>& starts, std::size_t loop_order,
                           GaveWay& gave_way) {
  const std::size_t sections = starts.size();
  for (std::size_t k = 0; k < sections; ++k) {
    const std::size_t end = section_end(starts, k, shape.rows);
    const bool last = k + 1 == sections;
    Cell* slot = nullptr;
    const auto take_slot = [&] { slot = &song_wide_cell(columns, end - 1, gave_way); };
    if (last && !shape.once) {
      if (loop_order == 0 && end - starts[k] == ROWS) continue;
      take_slot();
      slot->effect = Effect::position_jump;
      slot->param = static_cast<std::uint8_t>(std::min<std::size_t>(loop_order + 1, 255));
    } else if (end - starts[k] < ROWS) {
      take_slot();
      slot->effect = Effect::pattern_break;
      slot->param = 1;
    }
  }
}

// Each section of each channel as a pattern, stored once for the channels of a kind, and the
// order lists that name them.
PatternsAndOrders patterns_of(const Columns& columns, const std::vector<std::size_t>& starts,
                              std::size_t rows) {
  PatternsAndOrders song;
  const Encoded written = encode(columns);
  std::unordered_map<SectionKey, std::int64_t, SectionKeyHash> stored;
  for (std::size_t c = 0; c < songfile::CHANNEL_COUNT; ++c) {
    song.orders[c].clear();
    for (std::size_t k = 0; k < starts.size(); ++k) {
      const std::size_t end = section_end(starts, k, rows);
      auto [it, added] = stored.emplace(section_key(written, c, starts[k], end), 0);
      if (added) {
        Pattern pattern{};
        std::copy(columns[c].begin() + static_cast<std::ptrdiff_t>(starts[k]),
                  columns[c].begin() + static_cast<std::ptrdiff_t>(end), pattern.begin());
        song.patterns.push_back(pattern);
        it->second = static_cast<std::int64_t>(song.patterns.size());
      }
      song.orders[c].push_back(it->second);
    }
  }
  return song;
}

// The end of a song played once: every channel's note cut on the first tick, then round and
// round in the same order. The jump is alone on Pulse 1's second row, so the pattern holds nothing
// else.
void add_silence(PatternsAndOrders& song, std::size_t sections) {
  Pattern silent{};
  silent[0].effect = Effect::note_cut;
  Pattern holding = silent;
  holding[1].effect = Effect::position_jump;
  holding[1].param = static_cast<std::uint8_t>(std::min<std::size_t>(sections + 1, 255));
  song.patterns.push_back(holding);
  song.orders[0].push_back(static_cast<std::int64_t>(song.patterns.size()));
  song.patterns.push_back(silent);
  for (std::size_t c = 1; c < songfile::CHANNEL_COUNT; ++c) {
    song.orders[c].push_back(static_cast<std::int64_t>(song.patterns.size()));
  }
}

// Back at the loop's start, a note still sounding at the end is cut on the first tick, on each
// channel that is silent there the first time through and starts no note of its own.
void cut_where_the_loop_starts(Columns& columns, std::size_t rows, std::size_t loop) {
  for (auto& column : columns) {
    Cell& cell = column[loop];
    if (sounds_before(column, rows) && !sounds_before(column, loop) &&
        cell.note == songfile::EMPTY_NOTE && !has_effect(cell)) {
      cell.effect = Effect::note_cut;
      cell.param = 0;
    }
  }
}

// The song's bars, end and loop counted from its first row, a bar line where the loop starts.
SongShape shape_of(const SpanRows& span, bool once) {
  const std::size_t start = span.start_row;
  const std::size_t loop = span.loop_row - start;
  SongShape shape;
  for (const std::size_t bar : span.bar_rows) shape.bar_rows.push_back(bar - start);
  if (!std::binary_search(shape.bar_rows.begin(), shape.bar_rows.end(), loop)) {
    shape.bar_rows.insert(std::upper_bound(shape.bar_rows.begin(), shape.bar_rows.end(), loop),
                          loop);
  }
  shape.rows = span.end_row - start;
  shape.loop_row = loop;
  shape.once = once;
  return shape;
}

}  // namespace

std::vector<std::size_t> section_starts(const SongShape& shape, std::size_t bars_per_section) {
  std::vector<std::size_t> starts;
  std::size_t length = 0;    // rows in the current section
  std::size_t bars = 0;      // bars in the current section
  std::size_t previous = 0;  // the last bar's length
  for (std::size_t i = 0; i < shape.bar_rows.size() && shape.bar_rows[i] < shape.rows; ++i) {
    const std::size_t start = shape.bar_rows[i];
    const std::size_t end =
        std::min(i + 1 < shape.bar_rows.size() ? shape.bar_rows[i + 1] : shape.rows, shape.rows);
    const std::size_t bar = end - start;
    if (bar > ROWS) {
      for (std::size_t r = start; r < end; r += ROWS) starts.push_back(r);
      bars = bars_per_section;  // the next bar starts a section of its own
      previous = bar;
      continue;
    }
    if (starts.empty() || start == shape.loop_row || bar != previous || bars >= bars_per_section ||
        length + bar > ROWS) {
      starts.push_back(start);
      length = 0;
      bars = 0;
    }
    length += bar;
    ++bars;
    previous = bar;
  }
  if (starts.empty()) starts.push_back(0);
  return starts;
}

Sections store_sections(Columns& columns, const SongShape& shape) {
  Sections result;
  result.starts = choose_starts(encode(columns), shape);
  const std::vector<std::size_t>& starts = result.starts;
  result.loop_order = static_cast<std::size_t>(
      std::lower_bound(starts.begin(), starts.end(), shape.loop_row) - starts.begin());
  if (result.loop_order >= starts.size()) result.loop_order = 0;
  write_breaks_and_jump(columns, shape, starts, result.loop_order, result.gave_way);
  result.song = patterns_of(columns, starts, shape.rows);
  if (shape.once) add_silence(result.song, starts.size());
  return result;
}

BarLayout lay_out_on_bars(Columns columns, std::int64_t start_speed, const SpanRows& span,
                          bool once) {
  BarLayout layout;
  const std::size_t start = span.start_row;
  const std::size_t end = span.end_row;
  const std::vector<std::int64_t> speeds = speeds_in_force(columns, start_speed, end);
  // The rows before the first note's bar are dropped: the song starts at its speed there.
  for (auto& column : columns) {
    column.resize(std::max(column.size(), end), Cell{});
    column.erase(column.begin() + static_cast<std::ptrdiff_t>(end), column.end());
    column.erase(column.begin(), column.begin() + static_cast<std::ptrdiff_t>(start));
  }
  const std::size_t rows = end - start;
  const std::size_t loop = span.loop_row - start;
  layout.start_speed = std::min(speeds[start], MAX_START_SPEED);
  if (layout.start_speed != speeds[start] &&
      set_speed_on(columns, 0, speeds[start], layout.gave_way)) {
    ++layout.speed_changes;
  }
  // Back at the loop's start, the speed there again.
  if (!once && speeds[end - 1] != speeds[span.loop_row] &&
      set_speed_on(columns, loop, speeds[span.loop_row], layout.gave_way)) {
    ++layout.speed_changes;
  }

  if (!once) cut_where_the_loop_starts(columns, rows, loop);
  Sections sections = store_sections(columns, shape_of(span, once));
  layout.song = std::move(sections.song);
  layout.cells = std::move(columns);
  layout.gave_way.add(sections.gave_way);
  layout.bars = span.bars;
  const auto loop_bar =
      span.first_bar_number - 1 +
      static_cast<std::int64_t>(
          std::upper_bound(span.bar_rows.begin(), span.bar_rows.end(), span.loop_row) -
          span.bar_rows.begin());
  layout.loop = once ? "plays once, then silence"
                     : "loops to bar " + std::to_string(loop_bar) + " (order " +
                           std::to_string(sections.loop_order) + ")";
  if (!span.marks.empty()) layout.loop += ", where the file marks " + span.marks;
  return layout;
}

}  // namespace tessivar
