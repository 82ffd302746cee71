// Which writes would replace a file of the run: by path, by any link, before either exists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/error.h"
#include "songfile/targets.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tessivar::songfile::shown_path;
using tessivar::songfile::SongTargets;
using tessivar::songfile::writes_over;

// Writes text as raw bytes, creating the file or truncating an existing one.
void put(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Each test gets a fresh folder holding a.mid, an identical copy.mid, a link to a.mid, a link to
// that link, a link to a name not made yet, a link to the sub folder and a hard link to a.mid.
class Targets : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_ / "sub");
    put(dir_ / "a.mid", "MThd a");
    put(dir_ / "copy.mid", "MThd a");
    try {
      fs::create_symlink("a.mid", dir_ / "link.uge");
      fs::create_symlink("link.uge", dir_ / "chain.uge");
      fs::create_symlink("new.uge", dir_ / "dangling.uge");
      fs::create_directory_symlink("sub", dir_ / "sub-link");
      fs::create_hard_link(dir_ / "a.mid", dir_ / "hard.uge");
    } catch (const fs::filesystem_error& e) {
      // Skipping in SetUp keeps the test body from running where the file system refuses links.
      GTEST_SKIP() << "no links here: " << e.what();
    }
  }

  // temp_ is declared before dir_, so it is built first and dir_ can take its path.
  const tessivar::testing_util::TempDir temp_{"tessivar-targets"};
  const fs::path dir_ = temp_.path();
};

TEST_F(Targets, AWriteReplacesTheFileItsPathEndsIn) {
  struct Case {
    const char* target;
    const char* file;
    bool replaces;
  };
  // copy.mid against a.mid is false, so files are matched by identity, not content; the last case
  // holds because link.uge leads to a.mid, which hard.uge is another name for.
  const Case cases[] = {
      {"a.mid", "a.mid", true},
      {"sub/../a.mid", "a.mid", true},
      {"hard.uge", "a.mid", true},
      {"link.uge", "a.mid", true},
      {"chain.uge", "a.mid", true},
      {"copy.mid", "a.mid", false},  // the same bytes, another file
      {"new.uge", "a.mid", false},
      // Neither there yet: the same place once links are followed.
      {"new.uge", "new.uge", true},
      {"dangling.uge", "new.uge", true},
      {"sub-link/new.uge", "sub/new.uge", true},
      {"sub-link/new.uge", "new.uge", false},
      {"link.uge", "hard.uge", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " onto " + c.file);
    EXPECT_EQ(writes_over(dir_ / c.target, dir_ / c.file), c.replaces);
    // writes_over must give the same answer whichever of the two paths is the write target.
    EXPECT_EQ(writes_over(dir_ / c.file, dir_ / c.target), c.replaces) << "either way round";
  }
}

// A write removes what an earlier write to its target left behind by name: a MIDI file so named
// is lost as surely as one written over.
TEST_F(Targets, AWriteRemovesAFileNamedAsItsLeftoverTemporaryFile) {
  // A leftover's name is a dot, the target's file name, .tmp-, a number and 16 hex digits; the
  // shorter name below lacks the 16 digits and is not treated as a leftover.
  const std::string leftover = ".a.uge.tmp-999999-0123456789abcdef";
  put(dir_ / leftover, "MThd a");
  put(dir_ / "sub" / leftover, "MThd a");
  put(dir_ / ".a.uge.tmp-999999-0123", "MThd a");
  fs::create_symlink(leftover, dir_ / "sub" / "to-leftover.mid");
  EXPECT_TRUE(writes_over(dir_ / "a.uge", dir_ / leftover));
  // sub-link/.. leads back to dir_, so the target is dir_/a.uge and the same leftover is at risk.
  EXPECT_TRUE(writes_over(dir_ / "sub-link/../a.uge", dir_ / leftover));
  EXPECT_TRUE(writes_over(dir_ / "sub-link/a.uge", dir_ / "sub" / leftover));
  EXPECT_FALSE(writes_over(dir_ / "sub/a.uge", dir_ / leftover)) << "another folder's";
  EXPECT_FALSE(writes_over(dir_ / "b.uge", dir_ / leftover)) << "another target's";
  EXPECT_FALSE(writes_over(dir_ / "a.uge", dir_ / ".a.uge.tmp-999999-0123"));
  // to-leftover.mid points at the sub folder's leftover, which a write to sub/a.uge would remove.
  EXPECT_TRUE(writes_over(dir_ / "sub" / "a.uge", dir_ / "sub" / "to-leftover.mid"))
      << "an input that links to a file so named";

  // Another input of the run, converted first, is kept by the later song.
  const SongTargets run({dir_ / leftover, dir_ / "a.mid"});
  // sub/a.uge only endangers the leftover in sub, which is not an input of this run.
  EXPECT_NO_THROW(run.check(dir_ / "a.mid", dir_ / "sub" / "a.uge"));
  try {
    run.check(dir_ / "a.mid", dir_ / "a.uge");
    ADD_FAILURE() << "the song would remove the first input";
  } catch (const tessivar::Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "the output would overwrite the input " + shown_path(dir_ / leftover));
  }
}

TEST_F(Targets, TheRefusalNamesTheFileThatWouldBeLost) {
  put(dir_ / "b.mid", "MThd b");
  SongTargets run({dir_ / "a.mid", dir_ / "b.mid"});
  const auto refusal = [&](auto check) -> std::string {
    try {
      check();
    } catch (const tessivar::Error& e) {
      return e.what();
    }
    return "";
  };
  const fs::path a = dir_ / "a.mid";
  const fs::path song = dir_ / "a.uge";
  EXPECT_EQ(refusal([&] { run.check(a, song); }), "");
  // Losing the input being converted gives the short message; another input of the run, as below,
  // is named with shown_path.
  EXPECT_EQ(refusal([&] { run.check(a, dir_ / "link.uge"); }),
            "the output would overwrite the input");
  EXPECT_EQ(refusal([&] { run.check(a, dir_ / "b.mid"); }),
            "the output would overwrite the input " + shown_path(dir_ / "b.mid"));
  EXPECT_EQ(refusal([&] { run.check_sound(a, song, dir_ / "a.wav"); }), "");
  EXPECT_EQ(refusal([&] { run.check_sound(a, song, dir_ / "hard.uge"); }),
            "the WAV file would overwrite the input");
  // sub/../a.uge is the song path itself, so the WAV file would replace the song this check was
  // given.
  EXPECT_EQ(refusal([&] { run.check_sound(a, song, dir_ / "sub/../a.uge"); }),
            "the WAV file would overwrite the song " + shown_path(song));

  put(song, "song");
  // Once added, the written song counts as taken: a later output that reaches it, here through a
  // hard link made just after, is refused with the output's own path.
  run.add(song);
  fs::create_hard_link(song, dir_ / "sub" / "b.uge");
  EXPECT_EQ(
      refusal([&] { run.check(dir_ / "b.mid", dir_ / "sub" / "b.uge"); }),
      "would overwrite " + shown_path(dir_ / "sub" / "b.uge") + ", written for an earlier input");
}

}  // namespace
