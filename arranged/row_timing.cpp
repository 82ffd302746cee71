#include "arranged/row_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/error.h"
#include "songfile/note_code.h"
#include "songfile/song.h"

namespace tessivar {

namespace {

constexpr std::size_t ROWS = songfile::ROWS_PER_PATTERN;
constexpr std::size_t MAX_ROWS = static_cast<std::size_t>(songfile::MAX_PATTERNS) * ROWS;

// Rows needed to hold every note's end (the last at `last_end`), at `rpb` rows per beat, and two
// more: at most `limit`.
std::size_t rows_for(const Performance& performance, int rpb, std::size_t limit,
                     std::int64_t last_end) {
  const std::int64_t tpb = performance.tempo.ticks_per_beat();
  // Ticks reach 2^54 at most, rows per beat 12: no overflow.
  const auto rows = static_cast<std::uint64_t>((last_end * rpb + tpb - 1) / tpb);
  return static_cast<std::size_t>(std::min<std::uint64_t>(rows + 2, limit));
}

// The tempo that all but the fastest 5% of the file (in beats) runs at or below, up to
// `last_tick`.
double fast_bpm(const TempoMap& tempo, std::int64_t last_tick) {
  const auto& changes = tempo.changes();
  std::vector<std::pair<double, double>> spans;  // bpm, ticks
  double total = 0;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const std::int64_t end = i + 1 < changes.size() ? changes[i + 1].tick : last_tick;
    const double ticks = static_cast<double>(std::max<std::int64_t>(0, end - changes[i].tick));
    spans.emplace_back(60e6 / changes[i].microseconds_per_beat, ticks);
    total += ticks;
  }
  std::sort(spans.begin(), spans.end());
  double bpm_below = 0;
  double below = 0;
  for (const auto& [bpm, ticks] : spans) {
    bpm_below = bpm;
    below += ticks;
    if (below >= 0.95 * total) break;
  }
  return bpm_below;
}

// A grid's score: the onsets it puts on rows (within a 64th of a row) and keeps apart.
struct Grid {
  int rpb;
  double on_rows = 0;     // the share of onsets on rows
  std::int64_t kept = 0;  // onsets the rows keep apart
  bool fits = false;
  // While the starts are read: the onsets on rows, and the row they fall on with its pitches
  // (sorted by pitch within a tick: a rough count of distinct ones) and whether a drum hits it.
  std::int64_t on = 0;
  std::int64_t row = -1;
  std::int64_t pitches = 0;
  bool drum = false;

  void add(const NotesAtStart& at, std::int64_t tpb) {
    const std::int64_t r = (at.tick * rpb + tpb / 2) / tpb;
    if (on_row(at.tick, tpb, rpb)) on += at.notes;
    if (r != row) {
      close_row();
      row = r;
    }
    pitches += at.pitched;
    drum = drum || at.drum;
  }
  void close_row() {
    kept += std::min<std::int64_t>(pitches, 3) + (drum ? 1 : 0);
    pitches = 0;
    drum = false;
  }
};

// Scores the grids of `grids` that `fits`, and always that of 4 rows a beat, in one pass over
// the notes' starts.
template <std::size_t N>
void score_grids(Grid (&grids)[N], const std::vector<PerformedNote>& notes, std::int64_t tpb) {
  const auto scored = [](const Grid& g) { return g.fits || g.rpb == 4; };
  for_each_start(notes, [&](const NotesAtStart& at) {
    for (Grid& g : grids) {
      if (scored(g)) g.add(at, tpb);
    }
  });
  for (Grid& g : grids) {
    if (!scored(g)) continue;
    g.close_row();
    g.on_rows = notes.empty() ? 1.0 : static_cast<double>(g.on) / static_cast<double>(notes.size());
  }
}

}  // namespace

bool on_row(std::int64_t tick, std::int64_t ticks_per_beat, int rows_per_beat) {
  const std::int64_t scaled = tick * rows_per_beat;
  const std::int64_t r = (scaled + ticks_per_beat / 2) / ticks_per_beat;
  return std::abs(scaled - r * ticks_per_beat) * 64 <= ticks_per_beat;
}

