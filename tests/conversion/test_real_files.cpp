// Every MIDI file in the folder named by TESSIVAR_MIDI_DIR (real files written elsewhere, some
// deliberately malformed) either converts to a well-formed song or fails with a message.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "base/error.h"
#include "conversion/conversion.h"
#include "every_field_changed.h"
#include "songfile/song.h"
#include "support/fingerprint.h"
#include "support/temp_dir.h"

namespace tessivar {
namespace {

namespace fs = std::filesystem;

TEST(RealFiles, EachConvertsOrFailsWithAMessage) {
  const char* dir = std::getenv("TESSIVAR_MIDI_DIR");
  if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "TESSIVAR_MIDI_DIR is not set";
  ASSERT_TRUE(fs::is_directory(dir)) << dir;

  const testing_util::TempDir out_dir("tessivar-real-files");
  int files = 0;
  int converted = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".mid") continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    const fs::path out = out_dir / (entry.path().stem().string() + ".uge");
    try {
      convert_file(entry.path(), out, ConversionSettings{});
      const auto size = fs::file_size(out);
      EXPECT_GE(size, 68102u);
      EXPECT_EQ((size - 63718) % 4384, 0u);
      ++converted;
    } catch (const Error& e) {
      EXPECT_FALSE(std::string(e.what()).empty());
      EXPECT_FALSE(fs::exists(out)) << "a failed conversion left a file";
      std::cout << "  " << entry.path().filename().string() << ": " << e.what() << "\n";
    }
  }
  EXPECT_GT(files, 0);
  std::cout << "  " << converted << " of " << files << " files converted\n";
}

// The plain conversion's bytes, fingerprinted when they were first checked in the tracker: any
// change to the encoders, the song model or the conversion that moves one byte shows here.
TEST(RealFiles, PlainConversionBytesAreUnchanged) {
  const char* dir = std::getenv("TESSIVAR_MIDI_DIR");
  if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "TESSIVAR_MIDI_DIR is not set";

  const ConversionSettings other = every_field_changed();

  const auto named = [](const char* name) {
    ConversionSettings cfg;
    cfg.song_name = name;
    return cfg;
  };
  const struct {
    const char* file;
    ConversionSettings cfg;
    std::size_t size;
    std::uint64_t fnv;
  } cases[] = {
      {"tonejs__TheEntertainer", named("tonejs__TheEntertainer"), 151398, 0x40e3fffcc54d789c},
      {"tonejs__bach_846", named("tonejs__bach_846"), 133862, 0xcae53d921b9be3c0},
      {"craigsapp__wtc2p02", named("craigsapp__wtc2p02"), 94406, 0x5e7b2f833b500173},
      {"jazzsoft__test-all-gm-percussion", named("jazzsoft__test-all-gm-percussion"), 142630,
       0x1204ec789ec3a908},
      {"tonejs__230_bpm_multitrack", named("tonejs__230_bpm_multitrack"), 230310,
       0x799e524414b4abd6},
      {"tonejs__TheEntertainer", other, 151398, 0xab75e853291b876f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path midi = fs::path(dir) / (std::string(c.file) + ".mid");
    ASSERT_TRUE(fs::is_regular_file(midi)) << "the folder lacks a pinned file: " << midi;
    const std::string bytes = songfile::module_bytes(convert_midi(midi, c.cfg).module);
    EXPECT_EQ(bytes.size(), c.size);
    EXPECT_EQ(fnv1a(bytes), c.fnv);
  }
}

}  // namespace
}  // namespace tessivar
