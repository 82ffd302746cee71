#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tessivar::songfile {

// Whether writing `target` (as the song and sound writers write: links followed) would replace
// the file at `file`: the same file once links are followed (the same device and inode, so a
// hard link too), or, where either does not exist yet, the same place once the links in its
// folders are followed ("out/a.uge", "./out/../out/a.uge" and "link-to-out/a.uge" alike). Also
// true when `file` has the name of a temporary file left by an earlier write to `target` in its
// folder, which that write would remove.
bool writes_over(const std::filesystem::path& target, const std::filesystem::path& file);

// The files of one run of conversions: no output may land on an input of the run, nor on a song
// or sound written earlier in it (two inputs of the same name from different folders), nor a
// sound on the song it renders. Every check throws Error with a message that names the file
// that would be lost.
class SongTargets {
 public:
  SongTargets() = default;
  // Every input of the run, so that a later output cannot replace an earlier or later input.
  explicit SongTargets(const std::vector<std::filesystem::path>& inputs);

  // Throws Error when a song for `input` written to `target` would replace a file of the run.
  void check(const std::filesystem::path& input, const std::filesystem::path& target) const;
  // Throws Error when the sound of the song `song` made from `input`, written to `sound`, would
  // replace a file of the run or that song.
  void check_sound(const std::filesystem::path& input, const std::filesystem::path& song,
                   const std::filesystem::path& sound) const;
  // `target` now holds an output of the run.
  void add(const std::filesystem::path& target);

 private:
  // A file as the system knows it, for files that exist: device and inode (volume and file
  // index on Windows).
  using FileId = std::pair<std::uint64_t, std::uint64_t>;
  struct Known {
    std::map<FileId, std::filesystem::path> by_id;
    std::map<std::filesystem::path, std::filesystem::path> by_place;
    // Where the links end of each path whose file has a temporary file's name, and the path
    // given: a write to the target it names would remove it.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> temp_named;
    void add(const std::filesystem::path& path);
    // The path given for the known file `target` would replace, if any.
    std::optional<std::filesystem::path> find(const std::filesystem::path& target) const;
  };
  // Throws when `target` would replace one of `inputs_` or `written_`; `what` names the output.
  void check_run(const std::string& what, const std::filesystem::path& input,
                 const std::filesystem::path& target) const;

  Known inputs_;
  Known written_;
};

// Creates the folder `target` goes in, when it has one; throws Error with the reason.
void make_folder_for(const std::filesystem::path& target);

// A path as this system writes it: "output\song.uge" on Windows.
std::string shown_path(std::filesystem::path path);

}  // namespace tessivar::songfile
