#include "songfile/targets.h"

#include <string>
#include <system_error>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "base/error.h"
#include "songfile/song.h"
#include "songfile/write_file.h"

namespace tessivar::songfile {

namespace fs = std::filesystem;

namespace {

// The place a file written to `path` lands in, one spelling for each.
fs::path place(const fs::path& path) {
  std::error_code ec;
  const fs::path file = resolve_links(path, ec);
  // Absolute first: a relative path none of which exists yet would come back unchanged.
  const fs::path absolute = fs::absolute(file, ec);
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal() : canonical;
}

// The file `path` names after its links, when there is one: two paths name the same file
// exactly when these are equal, whatever links (symbolic or hard) lead there.
std::optional<std::pair<std::uint64_t, std::uint64_t>> file_id(const fs::path& path) {
#ifdef _WIN32
  // Backup semantics: a folder opens too. No access asked for, so a file open elsewhere does.
  const HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!known) return std::nullopt;
  return std::make_pair(
      static_cast<std::uint64_t>(info.dwVolumeSerialNumber),
      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
#else
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return std::make_pair(static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino));
#endif
}

bool same_file(const fs::path& a, const fs::path& b) {
  const auto a_id = file_id(a);
  const auto b_id = file_id(b);
  if (a_id && b_id) return *a_id == *b_id;
  return place(a) == place(b);
}

// The file a write to `path` lands in or a read of it comes from: the end of its links, as an
// absolute path, so that its folder is never empty.
fs::path link_end(const fs::path& path) {
  std::error_code ec;
  return fs::absolute(resolve_links(path, ec), ec);
}

// A write clears away the temporary files earlier writes to its target left, by their names: a
// file of the user's that has such a name would go with them. Both paths as link_end gives them.
bool removed_as_stale(const fs::path& song, const fs::path& kept) {
  return detail::is_temp_name_for(song, kept.filename()) &&
         same_file(song.parent_path(), kept.parent_path());
}

}  // namespace

bool writes_over(const fs::path& target, const fs::path& file) {
  return removed_as_stale(link_end(target), link_end(file)) || same_file(target, file);
}

void SongTargets::Known::add(const fs::path& path) {
  if (const auto id = file_id(path)) by_id.emplace(*id, path);
  by_place.emplace(place(path), path);
  const fs::path end = link_end(path);
  if (detail::is_temp_name(end.filename())) temp_named.emplace_back(end, path);
}

std::optional<fs::path> SongTargets::Known::find(const fs::path& target) const {
  if (const auto id = file_id(target)) {
    const auto found = by_id.find(*id);
    if (found != by_id.end()) return found->second;
  }
  const auto found = by_place.find(place(target));
  if (found != by_place.end()) return found->second;
  const fs::path song = link_end(target);
  for (const auto& [end, given] : temp_named) {
    if (removed_as_stale(song, end)) return given;
  }
  return std::nullopt;
}

SongTargets::SongTargets(const std::vector<fs::path>& inputs) {
  for (const fs::path& input : inputs) inputs_.add(input);
}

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

void SongTargets::check_run(const std::string& what, const fs::path& input,
                            const fs::path& target) const {
  if (writes_over(target, input)) throw Error(what + " would overwrite the input");
  if (const auto other = inputs_.find(target)) {
    throw Error(what + " would overwrite the input " + shown_path(*other));
  }
  if (written_.find(target)) {
    throw Error("would overwrite " + shown_path(target) + ", written for an earlier input");
  }
}

void SongTargets::check(const fs::path& input, const fs::path& target) const {
  check_run("the output", input, target);
}

void SongTargets::check_sound(const fs::path& input, const fs::path& song,
                              const fs::path& sound) const {
  check_run("the WAV file", input, sound);
  if (writes_over(sound, song)) {
    throw Error("the WAV file would overwrite the song " + shown_path(song));
  }
}

void SongTargets::add(const fs::path& target) {
  written_.add(target);
}

}  // namespace tessivar::songfile
