#include "cli/platform.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace tessivar::cli {

#ifdef _WIN32

namespace {

// An unpaired surrogate, which a Windows file name may hold, becomes U+FFFD: such a file cannot
// be named in UTF-8 and fails to open like any missing file.
std::string to_utf8(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.pop_back();  // the terminating zero
  return text;
}

}  // namespace

std::vector<std::string> arguments(int, char**) {
  std::vector<std::string> list;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return list;
  for (int i = 1; i < count; ++i) list.push_back(to_utf8(wide[i]));
  LocalFree(wide);
  return list;
}

Utf8Console::Utf8Console() : previous_(GetConsoleOutputCP()) {
  // No console (output to a file or a pipe only): nothing to switch, nothing to put back.
  if (previous_ != 0) SetConsoleOutputCP(CP_UTF8);
}

Utf8Console::~Utf8Console() {
  if (previous_ != 0) SetConsoleOutputCP(previous_);
}

#else

std::vector<std::string> arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

#endif

void reuse_freed_memory() {
#ifdef __GLIBC__
  // Above any file the reader takes (256 MiB) and any song: neither mapped apart nor trimmed.
  constexpr int LARGEST = 1 << 30;
  mallopt(M_MMAP_THRESHOLD, LARGEST);
  mallopt(M_TRIM_THRESHOLD, LARGEST);
#endif
}

}  // namespace tessivar::cli
