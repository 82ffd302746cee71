#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>

#include "base/error.h"
#include "songfile/export_size.h"
#include "songfile/module.h"

namespace tessivar::songfile {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// The fixed part of every export: descriptor 21, order count 1, sixteen empty routines.
constexpr std::size_t FIXED = 21 + 1 + 16;

Module module_with(std::size_t patterns, const std::vector<std::int64_t>& order) {
  Module m;
  m.patterns.resize(patterns);
  for (auto& list : m.orders) list = order;
  return m;
}

TEST(ExportSize, IdenticalPatternsAreStoredOnceWhateverTheirNumber) {
  // Three patterns, two of them empty: the four channels of two orders name 2 distinct ones.
  Module m = module_with(3, {1, 2});
  m.patterns[2][0].note = 30;
  m.orders[0] = {3, 2};
  const ExportSize size = export_size(m);
  EXPECT_EQ(size.patterns, 2u);
  EXPECT_EQ(size.orders, 2u);
  EXPECT_EQ(size.bytes, FIXED + 4 * 2 * 2 + 2 * 192);
  EXPECT_TRUE(size.fits_one_bank());
  EXPECT_TRUE(size.orders_fit());
}

TEST(ExportSize, InstrumentsAndWavesUpToTheHighestUsedByTheChannelThatMeetsAPatternFirst) {
  Module m = module_with(3, {1, 2, 3});
  m.orders[0] = {1, 1, 1};
  m.orders[1] = {1, 1, 1};
  m.orders[2] = {2, 2, 2};
  m.orders[3] = {3, 3, 1};
  m.patterns[0][0] = Cell{20, 4, Effect::arpeggio, 0};  // duty instruments 1..4
  m.patterns[1][0] = Cell{20, 2, Effect::arpeggio, 0};  // wave instrument 2 plays wave 5
  m.patterns[1][1] = Cell{20, 1, Effect::arpeggio, 0};
  m.wave_instruments[1].wave_index = 5;
  m.wave_instruments[2].wave_index = 9;                 // not played: its wave is not exported
  m.patterns[2][0] = Cell{20, 7, Effect::arpeggio, 0};  // noise instruments 1..7
  m.noise_instruments[6].subpattern_enabled = true;
  m.noise_instruments[7].subpattern_enabled = true;  // instrument 8 is past the highest
  // Pulse 1 meets pattern 1 first, so its instrument 4 counts as a duty instrument only, even
  // where Noise plays it.
  const ExportSize size = export_size(m);
  EXPECT_EQ(size.patterns, 3u);
  EXPECT_EQ(size.bytes, FIXED + 4 * 2 * 3 + 3 * 192 + 6 * (4 + 2 + 7) + 96 + 16 * 6);
}

TEST(ExportSize, GBStudioStoresEveryInstrumentSubPatternAndWaveButNoRoutines) {
  // As GB Studio writes a song into the game: the descriptor and order count, the order lists,
  // each distinct pattern, all 3 x 15 instruments, each enabled sub-pattern (32 rows of 3 bytes,
  // used or not) and all 16 waves; the routines are the engine's.
  Module m = module_with(3, {1, 2, 3});
  m.patterns[0][0] = Cell{20, 4, Effect::arpeggio, 0};
  m.patterns[1][0] = Cell{20, 2, Effect::arpeggio, 0};
  m.noise_instruments[7].subpattern_enabled = true;  // not played: GB Studio stores it all the same
  m.duty_instruments[14].subpattern_enabled = true;
  const ExportSize tracker = export_size(m);
  const ExportSize game = export_size(m, ExportLayout::gbstudio);
  EXPECT_EQ(game.patterns, tracker.patterns);
  EXPECT_EQ(game.orders, 3u);
  EXPECT_EQ(game.bytes, 21 + 1 + 4 * 2 * 3 + 3 * 192 + 45 * 6 + 2 * 96 + 16 * 16);
  EXPECT_GT(game.bytes, tracker.bytes);
  EXPECT_EQ(size_text(game), "size: " + std::to_string(game.bytes) +
                                 " bytes as GB Studio stores it, fits one 16 KiB bank; 3 orders");
  ExportSize past = game;
  past.bytes = ROM_BANK_BYTES + 1;
  EXPECT_THAT(export_warnings(past), ElementsAre(HasSubstr("16385 bytes as GB Studio stores it, "
                                                           "more than one 16 KiB bank")));
}

TEST(ExportSize, OrderCountWrapsInOneByte) {
  const std::pair<std::size_t, std::size_t> cases[] = {{1, 1},    {127, 127}, {128, 128}, {129, 1},
                                                       {168, 40}, {434, 50},  {256, 128}};
  for (const auto& [orders, played] : cases) EXPECT_EQ(orders_played(orders), played) << orders;
}

TEST(ExportSize, WarnsPastOneBankAndPast127Orders) {
  ExportSize size;
  size.bytes = ROM_BANK_BYTES;
  size.orders = 127;
  EXPECT_TRUE(export_warnings(size).empty());
  size.bytes = 19090;
  size.orders = 434;
  size.orders_played = 50;
  EXPECT_THAT(export_warnings(size),
              ElementsAre(HasSubstr("19090 bytes as the tracker exports it, more than one 16 KiB"),
                          HasSubstr("434 orders: the driver plays only 50 of them")));
  EXPECT_EQ(size_text(size), "size: 19090 bytes as exported, passes one 16 KiB bank; 434 orders");
}

TEST(ExportSize, RefusesUnevenOrderLists) {
  Module m = module_with(1, {1});
  m.orders[3] = {1, 1};
  EXPECT_THROW(export_size(m), Error);
}

}  // namespace
}  // namespace tessivar::songfile