std::vector<std::string> clock_warnings(const DriverClock& clock, Engine engine, TempoMode asked) {
  std::vector<std::string> warnings;
  if (engine == Engine::gbstudio) {
    if (asked == TempoMode::timer) {
      warnings.emplace_back(
          "GB Studio plays every song on its own 64 Hz timer: the timer tempo asked for changes "
          "nothing (exact tempo on GB Studio's timer)");
    }
    return warnings;
  }
  if (clock.timer) {
    char text[240];
    std::snprintf(text, sizeof text,
                  "the song is timed on the timer at %.2f Hz, which the exported song does not "
                  "carry: the game must call the driver from the timer interrupt with TMA = %lld "
                  "and TAC = 4096 Hz (4096 / (256 - %lld) Hz), not on the vertical blank",
                  clock.hz, static_cast<long long>(clock.divider),
                  static_cast<long long>(clock.divider));
    warnings.emplace_back(text);
  }
  return warnings;
}

DriverClock timer_clock_for(double row_seconds) {
  DriverClock best;
  best.timer = true;
  double best_error = -1;
  for (std::int64_t speed = 1; speed <= MAX_START_SPEED; ++speed) {
    // 4096 / (256 - d) Hz ticks, `speed` to a row: 256 - d = row_seconds * 4096 / speed.
    const double period = row_seconds * songfile::TIMER_CLOCK_HZ / static_cast<double>(speed);
    const auto units = static_cast<std::int64_t>(std::llround(period));
    if (units < 1 || units > 256) continue;
    const double error = std::abs(static_cast<double>(units) - period) / period;
    if (best_error < 0 || error <= best_error + 1e-9) {  // later speeds tick finer
      best_error = error;
      best.divider = 256 - units;
      best.hz = songfile::TIMER_CLOCK_HZ / static_cast<double>(units);
    }
  }
  if (best_error < 0) {  // rows longer than the slowest timer can count in 20 ticks
    best.divider = 0;
    best.hz = 16.0;
  }
  return best;
}

RowTiming plan_rows(const TempoMap& tempo, int rows_per_beat, std::size_t rows,
                    const DriverClock& clock, bool steady) {
  RowTiming timing;
  timing.rows_per_beat = rows_per_beat;
  timing.clock = clock;
  timing.row_ticks.resize(rows + 1);
  const double ticks_per_row =
      static_cast<double>(tempo.ticks_per_beat()) / static_cast<double>(rows_per_beat);
  std::int64_t now = 0;
  timing.row_ticks[0] = 0;
  if (steady) {
    // The tempo each row starts in, as one whole speed: it changes only where the tempo does.
    timing.grid_seconds.resize(rows + 1);
    for (std::size_t r = 0; r <= rows; ++r) {
      timing.grid_seconds[r] = tempo.seconds(static_cast<double>(r) * ticks_per_row);
    }
    for (std::size_t r = 0; r < rows; ++r) {
      const double bpm = tempo.bpm_at(static_cast<double>(r) * ticks_per_row);
      const double ticks = 60.0 / bpm / rows_per_beat * clock.hz;
      now += std::clamp<std::int64_t>(std::llround(ticks), 1, MAX_SPEED);
      timing.row_ticks[r + 1] = now;
    }
    return timing;
  }
  for (std::size_t r = 1; r <= rows; ++r) {
    const double seconds = tempo.seconds(static_cast<double>(r) * ticks_per_row);
    const std::int64_t target = std::llround(seconds * clock.hz);
    now += std::clamp<std::int64_t>(target - now, 1, MAX_SPEED);
    timing.row_ticks[r] = now;
  }
  return timing;
}

std::int64_t RowTiming::tick_of(double seconds) const {
  double ticks = seconds * clock.hz;
  if (!grid_seconds.empty()) {
    // The row whose time holds `seconds` (the first or last row past the ends), and the share of
    // it that has gone by.
    const auto after = std::upper_bound(grid_seconds.begin(), grid_seconds.end() - 1, seconds);
    const auto row = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(
        after - grid_seconds.begin() - 1, 0, static_cast<std::ptrdiff_t>(rows()) - 1));
    const double length = grid_seconds[row + 1] - grid_seconds[row];
    const double share = length > 0 ? (seconds - grid_seconds[row]) / length : 0.0;
    ticks = static_cast<double>(row_ticks[row]) + share * static_cast<double>(speed(row));
  }
  return static_cast<std::int64_t>(ticks >= 0 ? ticks + 0.5 : ticks - 0.5);
}

