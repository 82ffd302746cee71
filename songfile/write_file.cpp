#include "songfile/write_file.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>

#include "base/error.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace tessivar::songfile::detail {

namespace {

// errno after a failed C library call; some failures leave it unset.
std::error_code last_error() {
  const int e = errno;
  return {e != 0 ? e : EIO, std::generic_category()};
}

std::string display(const std::filesystem::path& path) {
  const auto text = path.u8string();  // UTF-8 also for wide Windows paths
  return std::string(text.begin(), text.end());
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

}  // namespace

SystemFileOps::~SystemFileOps() {
  close_file();
}

std::error_code SystemFileOps::create_new(const std::filesystem::path& path) {
  close_file();
  errno = 0;
  // "x": fail rather than open a file that is already there.
#ifdef _WIN32
  file_ = _wfopen(path.c_str(), L"wbx");
#else
  file_ = std::fopen(path.c_str(), "wbx");
#endif
  return file_ != nullptr ? std::error_code{} : last_error();
}

std::error_code SystemFileOps::write(std::string_view bytes) {
  if (file_ == nullptr) return std::make_error_code(std::errc::bad_file_descriptor);
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) return last_error();
  return {};
}

std::error_code SystemFileOps::close() {
  return close_file();
}

std::error_code SystemFileOps::close_file() {
  if (file_ == nullptr) return {};
  errno = 0;
  // A full disk often shows only here, when the buffered bytes reach it.
  std::error_code failed;
  if (std::fflush(file_) != 0 || std::ferror(file_) != 0) failed = last_error();
  errno = 0;
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (!failed && closed != 0) failed = last_error();
  return failed;
}

std::error_code SystemFileOps::replace(const std::filesystem::path& from,
                                       const std::filesystem::path& to) {
#ifdef _WIN32
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return {};
  return {static_cast<int>(GetLastError()), std::system_category()};
#else
  std::error_code ec;
  std::filesystem::rename(from, to, ec);  // rename(2) replaces a file atomically
  return ec;
#endif
}

void SystemFileOps::remove(const std::filesystem::path& path) noexcept {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

std::filesystem::path temp_path_for(const std::filesystem::path& target) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string suffix = ".tmp-";
  const std::uint64_t bits = random_bits();
  for (int shift = 60; shift >= 0; shift -= 4) suffix += HEX[(bits >> shift) & 0xF];

  // Keep the target's name in it for anyone who finds one left by a crash, unless that would
  // make the name longer than file systems allow.
  std::filesystem::path name(".");
  const std::filesystem::path target_name = target.filename();
  if (target_name.native().size() <= 200) {
    name += target_name;
  } else {
    name += "tessivar";
  }
  name += suffix;
  return target.parent_path() / name;
}

void write_file(const std::filesystem::path& path, std::string_view bytes, FileOps& ops) {
  const auto fail = [&](std::error_code ec) {
    throw Error("Cannot write " + display(path) + ": " + ec.message());
  };

  std::filesystem::path temp;
  std::error_code ec;
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp = temp_path_for(path);
    ec = ops.create_new(temp);
    if (ec != std::errc::file_exists) break;
  }
  if (ec) fail(ec);

  try {
    ec = ops.write(bytes);
    const std::error_code closed = ops.close();  // also after a failed write, to free the handle
    if (!ec) ec = closed;
    if (!ec) ec = ops.replace(temp, path);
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

}  // namespace tessivar::songfile::detail
