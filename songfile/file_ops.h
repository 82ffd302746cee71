#pragma once

// The file-system steps of replacing a file, one call each, so that tests can make any one of
// them fail. SystemFileOps holds everything that differs between POSIX and Windows.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace tessivar::songfile::detail {

class FileOps {
 public:
  virtual ~FileOps() = default;
  // Creates `path` for writing, failing with file_exists if something is there already.
  virtual std::error_code create_new(const std::filesystem::path& path) = 0;
  // False when the user has made the file at `path` read-only for this process (a write to it
  // would be refused): its song stays, as cp would keep it.
  virtual bool may_replace(const std::filesystem::path& path) noexcept = 0;
  // Gives the file created last the permissions of `like`, and its owner and group where the
  // process may set them. Best effort: some file systems have no such thing.
  virtual void copy_permissions(const std::filesystem::path& like) noexcept = 0;
  virtual std::error_code write(std::string_view bytes) = 0;
  // Sends the bytes written so far all the way to the disk.
  virtual std::error_code flush() = 0;
  // Closes the file created last; does nothing when none is open.
  virtual std::error_code close() = 0;
  // Renames `from` to `to`, replacing a file at `to`.
  virtual std::error_code replace(const std::filesystem::path& from,
                                  const std::filesystem::path& to) = 0;
  // Sends the folder's entries to the disk, so that a rename in it survives a power loss.
  virtual std::error_code flush_folder(const std::filesystem::path& folder) = 0;
  virtual void remove(const std::filesystem::path& path) noexcept = 0;
  // False only when no process with this id runs any more.
  virtual bool process_running(std::uint64_t pid) noexcept = 0;
};

// The real file system, in binary mode.
class SystemFileOps : public FileOps {
 public:
  SystemFileOps() = default;
  SystemFileOps(const SystemFileOps&) = delete;
  SystemFileOps& operator=(const SystemFileOps&) = delete;
  ~SystemFileOps() override;

  std::error_code create_new(const std::filesystem::path& path) override;
  bool may_replace(const std::filesystem::path& path) noexcept override;
  void copy_permissions(const std::filesystem::path& like) noexcept override;
  std::error_code write(std::string_view bytes) override;
  std::error_code flush() override;
  std::error_code close() override;
  std::error_code replace(const std::filesystem::path& from,
                          const std::filesystem::path& to) override;
  std::error_code flush_folder(const std::filesystem::path& folder) override;
  void remove(const std::filesystem::path& path) noexcept override;
  bool process_running(std::uint64_t pid) noexcept override;

 private:
  std::error_code close_file();

  std::FILE* file_ = nullptr;
};

std::uint64_t current_process_id() noexcept;

// Removes a temporary file when the program is interrupted (SIGINT or SIGTERM, Ctrl+C or a
// closed console on Windows) while it exists, then lets the interruption end the program as it
// would have. Paths too long for its fixed buffers, or more than a few at once, are not covered;
// a file left that way is still found by the next write to its target.
class InterruptGuard {
 public:
  explicit InterruptGuard(const std::filesystem::path& temp) noexcept;
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  int slot_ = -1;
};

}  // namespace tessivar::songfile::detail
