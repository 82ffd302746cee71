#include "songfile/file_ops.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#endif

namespace tessivar::songfile::detail {

namespace {

// errno after a failed C library call; some failures leave it unset.
std::error_code last_error() {
  const int e = errno;
  return {e != 0 ? e : EIO, std::generic_category()};
}

#ifdef _WIN32
std::error_code last_windows_error() {
  const DWORD e = GetLastError();
  if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) {
    return std::make_error_code(std::errc::file_exists);
  }
  return {static_cast<int>(e), std::system_category()};
}
#endif

}  // namespace

SystemFileOps::~SystemFileOps() {
  close_file();
}

std::error_code SystemFileOps::create_new(const std::filesystem::path& path) {
  close_file();
#ifdef _WIN32
  // Shared for deletion, so that an interrupt can delete it while it is still open.
  const HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_windows_error();
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd == -1) {
    CloseHandle(handle);
    return std::make_error_code(std::errc::too_many_files_open);
  }
  file_ = _fdopen(fd, "wb");
  if (file_ == nullptr) {
    _close(fd);
    return std::make_error_code(std::errc::too_many_files_open);
  }
  return {};
#else
  errno = 0;
  // "x": fail rather than open a file that is already there.
  file_ = std::fopen(path.c_str(), "wbx");
  return file_ != nullptr ? std::error_code{} : last_error();
#endif
}

bool SystemFileOps::may_replace(const std::filesystem::path& path) noexcept {
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
#else
  // Only a refusal of the file itself: a read-only disk, say, fails the temporary file with
  // its own reason.
  errno = 0;
  return ::access(path.c_str(), W_OK) == 0 || errno != EACCES;
#endif
}

void SystemFileOps::copy_permissions(const std::filesystem::path& like) noexcept {
#ifdef _WIN32
  (void)like;  // a new file inherits the folder's access list, as the replaced one did
#else
  struct stat old {};
  if (file_ == nullptr || ::stat(like.c_str(), &old) != 0) return;
  const int fd = fileno(file_);
  // Only root may give a file away; a member of the group may still keep the group.
  const bool owner_kept = ::fchown(fd, old.st_uid, old.st_gid) == 0;
  if (!owner_kept) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  // Set-user and set-group bits only go along with the owner they were meant for.
  (void)::fchmod(fd, old.st_mode & (owner_kept ? 07777 : 0777));
#endif
}

std::error_code SystemFileOps::write(std::string_view bytes) {
  if (file_ == nullptr) return std::make_error_code(std::errc::bad_file_descriptor);
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) return last_error();
  return {};
}

std::error_code SystemFileOps::flush() {
  if (file_ == nullptr) return std::make_error_code(std::errc::bad_file_descriptor);
  errno = 0;
  // A full disk often shows only here, when the buffered bytes reach it.
  if (std::fflush(file_) != 0 || std::ferror(file_) != 0) return last_error();
#ifdef _WIN32
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file_))))) {
    return last_windows_error();
  }
#else
  if (::fsync(fileno(file_)) != 0) return last_error();
#endif
  return {};
}

std::error_code SystemFileOps::close() {
  return close_file();
}

std::error_code SystemFileOps::close_file() {
  if (file_ == nullptr) return {};
  errno = 0;
  std::error_code failed;
  if (std::ferror(file_) != 0) failed = last_error();
  errno = 0;
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (!failed && closed != 0) failed = last_error();
  return failed;
}

std::error_code SystemFileOps::replace(const std::filesystem::path& from,
                                       const std::filesystem::path& to) {
#ifdef _WIN32
  // Write-through: the call returns once the rename is on the disk.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return {};
  return last_windows_error();
#else
  std::error_code ec;
  std::filesystem::rename(from, to, ec);  // rename(2) replaces a file atomically
  return ec;
#endif
}

std::error_code SystemFileOps::flush_folder(const std::filesystem::path& folder) {
#ifdef _WIN32
  (void)folder;  // MOVEFILE_WRITE_THROUGH already waited for it
  return {};
#else
  // A folder that cannot be opened for reading cannot be flushed either; the rename stands.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  errno = 0;
  std::error_code failed;
  if (::fsync(fd) != 0) failed = last_error();
  ::close(fd);
  // Some file systems have nothing to flush for a folder and say so.
  if (failed == std::errc::invalid_argument || failed == std::errc::not_supported) return {};
  return failed;
#endif
}

void SystemFileOps::remove(const std::filesystem::path& path) noexcept {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

bool SystemFileOps::process_running(std::uint64_t pid) noexcept {
#ifdef _WIN32
  if (pid == 0 || pid > MAXDWORD) return true;  // no id this system hands out: keep the file
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
#else
  if (pid == 0 || pid > static_cast<std::uint64_t>(INT_MAX)) return true;
  // EPERM: it runs, under another user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

std::uint64_t current_process_id() noexcept {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<std::uint64_t>(::getpid());
#endif
}

// Interrupts: a handler may only touch lock-free atomics and make system calls, so the paths to
// remove wait in fixed slots, each armed once its path is complete.
namespace {

constexpr int SLOT_COUNT = 8;
constexpr std::size_t SLOT_CHARS = 4096;
enum SlotState : int { FREE, FILLING, ARMED };

struct Slot {
  std::atomic<int> state{FREE};
  std::filesystem::path::value_type path[SLOT_CHARS];
};
Slot slots[SLOT_COUNT];

void remove_armed() noexcept {
  for (Slot& slot : slots) {
    if (slot.state.load() != ARMED) continue;
#ifdef _WIN32
    DeleteFileW(slot.path);
#else
    ::unlink(slot.path);
#endif
  }
}

#ifdef _WIN32
BOOL WINAPI on_console_event(DWORD) {
  remove_armed();
  return FALSE;  // on to the next handler, in the end the system's, which ends the program
}

void install_handlers() noexcept {
  static const bool installed = SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
  (void)installed;
}
#else
void on_signal(int signal_number) {
  remove_armed();
  // The default action ends the program once this handler returns, with the status a shell
  // reports as 128 + the signal's number.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  ::raise(signal_number);
}

// Checked at every write rather than once: a program may reset its signals after the first.
void install_handlers() noexcept {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    struct sigaction old {};
    if (::sigaction(signal_number, nullptr, &old) != 0) continue;
    // A signal the program ignores or handles itself is left to it.
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }
}
#endif

}  // namespace

InterruptGuard::InterruptGuard(const std::filesystem::path& temp) noexcept {
  const auto& text = temp.native();
  if (text.size() >= SLOT_CHARS) return;
  install_handlers();
  for (int i = 0; i < SLOT_COUNT; ++i) {
    int expected = FREE;
    if (!slots[i].state.compare_exchange_strong(expected, FILLING)) continue;
    std::memcpy(slots[i].path, text.c_str(), (text.size() + 1) * sizeof(text[0]));
    slots[i].state.store(ARMED);
    slot_ = i;
    return;
  }
}

InterruptGuard::~InterruptGuard() {
  if (slot_ >= 0) slots[slot_].state.store(FREE);
}

}  // namespace tessivar::songfile::detail
