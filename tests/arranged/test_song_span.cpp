// Where the arranged song starts, ends and loops: heard through the player, in seconds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "arranged/song_span.h"
#include "base/error.h"
#include "conversion/conversion.h"
#include "midi/midi_file.h"
#include "player/play_notes.h"
#include "settings/part_map.h"
#include "songfile/export_size.h"
#include "support/midi_builder.h"

namespace tessivar {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;

constexpr double TICK = 1.0 / 59.7275;  // a vertical blank
constexpr std::uint32_t BEAT = 96;
constexpr std::uint32_t BAR = 4 * BEAT;  // 4/4 at 120 BPM: two seconds

// `bars` bars of a quarter note on each beat after `silence` ticks, the last note `late` ticks
// longer; `marks` writes a track of its own, from tick 0.
std::string beats(int bars, std::uint32_t silence = 0, std::uint32_t late = 0,
                  const std::function<void(midi::Track&)>& marks = nullptr) {
  midi::File f(BEAT);
  auto& t = f.track();
  if (marks) marks(f.track());
  std::uint32_t wait = silence;
  for (int beat = 0; beat < 4 * bars; ++beat) {
    const int pitch = 60 + beat % 8;
    t.note_on(wait, pitch, 100).note_off(BEAT + (beat + 1 == 4 * bars ? late : 0), pitch);
    wait = 0;
  }
  return f.bytes();
}

Conversion arranged(const std::string& bytes, ConversionSettings cfg = {}) {
  cfg.arrange = true;
  return convert_midi(midi::data(bytes), bytes.size(), cfg);
}

bool warns(const Conversion& c, const std::string& words) {
  for (const std::string& w : c.report.warnings) {
    if (w.find(words) != std::string::npos) return true;
  }
  return false;
}

TEST(SongSpan, TheSongStartsWithTheBarOfItsFirstNoteAndLoopsBackToIt) {
  const struct {
    std::uint32_t silence;  // ticks before the first note
    std::int64_t first_bar;
    double first_onset;  // seconds into the song
  } cases[] = {{0, 1, 0.0}, {BAR, 2, 0.0}, {BAR + 2 * BEAT, 2, 1.0}, {2 * BAR + 1, 3, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "silence " << c.silence);
    const std::string bytes = beats(2, c.silence);
    const Conversion song = arranged(bytes);
    EXPECT_EQ(song.report.first_bar, c.first_bar);
    const player::Performance played = player::perform(song.module);
    ASSERT_EQ(played.notes.size(), 8u);
    EXPECT_NEAR(played.notes.front().start, c.first_onset, TICK);
    // One pass: the bars from the first note's to the end; the end goes back to that bar.
    const std::int64_t bars = c.silence % BAR == 2 * BEAT ? 3 : 2;
    EXPECT_EQ(song.report.bars, bars);
    EXPECT_NEAR(played.duration, 2.0 * static_cast<double>(bars), TICK);
    EXPECT_EQ(song.report.loop, "loops to bar " + std::to_string(c.first_bar) + " (order 0)");
    if (c.first_bar > 1) {
      EXPECT_THAT(report_text(song.report), HasSubstr("before the first note left out"));
    }
  }
}

TEST(SongSpan, ANoteEndingWithinASixteenthPastABarLineEndsThere) {
  const struct {
    std::uint32_t late;  // ticks the last note lasts past the bar line
    std::int64_t bars;
  } cases[] = {{0, 2}, {2, 2}, {BEAT / 4, 2}, {BEAT / 4 + 1, 3}, {BAR, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.late);
    const Conversion song = arranged(beats(2, 0, c.late));
    EXPECT_EQ(song.report.bars, c.bars);
    const player::Performance played = player::perform(song.module);
    EXPECT_NEAR(played.duration, 2.0 * static_cast<double>(c.bars), TICK);
    ASSERT_EQ(played.notes.size(), 8u);
    EXPECT_LE(played.notes.back().end, played.duration + TICK);
  }
  // A note that starts after the bar line keeps its bar.
  midi::File f(BEAT);
  f.track().note_on(0, 60, 100).note_off(BAR + 1, 60).note_on(0, 62, 100).note_off(1, 62);
  const std::string bytes = f.bytes();
  EXPECT_EQ(arranged(bytes).report.bars, 2);
}

TEST(SongSpan, TheSongEndsWithTheMusicItPlaysUnlessAnEndOrLoopIsAskedFor) {
  // Two bars of beats, then a second part that holds a chord of four through bars 3 and 4.
  midi::File f(BEAT);
  f.track().note_on(0, 72, 100).note_off(2 * BAR, 72);
  auto& chord = f.track();
  std::uint32_t wait = 2 * BAR;
  for (const int pitch : {48, 52, 55, 60}) {
    chord.note_on(wait, pitch, 100, 1);
    wait = 0;
  }
  for (const int pitch : {48, 52, 55, 60}) chord.note_off(pitch == 48 ? 2 * BAR : 0, pitch, 64, 1);
  const std::string bytes = f.bytes();
  const struct {
    const char* map;
    std::int64_t until, loop_start;
    std::int64_t bars;
  } cases[] = {
      {"", 0, 0, 4},       // three of the chord's notes play to its end
      {"2=off", 0, 0, 2},  // nothing plays after bar 2: no silent bars before the loop
      {"2=off", 4, 0, 4},  // the end asked for
      {"2=off", 0, 4, 4},  // the loop start asked for
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.map << " until " << c.until << " loop " << c.loop_start);
    ConversionSettings cfg;
    cfg.part_map = parse_part_map(c.map);
    cfg.until_bar = c.until;
    cfg.loop_start_bar = c.loop_start;
    const Conversion song = arranged(bytes, cfg);
    EXPECT_EQ(song.report.bars, c.bars);
    const player::Performance played = player::perform(song.module);
    EXPECT_NEAR(played.duration, 2.0 * static_cast<double>(c.bars), TICK);
    double heard_end = 0;
    for (const auto& n : played.notes) heard_end = std::max(heard_end, n.end);
    EXPECT_NEAR(heard_end, c.map[0] == '\0' ? 8.0 : 4.0, 2 * TICK);
  }
}

