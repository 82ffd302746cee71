// Every MIDI file in the folder named by TESSIVAR_MIDI_DIR (real files written elsewhere, some
// deliberately malformed) either converts to a well-formed song or fails with a message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "core/convert.h"
#include "core/error.h"

namespace tessivar {
namespace {

namespace fs = std::filesystem;

TEST(RealFiles, EachConvertsOrFailsWithAMessage) {
  const char* dir = std::getenv("TESSIVAR_MIDI_DIR");
  if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "TESSIVAR_MIDI_DIR is not set";
  ASSERT_TRUE(fs::is_directory(dir)) << dir;

  const fs::path out_dir = fs::temp_directory_path() / "tessivar-real-files";
  fs::create_directories(out_dir);
  int files = 0;
  int converted = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".mid") continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    const fs::path out = out_dir / (entry.path().stem().string() + ".uge");
    try {
      convert(entry.path(), out, ConversionSettings{});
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
  fs::remove_all(out_dir);
  EXPECT_GT(files, 0);
  std::cout << "  " << converted << " of " << files << " files converted\n";
}

}  // namespace
}  // namespace tessivar
