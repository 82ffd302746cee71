#pragma once

// When each row of the arranged song plays. The driver counts ticks, from the vertical blank
// (59.7275 Hz) or from the timer (4096 / (256 - divider) Hz); a row lasts its speed in ticks,
// and an Fxx effect changes the speed from its own row on. Row r stands for the MIDI time
// r / rows_per_beat beats; its driver tick is that time in seconds, through the tempo map,
// rounded to the nearest tick, so no row drifts by half a tick or more, whatever the tempo does.

#include <cstdint>
#include <string>
#include <vector>

#include "midi/performance.h"
#include "midi/tempo.h"
#include "settings/settings.h"
#include "songfile/driver_clock.h"

namespace tessivar {

inline constexpr std::int64_t MAX_SPEED = 255;       // the largest Fxx
inline constexpr std::int64_t MAX_START_SPEED = 20;  // the tracker's own ticks-per-row range

struct DriverClock {
  double hz = songfile::VBLANK_HZ;
  bool timer = false;
  std::int64_t divider = 0;  // the timer's, when `timer`
};

// GB Studio calls the driver from a 64 Hz timer: 4096 / (256 - 192) Hz.
inline constexpr DriverClock GBSTUDIO_CLOCK{64.0, true, 192};

// What the game must know of the song's clock, as warnings: a song on the timer for the default
// engine says the rate and the divider the game must program, since the exported song does not
// carry them; for GB Studio, whose 64 Hz timer plays every song, a timer asked for changes nothing.
std::vector<std::string> clock_warnings(const DriverClock& clock, Engine engine, TempoMode asked);

// The timer clock whose ticks fit `row_seconds` best with a whole speed in 1..20; finer ticks win
// ties.
DriverClock timer_clock_for(double row_seconds);

struct RowTiming {
  int rows_per_beat = 4;
  DriverClock clock;
  // The driver tick each row starts on; one more entry than rows, ending the last row.
  std::vector<std::int64_t> row_ticks;
  // Steady: the file's time of each row's start, in seconds (as row_ticks, one more than rows).
  // A time then plays where the beat grid puts it, at its share of its row, not at its own time
  // on the clock: a note on a row of the file's grid plays on that row, with no delay.
  std::vector<double> grid_seconds;

  std::size_t rows() const { return row_ticks.size() - 1; }
  std::int64_t speed(std::size_t row) const { return row_ticks[row + 1] - row_ticks[row]; }
  double row_seconds(std::size_t row) const {
    return static_cast<double>(row_ticks[row]) / clock.hz;
  }

  // Where a time in seconds plays: the row and the ticks into it (0 <= delay < speed(row)).
  // Times before the first row play on row 0, after the last on the last row.
  struct Place {
    std::size_t row = 0;
    std::int64_t delay = 0;
  };
  // `from` is a row at or before the answer, if known: times placed in order find their rows
  // in a step or two.
  Place place(double seconds, std::size_t from = 0) const {
    return place_tick(tick_of(seconds), from);
  }
  // Where a driver tick plays.
  Place place_tick(std::int64_t tick, std::size_t from = 0) const;
  // The driver tick nearest to where a time of the file plays: on the clock, or (steady) on the
  // beat grid.
  std::int64_t tick_of(double seconds) const;
};

// Rows 0..rows-1 at `rows_per_beat`, following the tempo map: each row on the tick nearest its
// time, or, `steady`, each row one whole speed for the tempo it starts in (the speed changes only
// where the tempo does; the song plays the file's beat grid at that tempo, and drifts from the
// file's clock by the rounding).
RowTiming plan_rows(const TempoMap& tempo, int rows_per_beat, std::size_t rows,
                    const DriverClock& clock, bool steady = false);

// Whether a MIDI tick falls on a row of the grid, within a 64th of a row.
bool on_row(std::int64_t tick, std::int64_t ticks_per_beat, int rows_per_beat);

// The notes that start on one tick (a chord's, a beat's hits): what depends on the start alone,
// such as its row on a grid, is worked out once for them all.
struct NotesAtStart {
  std::int64_t tick = -1;
  std::int64_t notes = 0;
  std::int64_t pitched = 0;  // not on the drum channel
  bool drum = false;         // any on it
};

// Calls `f` with each start of `notes` (sorted by start), in order.
template <class F>
void for_each_start(const std::vector<PerformedNote>& notes, F f) {
  NotesAtStart at;
  for (const PerformedNote& n : notes) {
    if (n.start_tick != at.tick) {
      if (at.notes > 0) f(at);
      at = NotesAtStart{n.start_tick, 0, 0, false};
    }
    ++at.notes;
    if (n.is_drum()) {
      at.drum = true;
    } else {
      ++at.pitched;
    }
  }
  if (at.notes > 0) f(at);
}

// Of 4, 8, 6 and 12 rows per beat: the grid that places the most onsets on rows and keeps the
// most of them apart (at most three pitches and one drum per row count), with rows of at least
// two ticks and at most `max_rows` rows. A grid that puts fewer than 95% of the onsets on rows
// is taken only when none does better. `last_end` is the performance's latest_end (as below: it
// takes a pass over every note, so the caller finds it once for every stage).
int choose_rows_per_beat(const Performance& performance, double hz, std::size_t max_rows,
                         std::int64_t last_end);

// The grid of `rows_per_beat`, or when it is 0 the one chosen from the file
// (choose_rows_per_beat).
int song_grid(const Performance& performance, int rows_per_beat, std::int64_t last_end);

// The arranged conversion's row stage: the grid, the clock and the tick each row starts on.
struct SongRows {
  std::size_t rows = 0;  // rows up to the last note's end and two more, or to the song's end
  RowTiming timing;      // those rows padded to whole patterns
};

// The rows of `rows_per_beat` (not 0) up to `end_row`, where the song ends. Throws Error when
// that is past the song's MAX_PATTERNS patterns. Under GB Studio the clock is GB Studio's,
// whatever `tempo` says; the timer's rate is the one that fits the music's rows best.
SongRows plan_song_rows(const Performance& performance, TempoMode tempo, Engine engine,
                        int rows_per_beat, std::size_t end_row, std::int64_t last_end);

}  // namespace tessivar