TEST(SongSpan, LoopMarksThatCannotBeMeantAreLeftOutWithAWarningThatNamesThem) {
  const auto marker = [](std::uint32_t tick, const char* text) {
    return [=](midi::Track& t) { t.meta(tick, 0x06, text); };
  };
  const struct {
    std::function<void(midi::Track&)> marks;
    std::int64_t bars;    // the song's bars
    const char* loop;     // where its end goes
    const char* warning;  // empty: none
  } cases[] = {
      {marker(2 * BAR, "loopStart"), 6,
       "loops to bar 3 (order 1), where the file marks its loop start", ""},
      {[](midi::Track& t) { t.meta(BAR, 0x06, "loopStart").meta(2 * BAR, 0x06, "loopEnd"); }, 3,
       ", where the file marks its loop start and end", ""},
      {marker(1, "loopEnd"), 6, "loops to bar 1 (order 0)",
       "loop end (bar 1, tick 1) is within the first"},
      {marker(100 * BAR, "loopEnd"), 6, "loops to bar 1",
       "loop end (bar 101, tick 38400) is after the music, which ends with bar 6"},
      // A loop end before the loop start (controllers 116 and 117): the start is honoured.
      {[](midi::Track& t) {
         t.message(BAR, 0xB0, {117, 0}).message(BAR, 0xB0, {116, 0});
       },
       6, "loops to bar 3", "loop end (bar 2, tick 384) is not after its loop start (bar 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.warning);
    const Conversion song = arranged(beats(6, 0, 0, c.marks));
    EXPECT_EQ(song.report.bars, c.bars);
    EXPECT_THAT(song.report.loop, HasSubstr(c.loop));
    if (*c.warning == '\0') {
      EXPECT_TRUE(song.report.warnings.empty()) << song.report.warnings.front();
    } else {
      EXPECT_TRUE(warns(song, c.warning)) << testing::PrintToString(song.report.warnings);
    }
    EXPECT_NEAR(player::perform(song.module).duration, 2.0 * static_cast<double>(c.bars), TICK);
  }
}

TEST(SongSpan, NoMarksOrOptionsFailForLackOfOrdersAndTheCountsAreWhatPlays) {
  // A loop end far past the music, and a note held to the song's limit: with every option the
  // song ends where the music does, or at --until, within the orders the driver plays.
  const std::string marked =
      beats(8, 0, 0, [](midi::Track& t) { t.meta(0x100000, 0x06, "loopEnd"); });
  midi::File held(BEAT);
  held.track().note_on(0, 72, 100).note_off(BAR, 72).note_on(0, 40, 100).note_off(0x1FFFFF, 40);
  const std::string long_note = held.bytes();
  const struct {
    std::int64_t loop_start;
    std::int64_t until;
    bool once;
    bool fit;
  } cases[] = {{2, 0, false, false}, {0, 0, true, false}, {2, 0, false, true},
               {0, 3, true, false},  {2, 4, false, true}, {0, 1, false, false}};
  for (const std::string* bytes : {&marked, &long_note}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << (bytes == &marked) << " " << c.loop_start << " " << c.until
                                      << " " << c.once << " " << c.fit);
      ConversionSettings cfg;
      cfg.loop_start_bar = c.loop_start;
      cfg.until_bar = c.until;
      cfg.once = c.once;
      cfg.fit = c.fit;
      const Conversion song = arranged(*bytes, cfg);
      EXPECT_LE(song.module.orders[0].size(), songfile::MAX_PLAYED_ORDERS);
      if (c.until > 0) {
        EXPECT_EQ(song.report.bars, c.until);
      }
      // Every note the report counts as kept is heard, and no other.
      std::int64_t kept = 0;
      for (const ChannelReport& ch : song.report.channels) kept += ch.kept;
      EXPECT_EQ(static_cast<std::int64_t>(player::perform(song.module).notes.size()), kept);
    }
  }
}

