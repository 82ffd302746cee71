/*
 * Tests the settings choice tables. The waveform samples are checked against the formulas that
 * define them. Duty, level, wave shape, tempo mode and engine are looked up by exact name, and an
 * unknown name must give an error that lists the valid ones.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "base/error.h"
#include "settings/choices.h"

namespace tessivar {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;

// The shapes come from these formulas, rounded half to even, clamped to 0..15; the table
// holds the results as constants, so recompute them to catch a mistyped sample.
TEST(Waveforms, MatchTheirFormulas) {
  constexpr double pi = 3.14159265358979323846;
  // std::nearbyint in the default rounding mode rounds halves to even, and the result is then held
  // to 0..15; the sine's peak of 15.0 stays 15.
  const auto clamp = [](double v) { return std::fmin(15.0, std::fmax(0.0, std::nearbyint(v))); };
  const struct {
    const char* name;
    std::function<double(int)> sample;
  } formulas[] = {
      {"Sine", [&](int i) { return clamp(7.5 + 7.5 * std::sin(2 * pi * i / 32)); }},
      {"Triangle", [](int i) { return i < 16 ? i : 31 - i; }},
      {"Square 50%", [](int i) { return i < 16 ? 15 : 0; }},
      {"Sawtooth Up", [](int i) { return std::nearbyint(15.0 * i / 31); }},
      {"Sawtooth Dn", [](int i) { return std::nearbyint(15.0 * (31 - i) / 31); }},
      {"Organ",
       [&](int i) {
         return clamp(7.5 + 5 * std::sin(2 * pi * i / 32) + 2.5 * std::sin(4 * pi * i / 32));
       }},
  };
  // The size check keeps the indexed loop inside formulas, which must list the shapes in the
  // table's own order.
  ASSERT_EQ(WAVEFORMS.size(), std::size(formulas));
  for (std::size_t w = 0; w < WAVEFORMS.size(); ++w) {
    SCOPED_TRACE(formulas[w].name);
    EXPECT_EQ(WAVEFORMS[w].name, formulas[w].name);  // the window offers them in this order
    for (int i = 0; i < 32; ++i) {
      EXPECT_EQ(WAVEFORMS[w].samples[i], formulas[w].sample(i)) << "sample " << i;
    }
  }
  // The two Organ samples that hinge on the rounding.
  EXPECT_EQ(wave_shape("Organ")[8], 12);
  // In exact arithmetic both samples fall on a half (12.5 and 2.5), so these two checks pin the
  // values the table holds: 12 and 3.
  EXPECT_EQ(wave_shape("Organ")[24], 3);
}

// Codes follow table order: duty 0 to 3 from 12.5% up, and level 1 to 3 from 100% down.
TEST(Choices, LookUpCodesByExactName) {
  EXPECT_EQ(duty_code("12.5%"), 0);
  EXPECT_EQ(duty_code("25%"), 1);
  EXPECT_EQ(duty_code("50%"), 2);
  EXPECT_EQ(duty_code("75%"), 3);
  EXPECT_EQ(level_code("100%"), 1);
  EXPECT_EQ(level_code("50%"), 2);
  EXPECT_EQ(level_code("25%"), 3);
  EXPECT_EQ(wave_shape("Triangle")[15], 15);
  // Each tempo mode must round-trip through its name.
  for (const TempoMode mode : {TempoMode::exact, TempoMode::steady, TempoMode::timer})
    EXPECT_EQ(tempo_mode(name_of(mode)), mode);
  EXPECT_EQ(name_of(TempoMode::steady), "steady");
  EXPECT_EQ(engine("gbstudio"), Engine::gbstudio);
  EXPECT_EQ(name_of(Engine::hugedriver), "hugedriver");
}

// Each message quotes the valid names in table order. "sine" is refused although "Sine" exists, so
// lookups are case-sensitive.
TEST(Choices, UnknownNamesListTheValidOnes) {
  EXPECT_THAT([] { duty_code("50"); },
              ThrowsMessage<Error>(HasSubstr("\"12.5%\", \"25%\", \"50%\", \"75%\"")));
  EXPECT_THAT([] { level_code("75%"); },
              ThrowsMessage<Error>(HasSubstr("\"100%\", \"50%\", \"25%\"")));
  EXPECT_THAT([] { wave_shape("sine"); },
              ThrowsMessage<Error>(HasSubstr("Unknown waveform \"sine\"; valid: \"Sine\"")));
  EXPECT_THAT([] { tempo_mode("vblank"); },
              ThrowsMessage<Error>(HasSubstr("\"exact\", \"steady\", \"timer\"")));
}

}  // namespace
}  // namespace tessivar
