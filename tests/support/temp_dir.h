#pragma once

// A fresh folder for a test or a benchmark, removed with everything in it when the object goes,
// also when an assertion ends the test early. Names are unique, so runs side by side (ctest -j,
// several checkouts on one machine) never share a folder or trip over one left behind.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tessivar::testing_util {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "tessivar") {
    namespace fs = std::filesystem;
    // Seeded from the clock as well: some random_device implementations repeat across runs.
    std::random_device device;
    std::mt19937_64 random(
        device() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = fs::temp_directory_path() / (prefix + "-" + std::to_string(random()));
      if (fs::create_directory(path_)) return;  // false: the name is taken, draw another
    }
    throw std::runtime_error("cannot create a temporary folder in " +
                             fs::temp_directory_path().string());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace tessivar::testing_util
