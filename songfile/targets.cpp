#include "songfile/targets.h"

#include <string>
#include <system_error>

#include "base/error.h"
#include "songfile/song.h"

namespace tessivar::songfile {

namespace fs = std::filesystem;

namespace {

// The file a song written to `path` lands in, one spelling for each.
fs::path identity(const fs::path& path) {
  std::error_code ec;
  const fs::path file = resolve_links(path, ec);
  // Absolute first: a relative path none of which exists yet would come back unchanged.
  const fs::path absolute = fs::absolute(file, ec);
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal() : canonical;
}

}  // namespace

std::string shown_path(fs::path path) {
  return path.make_preferred().u8string();
}

void make_folder_for(const fs::path& target) {
  const fs::path folder = target.parent_path();
  if (folder.empty()) return;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw Error("cannot create folder " + shown_path(folder) + ": " + ec.message());
}

void SongTargets::check(const fs::path& input, const fs::path& target) const {
  const fs::path id = identity(target);
  if (written_.count(id) != 0) {
    throw Error("would overwrite " + shown_path(target) + ", written for an earlier input");
  }
  if (id == identity(input)) throw Error("the output would overwrite the input");
}

void SongTargets::add(const fs::path& target) {
  written_.insert(identity(target));
}

}  // namespace tessivar::songfile
