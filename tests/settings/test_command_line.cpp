// Words quoted for a POSIX shell come back from the shell as they went in.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "settings/command_line.h"

namespace tessivar {
namespace {

#ifndef _WIN32
// What /bin/sh makes of `line`, each word printed between angle brackets.
std::string shell_words(const std::string& line) {
  // The line is appended without quoting, so the shell splits and expands it. printf reuses '<%s>'
  // for each argument, so an unquoted "a b" comes back as "<a><b>".
  const std::string command = "printf '<%s>' " + line;
  FILE* shell = popen(command.c_str(), "r");
  if (shell == nullptr) return "popen failed";
  std::string words;
  char buffer[256];
  // Collects all output until fread returns 0 at the end of the pipe.
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, shell)) > 0;) words.append(buffer, n);
  pclose(shell);
  return words;
}

TEST(ShellQuoted, TheShellReadsBackEachWordWhole) {
  // The words cover an empty word (it must still come back as "<>"), quotes, shell expansions,
  // globbing, separators, control characters, non-ASCII text and leading dashes.
  const char* const words[] = {"plain-word_1.mid",
                               "",
                               "two words",
                               "it's",
                               "'",
                               "''\\'",
                               "$HOME",
                               "`ls`",
                               "a\"b",
                               "back\\slash",
                               "*.mid",
                               "~",
                               "a;b&c|d",
                               "new\nline",
                               "tab\there",
                               "Café Ω",
                               "#hash",
                               "!bang",
                               "(x)",
                               "{a,b}",
                               "-dash",
                               "--name=x y"};
  for (const char* word : words) {
    SCOPED_TRACE(word);
    EXPECT_EQ(shell_words(shell_quoted(word)), "<" + std::string(word) + ">");
  }
  // A word made only of characters the shell leaves alone is returned unquoted.
  EXPECT_EQ(shell_quoted("/music/song-1.mid"), "/music/song-1.mid");
  // A single quote is written as '\'': close the quotes, an escaped quote, then reopen.
  EXPECT_EQ(shell_quoted("it's"), "'it'\\''s'");
}
#endif

}  // namespace
}  // namespace tessivar
