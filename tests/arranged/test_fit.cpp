#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "arranged/fit.h"
#include "conversion/conversion.h"
#include "midi/midi_file.h"
#include "quality/heard.h"
#include "quality/score.h"
#include "songfile/export_size.h"
#include "support/midi_builder.h"
#include "support/song_reader.h"

namespace tessivar {
namespace {

// A melody that never repeats: `bars` of 4/4 at 120 BPM, a note every `step` ticks (96 a beat)
// at pitches and velocities from a fixed pseudo-random sequence.
std::string restless_melody(int bars, std::uint32_t step) {
  midi::File f(96);
  auto& t = f.track();
  std::uint32_t seed = 12345;
  const auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(range));
  };
  for (std::uint32_t tick = 0; tick < static_cast<std::uint32_t>(bars) * 4 * 96; tick += step) {
    const int pitch = 48 + next(36);
    t.note_on(0, pitch, 30 + next(97)).note_off(step, pitch);
  }
  return f.bytes();
}

Conversion arranged(const std::string& bytes, bool fit, std::int64_t until_bar = 0,
                    ConversionSettings cfg = {}) {
  cfg.arrange = true;
  cfg.fit = fit;
  cfg.until_bar = until_bar;
  return convert_midi(midi::data(bytes), bytes.size(), cfg);
}

bool fits(const songfile::Module& module) {
  return fits_one_bank(module, songfile::ExportLayout::tracker);
}

TEST(FitOneBank, ASongThatFitsIsLeftAsArrangedAndTheReportSaysNothingWasTraded) {
  const std::string bytes = restless_melody(40, 24);
  const Conversion asked = arranged(bytes, false);
  const Conversion fitted = arranged(bytes, true);
  ASSERT_TRUE(fits(asked.module));
  EXPECT_EQ(songfile::module_bytes(fitted.module), songfile::module_bytes(asked.module));
  EXPECT_TRUE(asked.report.fit.empty());
  EXPECT_EQ(fitted.report.fit,
            std::vector<std::string>{"fits one bank as arranged: nothing traded"});
}

TEST(FitOneBank, ASongTooBigForABankFitsOnTheVerticalBlankAndKeepsItsOnsetsAsHeard) {
  // 180 bars of sixteenth notes: on the vertical blank's alternating speeds the song passes one
  // bank. The game calls the driver on the vertical blank: the fit trades the speeds, never the
  // clock.
  const std::string bytes = restless_melody(180, 24);
  const Conversion asked = arranged(bytes, false);
  ASSERT_FALSE(fits(asked.module)) << asked.report.size.bytes;
  const Conversion fitted = arranged(bytes, true);
  EXPECT_FALSE(fitted.module.timer_tempo);
  EXPECT_FALSE(fitted.report.timer_tempo);
  const songfile::ExportSize size = songfile::export_size(fitted.module);
  EXPECT_LE(size.bytes, songfile::ROM_BANK_BYTES);
  EXPECT_LE(size.orders, songfile::MAX_PLAYED_ORDERS);
  ASSERT_FALSE(fitted.report.fit.empty());
  EXPECT_NE(fitted.report.fit[0], "fits one bank as arranged: nothing traded");
  const Performance performance = read_performance(midi::data(bytes), bytes.size());
  const quality::Score s = quality::score(performance, quality::play(fitted.module));
  EXPECT_GE(s.onset_ratio(), 0.9);
}

TEST(FitOneBank, ForGbStudioTheSongKeepsItsClock) {
  // GB Studio calls the driver from its own 64 Hz timer: a fitted song keeps divider 192.
  ConversionSettings cfg;
  cfg.engine = Engine::gbstudio;
  const std::string bytes = restless_melody(180, 12);
  const auto fits_gbstudio = [](const Conversion& c) {
    return fits_one_bank(c.module, songfile::ExportLayout::gbstudio);
  };
  ASSERT_FALSE(fits_gbstudio(arranged(bytes, false, 0, cfg)));
  const Conversion fitted = arranged(bytes, true, 0, cfg);
  EXPECT_TRUE(fits_gbstudio(fitted));
  // The size reported is GB Studio's, and it counts what the tracker's export leaves out.
  EXPECT_EQ(fitted.report.size.bytes,
            songfile::export_size(fitted.module, songfile::ExportLayout::gbstudio).bytes);
  EXPECT_GT(fitted.report.size.bytes, songfile::export_size(fitted.module).bytes);
  EXPECT_TRUE(fitted.module.timer_tempo);
  EXPECT_EQ(fitted.module.timer_divider, 192);
  for (const std::string& trade : fitted.report.fit) {
    EXPECT_EQ(trade.find("timer tempo"), std::string::npos) << trade;
  }
}

