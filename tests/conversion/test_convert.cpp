#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/error.h"
#include "conversion/conversion.h"
#include "songfile/note_code.h"
#include "support/midi_builder.h"
#include "support/song_reader.h"
#include "support/temp_dir.h"

namespace tessivar {
namespace {

using songfile::midi_to_uge;
using songfile::testing_util::read_file;
using songfile::testing_util::u8_at;
using testing::HasSubstr;
using testing::ThrowsMessage;

TEST(Convert, WritesTheSongFromTheFile) {
  namespace fs = std::filesystem;
  const testing_util::TempDir temp("tessivar-convert");
  const fs::path& dir = temp.path();
  midi::File file(96);
  file.track().tempo(0, 250000).note_on(960, 72, 100).note_off(24, 72);
  file.write(dir / "late.mid");

  ConversionSettings cfg;
  convert(dir / "late.mid", dir / "late.uge", cfg);
  const std::string song = read_file(dir / "late.uge");
  ASSERT_EQ(song.size(), 68102u);
  // Pulse 1's first pattern starts after its u32 index; row 40 holds the note, instrument 1.
  const std::size_t cell = 63622 + 4 + 40 * 17;
  EXPECT_EQ(u8_at(song, cell), midi_to_uge(72, -1));
  EXPECT_EQ(u8_at(song, cell + 4), 1);

  // The speed is only written: the notes stay on their rows.
  cfg.ticks_per_row = 3;
  convert(dir / "late.mid", dir / "slow.uge", cfg);
  const std::string slow = read_file(dir / "slow.uge");
  EXPECT_EQ(slow.substr(63613), song.substr(63613));
  EXPECT_EQ(u8_at(slow, 63609), 3);
}

TEST(Convert, FailsBeforeTouchingTheOutput) {
  namespace fs = std::filesystem;
  const testing_util::TempDir temp("tessivar-convert");
  const fs::path& dir = temp.path();
  midi::File unended(96);
  unended.track().note_on(0, 60, 100);
  unended.write(dir / "unended.mid");
  std::ofstream(dir / "song.uge") << "an earlier song";

  EXPECT_THAT([&] { convert(dir / "unended.mid", dir / "song.uge", {}); },
              ThrowsMessage<Error>(HasSubstr("No notes found in MIDI file.")));
  EXPECT_THAT([&] { convert(dir / "missing.mid", dir / "song.uge", {}); },
              ThrowsMessage<Error>(HasSubstr("missing.mid")));
  EXPECT_EQ(read_file(dir / "song.uge"), "an earlier song");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace tessivar
