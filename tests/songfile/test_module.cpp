/*
 * Checks how module_bytes lays out a Module and what it refuses. The layout test reads instrument
 * fields, waves and tempo back at fixed offsets. It also shows that each stored pattern is written
 * once however many channels name it, and that the per-channel order lists follow the patterns.
 * The second test feeds values the tracker format cannot hold and expects an Error naming the
 * place and the value, with patterns and instruments counted from 1 and rows from 0.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/error.h"
#include "songfile/encode.h"
#include "songfile/module.h"
#include "support/song_reader.h"

namespace tessivar::songfile {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;
using testing_util::u32_at;
using testing_util::u8_at;

// One pattern shared by all four channels and played twice.
Module small_module() {
  Module m;
  m.patterns.resize(2);
  // Every channel plays 1, 2, 1, so pattern 1 is met twice in each list yet stored only once.
  for (auto& list : m.orders) list = {1, 2, 1};
  return m;
}

// NOISE_BANK is where the noise instrument bank starts; PATTERNS is where the first stored pattern
// starts, just after the word at 63618 that holds the stored pattern count (2 here).
constexpr std::size_t NOISE_BANK = 42322;
constexpr std::size_t PATTERNS = 63622;

TEST(ModuleBytes, WritesCellsInstrumentsTempoAndSharedPatterns) {
  Module m = small_module();
  m.patterns[1][5] = Cell{40, 3, Effect::note_cut, 0x04};
  m.patterns[1][6] = Cell{EMPTY_NOTE, 0, Effect::set_speed, 7};
  Instrument& hat = m.noise_instruments[2];
  hat.name = "Hat";
  hat.initial_volume = 9;
  hat.volume_sweep_direction = 1;
  hat.volume_sweep_change = 2;
  hat.noise_counter_step = 1;
  hat.length = 12;
  hat.length_enabled = true;
  m.waves[3][31] = 15;
  m.ticks_per_row = 5;
  m.timer_tempo = true;
  m.timer_divider = 200;

  const Bytes file = module_bytes(m);
  // Two patterns and three order entries per channel.
  ASSERT_EQ(file.size(), song_size(0) + 2 * PATTERN_SIZE + 4 * 4 * 3);

  // Index 2 is the third noise instrument; its name is a length-prefixed string field from h + 4
  // to h + 260, and the numeric fields set above follow at the offsets checked below.
  const std::size_t h = NOISE_BANK + 2 * INSTRUMENT_SIZE;
  EXPECT_EQ(u32_at(file, h), NOISE_INSTRUMENT);
  EXPECT_EQ(u8_at(file, h + 4), 3u);  // name length
  EXPECT_EQ(u32_at(file, h + 260), 12u);
  EXPECT_EQ(u8_at(file, h + 264), 1u);
  EXPECT_EQ(u8_at(file, h + 265), 9u);
  EXPECT_EQ(u32_at(file, h + 266), 1u);
  EXPECT_EQ(u8_at(file, h + 270), 2u);
  EXPECT_EQ(u32_at(file, h + 292), 1u);

  // Waves start at 63097 with 32 one-byte samples each, so wave 3 sample 31 is at 63097 + 96 + 31
  // = 63224.
  EXPECT_EQ(u8_at(file, 63097 + 3 * 32 + 31), 15u);
  // After the 16 waves (63097 + 512 = 63609) come ticks per row, the timer flag as one byte, the
  // timer divider and the stored pattern count.
  EXPECT_EQ(u32_at(file, 63609), 5u);
  EXPECT_EQ(u8_at(file, 63613), 1u);
  EXPECT_EQ(u32_at(file, 63614), 200u);
  EXPECT_EQ(u32_at(file, 63618), 2u);

  // Each pattern opens with its u32 number, then 64 cells of CELL_SIZE bytes: note, instrument, a
  // word left at 0, the effect code and a one-byte parameter.
  const std::size_t second = PATTERNS + PATTERN_SIZE;
  EXPECT_EQ(u32_at(file, second), 2u);
  const std::size_t cut = second + 4 + 5 * CELL_SIZE;
  EXPECT_EQ(u32_at(file, cut), 40u);
  EXPECT_EQ(u32_at(file, cut + 4), 3u);
  EXPECT_EQ(u32_at(file, cut + 8), 0u);
  // note_cut is stored as effect code 0xE and set_speed, below, as 0xF.
  EXPECT_EQ(u32_at(file, cut + 12), 0xEu);
  EXPECT_EQ(u8_at(file, cut + 16), 4u);
  const std::size_t speed = cut + CELL_SIZE;
  EXPECT_EQ(u32_at(file, speed), EMPTY_NOTE);
  EXPECT_EQ(u32_at(file, speed + 12), 0xFu);
  EXPECT_EQ(u8_at(file, speed + 16), 7u);

  // Every channel's list: 4 (three entries plus one), 1, 2, 1, 0.
  const std::size_t orders = PATTERNS + 2 * PATTERN_SIZE;
  // Each list is 20 bytes: the count word counts the closing 0 as well, so three entries give 4.
  for (std::size_t c = 0; c < 4; ++c) {
    const std::size_t at = orders + c * 20;
    EXPECT_EQ(u32_at(file, at), 4u);
    EXPECT_EQ(u32_at(file, at + 4), 1u);
    EXPECT_EQ(u32_at(file, at + 8), 2u);
    EXPECT_EQ(u32_at(file, at + 12), 1u);
    EXPECT_EQ(u32_at(file, at + 16), 0u);
  }
}

TEST(ModuleBytes, RefusesWhatTheTrackerCannotRead) {
  const struct {
    const char* name;
    std::function<void(Module&)> set;
    const char* message;
  } cases[] = {
      {"instrument 16", [](Module& m) { m.patterns[0][9].instrument = 16; },
       "pattern 1 row 9: instrument 16 is past the bank's 15"},
      {"note 72", [](Module& m) { m.patterns[1][0].note = 72; },
       "pattern 2 row 0: note 72 is not a note"},
      {"uneven orders", [](Module& m) { m.orders[3].pop_back(); },
       "Noise order list has 2 entries where Pulse 1 has 3"},
      {"missing pattern", [](Module& m) { m.orders[2][1] = 3; },
       "Wave order list names pattern 3, which the song does not have"},
      {"wave sample", [](Module& m) { m.waves[15][0] = 16; }, "wave 15 sample 16 does not fit"},
      {"instrument field", [](Module& m) { m.wave_instruments[4].wave_output_level = -1; },
       "wave instrument 5: wave output level -1 does not fit"},
      {"timer divider", [](Module& m) { m.timer_divider = -1; }, "timer divider -1 does not fit"},
  };
  // Each case changes one field of a fresh, valid module, so its message is the only reason left
  // for the throw.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Module m = small_module();
    c.set(m);
    EXPECT_THAT([&] { module_bytes(m); }, ThrowsMessage<Error>(HasSubstr(c.message)));
  }
}

}  // namespace
}  // namespace tessivar::songfile