TEST(FitOneBank, ATimerSongSaysTheRateAndDividerTheGameMustProgram) {
  ConversionSettings cfg;
  cfg.tempo = TempoMode::timer;
  const std::string bytes = restless_melody(160, 24);
  for (const bool fit : {false, true}) {
    const Conversion song = arranged(bytes, fit, 0, cfg);
    ASSERT_TRUE(song.module.timer_tempo) << fit;  // the fit keeps the clock asked for
    char rate[64];
    std::snprintf(rate, sizeof rate, "timer at %.2f Hz", song.report.clock_hz);
    const std::string divider = "TMA = " + std::to_string(song.module.timer_divider);
    const std::vector<std::string> warnings = conversion_warnings(cfg, song.report);
    ASSERT_FALSE(warnings.empty()) << fit;
    EXPECT_NE(warnings[0].find(rate), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(divider), std::string::npos) << warnings[0];
  }
  // GB Studio's own timer plays the song: the timer asked for is said to change nothing.
  cfg.engine = Engine::gbstudio;
  const Conversion gbstudio = arranged(bytes, false, 0, cfg);
  EXPECT_EQ(gbstudio.module.timer_divider, 192);
  const std::vector<std::string> warnings = conversion_warnings(cfg, gbstudio.report);
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings[0].find("GB Studio plays every song on its own 64 Hz timer"),
            std::string::npos);
}

TEST(FitOneBank, WhenNothingFitsTheReportSaysHowManyBarsDoAndUntilThatBarTheSongFits) {
  const std::string bytes = restless_melody(400, 12);
  // Note by note this melody's song grows with every bar, so the bar after the one reported
  // does not fit; by lines (one channel) its sections lay out otherwise and the size is not
  // monotonic in the bars: the bars reported fit, but a bar more may too.
  ConversionSettings by_notes;
  by_notes.voices = VoiceMode::notes;
  const auto arranged = [&](const std::string& b, bool fit, std::int64_t until = 0) {
    return tessivar::arranged(b, fit, until, by_notes);
  };
  const Conversion fitted = arranged(bytes, true);
  EXPECT_FALSE(fits(fitted.module));
  ASSERT_FALSE(fitted.report.fit.empty());
  const std::string& last = fitted.report.fit.back();
  const std::string marker = "--until ";
  const std::size_t at = last.find(marker);
  ASSERT_NE(at, std::string::npos) << last;
  const std::int64_t bars = std::stoll(last.substr(at + marker.size()));
  ASSERT_GT(bars, 0);
  ASSERT_LT(bars, 400);
  const Conversion kept = arranged(bytes, true, bars);
  EXPECT_TRUE(fits(kept.module));
  EXPECT_EQ(kept.report.bars, bars);
  EXPECT_EQ(kept.report.loop, "loops to bar 1 (order 0)");
  // A bar more fits only by another trade (a steady speed, which drifts less over fewer bars).
  const Conversion more = arranged(bytes, true, bars + 1);
  EXPECT_TRUE(!fits(more.module) || more.report.fit != kept.report.fit) << more.report.fit[0];
}

