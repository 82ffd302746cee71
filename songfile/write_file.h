#pragma once

// Replacing a file safely: the bytes go to a fresh temporary file beside the target, which is
// flushed to the disk and renamed over the target only once it is completely written and closed.

#include <filesystem>
#include <string_view>
#include <system_error>

#include "songfile/file_ops.h"

namespace tessivar::songfile::detail {

// A name for the temporary file beside `target`: the target's name, this process's id (so that
// a later write can tell a file left by a killed process) and random bits, so that it does not
// meet another writer's.
std::filesystem::path temp_path_for(const std::filesystem::path& target);

// Whether a file called `name` beside `target` (after its links) has the form of a temporary
// file an earlier write to `target` left: one that write_file removes once its process has gone.
bool is_temp_name_for(const std::filesystem::path& target, const std::filesystem::path& name);
// Whether `name` has the form of a temporary file of a write to any target.
bool is_temp_name(const std::filesystem::path& name);

// Writes `bytes` to `path` through a temporary file. A symbolic link at `path` is followed and
// stays; only a regular file the process may write is replaced, and it keeps its permissions.
// Temporary files of earlier writes to the same target whose process has gone are removed first
// (the folder is read for them again only when something other than this process's writes has
// changed it). On any failure the temporary file is removed, a file already at `path` stays as
// it was, and Error "Cannot write <path>: <reason>" is thrown.
void write_file(const std::filesystem::path& path, std::string_view bytes, FileOps& ops);

}  // namespace tessivar::songfile::detail
