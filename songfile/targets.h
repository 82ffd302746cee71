#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace tessivar::songfile {

// The song files of one batch of conversions: no song may land on its own MIDI file, nor on a
// song written earlier in the batch (two inputs of the same name from different folders). Paths
// are compared as the files they land in: links followed as the writer follows them, and
// "out/a.uge" and "./out/../out/a.uge" the same.
class SongTargets {
 public:
  // Throws Error when a song for `input` written to `target` would overwrite either.
  void check(const std::filesystem::path& input, const std::filesystem::path& target) const;
  // `target` now holds a song of the batch.
  void add(const std::filesystem::path& target);

 private:
  std::set<std::filesystem::path> written_;
};

// Creates the folder `target` goes in, when it has one; throws Error with the reason.
void make_folder_for(const std::filesystem::path& target);

// A path as this system writes it: "output\song.uge" on Windows.
std::string shown_path(std::filesystem::path path);

}  // namespace tessivar::songfile