TEST(SongSpan, BarsTheSongDoesNotHaveAreRefusedWithItsBarCount) {
  const std::string bytes = beats(6, BAR);  // bar 1 silent, the notes in bars 2 to 7
  const Performance performance = read_performance(midi::data(bytes), bytes.size());
  const struct {
    std::int64_t loop_start;
    std::int64_t until;
    const char* refusal;  // empty: accepted
  } cases[] = {
      {0, 7, ""},
      {7, 0, ""},
      {4, 4, ""},
      {1, 0, ""},  // the silent bar: the loop goes to the song's start
      {500, 0, "--loop-start 500: the song has 7 bars"},
      {0, 8, "--until 8: the song has 7 bars"},
      {5, 3, "--loop-start 5 is after the end at bar 3 (--until); the song has 7 bars"},
      {0, 1, "--until 1 ends the song before its first note, in bar 2; the song has 7 bars"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    ConversionSettings cfg;
    cfg.arrange = true;
    cfg.loop_start_bar = c.loop_start;
    cfg.until_bar = c.until;
    EXPECT_EQ(bars_refusal(performance, cfg), c.refusal);
    if (*c.refusal != '\0') {
      EXPECT_THAT([&] { arranged(bytes, cfg); }, ThrowsMessage<Error>(HasSubstr(c.refusal)));
    } else {
      EXPECT_NO_THROW(arranged(bytes, cfg));
    }
  }
  // A loop start after the file's own loop end.
  const std::string marked =
      beats(6, 0, 0, [](midi::Track& t) { t.meta(3 * BAR, 0x06, "loopEnd"); });
  ConversionSettings cfg;
  cfg.loop_start_bar = 5;
  EXPECT_EQ(bars_refusal(read_performance(midi::data(marked), marked.size()), cfg),
            "--loop-start 5 is after the end at bar 3 (the file's loop end); the song has 6 bars");
}

TEST(SongSpan, ASongPastTheOrdersTheDriverPlaysTakesACoarserGridOrEndsAtTheBarThatFits) {
  // 400 bars of eighth-note triplets: 9600 rows at 6 rows a beat, 4800 at 3, where every onset
  // is still on a row.
  midi::File triplets(BEAT);
  auto& t = triplets.track();
  for (int n = 0; n < 400 * 12; ++n) t.note_on(0, 60 + n % 7, 100).note_off(BEAT / 3, 60 + n % 7);
  const Conversion coarse = arranged(triplets.bytes());
  EXPECT_EQ(coarse.report.rows_per_beat, 3);
  EXPECT_EQ(coarse.report.bars, 400);
  EXPECT_LE(coarse.module.orders[0].size(), songfile::MAX_PLAYED_ORDERS);
  EXPECT_TRUE(warns(coarse, "arranged at 3 rows per beat instead"));

  // 3000 bars of quarter notes: no grid holds them in 127 orders. The song ends at the last
  // bar that fits, and plays to it.
  const std::string long_piece = beats(3000);
  const Conversion cut = arranged(long_piece);
  EXPECT_LE(cut.module.orders[0].size(), songfile::MAX_PLAYED_ORDERS);
  const std::string until = "--until " + std::to_string(cut.report.bars) + " ends it there";
  EXPECT_TRUE(warns(cut, "ends with bar " + std::to_string(cut.report.bars) + " of 3000"));
  EXPECT_TRUE(warns(cut, until)) << testing::PrintToString(cut.report.warnings);
  EXPECT_NEAR(player::perform(cut.module).duration, 2.0 * static_cast<double>(cut.report.bars),
              TICK);
  // --until that bar makes the same song, without the warning.
  ConversionSettings cfg;
  cfg.until_bar = cut.report.bars;
  const Conversion asked = arranged(long_piece, cfg);
  EXPECT_EQ(songfile::module_bytes(asked.module), songfile::module_bytes(cut.module));
  EXPECT_TRUE(asked.report.warnings.empty());
}

TEST(OnsetErrors, TheReportGivesTheOnsetsAsThePlayerHearsThemAgainstTheFile) {
  // A melody alone after an empty bar, some notes off the sixteenth grid, at a tempo whose rows
  // are no whole number of ticks.
  midi::File f(BEAT);
  f.track().tempo(0, 530000);
  auto& t = f.track();
  const std::uint32_t offsets[] = {0, 7, 0, 13, 5, 0, 19, 2, 0, 11, 0, 3};
  std::vector<std::uint32_t> starts;
  std::uint32_t now = BAR;
  for (std::size_t i = 0; i < std::size(offsets); ++i) {
    const std::uint32_t start = BAR + static_cast<std::uint32_t>(i) * BEAT + offsets[i];
    t.note_on(start - now, 60 + static_cast<int>(i), 100)
        .note_off(BEAT / 2, 60 + static_cast<int>(i));
    now = start + BEAT / 2;
    starts.push_back(start);
  }
  const std::string bytes = f.bytes();
  const Performance performance = read_performance(midi::data(bytes), bytes.size());
  for (const TempoMode tempo : {TempoMode::exact, TempoMode::steady}) {
    ConversionSettings cfg;
    cfg.tempo = tempo;
    const Conversion song = arranged(bytes, cfg);
    const player::Performance played = player::perform(song.module);
    ASSERT_EQ(played.notes.size(), starts.size());
    std::vector<double> errors;
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const double file = performance.seconds(starts[i]) - performance.seconds(BAR);
      errors.push_back(std::abs(played.notes[i].start - file) * 1000.0);
    }
    std::sort(errors.begin(), errors.end());
    EXPECT_NEAR(song.report.onset_error_largest_ms, errors.back(), 0.01);
    EXPECT_NEAR(song.report.onset_error_median_ms, errors[errors.size() / 2], 0.01);
    if (tempo == TempoMode::exact) {
      EXPECT_LE(errors.back(), 1000.0 * TICK / 2 + 0.01);
    }
  }
}

