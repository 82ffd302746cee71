/*
 * Checks file conversion end to end: each test builds a MIDI file with the test MIDI builder,
 * converts it inside a temporary directory and reads the song's bytes back at fixed offsets. One
 * test pins the row and instrument of a note and shows that changing the speed alters only the
 * speed byte, leaving the bytes after it alike. Another shows that a failed conversion leaves an
 * existing output as it was and creates no file. The batch test shares one SongTargets across its
 * calls, so a song written earlier in the run, an input of the run and a sound path equal to its
 * song are all refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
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
  // 960 ticks at 96 per quarter note is ten quarters, which the comment below places on row 40.
  file.track().tempo(0, 250000).note_on(960, 72, 100).note_off(24, 72);
  file.write(dir / "late.mid");

  ConversionSettings cfg;
  convert_file(dir / "late.mid", dir / "late.uge", cfg);
  const std::string song = read_file(dir / "late.uge");
  ASSERT_EQ(song.size(), 68102u);
  // Pulse 1's first pattern starts after its u32 index; row 40 holds the note, instrument 1.
  const std::size_t cell = 63622 + 4 + 40 * 17;
  EXPECT_EQ(u8_at(song, cell), midi_to_uge(72, -1));
  EXPECT_EQ(u8_at(song, cell + 4), 1);

  // The speed is only written: the notes stay on their rows.
  cfg.ticks_per_row = 3;
  convert_file(dir / "late.mid", dir / "slow.uge", cfg);
  const std::string slow = read_file(dir / "slow.uge");
  // Every byte from 63613 onward matches the first song, so the patterns did not move with the
  // speed.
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
  // An existing output is written first, so it can be shown untouched after each failure.
  std::ofstream(dir / "song.uge") << "an earlier song";

  EXPECT_THAT([&] { convert_file(dir / "unended.mid", dir / "song.uge", {}); },
              ThrowsMessage<Error>(HasSubstr("No notes found in MIDI file.")));
  EXPECT_THAT([&] { convert_file(dir / "missing.mid", dir / "song.uge", {}); },
              ThrowsMessage<Error>(HasSubstr("missing.mid")));
  EXPECT_EQ(read_file(dir / "song.uge"), "an earlier song");
  // Only unended.mid and song.uge remain, so neither failure left a partial or temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// Both front ends convert each file of a batch so: the song named as asked or after its file, and
// nothing written that would replace a file of the run.
TEST(ConvertBatchFile, NamesTheSongAndWritesNothingOverAFileOfTheRun) {
  namespace fs = std::filesystem;
  const testing_util::TempDir temp("tessivar-convert");
  const fs::path& dir = temp.path();
  midi::File file(96);
  file.track().note_on(0, 60, 100).note_off(96, 60);
  file.write(dir / "My Tune.mid");
  file.write(dir / "other.mid");
  // The targets hold both inputs of the run; each call below is checked against them and against
  // the songs written before it.
  songfile::SongTargets targets({dir / "My Tune.mid", dir / "other.mid"});
  const struct {
    const char* name;
    std::optional<std::string> given;
    const char* song;
    const char* stored;
  } cases[] = {
      {"after its file", std::nullopt, "a.uge", "My Tune"},
      {"as given", std::string("Theme"), "b.uge", "Theme"},
      {"an empty name", std::string(), "c.uge", "untitled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fourth field is left empty here; the third is the name asked for, and an empty name is
    // stored as "untitled".
    convert_batch_file({dir / "My Tune.mid", dir / c.song, c.given, std::nullopt}, {}, targets);
    EXPECT_EQ(songfile::testing_util::shortstr_at(read_file(dir / c.song), 4), c.stored);
  }
  const std::string input = read_file(dir / "other.mid");
  EXPECT_THAT(
      [&] {
        // other.mid is an input of the run, so writing a song over it is refused, and the error
        // names it.
        convert_batch_file({dir / "My Tune.mid", dir / "other.mid", std::nullopt, std::nullopt}, {},
                           targets);
      },
      ThrowsMessage<Error>(HasSubstr("other.mid")));
  // A song written earlier in the run, and a sound over the song it renders.
  EXPECT_THAT(
      [&] {
        // a.uge was written by the first case above, so a second write to it is refused.
        convert_batch_file({dir / "other.mid", dir / "a.uge", std::nullopt, std::nullopt}, {},
                           targets);
      },
      ThrowsMessage<Error>(HasSubstr("a.uge")));
  EXPECT_THAT(
      [&] {
        // The sound path equals the song path, so the call throws before writing either.
        convert_batch_file({dir / "other.mid", dir / "d.uge", std::nullopt, dir / "d.uge"}, {},
                           targets);
      },
      ThrowsMessage<Error>(HasSubstr("d.uge")));
  // The refused write left the input byte for byte as it was.
  EXPECT_EQ(read_file(dir / "other.mid"), input);
  EXPECT_FALSE(fs::exists(dir / "d.uge"));
}

}  // namespace
}  // namespace tessivar
