#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "arranged/sections.h"
#include "conversion/conversion.h"
#include "player/play_notes.h"
#include "songfile/export_size.h"
#include "songfile/note_code.h"
#include "support/midi_builder.h"

namespace tessivar {
namespace {

using songfile::Cell;
using songfile::Effect;

Columns empty_columns(std::size_t rows) {
  Columns columns;
  for (auto& c : columns) c.assign(rows, Cell{});
  return columns;
}

// The song of `sections` at `speed` ticks per row.
songfile::Module module_of(const Sections& sections, std::int64_t speed = 6) {
  songfile::Module module;
  module.ticks_per_row = speed;
  module.patterns = sections.song.patterns;
  module.orders = sections.song.orders;
  return module;
}

std::vector<std::size_t> bars_of(std::size_t length, std::size_t rows) {
  std::vector<std::size_t> bars;
  for (std::size_t r = 0; r < rows; r += length) bars.push_back(r);
  return bars;
}

TEST(SectionStarts, WholeBarsUpTo64RowsBreakingWhereTheMeterChangesOrTheLoopStarts) {
  SongShape shape;
  shape.bar_rows = {0, 12, 24, 36, 48, 60, 72, 88, 104};  // six bars of 12, then of 16
  shape.rows = 120;
  EXPECT_EQ(section_starts(shape, 8), (std::vector<std::size_t>{0, 60, 72}));
  EXPECT_EQ(section_starts(shape, 2), (std::vector<std::size_t>{0, 24, 48, 72, 104}));
  shape.loop_row = 36;
  EXPECT_EQ(section_starts(shape, 8), (std::vector<std::size_t>{0, 36, 72}));
  // A bar longer than a pattern is cut into 64-row pieces.
  shape.bar_rows = {0, 72};
  shape.rows = 144;
  shape.loop_row = 0;
  EXPECT_EQ(section_starts(shape, 4), (std::vector<std::size_t>{0, 64, 72, 136}));
}

TEST(StoreSections, RepeatedBarsOfThreeFourAreStoredOnceAndTheSongLoopsWithNoSilence) {
  // Sixteen bars of 3/4 at 4 rows a beat, the same bar again and again.
  const std::size_t rows = 16 * 12;
  Columns columns = empty_columns(rows);
  for (std::size_t r = 0; r < rows; r += 12) columns[0][r] = Cell{24, 1, Effect::arpeggio, 0};
  const Sections s = store_sections(columns, {bars_of(12, rows), rows, 0, false});
  const songfile::Module module = module_of(s);
  const songfile::ExportSize size = songfile::export_size(module);
  // The bar once on Pulse 1; the silent channels share a pattern, the noise channel holds the
  // breaks and the jump.
  for (const std::int64_t entry : module.orders[0]) EXPECT_EQ(entry, module.orders[0][0]);
  EXPECT_LE(size.patterns, 4u);
  // Each pattern ends with a break where the bars end; the last one jumps to the start.
  const player::Performance played = player::perform(module);
  EXPECT_NEAR(played.duration, rows * 6 / 59.7275, 1e-6);
  EXPECT_EQ(played.notes.size(), 16u);
  EXPECT_EQ(s.loop_order, 0u);
}

TEST(StoreSections, TheEndJumpsBackToTheLoopsSection) {
  const std::size_t rows = 8 * 16;
  Columns columns = empty_columns(rows);
  for (std::size_t r = 0; r < rows; r += 4) {
    columns[2][r] = Cell{static_cast<std::uint8_t>(r / 4), 1, Effect::arpeggio, 0};
  }
  const Sections s = store_sections(columns, {bars_of(16, rows), rows, 48, false});
  const songfile::Module module = module_of(s);
  ASSERT_LT(s.loop_order, s.starts.size());
  EXPECT_EQ(s.starts[s.loop_order], 48u);
  bool jump = false;
  for (std::size_t c = 0; c < 4; ++c) {
    const auto& pattern = module.patterns[module.orders[c].back() - 1];
    for (const Cell& cell : pattern) {
      if (cell.effect == Effect::position_jump) {
        EXPECT_EQ(cell.param, s.loop_order + 1);
        jump = true;
      }
    }
  }
  EXPECT_TRUE(jump);
}

TEST(StoreSections, OnceEndsOnASilentPatternThatHoldsItself) {
  const std::size_t rows = 2 * 16;
  Columns columns = empty_columns(rows);
  columns[0][0] = Cell{24, 1, Effect::arpeggio, 0};
  const Sections s = store_sections(columns, {bars_of(16, rows), rows, 0, true});
  const songfile::Module module = module_of(s);
  const std::size_t n = module.orders[0].size();
  const auto& holding = module.patterns[module.orders[0][n - 1] - 1];
  EXPECT_EQ(holding[0].effect, Effect::note_cut);
  EXPECT_EQ(holding[1].effect, Effect::position_jump);
  EXPECT_EQ(holding[1].param, n);
  const player::Performance played = player::perform(module);
  ASSERT_EQ(played.notes.size(), 1u);
  EXPECT_LE(played.notes[0].end, rows * 6 / 59.7275 + 1e-9);
}

// Where a section's last row holds a speed change on Noise and effects on the other channels, the
// break takes the place of the vibrato, the least harmful of them, and the report counts one
// vibrato row fewer.
TEST(StoreSections, ABreakInAFullRowNeverDisplacesTheSpeed) {
  const std::size_t rows = 32 + 48;  // a bar of 32 rows, then one of 48
  Columns columns = empty_columns(rows);
  columns[0][31] = Cell{24, 1, Effect::vibrato, 0x43};
  columns[1][31] = Cell{26, 1, Effect::tone_porta, 9};
  columns[2][31] = Cell{28, 1, Effect::tone_porta, 9};
  columns[3][31] = Cell{songfile::EMPTY_NOTE, 0, Effect::set_speed, 4};
  const Sections s = store_sections(columns, {{0, 32}, rows, 0, false});
  EXPECT_EQ(s.starts, (std::vector<std::size_t>{0, 32}));
  EXPECT_EQ(columns[3][31].effect, Effect::set_speed);
  EXPECT_EQ(columns[3][31].param, 4);
  EXPECT_EQ(columns[0][31].effect, Effect::pattern_break);
  EXPECT_EQ(columns[0][31].note, 24);
  EXPECT_EQ(s.gave_way.vibrato_rows, 1);
  EXPECT_EQ(columns[1][31].effect, Effect::tone_porta);
}

TEST(StoreSections, ChannelsOfDifferentKindsNeverSharePatterns) {
  const std::size_t rows = 64;
  Columns columns = empty_columns(rows);
  for (std::size_t c = 0; c < 4; ++c) columns[c][0] = Cell{30, 2, Effect::arpeggio, 0};
  const Sections s = store_sections(columns, {bars_of(16, rows), rows, 0, false});
  const songfile::Module module = module_of(s);
  EXPECT_EQ(module.orders[0], module.orders[1]);
  EXPECT_NE(module.orders[1], module.orders[2]);
  EXPECT_NE(module.orders[2], module.orders[3]);
}

TEST(StoreSections, BarsTooShortForTheOrderLimitFallBackToWholePatterns) {
  // 1334 bars of 48 rows, one section each, would need more orders than a song holds.
  const std::size_t rows = 1000 * 64;
  Columns columns = empty_columns(rows);
  for (std::size_t r = 0; r < rows; r += 48) columns[0][r] = Cell{24, 1, Effect::arpeggio, 0};
  const Sections s = store_sections(columns, {bars_of(48, rows), rows, 96, false});
  const songfile::Module module = module_of(s);
  EXPECT_LE(module.orders[0].size(), static_cast<std::size_t>(songfile::MAX_PATTERNS));
  ASSERT_LT(s.loop_order, s.starts.size());
  EXPECT_EQ(s.starts[s.loop_order], 96u);
  // The thousand whole patterns, the one the loop starts in cut in two.
  EXPECT_EQ(s.starts.size(), 1001u);
  EXPECT_EQ(s.starts[1], 64u);
  EXPECT_EQ(s.starts.back(), rows - 64);
}

TEST(StoreSections, BarsThatWouldPassTheOrdersTheDriverPlaysGiveWayToWholePatterns) {
  // 132 bars of 48 rows, one section each, would be 132 orders: the driver plays 4 of them.
  const std::size_t rows = 132 * 48;
  Columns columns = empty_columns(rows);
  for (std::size_t r = 0; r < rows; r += 48) columns[0][r] = Cell{24, 1, Effect::arpeggio, 0};
  for (const bool once : {false, true}) {
    Columns cut = columns;
    const Sections s = store_sections(cut, {bars_of(48, rows), rows, 0, once});
    EXPECT_EQ(s.starts.size(), rows / 64) << once;
    EXPECT_LE(s.song.orders[0].size(), songfile::MAX_PLAYED_ORDERS) << once;
  }
}

TEST(LayOutOnBars, ANoteHeldPastTheSongsLimitEndsWithinTheOrderLimit) {
  midi::File f(96);
  f.track().note_on(0, 60, 100).note_off(0x1FFFFF, 60);  // 87381 rows at 4 rows a beat
  const std::string bytes = f.bytes();
  for (const bool once : {false, true}) {
    ConversionSettings cfg;
    cfg.arrange = true;
    cfg.once = once;
    const Conversion c = convert_midi(midi::data(bytes), bytes.size(), cfg);
    EXPECT_LE(c.module.orders[0].size(), static_cast<std::size_t>(songfile::MAX_PATTERNS)) << once;
  }
}

// Six bars of 3/4 at 120 BPM, a note on each beat: the file ends on a bar line at 9 s. The loop
// mark, when there is one, is on bar 3 (tick 2 * 288 at 96 ticks a beat).
Conversion arranged_waltz(const std::function<void(midi::Track&)>& mark,
                          ConversionSettings cfg = {}) {
  midi::File f(96);
  f.track().meta(0, 0x58, std::string{3, 2, 24, 8});
  auto& t = f.track();
  std::uint32_t wait = 0;
  for (int beat = 0; beat < 18; ++beat) {
    if (beat == 6 && mark) {
      mark(t);
    }
    t.note_on(beat == 6 && mark ? 0 : wait, 60 + beat % 12, 100).note_off(96, 60 + beat % 12);
    wait = 0;
  }
  const std::string bytes = f.bytes();
  cfg.arrange = true;
  return convert_midi(midi::data(bytes), bytes.size(), cfg);
}

TEST(LayOutOnBars, ANoteSoundingAtTheEndIsCutWhereTheLoopStarts) {
  // Bar 1 a melody alone, bar 2 a bass note held to the song's end: back at bar 1 the bass's
  // channel, silent there the first time, is cut on the first tick; the melody's starts a note.
  midi::File f(96);
  auto& t = f.track();
  for (int beat = 0; beat < 8; ++beat) t.note_on(0, 72 + beat, 100).note_off(96, 72 + beat);
  f.track().note_on(4 * 96, 40, 100).note_off(4 * 96, 40);
  const std::string bytes = f.bytes();
  ConversionSettings cfg;
  cfg.arrange = true;
  for (const bool once : {false, true}) {
    cfg.once = once;
    const Conversion c = convert_midi(midi::data(bytes), bytes.size(), cfg);
    std::size_t cut = 0;
    for (std::size_t ch = 0; ch < 4; ++ch) {
      const Cell& first = c.module.patterns[c.module.orders[ch][0] - 1][0];
      if (first.effect == Effect::note_cut) {
        ++cut;
        EXPECT_EQ(first.param, 0);
        EXPECT_EQ(first.note, songfile::EMPTY_NOTE);
      }
    }
    // Played once, the song ends on silence instead.
    EXPECT_EQ(cut, once ? 0u : 1u) << once;
  }
}

TEST(LayOutOnBars, AFileEndingOnABarLineLoopsWithNoSilence) {
  const Conversion c = arranged_waltz(nullptr);
  const player::Performance played = player::perform(c.module);
  EXPECT_NEAR(played.duration, 9.0, 1.0 / 59.7275);
  EXPECT_EQ(c.report.bars, 6);
  EXPECT_EQ(c.report.loop, "loops to bar 1 (order 0)");
  ASSERT_EQ(played.notes.size(), 18u);
}

TEST(LayOutOnBars, LoopMarksOfEachKindAndLoopStartJumpToTheirBar) {
  const std::function<void(midi::Track&)> marks[] = {
      [](midi::Track& t) { t.meta(0, 0x06, "loopStart"); },
      [](midi::Track& t) { t.meta(0, 0x01, "LOOPSTART"); },
      [](midi::Track& t) {
        t.message(0, 0xB0, {111, 0});
      },
      [](midi::Track& t) {
        t.message(0, 0xB3, {116, 0});
      },
  };
  for (const auto& mark : marks) {
    const Conversion c = arranged_waltz(mark);
    EXPECT_EQ(c.report.loop.rfind("loops to bar 3 (order ", 0), 0u) << c.report.loop;
  }
  ConversionSettings cfg;
  cfg.loop_start_bar = 5;
  const Conversion c = arranged_waltz(nullptr, cfg);
  EXPECT_EQ(c.report.loop.rfind("loops to bar 5 (order ", 0), 0u) << c.report.loop;
  // The jump names the order whose section starts on bar 5: 4 bars of 12 rows before it.
  std::size_t rows_before = 0;
  std::size_t order = 0;
  for (; rows_before < 48; ++order) {
    std::size_t length = 64;
    for (std::size_t ch = 0; ch < 4; ++ch) {
      const auto& p = c.module.patterns[c.module.orders[ch][order] - 1];
      for (std::size_t r = 0; r < 64; ++r) {
        if (p[r].effect == Effect::pattern_break || p[r].effect == Effect::position_jump) {
          length = std::min(length, r + 1);
        }
      }
    }
    rows_before += length;
  }
  EXPECT_EQ(rows_before, 48u);
  EXPECT_EQ(c.report.loop, "loops to bar 5 (order " + std::to_string(order) + ")");
}

// 4/4, then 3/4 from beat 2, in the middle of bar 1: bar 2 starts there, so two bars end after
// five beats (at 120 beats a minute, 2.5 seconds), where the preview's ruler starts bar 3.
TEST(LayOutOnBars, UntilCountsTheBarATimeSignatureStartsInMidBar) {
  midi::File f(96);
  f.track().tempo(0, 500000).meta(2 * 96, 0x58, std::string{3, 2, 24, 8});
  auto& t = f.track();
  for (int beat = 0; beat < 12; ++beat) t.note_on(0, 60 + beat, 100).note_off(96, 60 + beat);
  const std::string bytes = f.bytes();
  ConversionSettings cfg;
  cfg.arrange = true;
  cfg.once = true;
  cfg.until_bar = 2;
  const Conversion c = convert_midi(midi::data(bytes), bytes.size(), cfg);
  EXPECT_EQ(c.report.bars, 2);
  const player::Performance played = player::perform(c.module);
  ASSERT_EQ(played.notes.size(), 5u);
  EXPECT_NEAR(played.notes.back().end, 2.5, 1.0 / 59.7275);
}

TEST(LayOutOnBars, OnceStaysSilentAfterTheEndAndUntilEndsEarlier) {
  ConversionSettings cfg;
  cfg.once = true;
  const Conversion c = arranged_waltz(nullptr, cfg);
  EXPECT_EQ(c.report.loop, "plays once, then silence");
  const player::Performance played = player::perform(c.module);
  ASSERT_EQ(played.notes.size(), 18u);
  for (const auto& n : played.notes) EXPECT_LE(n.end, 9.0 + 2.0 / 59.7275);
  cfg.once = false;
  cfg.until_bar = 2;
  const Conversion early = arranged_waltz(nullptr, cfg);
  EXPECT_EQ(early.report.bars, 2);
  EXPECT_NEAR(player::perform(early.module).duration, 3.0, 1.0 / 59.7275);
}

TEST(SteadyTempo, SpeedChangesOnlyWhereTheTempoDoesAndRepeatedBarsAreStoredOnce) {
  // Sixteen identical bars of 4/4: 100 BPM, then 140 BPM from bar 9; neither a whole speed.
  midi::File f(96);
  f.track().tempo(0, 600000).tempo(8 * 384, 428571);
  auto& t = f.track();
  for (int bar = 0; bar < 16; ++bar) {
    for (int beat = 0; beat < 4; ++beat) t.note_on(0, 60 + beat, 100).note_off(96, 60 + beat);
  }
  const std::string bytes = f.bytes();
  ConversionSettings cfg;
  cfg.arrange = true;
  const Conversion exact = convert_midi(midi::data(bytes), bytes.size(), cfg);
  cfg.tempo = TempoMode::steady;
  const Conversion steady = convert_midi(midi::data(bytes), bytes.size(), cfg);
  EXPECT_GT(exact.report.speed_changes, 10);
  // The change at bar 9 and the first speed again where the loop goes back.
  EXPECT_LE(steady.report.speed_changes, 2);
  // Sixteen bars in a handful of patterns: the bar at each tempo, where a speed is set, the
  // silent channels and the breaks.
  EXPECT_LE(steady.report.size.patterns, 7u);
  EXPECT_LT(std::abs(steady.report.tempo_error_percent), 3.0);
}

TEST(SteadyTempo, EveryNoteOnItsGridRowWithNoDelayAndTheSongEndsOnTheBarAfterIt) {
  // Sixteen identical bars at 100 BPM (a sixteenth is 8.96 vertical blanks, no whole speed): a
  // melody of quarters, eighths and a dotted rhythm, and a bass note each half bar.
  midi::File f(96);
  f.track().tempo(0, 600000);
  auto& melody = f.track();
  auto& bass = f.track();
  const std::pair<int, std::uint32_t> bar[] = {{72, 96}, {74, 48}, {76, 48},
                                               {77, 72}, {79, 24}, {81, 96}};
  for (int b = 0; b < 16; ++b) {
    for (const auto& [pitch, length] : bar) melody.note_on(0, pitch, 100).note_off(length, pitch);
    for (const int pitch : {36, 43}) bass.note_on(0, pitch, 90).note_off(192, pitch);
  }
  const std::string bytes = f.bytes();
  ConversionSettings cfg;
  cfg.arrange = true;
  cfg.tempo = TempoMode::steady;
  const Conversion c = convert_midi(midi::data(bytes), bytes.size(), cfg);
  EXPECT_EQ(c.report.bars, 16);
  for (std::size_t ch = 0; ch < 4; ++ch) {
    for (std::size_t o = 0; o < c.module.orders[ch].size(); ++o) {
      const auto& p = c.module.patterns[c.module.orders[ch][o] - 1];
      for (std::size_t r = 0; r < 64; ++r) {
        EXPECT_NE(p[r].effect, Effect::note_delay) << ch << " " << o << " " << r;
        if (o > 0 || r > 0) {
          EXPECT_NE(p[r].effect, Effect::set_speed) << ch << " " << o << " " << r;
        }
      }
    }
  }
  std::vector<std::int64_t> melody_patterns = c.module.orders[0];
  std::sort(melody_patterns.begin(), melody_patterns.end());
  melody_patterns.erase(std::unique(melody_patterns.begin(), melody_patterns.end()),
                        melody_patterns.end());
  EXPECT_LE(melody_patterns.size(), 2u);
  // Heard: 9 ticks a row, every onset on its grid row, the last note ending with the song.
  const player::Performance played = player::perform(c.module);
  const double row = 9.0 / 59.7275;
  std::size_t melody_notes = 0;
  for (const auto& n : played.notes) {
    const double rows = n.start / row;
    EXPECT_NEAR(rows, std::round(rows), 1e-6) << n.start;
    melody_notes += n.channel == 0;
  }
  EXPECT_EQ(melody_notes, 16u * 6u);
  EXPECT_NEAR(played.duration, 16 * 16 * row, 1e-9);
  // The last quarter note sounds its whole four rows, up to the loop.
  EXPECT_NEAR(played.notes.back().start, played.duration - 4 * row, 1e-6);
  EXPECT_NEAR(played.notes.back().end, played.duration, 1e-6);
  EXPECT_NEAR(c.report.tempo_error_percent, (8.96 / 9.0 - 1.0) * 100.0, 0.05);
}

TEST(GbStudio, TimerTempoWithDivider192KeepsTheOnsetsAt64Hz) {
  // 100 BPM, a note each beat: a row of a sixteenth is 9.6 ticks at 64 Hz.
  midi::File f(96);
  f.track().tempo(0, 600000);
  auto& t = f.track();
  for (int beat = 0; beat < 16; ++beat)
    t.note_on(0, 60 + beat % 5, 100).note_off(96, 60 + beat % 5);
  const std::string bytes = f.bytes();
  for (const bool steady : {false, true}) {
    ConversionSettings cfg;
    cfg.arrange = true;
    cfg.engine = Engine::gbstudio;
    cfg.tempo = steady ? TempoMode::steady : TempoMode::exact;
    const Conversion c = convert_midi(midi::data(bytes), bytes.size(), cfg);
    EXPECT_TRUE(c.module.timer_tempo);
    EXPECT_EQ(c.module.timer_divider, 192);
    for (const auto* bank :
         {&c.module.duty_instruments, &c.module.wave_instruments, &c.module.noise_instruments}) {
      for (const auto& instrument : *bank) EXPECT_FALSE(instrument.subpattern_enabled);
    }
    const player::Performance played = player::perform(c.module);
    EXPECT_DOUBLE_EQ(played.tick_seconds, 1.0 / 64);
    ASSERT_EQ(played.notes.size(), 16u);
    // Steady, a row is 10 ticks: each beat 40 ticks on the grid, 4% slower than the file.
    const double beat = steady ? 40.0 / 64 : 0.6;
    for (std::size_t i = 0; i < played.notes.size(); ++i) {
      EXPECT_NEAR(played.notes[i].start, beat * static_cast<double>(i), 1.0 / 64) << i;
    }
  }
}

}  // namespace
}  // namespace tessivar