TEST(SongSpan, RealFilesEndWithTheirMusicWithinTheOrdersOnTheGamesClock) {
  const char* dir = std::getenv("TESSIVAR_MIDI_DIR");
  if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "TESSIVAR_MIDI_DIR is not set";
  int songs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".mid") continue;
    std::vector<std::uint8_t> bytes;
    Performance performance;
    try {
      bytes = read_midi_file(entry.path());
      performance = read_performance(bytes.data(), bytes.size());
    } catch (const Error&) {
      continue;  // refused files are the real-file conversion test's concern
    }
    if (performance.notes.empty()) continue;
    // The file's last bar, in seconds: at most this much silence before the loop.
    const Meter meter = performance.meters.empty() ? Meter{} : performance.meters.back();
    std::int64_t last = 0;
    for (const PerformedNote& n : performance.notes) last = std::max(last, n.end_tick);
    const double bar_ticks = static_cast<double>(performance.tempo.ticks_per_beat()) * 4.0 *
                             meter.numerator / meter.denominator;
    const double bar = performance.tempo.seconds(static_cast<double>(last)) -
                       performance.tempo.seconds(static_cast<double>(last) - bar_ticks);
    for (const TempoMode tempo : {TempoMode::exact, TempoMode::steady}) {
      for (const bool fit : {false, true}) {
        SCOPED_TRACE(entry.path().filename().string() + (fit ? " fit " : " ") +
                     std::to_string(static_cast<int>(tempo)));
        ConversionSettings cfg;
        cfg.arrange = true;
        cfg.tempo = tempo;
        cfg.fit = fit;
        const Conversion song = convert_midi(bytes.data(), bytes.size(), cfg);
        EXPECT_LE(song.module.orders[0].size(), songfile::MAX_PLAYED_ORDERS);
        EXPECT_FALSE(song.module.timer_tempo);  // the vertical blank, fitted or not
        const player::Performance played = player::perform(song.module);
        double heard_end = 0;
        for (const auto& n : played.notes) heard_end = std::max(heard_end, n.end);
        EXPECT_LT(played.duration - heard_end, bar * 1.1) << played.duration;
        ++songs;
      }
    }
  }
  EXPECT_GT(songs, 0);
}

}  // namespace
}  // namespace tessivar
