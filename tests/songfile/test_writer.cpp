/*
 * Checks song_bytes, which turns a Song of four note columns into a tracker file, and write_module
 * and detail::write_file, which put those bytes on disk. The layout tests read fields back at
 * fixed offsets, and each channel gets its own run of patterns and its own order list. The writing
 * tests expect a temporary file beside the target that is filled, flushed, closed and renamed over
 * the target, then a flush of the folder. Any failure or exception on the way removes the
 * temporary file and leaves the old song in place. FailingOps and small SystemFileOps subclasses
 * replace single steps to force failures, refusals, name clashes and departed processes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include "base/error.h"
#include "songfile/encode.h"
#include "songfile/song.h"
#include "songfile/write_file.h"
#include "support/song_reader.h"
#include "support/temp_dir.h"

namespace tessivar::songfile {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::ThrowsMessage;
using testing_util::all_zero;
using testing_util::shortstr_at;
using testing_util::u32_at;
using testing_util::u8_at;

// Builds a song with the given number of patterns per channel and every row of all four columns
// empty.
Song empty_song(std::size_t patterns) {
  Song song;
  song.patterns = patterns;
  for (auto& column : song.grid) column.assign(patterns * ROWS_PER_PATTERN, EMPTY_NOTE);
  return song;
}

// The duty, wave and noise banks start at these offsets and hold 15 instruments of 1385 bytes
// each, numbered from 1; the noise bank ends at 42322 + 20775 = 63097, where the waves begin.
std::size_t instrument_at(std::size_t bank, std::size_t number) {
  const std::size_t banks[] = {772, 21547, 42322};
  return banks[bank] + (number - 1) * 1385;
}

// Stored patterns are numbered from 1 and are 1092 bytes each: a u32 number and 64 cells of 17
// bytes.
std::size_t pattern_at(std::size_t index) {
  return 63622 + (index - 1) * 1092;
}

// Skips the pattern's 4-byte number, then 17 bytes per row.
std::size_t cell_at(std::size_t index, std::size_t row) {
  return pattern_at(index) + 4 + row * 17;
}

TEST(SongBytes, PutsEveryPartAtItsOffset) {
  Song song = empty_song(1);
  // The test expects the two-byte UTF-8 é to come back as a single '?'.
  song.name = "Caf\xC3\xA9";
  song.artist = "Me";
  song.comment = "";
  song.p1_duty = 3;
  song.p1_volume = 200;
  song.p2_duty = 1;
  song.p2_volume = 7;
  song.wave_level = 3;
  for (std::size_t i = 0; i < 32; ++i)
    song.wave[i] = static_cast<std::uint8_t>(i < 16 ? i : 31 - i);
  song.ticks_per_row = 300;

  const Bytes file = song_bytes(song);
  // With one pattern per channel, the size is 63718 bytes that any song has plus 4384 for the four
  // patterns and their order entries.
  ASSERT_EQ(file.size(), 68102u);
  EXPECT_EQ(u32_at(file, 0), 6u);
  // Name, artist and comment are 256-byte fields at 4, 260 and 516; the first instrument bank
  // begins right after them, at 772.
  EXPECT_EQ(shortstr_at(file, 4), "Caf?");
  EXPECT_EQ(shortstr_at(file, 260), "Me");
  EXPECT_TRUE(all_zero(file, 516, 256)) << "empty comment";

  struct Instrument {
    const char* name;
    std::size_t bank;
    std::size_t number;
    std::uint32_t type;
    const char* text;
    unsigned volume;
    unsigned duty;
    std::uint32_t level;
  };
  // Only Pulse 1, Pulse 2 and wave instrument 1 carry the song's own settings; every spare
  // instrument gets volume 15 and duty 2, while every wave instrument takes the song's wave level,
  // 3 here.
  std::vector<Instrument> instruments = {
      {"Pulse 1", 0, 1, 0, "Pulse 1", 200, 3, 0},
      {"Pulse 2", 0, 2, 0, "Pulse 2", 7, 1, 0},
      {"Wave 1", 1, 1, 1, "Bass", 15, 2, 3},
  };
  for (std::size_t n = 3; n <= 15; ++n)
    instruments.push_back({"spare duty", 0, n, 0, "", 15, 2, 0});
  for (std::size_t n = 2; n <= 15; ++n)
    instruments.push_back({"spare wave", 1, n, 1, "", 15, 2, 3});
  for (std::size_t n = 1; n <= 15; ++n) instruments.push_back({"noise", 2, n, 2, "", 15, 2, 0});
  for (const Instrument& i : instruments) {
    SCOPED_TRACE(std::string(i.name) + " #" + std::to_string(i.number));
    const std::size_t at = instrument_at(i.bank, i.number);
    EXPECT_EQ(u32_at(file, at), i.type);
    EXPECT_EQ(shortstr_at(file, at + 4), i.text);
    EXPECT_EQ(u8_at(file, at + 265), i.volume);
    EXPECT_EQ(u8_at(file, at + 283), i.duty);
    EXPECT_EQ(u32_at(file, at + 284), i.level);
    // The first sub-pattern row of every instrument holds 90, the same code an empty pattern cell
    // gets.
    EXPECT_EQ(u32_at(file, at + 297), 90u) << "first sub-pattern row";
  }

  // Wave 0 holds the song's 32 samples; the other 15 waves stay zero.
  EXPECT_EQ(file.substr(63097, 32), std::string(song.wave.begin(), song.wave.end()));
  EXPECT_TRUE(all_zero(file, 63129, 15 * 32)) << "waves 1 to 15";
  EXPECT_EQ(u32_at(file, 63609), 300u);
  // For a Song the timer flag is off and the divider is 1, and 4 patterns are stored, one per
  // channel.
  EXPECT_EQ(u8_at(file, 63613), 0u);
  EXPECT_EQ(u32_at(file, 63614), 1u);
  EXPECT_EQ(u32_at(file, 63618), 4u);
  for (std::size_t index = 1; index <= 4; ++index) {
    EXPECT_EQ(u32_at(file, pattern_at(index)), index);
  }
  // The file ends in 16 routines of 4 zero bytes each.
  EXPECT_TRUE(all_zero(file, file.size() - 64, 64)) << "16 empty routines";
}

TEST(SongBytes, PlacesNotesByChannelAndPatternWithTheChannelInstrument) {
  Song song = empty_song(2);
  // 70 = 64 + 6, so row 70 of a column is row 6 of that channel's second pattern.
  song.grid[0][70] = 0;    // Pulse 1, 2nd pattern, row 6; code 0 is a real note
  song.grid[1][0] = 45;    // Pulse 2, 1st pattern, row 0
  song.grid[2][127] = 71;  // Wave, 2nd pattern, last row

  const Bytes file = song_bytes(song);
  ASSERT_EQ(file.size(), 63718u + 4384u * 2);
  // Patterns are not shared here: channel c owns patterns c * n + 1 to c * n + n, so with n = 2
  // Pulse 2 has 3 and 4, and Wave has 5 and 6.
  EXPECT_EQ(u32_at(file, 63618), 8u);
  for (std::size_t index = 1; index <= 8; ++index) {
    EXPECT_EQ(u32_at(file, pattern_at(index)), index);
  }

  struct Cell {
    const char* name;
    std::size_t pattern;
    std::size_t row;
    std::uint32_t note;
    std::uint32_t instrument;
  };
  // A note cell carries its channel's instrument: 1 in the duty bank for Pulse 1, 2 for Pulse 2,
  // and 1 in the wave bank for Wave. An empty cell holds note 90 and instrument 0.
  const Cell cells[] = {
      {"Pulse 1 note", 2, 6, 0, 1},  {"Pulse 1 empty", 2, 5, 90, 0}, {"Pulse 1 empty", 1, 6, 90, 0},
      {"Pulse 2 note", 3, 0, 45, 2}, {"Wave note", 6, 63, 71, 1},    {"Wave empty", 5, 63, 90, 0},
      {"Noise empty", 8, 0, 90, 0},
  };
  for (const Cell& c : cells) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(u32_at(file, cell_at(c.pattern, c.row)), c.note);
    EXPECT_EQ(u32_at(file, cell_at(c.pattern, c.row) + 4), c.instrument);
  }

  // Each channel's order list: count 3, its two patterns, 0. The Wave list is 3, 5, 6, 0.
  const std::size_t orders = pattern_at(9);
  // The order lists follow the 8 patterns directly, at pattern_at(9), as 4 words per channel.
  const std::uint32_t expected[] = {3, 1, 2, 0, 3, 3, 4, 0, 3, 5, 6, 0, 3, 7, 8, 0};
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(u32_at(file, orders + 4 * i), expected[i]) << "order u32 #" << i;
  }
  // 64 bytes of order lists and 64 bytes of routines end the file.
  EXPECT_EQ(orders + 64 + 64, file.size());
}

TEST(SongBytes, SizeGrowsBy4384PerPattern) {
  for (const std::size_t n : {1u, 2u, 3u, 1024u}) {
    SCOPED_TRACE("N = " + std::to_string(n));
    const Bytes file = song_bytes(empty_song(n));
    // Each added pattern per channel brings 4 x 1092 bytes of patterns and one 4-byte entry in
    // each of the 4 order lists: 4368 + 16 = 4384.
    EXPECT_EQ(file.size(), 63718u + 4384u * n);
    EXPECT_EQ(u32_at(file, 63618), 4 * n);
    EXPECT_EQ(u32_at(file, pattern_at(4 * n)), 4 * n);
    // The first order list's count sits just after the last pattern and is n + 1, since it counts
    // the closing 0.
    EXPECT_EQ(u32_at(file, pattern_at(4 * n + 1)), n + 1) << "first order list count";
  }
}

// Volume 16 and 255, duty 255 and ticks per row up to 2^32 - 1 are written unchanged: only the
// field's width, one byte or a u32, limits them.
TEST(SongBytes, WritesEveryValueThatFitsItsField) {
  struct Case {
    const char* name;
    std::function<void(Song&)> set;
    std::size_t offset;
    bool wide;
    std::uint32_t expected;
  };
  const std::size_t p1 = instrument_at(0, 1);
  const std::size_t p2 = instrument_at(0, 2);
  const Case cases[] = {
      {"volume 16", [](Song& s) { s.p1_volume = 16; }, p1 + 265, false, 16},
      {"volume 255", [](Song& s) { s.p2_volume = 255; }, p2 + 265, false, 255},
      {"volume 0", [](Song& s) { s.p1_volume = 0; }, p1 + 265, false, 0},
      {"duty 255", [](Song& s) { s.p2_duty = 255; }, p2 + 283, false, 255},
      {"ticks per row 0", [](Song& s) { s.ticks_per_row = 0; }, 63609, true, 0},
      {"ticks per row 300", [](Song& s) { s.ticks_per_row = 300; }, 63609, true, 300},
      {"ticks per row 2^32 - 1", [](Song& s) { s.ticks_per_row = 4294967295; }, 63609, true,
       4294967295},
      {"wave level 0", [](Song& s) { s.wave_level = 0; }, instrument_at(1, 15) + 284, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Song song = empty_song(1);
    c.set(song);
    const Bytes file = song_bytes(song);
    EXPECT_EQ(c.wide ? u32_at(file, c.offset) : u8_at(file, c.offset), c.expected);
  }
}

// Each case breaks one setting of a one-pattern song, and the message must name the setting, the
// value and the field's range.
TEST(SongBytes, RefusesWhatDoesNotFitNamingTheSetting) {
  struct Case {
    const char* name;
    std::function<void(Song&)> set;
    const char* message;
  };
  // A column must have exactly 64 rows per pattern, and longer ones are refused like shorter ones.
  // The pattern limit follows from the u32 at 63618 holding 4n: 4 x 1073741824 = 2^32 does not
  // fit, while 4 x 1073741823 does.
  const Case cases[] = {
      {"Pulse 1 volume 256", [](Song& s) { s.p1_volume = 256; },
       "Pulse 1 volume 256 does not fit its field (0 to 255)"},
      {"Pulse 2 volume -1", [](Song& s) { s.p2_volume = -1; },
       "Pulse 2 volume -1 does not fit its field (0 to 255)"},
      {"Pulse 1 duty", [](Song& s) { s.p1_duty = 256; }, "Pulse 1 duty 256 does not fit"},
      {"Pulse 2 duty", [](Song& s) { s.p2_duty = -1; }, "Pulse 2 duty -1 does not fit"},
      {"wave level", [](Song& s) { s.wave_level = -1; }, "wave level -1 does not fit"},
      {"ticks per row 2^32", [](Song& s) { s.ticks_per_row = 4294967296; },
       "ticks per row 4294967296 does not fit its field (0 to 4294967295)"},
      {"ticks per row -1", [](Song& s) { s.ticks_per_row = -1; },
       "ticks per row -1 does not fit its field (0 to 4294967295)"},
      {"short column", [](Song& s) { s.grid[2].resize(63); },
       "Wave column has 63 rows where 1 patterns need 64"},
      {"long column", [](Song& s) { s.grid[3].resize(128); },
       "Noise column has 128 rows where 1 patterns need 64"},
      {"too many patterns", [](Song& s) { s.patterns = 1073741824; },
       "pattern count 1073741824 per channel does not fit the file (at most 1073741823)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Song song = empty_song(1);
    c.set(song);
    EXPECT_THAT([&] { song_bytes(song); }, ThrowsMessage<Error>(HasSubstr(c.message)));
  }
}

// Reads a whole file as raw bytes, with no newline translation.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
// Sorted, since directory_iterator gives no order.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}
// The system's text for an error code, which the writer's messages end with.
std::string reason(std::errc e) {
  return std::make_error_code(e).message();
}

// A fresh folder per test, removed afterwards.
class WriteSong : public testing::Test {
 protected:
  // Declared before dir_, so it is built first and dir_ can take its path.
  tessivar::testing_util::TempDir temp_{"tessivar-write"};
  const fs::path dir_ = temp_.path();
};

TEST_F(WriteSong, ReplacesAnExistingFileWithExactlyTheSongBytes) {
  const fs::path target = dir_ / "song.uge";
  // 200000 bytes is more than the 72486 bytes of the two-pattern song, so any tail left
  // untruncated would show in the comparison.
  put(target, std::string(200000, 'x'));  // longer than the song: nothing of it may remain
  Song song = empty_song(2);
  song.grid[0][3] = 10;
  // Carriage returns and newlines in the name must reach the disk unchanged, which only a binary
  // write gives.
  song.name = "line\r\nend\n";  // raw bytes, no newline translation

  write_module(target, to_module(song));
  EXPECT_EQ(read(target), song_bytes(song));
  // No temporary file remains after a successful write.
  EXPECT_THAT(names_in(dir_), testing::ElementsAre("song.uge"));
}

TEST_F(WriteSong, AValueThatDoesNotFitLeavesTheDiskUntouched) {
  const fs::path target = dir_ / "song.uge";
  put(target, "old song");
  Song song = empty_song(1);
  song.p1_volume = 256;

  // The value is checked before anything is created, so both the old bytes and the folder listing
  // stay as they were.
  EXPECT_THAT([&] { write_module(target, to_module(song)); },
              ThrowsMessage<Error>(HasSubstr("Pulse 1 volume 256")));
  EXPECT_EQ(read(target), "old song");
  EXPECT_THAT(names_in(dir_), testing::ElementsAre("song.uge"));
}

TEST_F(WriteSong, ReportsTheSystemReasonWhenThePathCannotTakeAFile) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path&)> prepare;
    std::string reason;
  };
#ifdef _WIN32
  // Windows gives one reason for both: ERROR_PATH_NOT_FOUND.
  const std::string missing_folder = std::error_code(3, std::system_category()).message();
  const std::string file_as_folder = missing_folder;
#else
  const std::string missing_folder = reason(std::errc::no_such_file_or_directory);
  const std::string file_as_folder = reason(std::errc::not_a_directory);
#endif
  const Case cases[] = {
      {"folder missing", [](const fs::path& d) { return d / "missing" / "song.uge"; },
       missing_folder},
      {"parent is a file",
       [](const fs::path& d) {
         put(d / "plain", "kept");
         return d / "plain" / "song.uge";
       },
       file_as_folder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs in its own sub folder, so its before and after listings hold only its own
    // files.
    const fs::path dir = dir_ / c.name;
    fs::create_directory(dir);
    const fs::path target = c.prepare(dir);
    const auto before = names_in(dir);

    EXPECT_THAT(
        [&] { write_module(target, to_module(empty_song(1))); },
        ThrowsMessage<Error>(HasSubstr("Cannot write " + target.string() + ": " + c.reason)));
    EXPECT_EQ(names_in(dir), before) << "no temporary file left behind";
  }
  // The plain file standing where a folder was expected keeps its content.
  EXPECT_EQ(read(dir_ / "parent is a file" / "plain"), "kept");
}

// What a song must never replace: the write is refused before anything is created, and what
// stands at the path stays as it was.
void expect_refused(const fs::path& target, const std::string& message) {
  const fs::path folder = target.parent_path();
  const auto before = names_in(folder);
  // symlink_status sees a link as a link rather than as what it points to, so a link replaced by a
  // file would show as a changed type.
  const fs::file_type type = fs::symlink_status(target).type();

  EXPECT_THAT([&] { write_module(target, to_module(empty_song(1))); },
              ThrowsMessage<Error>(HasSubstr("Cannot write " + target.string() + ": " + message)));
  EXPECT_EQ(names_in(folder), before) << "nothing created beside it";
  EXPECT_EQ(fs::symlink_status(target).type(), type);
}

TEST_F(WriteSong, ReplacesOnlyRegularFiles) {
  const fs::path folder = dir_ / "song.uge";
  fs::create_directory(folder);
  put(folder / "inside", "kept");
  // A folder at the target path is refused, and its contents are kept.
  expect_refused(folder, "it is a folder");
  EXPECT_EQ(read(folder / "inside"), "kept");

#ifndef _WIN32
  const fs::path pipe = dir_ / "pipe.uge";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  expect_refused(pipe, "it is a named pipe");

  const fs::path link = dir_ / "link.uge";
  fs::create_symlink("pipe.uge", link);
  // Through a link, the message names the resolved path and what is there.
  expect_refused(link, "it links to " + pipe.string() + ", which is a named pipe");
#endif
}

#ifndef _WIN32
TEST_F(WriteSong, NeverReplacesADevice) {
  const fs::path device = dir_ / "null.uge";
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "creating a device node needs root";
  }
  expect_refused(device, "it is a device");
  // After the refusal the node must still be a character device with the same device numbers.
  struct stat after {};
  ASSERT_EQ(::stat(device.c_str(), &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, makedev(1, 3));
}
#endif

TEST_F(WriteSong, WritesWhereASymbolicLinkPointsAndKeepsTheLink) {
  const fs::path out = dir_ / "out";
  const fs::path songs = dir_ / "songs";
  const fs::path link = out / "a.uge";
  struct Case {
    const char* name;
    std::string link_text;
    fs::path pointee;
    bool existed;
  };
  // Relative link text is resolved from the link's folder, out, so ../songs reaches songs.
  const Case cases[] = {
      {"relative link to a song", "../songs/real.uge", songs / "real.uge", true},
      {"absolute link to a song", (songs / "real.uge").string(), songs / "real.uge", true},
      {"link to a link", "chain.uge", songs / "real.uge", true},
      {"link to no file yet", "../songs/new.uge", songs / "new.uge", false},
  };
  Song song = empty_song(1);
  song.name = "new";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The folders are rebuilt for every case, so one case's files cannot affect the next.
    fs::remove_all(out);
    fs::remove_all(songs);
    fs::create_directories(out);
    fs::create_directories(songs);
    put(songs / "real.uge", "old song");
    try {
      fs::create_symlink("../songs/real.uge", out / "chain.uge");
      // In the link-to-a-link case, a.uge points at chain.uge, which in turn points at the real
      // song.
      fs::create_symlink(c.link_text, link);
    } catch (const fs::filesystem_error& e) {
      // GTEST_SKIP returns from the whole test, so the remaining cases are skipped too.
      GTEST_SKIP() << "no symbolic links here: " << e.what();
    }

    write_module(link, to_module(song));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(fs::read_symlink(link).string(), c.link_text);
    EXPECT_EQ(read(c.pointee), song_bytes(song));
    EXPECT_THAT(names_in(out), testing::ElementsAre("a.uge", "chain.uge"));
    // An existing pointee is replaced with no new name left beside it; a missing one is created,
    // and real.uge stays untouched.
    if (c.existed) {
      EXPECT_THAT(names_in(songs), testing::ElementsAre("real.uge"));
    } else {
      EXPECT_THAT(names_in(songs), testing::ElementsAre("new.uge", "real.uge"));
      EXPECT_EQ(read(songs / "real.uge"), "old song");
    }
  }

  // Two links that point at each other never reach a file, and the write fails with the system's
  // too-many-levels reason.
  fs::create_symlink("loop-b.uge", out / "loop-a.uge");
  fs::create_symlink("loop-a.uge", out / "loop-b.uge");
  EXPECT_THAT(
      [&] { write_module(out / "loop-a.uge", to_module(song)); },
      ThrowsMessage<Error>(HasSubstr("Cannot write " + (out / "loop-a.uge").string() + ": " +
                                     reason(std::errc::too_many_symbolic_link_levels))));
}

// A song the user has made read-only is kept, directly or through a link, though the rename
// that replaces songs could replace it, as cp would keep it.
TEST_F(WriteSong, KeepsASongTheUserHasMadeReadOnly) {
  // may_replace answers false for every path, standing in for a song the user made read-only.
  class ReadOnly : public detail::SystemFileOps {
   public:
    bool may_replace(const fs::path&) noexcept override { return false; }
  } ops;
  const fs::path target = dir_ / "song.uge";
  put(target, "old song");
  EXPECT_THAT(
      [&] { detail::write_file(target, "new song", ops); },
      ThrowsMessage<Error>(HasSubstr("Cannot write " + target.string() + ": it is read-only")));
  try {
    fs::create_symlink("song.uge", dir_ / "link.uge");
    EXPECT_THAT([&] { detail::write_file(dir_ / "link.uge", "new song", ops); },
                ThrowsMessage<Error>(
                    HasSubstr(": it links to " + target.string() + ", which is read-only")));
  } catch (const fs::filesystem_error&) {  // no symbolic links here
  }
  EXPECT_EQ(read(target), "old song");
  // Only a file there can be read-only: a new song is written.
  detail::write_file(dir_ / "new.uge", "new song", ops);
  EXPECT_EQ(read(dir_ / "new.uge"), "new song");

  // The system's own answer: write permission for this process (root has it for every file).
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
#ifdef _WIN32
  const bool writable = false;
#else
  const bool writable = ::geteuid() == 0;
#endif
  detail::SystemFileOps system;
  // SystemFileOps::may_replace asks the system about the existing file; a path with nothing there
  // counts as replaceable.
  EXPECT_EQ(system.may_replace(target), writable);
  EXPECT_TRUE(system.may_replace(dir_ / "missing.uge"));
  // Giving the owner write permission back turns the answer to true.
  fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_TRUE(system.may_replace(target));
}

#ifndef _WIN32
TEST_F(WriteSong, AReplacedSongKeepsItsPermissionsAndANewOneGetsTheDefault) {
  const fs::path target = dir_ / "song.uge";
  const auto mode_of = [](const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    // Masks off the file type bits, keeping the permission, setuid, setgid and sticky bits.
    return st.st_mode & 07777;
  };
  // Replacing goes through a new file, yet each of these modes must carry over from the old song
  // while the contents become the new song.
  for (const mode_t mode : {0600, 0640, 0604, 0755}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    put(target, "old song");
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    write_module(target, to_module(empty_song(1)));
    EXPECT_EQ(mode_of(target), mode);
    EXPECT_EQ(read(target), song_bytes(empty_song(1)));
  }

  // umask can only be read by setting it, so a value is set and the old one is restored at once.
  const mode_t umask_now = ::umask(022);
  ::umask(umask_now);
  write_module(dir_ / "new.uge", to_module(empty_song(1)));
  // A new song gets the usual default, 0666 less the umask bits.
  EXPECT_EQ(mode_of(dir_ / "new.uge"), 0666 & ~umask_now);

  // Only root can give a file to another user, so owner and group are checked only there;
  // replacing must keep both.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(target.c_str(), 1234, 5678), 0);
    write_module(target, to_module(empty_song(1)));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
  }
}
#endif

// The real file system, except for one step that fails the way a full disk, a failing device or a
// refused rename would. Every step is logged.
class FailingOps : public detail::SystemFileOps {
 public:
  // Each value names the step that fails; none lets every step run for real and only logs them.
  enum class Step { none, write_part, flush, close, replace, flush_folder, throw_in_write };

  explicit FailingOps(Step step) : step_(step) {}

  // Records each path asked for, so tests can check where the temporary file was put and that it
  // is gone afterwards.
  std::error_code create_new(const fs::path& path) override {
    steps.push_back("create");
    created.push_back(path);
    return SystemFileOps::create_new(path);
  }
  void copy_permissions(const fs::path& like) noexcept override {
    steps.push_back("copy permissions");
    SystemFileOps::copy_permissions(like);
  }
  std::error_code write(std::string_view bytes) override {
    steps.push_back("write");
    if (step_ == Step::throw_in_write) throw std::bad_alloc();
    if (step_ != Step::write_part) return SystemFileOps::write(bytes);
    // Writes half the bytes for real, then reports a full disk, leaving a partly written temporary
    // file to clean up.
    const std::error_code ec = SystemFileOps::write(bytes.substr(0, bytes.size() / 2));
    if (ec) return ec;
    return std::make_error_code(std::errc::no_space_on_device);
  }
  std::error_code flush() override {
    steps.push_back("flush");
    // The real flush runs first, so the file is in its true state when the failure is reported.
    const std::error_code ec = SystemFileOps::flush();
    if (step_ == Step::flush) return std::make_error_code(std::errc::io_error);
    return ec;
  }
  std::error_code close() override {
    steps.push_back("close");
    const std::error_code ec = SystemFileOps::close();
    // Only the first close reports the failure, after really closing; a later close returns the
    // real result.
    if (step_ == Step::close && !closed_once_) {
      closed_once_ = true;
      return std::make_error_code(std::errc::io_error);
    }
    return ec;
  }
  std::error_code replace(const fs::path& from, const fs::path& to) override {
    steps.push_back("replace");
    // Refused without calling the real rename, so the target is never touched.
    if (step_ == Step::replace) return std::make_error_code(std::errc::permission_denied);
    return SystemFileOps::replace(from, to);
  }
  std::error_code flush_folder(const fs::path& folder) override {
    steps.push_back("flush folder " + folder.string());
    if (step_ == Step::flush_folder) return std::make_error_code(std::errc::io_error);
    return SystemFileOps::flush_folder(folder);
  }

  std::vector<fs::path> created;
  std::vector<std::string> steps;

 private:
  Step step_;
  bool closed_once_ = false;
};

TEST_F(WriteSong, AFailurePartWayRemovesTheTemporaryFileAndKeepsTheOldOne) {
  struct Case {
    const char* name;
    FailingOps::Step step;
    std::string reason;
  };
  const Case cases[] = {
      {"disk full part-way", FailingOps::Step::write_part, reason(std::errc::no_space_on_device)},
      {"flush fails", FailingOps::Step::flush, reason(std::errc::io_error)},
      {"close fails", FailingOps::Step::close, reason(std::errc::io_error)},
      {"rename refused", FailingOps::Step::replace, reason(std::errc::permission_denied)},
  };
  const Bytes bytes = song_bytes(empty_song(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = dir_ / "song.uge";
    // A fresh old song and a fresh FailingOps for each case, so created holds only this case's
    // path.
    put(target, "old song");
    FailingOps ops(c.step);

    EXPECT_THAT(
        [&] { detail::write_file(target, bytes, ops); },
        ThrowsMessage<Error>(HasSubstr("Cannot write " + target.string() + ": " + c.reason)));
    ASSERT_EQ(ops.created.size(), 1u);
    EXPECT_EQ(ops.created[0].parent_path(), dir_) << "temporary file beside the target";
    // The temporary file must be gone after the failure, and the target keeps its old bytes.
    EXPECT_FALSE(fs::exists(ops.created[0]));
    EXPECT_EQ(read(target), "old song");
    EXPECT_THAT(names_in(dir_), testing::ElementsAre("song.uge"));
  }
}

// Power loss: the new bytes are on the disk before the rename makes them the song, and the
// rename is on the disk before the write reports success.
TEST_F(WriteSong, FlushesTheFileBeforeTheRenameAndTheFolderAfterIt) {
  const fs::path target = dir_ / "song.uge";
  put(target, "old song");
  FailingOps ops(FailingOps::Step::none);
  detail::write_file(target, "new song", ops);
  // Permissions are copied onto the new file before any byte is written, the file is flushed and
  // closed before the rename, and the folder is flushed after it.
  EXPECT_THAT(ops.steps, testing::ElementsAre("create", "copy permissions", "write", "flush",
                                              "close", "replace", "flush folder " + dir_.string()));
  EXPECT_EQ(read(target), "new song");

  // The song is in place but may not survive a power loss: that is still a failure to report.
  FailingOps folder_fails(FailingOps::Step::flush_folder);
  // The rename has already happened here, yet the write still throws with the folder flush's
  // error.
  EXPECT_THAT([&] { detail::write_file(target, "newer song", folder_fails); },
              ThrowsMessage<Error>(HasSubstr(reason(std::errc::io_error))));
  EXPECT_THAT(names_in(dir_), testing::ElementsAre("song.uge"));
}

TEST_F(WriteSong, AnExceptionInAStepAlsoRemovesTheTemporaryFile) {
  const fs::path target = dir_ / "song.uge";
  put(target, "old song");
  FailingOps ops(FailingOps::Step::throw_in_write);

  // The exception is not wrapped in Error: std::bad_alloc reaches the caller, and the temporary
  // file is removed on the way out.
  EXPECT_THROW(detail::write_file(target, "new", ops), std::bad_alloc);
  EXPECT_EQ(read(target), "old song");
  EXPECT_THAT(names_in(dir_), testing::ElementsAre("song.uge"));
}

// Another process's temporary file under the same name is never opened: a new name is drawn.
TEST_F(WriteSong, ATakenTemporaryNameIsNotReused) {
  // The first create finds a file already at its path, so the writer must try a second, different
  // name and leave the other file alone.
  class TakenOnce : public detail::SystemFileOps {
   public:
    std::error_code create_new(const fs::path& path) override {
      tried.push_back(path);
      // The clash is made just before the real create_new, which then finds the name taken.
      if (tried.size() == 1) put(path, "someone else's");
      return SystemFileOps::create_new(path);
    }
    std::vector<fs::path> tried;
  } ops;
  const fs::path target = dir_ / "song.uge";

  detail::write_file(target, "new song", ops);
  ASSERT_EQ(ops.tried.size(), 2u);
  EXPECT_NE(ops.tried[0], ops.tried[1]);
  EXPECT_EQ(read(target), "new song");
  EXPECT_EQ(read(ops.tried[0]), "someone else's");
}

TEST_F(WriteSong, RemovesTemporaryFilesLeftForTheSameTargetByProcessesThatHaveGone) {
  class SomeGone : public detail::SystemFileOps {
   public:
    // Only process 4242 counts as gone.
    bool process_running(std::uint64_t pid) noexcept override { return pid != 4242; }
  } ops;
  // Only a regular file named for this target with a gone process's number and exactly 16 hex
  // digits is removed. A wrong suffix, 17 digits, an empty number, another target's name, a
  // running process or a folder all stay.
  const char* names[] = {
      ".song.uge.tmp-4242-0123456789abcdef",   // gone: removed
      ".song.uge.tmp-4243-0123456789abcdef",   // still writing
      ".other.uge.tmp-4242-0123456789abcdef",  // another target's
      ".song.uge.tmp-4242-notours",           ".song.uge.tmp-4242-0123456789abcdef0",
      ".song.uge.tmp--0123456789abcdef",
  };
  for (const char* name : names) put(dir_ / name, "left");
  fs::create_directory(dir_ / ".song.uge.tmp-4242-fedcba9876543210");

  detail::write_file(dir_ / "song.uge", "new song", ops);
  EXPECT_THAT(names_in(dir_),
              testing::ElementsAre(
                  ".other.uge.tmp-4242-0123456789abcdef", ".song.uge.tmp--0123456789abcdef",
                  ".song.uge.tmp-4242-0123456789abcdef0", ".song.uge.tmp-4242-fedcba9876543210",
                  ".song.uge.tmp-4242-notours", ".song.uge.tmp-4243-0123456789abcdef", "song.uge"));
}

// The folder is read again only when something else has changed it: a leftover that appears
// after the first write is removed by the next, and one of a process that still runs stays.
TEST_F(WriteSong, RemovesTemporaryFilesLeftSinceTheLastWriteToTheFolder) {
  class SomeGone : public detail::SystemFileOps {
   public:
    bool process_running(std::uint64_t pid) noexcept override { return pid != 4242; }
  } ops;
  detail::write_file(dir_ / "a.uge", "song a", ops);
  // The folder's modification time after the first write, against which the loop below detects a
  // later change.
  const fs::file_time_type written = fs::last_write_time(dir_);
  put(dir_ / ".b.uge.tmp-4242-0123456789abcdef", "left");
  put(dir_ / ".b.uge.tmp-4243-0123456789abcdef", "being written");
  // Changed again until the folder's clock shows it (a change within the write's own clock
  // tick is not seen until a later one).
  while (fs::last_write_time(dir_) == written) {
    // Creating and removing a file changes the folder's modification time without leaving anything
    // behind.
    put(dir_ / "tick", "");
    fs::remove(dir_ / "tick");
  }

  // The second write sees the changed time and scans again, removing only the leftover of the gone
  // process.
  detail::write_file(dir_ / "b.uge", "song b", ops);
  EXPECT_THAT(names_in(dir_),
              testing::ElementsAre(".b.uge.tmp-4243-0123456789abcdef", "a.uge", "b.uge"));
}

#ifndef _WIN32
// The write runs in a child process that stops half-way and waits there to be interrupted.
TEST_F(WriteSong, AnInterruptedWriteLeavesOnlyThePreviousSong) {
  struct Case {
    const char* name;
    int signal_number;
    bool can_clean_up;
  };
  // For SIGTERM and SIGINT the temporary file must be gone while the child still dies by that same
  // signal; SIGKILL cannot be caught, so its leftover stays.
  const Case cases[] = {
      {"SIGTERM", SIGTERM, true},
      {"SIGINT", SIGINT, true},
      {"SIGKILL", SIGKILL, false},
  };
  const fs::path target = dir_ / "song.uge";
  const Bytes previous = song_bytes(empty_song(1));
  // next has two patterns, so its bytes differ from the previous song, which must still be in
  // place at the end.
  Song next = empty_song(2);
  next.name = "next";
  const Bytes next_bytes = song_bytes(next);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(target, previous);
    // The child writes one byte on this pipe once half the song is on disk; the parent blocks
    // reading it, so the signal never comes before the temporary file exists.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      // As a program started from a terminal: neither signal ignored.
      std::signal(SIGINT, SIG_DFL);
      std::signal(SIGTERM, SIG_DFL);
      ::close(ready[0]);
      class Stalls : public detail::SystemFileOps {
       public:
        explicit Stalls(int ready_fd) : ready_fd_(ready_fd) {}
        std::error_code write(std::string_view bytes) override {
          // Puts half the bytes in the temporary file and flushes them, then reports readiness and
          // waits forever for a signal.
          SystemFileOps::write(bytes.substr(0, bytes.size() / 2));
          SystemFileOps::flush();
          if (::write(ready_fd_, "w", 1) != 1) ::_exit(4);
          for (;;) ::pause();
        }

       private:
        int ready_fd_;
      } ops(ready[1]);
      // If write_file ever returns or throws, the child leaves through _exit(3), which skips the
      // exit handlers and destructors it shares with the test process; the WIFSIGNALED check below
      // then fails.
      try {
        detail::write_file(target, next_bytes, ops);
      } catch (...) {
      }
      ::_exit(3);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child reached the write";
    ::close(ready[0]);
    // The song and the temporary file.
    EXPECT_EQ(names_in(dir_).size(), 2u) << "the temporary file is there";

    ASSERT_EQ(::kill(child, c.signal_number), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WIFSIGNALED shows the child died of the signal rather than leaving through _exit.
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal_number);

    if (c.can_clean_up) {
      EXPECT_THAT(names_in(dir_), testing::ElementsAre("song.uge"));
    } else {
      EXPECT_EQ(names_in(dir_).size(), 2u) << "nothing can clean up after SIGKILL";
      // The next write to the same song finds the file of a process that has gone.
      write_module(target, to_module(empty_song(1)));
      EXPECT_THAT(names_in(dir_), testing::ElementsAre("song.uge"));
    }
    // Whatever the signal, the target still holds the previous song.
    EXPECT_EQ(read(target), previous);
  }
}
#endif

}  // namespace
}  // namespace tessivar::songfile