RowTiming::Place RowTiming::place_tick(std::int64_t tick, std::size_t from) const {
  if (tick <= row_ticks.front()) return {0, 0};
  const auto last = row_ticks.end() - 1;
  auto first = row_ticks.begin();
  if (from < rows() && row_ticks[from] <= tick) {
    first += static_cast<std::ptrdiff_t>(from);
    // A few steps forward, then a search of the rest.
    for (int step = 0; step < 4 && first + 1 < last && first[1] <= tick; ++step) ++first;
  }
  // Most ticks fall in the hinted row or a few after it: no search then.
  const auto after =
      first + 1 >= last || first[1] > tick ? first + 1 : std::upper_bound(first, last, tick);
  const auto row = static_cast<std::size_t>(after - row_ticks.begin()) - 1;
  const std::int64_t delay = std::min(tick - row_ticks[row], speed(row) - 1);
  return {row, delay};
}

int choose_rows_per_beat(const Performance& performance, double hz, std::size_t max_rows,
                         std::int64_t last_end) {
  const std::int64_t tpb = performance.tempo.ticks_per_beat();
  const auto& notes = performance.notes;
  // That tempo sets the shortest row: a brief rush may take rows of one tick.
  const double bpm = fast_bpm(performance.tempo, last_end);
  Grid grids[] = {{4}, {8}, {6}, {12}};
  for (Grid& g : grids) {
    const double shortest_row_ticks = 60.0 / bpm / g.rpb * hz;
    const auto rows = static_cast<double>(last_end) * g.rpb / static_cast<double>(tpb) + 2;
    g.fits = rows <= static_cast<double>(max_rows) && shortest_row_ticks >= 2.0;
  }
  score_grids(grids, notes, tpb);

  bool any_on_rows = false;
  for (const Grid& g : grids) any_on_rows |= g.fits && g.on_rows >= 0.95;
  const Grid* best = nullptr;
  for (const Grid& g : grids) {
    if (!g.fits || (any_on_rows && g.on_rows < 0.95)) continue;
    // A finer grid must keep 1% more onsets apart to be worth its extra rows.
    if (best == nullptr || static_cast<double>(g.kept) > static_cast<double>(best->kept) * 1.01) {
      best = &g;
    }
  }
  return best != nullptr ? best->rpb : 4;
}

int song_grid(const Performance& performance, int rows_per_beat, std::int64_t last_end) {
  return rows_per_beat > 0
             ? rows_per_beat
             : choose_rows_per_beat(performance, songfile::VBLANK_HZ, MAX_ROWS, last_end);
}

SongRows plan_song_rows(const Performance& performance, TempoMode tempo, Engine engine,
                        int rows_per_beat, std::size_t end_row, std::int64_t last_end) {
  SongRows result;
  const int rpb = rows_per_beat;
  if (end_row > MAX_ROWS) {
    throw Error("The song ends at row " + std::to_string(end_row) + ", past the song's limit of " +
                std::to_string(songfile::MAX_PATTERNS) + " patterns (" + std::to_string(MAX_ROWS) +
                " rows).");
  }
  const std::size_t music_rows = rows_for(performance, rpb, MAX_ROWS, last_end);
  result.rows = std::min(music_rows, end_row + 2);
  const std::size_t padded = (result.rows + ROWS - 1) / ROWS * ROWS;
  DriverClock clock;  // the vertical blank
  if (engine == Engine::gbstudio) {
    clock = GBSTUDIO_CLOCK;
  } else if (tempo == TempoMode::timer) {
    const double tpb = static_cast<double>(performance.tempo.ticks_per_beat());
    const double seconds = performance.tempo.seconds(static_cast<double>(music_rows) * tpb / rpb);
    clock = timer_clock_for(seconds / static_cast<double>(music_rows));
  }
  result.timing = plan_rows(performance.tempo, rpb, padded, clock, tempo == TempoMode::steady);
  return result;
}

}  // namespace tessivar
