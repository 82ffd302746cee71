#pragma once

// Replacing a file safely: the bytes go to a fresh temporary file beside the target, which is
// renamed over the target only once it is completely written and closed.

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace tessivar::songfile::detail {

// The file-system steps of write_file, so that tests can make any one of them fail.
class FileOps {
 public:
  virtual ~FileOps() = default;
  // Creates `path` for writing, failing with file_exists if something is there already.
  virtual std::error_code create_new(const std::filesystem::path& path) = 0;
  virtual std::error_code write(std::string_view bytes) = 0;
  // Flushes and closes the file created last; does nothing when none is open.
  virtual std::error_code close() = 0;
  // Renames `from` to `to`, replacing a file at `to`.
  virtual std::error_code replace(const std::filesystem::path& from,
                                  const std::filesystem::path& to) = 0;
  virtual void remove(const std::filesystem::path& path) noexcept = 0;
};

// The real file system, in binary mode.
class SystemFileOps : public FileOps {
 public:
  SystemFileOps() = default;
  SystemFileOps(const SystemFileOps&) = delete;
  SystemFileOps& operator=(const SystemFileOps&) = delete;
  ~SystemFileOps() override;

  std::error_code create_new(const std::filesystem::path& path) override;
  std::error_code write(std::string_view bytes) override;
  std::error_code close() override;
  std::error_code replace(const std::filesystem::path& from,
                          const std::filesystem::path& to) override;
  void remove(const std::filesystem::path& path) noexcept override;

 private:
  std::error_code close_file();

  std::FILE* file_ = nullptr;
};

// A name for the temporary file beside `target`, random enough not to meet another process's.
std::filesystem::path temp_path_for(const std::filesystem::path& target);

// Writes `bytes` to `path` through a temporary file. On any failure the temporary file is removed,
// a file already at `path` stays as it was, and Error "Cannot write <path>: <reason>" is thrown.
void write_file(const std::filesystem::path& path, std::string_view bytes, FileOps& ops);

}  // namespace tessivar::songfile::detail
