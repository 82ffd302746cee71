#pragma once

// What the command line needs from the operating system, in one place.

#include <string>
#include <vector>

namespace tessivar::cli {

// The arguments after the program name, in UTF-8. On Windows they are read from the system in
// UTF-16, since `argv` there holds only what the ANSI code page can spell.
std::vector<std::string> arguments(int argc, char** argv);

// Memory freed stays with the process for the next allocation, where the C library lets it
// choose (glibc): a conversion frees the file's bytes before it lays out the song's, which then
// take the same pages instead of faulting in fresh ones (a thousand pages for a 4 MiB song).
// Large blocks then come from the heap too; a batch reuses them file after file.
void reuse_freed_memory();

// While it lives, the console shows the UTF-8 the program prints ("→"); on Windows it switches
// the console's output code page and puts the old one back. Elsewhere it does nothing.
class Utf8Console {
 public:
  Utf8Console();
  ~Utf8Console();  // NOLINT(performance-trivially-destructible): not trivial on Windows
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  [[maybe_unused]] unsigned int previous_ = 0;  // the code page to put back (Windows)
};

}  // namespace tessivar::cli
