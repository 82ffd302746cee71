/*
 * Renders built songs to 16-bit PCM and checks them by measurement instead of exact samples:
 * interpolated upward zero crossings give a pitch, the spread of the gaps between crossings tells
 * noise from a tone, and all-zero samples mean silence. The channel mask in render's options
 * isolates channels, and a last test checks wav_bytes' 44-byte header and its little-endian
 * samples.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "module_builder.h"
#include "player/play_notes.h"
#include "player/render.h"
#include "player/tables.h"
#include "player/wav.h"

namespace tessivar::player {
namespace {

using namespace testing_util;

// The helpers turn sample indices into seconds with this rate, so they assume render's default
// output rate; the noise test compares render(m) with render(m, {RATE, 0x8}) sample for sample.
constexpr int RATE = 44100;

// Times of the upward zero crossings, interpolated between samples, in seconds.
std::vector<double> rising_crossings(const std::vector<std::int16_t>& pcm, std::size_t from,
                                     std::size_t to) {
  std::vector<double> out;
  for (std::size_t i = from + 1; i < to && i < pcm.size(); ++i) {
    if (pcm[i - 1] < 0 && pcm[i] >= 0) {
      // Linear interpolation between the negative sample and the next: −100 then 300 gives frac
      // 0.25, a crossing a quarter sample after i − 1.
      const double frac = -pcm[i - 1] / static_cast<double>(pcm[i] - pcm[i - 1]);
      out.push_back((static_cast<double>(i - 1) + frac) / RATE);
    }
  }
  return out;
}

double measured_hz(const std::vector<std::int16_t>& pcm, double from, double to) {
  const auto c = rising_crossings(pcm, static_cast<std::size_t>(from * RATE),
                                  static_cast<std::size_t>(to * RATE));
  if (c.size() < 2) return 0.0;
  // n crossings span n − 1 periods. For example, 11 crossings 0.025 s apart end to end give 400
  // Hz; fewer than two crossings give 0.
  return static_cast<double>(c.size() - 1) / (c.back() - c.front());
}

// The spread of the gaps between crossings over their mean: near 0 for a tone.
double crossing_irregularity(const std::vector<std::int16_t>& pcm) {
  const auto c = rising_crossings(pcm, 0, pcm.size());
  // At least three crossings are needed to get two gaps and a meaningful spread.
  if (c.size() < 3) return 0.0;
  std::vector<double> gaps;
  for (std::size_t i = 1; i < c.size(); ++i) gaps.push_back(c[i] - c[i - 1]);
  const double mean =
      std::accumulate(gaps.begin(), gaps.end(), 0.0) / static_cast<double>(gaps.size());
  double var = 0.0;
  for (const double g : gaps) var += (g - mean) * (g - mean);
  // Standard deviation of the gaps divided by their mean, so it does not depend on the pitch.
  return std::sqrt(var / static_cast<double>(gaps.size())) / mean;
}

bool silent(const std::vector<std::int16_t>& pcm) {
  for (const std::int16_t s : pcm) {
    if (s != 0) return false;
  }
  return true;
}

TEST(Render, OneNoteSoundsAtItsChannelsFrequencyForTheSongsLength) {
  const struct {
    const char* name;
    std::size_t channel;
    std::uint8_t note;
    double hz;
  } cases[] = {
      {"Pulse 1 A-5", 0, 33, pulse_hz(note_period(33))},
      {"Pulse 2 C-3", 1, 0, pulse_hz(note_period(0))},
      {"Pulse 1 B-8", 0, 71, pulse_hz(note_period(71))},
      {"Wave A-6", 2, 45, wave_hz(note_period(45))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Module m = blank_module(4);
    at(m, c.channel, 0) = note(c.note);
    const std::vector<std::int16_t> pcm = render(m);
    const double seconds = static_cast<double>(pcm.size()) / RATE;
    // At speed 4 a row is 4 ticks, and the song's 64 rows must match the PCM length within one
    // row.
    const double row = 4 / VBLANK_HZ;
    EXPECT_NEAR(seconds, 64 * row, row);
    // Measured from 0.5 s to 0.1 s before the end, away from the start and end of the sound, and
    // held to within 1%.
    EXPECT_NEAR(measured_hz(pcm, 0.5, seconds - 0.1), c.hz, c.hz * 0.01);
  }
}

TEST(Render, ASecondNoteChangesThePitchAtItsRow) {
  Module m = blank_module(6);
  at(m, 0, 0) = note(24);
  at(m, 0, 32) = note(36);
  const std::vector<std::int16_t> pcm = render(m);
  // Row 32 at speed 6 is tick 192. Both windows stay 0.05 s clear of the change so neither pitch
  // leaks into the other.
  const double change = 32 * 6 / VBLANK_HZ;
  EXPECT_NEAR(measured_hz(pcm, 0.2, change - 0.05), pulse_hz(note_period(24)), 1.0);
  EXPECT_NEAR(measured_hz(pcm, change + 0.05, change + 1.0), pulse_hz(note_period(36)), 2.0);
}

TEST(Render, DrumsSoundAsNoiseOnTheNoiseChannelOnly) {
  Module m = blank_module(6);
  m.noise_instruments[0].volume_sweep_direction = 1;
  m.noise_instruments[0].volume_sweep_change = 2;
  for (std::size_t r = 0; r < 64; r += 8) at(m, 3, r) = note(static_cast<std::uint8_t>(30 + r / 8));
  const std::vector<std::int16_t> all = render(m);
  // Mask 0x8 keeps only the noise channel; it must equal the full mix, and each other
  // single-channel mask must be silent.
  const std::vector<std::int16_t> noise = render(m, {RATE, 0x8});
  EXPECT_EQ(all, noise);
  for (const unsigned mask : {0x1u, 0x2u, 0x4u}) {
    SCOPED_TRACE(mask);
    EXPECT_TRUE(silent(render(m, {RATE, mask})));
  }
  EXPECT_FALSE(silent(noise));
  EXPECT_GT(crossing_irregularity(noise), 0.3);

  Module tone = blank_module(6);
  at(tone, 0, 0) = note(30);
  // A steady pulse tone has nearly equal crossing gaps, under 0.05, against noise's spread over
  // 0.3.
  EXPECT_LT(crossing_irregularity(render(tone)), 0.05);
}

TEST(Render, CutNoteFallsSilent) {
  Module m = blank_module(6);
  at(m, 0, 0) = note(30, 1, Effect::note_cut, 3);
  const std::vector<std::int16_t> pcm = render(m);
  // Sample index of the cut 3 ticks in; the samples before it must not be silent.
  const auto cut = static_cast<std::size_t>(3 / VBLANK_HZ * RATE);
  EXPECT_FALSE(silent({pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(cut)}));
  // The output filter lets the last step fade; well after it nothing is left.
  const auto later = cut + RATE / 2;
  // Half a second after the cut, no sample may reach magnitude 40.
  for (std::size_t i = later; i < pcm.size(); ++i) ASSERT_LT(std::abs(pcm[i]), 40) << i;
}

TEST(Wav, HeaderAndSamplesLittleEndian) {
  const std::string bytes = wav_bytes({1, -2, 0x1234}, 22050);
  // Three samples make 6 data bytes after the 44-byte header, and the RIFF size field is 36 + 6.
  ASSERT_EQ(bytes.size(), 44u + 6);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(bytes.substr(36, 4), "data");
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    // Reads four bytes little-endian, the byte at at + 3 being the most significant.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return v;
  };
  EXPECT_EQ(u32(4), 36u + 6);
  EXPECT_EQ(u32(24), 22050u);
  // Byte rate 44100 is 22050 × 2: two bytes per frame for 16-bit samples, matching the 16 in the
  // bits field at offset 34.
  EXPECT_EQ(u32(28), 44100u);
  EXPECT_EQ(u32(34) & 0xFFFF, 16u);
  EXPECT_EQ(u32(40), 6u);
  // Each sample is stored low byte first: 1 as 01 00, −2 as FE FF, 0x1234 as 34 12.
  EXPECT_EQ(bytes.substr(44), std::string("\x01\x00\xFE\xFF\x34\x12", 6));
}

}  // namespace
}  // namespace tessivar::player
