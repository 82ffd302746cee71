#include "songfile/write_file.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/file_kind.h"
#include "songfile/song.h"

namespace tessivar::songfile {

namespace fs = std::filesystem;

namespace {

// Linux's own limit for a chain of links.
constexpr int MAX_LINK_HOPS = 40;

}  // namespace

fs::path resolve_links(const fs::path& path, std::error_code& ec) {
  ec.clear();
  fs::path current = path;
  for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
    std::error_code missing;  // a path that does not exist yet is where the chain ends
    if (!fs::is_symlink(fs::symlink_status(current, missing))) return current;
    const fs::path next = fs::read_symlink(current, ec);
    if (ec) return path;
    // A relative link counts from the link's folder; an absolute one replaces the whole path.
    current = current.parent_path() / next;
  }
  ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  return path;
}

namespace detail {

namespace {

std::string display(const fs::path& path) {
  const auto text = path.u8string();  // UTF-8 also for wide Windows paths
  return std::string(text.begin(), text.end());
}

fs::path folder_of(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

std::uint64_t random_bits() {
  std::uint64_t bits =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  try {
    std::random_device device;
    bits ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
  } catch (...) {
    // No entropy source: the clock alone still varies, and creation never reuses a name.
  }
  return bits;
}

constexpr int RANDOM_DIGITS = 16;

// The start of every temporary name made for `target`: "." and the target's name, unless that
// would make a name longer than file systems allow.
fs::path::string_type temp_prefix(const fs::path& target) {
  fs::path name(".");
  const fs::path target_name = target.filename();
  if (target_name.native().size() <= 200) {
    name += target_name;
  } else {
    name += "tessivar";
  }
  name += ".tmp-";
  return name.native();
}

bool is_digit(fs::path::value_type c) {
  return c >= '0' && c <= '9';
}
bool is_hex_digit(fs::path::value_type c) {
  return is_digit(c) || (c >= 'a' && c <= 'f');
}

// The process id in `name` when it is a temporary name made with `prefix`, else 0.
std::uint64_t temp_owner(const fs::path::string_type& name, const fs::path::string_type& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
  std::size_t i = prefix.size();
  std::uint64_t pid = 0;
  for (int digits = 0; i < name.size() && is_digit(name[i]); ++i, ++digits) {
    if (digits == 18) return 0;  // more than any process id
    pid = pid * 10 + static_cast<std::uint64_t>(name[i] - '0');
  }
  if (i == prefix.size() || i == name.size() || name[i] != '-') return 0;
  if (name.size() - i - 1 != RANDOM_DIGITS) return 0;
  for (++i; i < name.size(); ++i) {
    if (!is_hex_digit(name[i])) return 0;
  }
  return pid;
}

// The process id in `name` when it is a temporary name made for any target, else 0.
std::uint64_t any_temp_owner(const fs::path::string_type& name) {
  const fs::path::string_type tmp = fs::path(".tmp-").native();
  const std::size_t at = name.rfind(tmp);
  if (at == fs::path::string_type::npos || at == 0 || name[0] != '.') return 0;
  return temp_owner(name, name.substr(0, at + tmp.size()));
}

// A process killed outright leaves its temporary file behind; the next write to the same target
// removes it once that process has gone, and leaves another process's file that is still being
// written. The temporary files of other processes in each folder written to, as last read: it is
// read again only when its time of change shows that something other than this process's own
// writes changed it, so that a batch of thousands of songs into one folder reads it once, not
// once for each song.
class Leftovers {
 public:
  // Removes the files of `folder` named as temporary files of `target` whose process has gone.
  void remove_stale(const fs::path& folder, const fs::path& target, FileOps& ops) {
    const std::lock_guard<std::mutex> lock(mutex_);
    Known& known = known_for(folder);
    const fs::path::string_type prefix = temp_prefix(target);
    const std::size_t before = known.files.size();
    const auto gone = [&](const fs::path& file) {
      const std::uint64_t owner = temp_owner(file.filename().native(), prefix);
      if (owner == 0 || ops.process_running(owner)) return false;
      ops.remove(file);
      return true;
    };
    known.files.erase(std::remove_if(known.files.begin(), known.files.end(), gone),
                      known.files.end());
    if (known.files.size() != before) known.changed = changed_at(folder);
  }

  // `folder` as this process's write has just left it.
  void written(const fs::path& folder) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = folders_.find(folder);
    if (found != folders_.end()) found->second.changed = changed_at(folder);
  }

 private:
  struct Known {
    std::optional<fs::file_time_type> changed;  // none when it cannot be told
    std::vector<fs::path> files;
  };

  static std::optional<fs::file_time_type> changed_at(const fs::path& folder) {
    std::error_code ec;
    const fs::file_time_type time = fs::last_write_time(folder, ec);
    if (ec) return std::nullopt;
    return time;
  }

  Known& known_for(const fs::path& folder) {
    Known& known = folders_[folder];
    const auto now = changed_at(folder);
    if (now && known.changed == now) return known;
    known = {now, {}};
    const std::uint64_t self = current_process_id();
    std::error_code ec;
    for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
      // This process's own files are being written: never removed here.
      const std::uint64_t owner = any_temp_owner(entry->path().filename().native());
      if (owner == 0 || owner == self) continue;
      std::error_code ignored;
      if (entry->symlink_status(ignored).type() != fs::file_type::regular) continue;
      known.files.push_back(entry->path());
    }
    return known;
  }

