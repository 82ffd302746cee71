// The plain conversion's bytes never change. The files are the fuzz seeds kept in the
// repository (fuzz/corpus), each with the fingerprint of its song at two settings as the
// program wrote them when this guard was set; a file that is missing fails, so the guard cannot
// pass having checked nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/error.h"
#include "conversion/conversion.h"
#include "every_field_changed.h"
#include "songfile/module.h"
#include "support/fingerprint.h"

namespace tessivar {
namespace {

namespace fs = std::filesystem;

TEST(PlainBytes, EveryFileInTheRepositoryGivesItsPinnedSong) {
  // The song named after its file, everything else at its default; and every field changed.
  const ConversionSettings other = every_field_changed();
  const struct {
    const char* file;
    std::size_t size;
    std::uint64_t named;  // fingerprints with the default settings and with `other`
    std::uint64_t changed;
  } cases[] = {
      {"drums-and-controllers", 68102, 0xe0ff9072b963a4f1, 0x3a25171935ddba37},
      {"events-after-end-of-track", 68102, 0x9da635a1766a1c41, 0x706bebf4c9970b80},
      {"format0-scale", 68102, 0x2a1ffa9b28ff8ad8, 0x9563d5eff33f2e19},
      {"format1-tempo-and-chords", 68102, 0x17b7328b6cf0ae9a, 0xff6133bd48f535f4},
      {"format2-patterns", 68102, 0x0ae1d47edb31c018, 0x9563d5eff33f2e19},
      {"header-extra-and-trailing", 68102, 0x4c85ef3fece543ff, 0x9563d5eff33f2e19},
      {"held-past-the-last-order", 68102, 0xcae82c11db303f9c, 0x6dbe37d0cbc6c318},
      {"many-patterns", 331142, 0x2c55da07bc1e5d10, 0x1ad502700a53b0d6},
      {"meta-and-sysex", 68102, 0xd041b8bf4d220afa, 0xb99ed9ff3cf58972},
      {"pitch-extremes", 68102, 0xe46eef172caf60c9, 0x9ea5fa40dba7a625},
      {"restarts-and-orphans", 68102, 0x37f92457c0ffbfff, 0xea7db895cdceb89b},
      {"running-status", 68102, 0x94df6c2ead18bb58, 0xb294066df177071c},
      {"system-messages", 68102, 0x3fc253aba062429d, 0x6dbe37d0cbc6c318},
      {"timecode-division", 68102, 0x5a564d5cd80a4674, 0x30a39e5d0e5bcd7b},
      {"unknown-chunks", 68102, 0xc4504a7b68785260, 0x9563d5eff33f2e19},
      {"zero-division", 68102, 0x96e4fec8a9c348c1, 0x6dbe37d0cbc6c318},
  };
  const fs::path corpus = fs::path(TESSIVAR_SOURCE_DIR) / "fuzz" / "corpus";
  std::size_t checked = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path midi = corpus / (std::string(c.file) + ".mid");
    ASSERT_TRUE(fs::is_regular_file(midi)) << midi;
    ConversionSettings named;
    named.song_name = c.file;
    const std::string song = songfile::module_bytes(convert_midi(midi, named).module);
    EXPECT_EQ(song.size(), c.size);
    EXPECT_EQ(fnv1a(song), c.named);
    EXPECT_EQ(fnv1a(songfile::module_bytes(convert_midi(midi, other).module)), c.changed);
    ++checked;
  }
  EXPECT_EQ(checked, std::size(cases));
  // The one seed the plain conversion refuses, with its message.
  EXPECT_THAT([&] { convert_midi(corpus / "long-deltas.mid", ConversionSettings{}); },
              testing::ThrowsMessage<Error>(
                  testing::HasSubstr("past the song's limit of 1024 patterns (65536 rows)")));
}

}  // namespace
}  // namespace tessivar