TEST(FitOneBank, WhenNothingFitsTheSongWrittenStillPlaysInTime) {
  // 120 BPM is 7.47 vertical-blank ticks a row at 4 rows per beat: a steady speed of 7 runs
  // 6.7 % fast, seconds off by the end. Of the songs that do not fit, one whose onsets keep
  // to the file's is written, however much smaller the drifting one is.
  const std::string bytes = restless_melody(400, 12);
  ConversionSettings steady;
  steady.tempo = TempoMode::steady;
  ASSERT_GT(arranged(bytes, false, 0, steady).report.onset_error_median_ms, 1000.0);
  const Conversion fitted = arranged(bytes, true);
  ASSERT_FALSE(fits(fitted.module));
  EXPECT_LE(fitted.report.max_drift_ticks, static_cast<double>(fitted.report.ticks_per_row));
  EXPECT_LT(fitted.report.onset_error_median_ms, 10.0);
  const Performance performance = read_performance(midi::data(bytes), bytes.size());
  // Heard: what plays is where the file has it (the coarse grid drops notes, not their time).
  const quality::Score s = quality::score(performance, quality::play(fitted.module));
  EXPECT_GE(s.onset_precision(), 0.9);
  // Still the smallest of those in time: the coarsest grid and one loudness.
  EXPECT_EQ(fitted.report.rows_per_beat, 2);
  ASSERT_FALSE(fitted.report.fit.empty());
  EXPECT_NE(fitted.report.fit.back().find("fit one bank: --until "), std::string::npos)
      << fitted.report.fit.back();
}

// The bar count the report names after "--until " when nothing fits.
std::int64_t until_named(const Conversion& song) {
  if (song.report.fit.empty()) return -1;
  const std::string& last = song.report.fit.back();
  const std::string marker = "--until ";
  const std::size_t at = last.find(marker);
  return at == std::string::npos ? -1 : std::stoll(last.substr(at + marker.size()));
}

TEST(FitOneBank, TheUntilNamedWhenNothingFitsFitsThoughTheSizeDoesNotGrowWithTheBars) {
  // By lines the sections of the restless melody, and the concerto's whole-pattern layout and
  // its cut at the orders the driver plays, make a longer song smaller than a shorter one: the
  // bars named must still be seen to fit, and not stop short where the size dips.
  std::vector<std::pair<std::string, std::string>> songs = {
      {"restless melody", restless_melody(400, 12)}};
  const char* dir = std::getenv("TESSIVAR_MIDI_DIR");
  const std::filesystem::path concerto =
      std::filesystem::path(dir != nullptr ? dir : "") / "tonejs__concerto_for_orchestra_1.mid";
  if (dir != nullptr && *dir != '\0') {
    songs.emplace_back("concerto", songfile::testing_util::read_file(concerto));
    ASSERT_FALSE(songs.back().second.empty()) << concerto;
  }
  for (const auto& [name, bytes] : songs) {
    SCOPED_TRACE(name);
    const Conversion fitted = arranged(bytes, true);
    ASSERT_FALSE(fits(fitted.module));
    const std::int64_t bars = until_named(fitted);
    ASSERT_GT(bars, 0) << fitted.report.fit.back();
    const Conversion kept = arranged(bytes, true, bars);
    EXPECT_TRUE(fits(kept.module)) << kept.report.size.bytes;
    EXPECT_EQ(kept.report.bars, bars);
  }
  if (songs.size() < 2) GTEST_SKIP() << "TESSIVAR_MIDI_DIR is not set: the concerto is not tried";
  // On the concerto 200 bars fit on the grid the whole song is written on, though a bisection
  // over --until, misled by a dip in the size, names fewer than 90.
  const std::string& bytes = songs.back().second;
  const Conversion fitted = arranged(bytes, true);
  const Conversion two_hundred = arranged(bytes, true, 200);
  ASSERT_TRUE(fits(two_hundred.module));
  ASSERT_EQ(two_hundred.report.rows_per_beat, fitted.report.rows_per_beat);
  EXPECT_GE(until_named(fitted), 200) << fitted.report.fit.back();
}

TEST(FitOneBank, FewerLoudnessStepsKeepEveryNoteSoundingAndNeverLouder) {
  const std::vector<float> loudness = {0.0f, 0.01f, 0.3f, 0.34f, 0.66f, 0.67f, 1.0f};
  EXPECT_EQ(loudness_in_steps(loudness, 3),
            (std::vector<float>{0.0f, 1 / 3.0f, 1 / 3.0f, 2 / 3.0f, 2 / 3.0f, 1.0f, 1.0f}));
  EXPECT_EQ(loudness_in_steps(loudness, 1),
            (std::vector<float>{0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}));
}

}  // namespace
}  // namespace tessivar