  std::mutex mutex_;
  std::map<fs::path, Known> folders_;
};

Leftovers& leftovers() {
  static Leftovers known;
  return known;
}

}  // namespace

fs::path temp_path_for(const fs::path& target) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string suffix = std::to_string(current_process_id()) + "-";
  const std::uint64_t bits = random_bits();
  for (int shift = 4 * (RANDOM_DIGITS - 1); shift >= 0; shift -= 4) {
    suffix += HEX[(bits >> shift) & 0xF];
  }
  fs::path name(temp_prefix(target));
  name += suffix;
  return target.parent_path() / name;
}

bool is_temp_name_for(const fs::path& target, const fs::path& name) {
  return temp_owner(name.native(), temp_prefix(target)) != 0;
}

bool is_temp_name(const fs::path& name) {
  return any_temp_owner(name.native()) != 0;
}

void write_file(const fs::path& path, std::string_view bytes, FileOps& ops) {
  const std::string failed = "Cannot write " + display(path) + ": ";
  const auto fail = [&](std::error_code ec) { throw Error(failed + ec.message()); };

  std::error_code ec;
  const fs::path target = resolve_links(path, ec);
  if (ec) fail(ec);
  const fs::file_type type = fs::symlink_status(target, ec).type();
  const auto refuse = [&](const std::string& kind) {
    const std::string what = target == path ? "it" : "it links to " + display(target) + ", which";
    throw Error(failed + what + " is " + kind);
  };
  // Nothing there, or what cannot be told: the creation of the temporary file says what is
  // wrong, if anything.
  if (const char* kind = file_kind(type)) refuse(kind);
  if (type == fs::file_type::regular && !ops.may_replace(target)) refuse("read-only");

  leftovers().remove_stale(folder_of(target), target, ops);

  fs::path temp;
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp = temp_path_for(target);
    ec = ops.create_new(temp);
    if (ec != std::errc::file_exists) break;
  }
  if (ec) fail(ec);

  {
    const InterruptGuard guard(temp);
    try {
      if (type == fs::file_type::regular) ops.copy_permissions(target);
      ec = ops.write(bytes);
      // The bytes reach the disk before the rename, so that a power loss leaves either song.
      if (!ec) ec = ops.flush();
      const std::error_code closed = ops.close();  // also after a failure, to free the handle
      if (!ec) ec = closed;
      if (!ec) ec = ops.replace(temp, target);
    } catch (...) {
      ops.close();
      ops.remove(temp);
      throw;
    }
    if (ec) {
      ops.remove(temp);
      fail(ec);
    }
  }
  leftovers().written(folder_of(target));
  ec = ops.flush_folder(folder_of(target));
  if (ec) fail(ec);
}

}  // namespace detail
}  // namespace tessivar::songfile
