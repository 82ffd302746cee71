#pragma once

// The tessivar-convert command that makes given settings: how the window hands a choice over to
// scripts. The command line reads these words back to the same settings (cli/parse_job.cpp), so
// the command writes the song the window's Convert writes.

#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace tessivar {

// The options for `cfg`: the song name always, then every setting that differs from the command
// line's defaults. Settings the chosen conversion ignores are left out (the plain conversion's
// speed and thresholds when arranged, the arranged options when plain), as the window leaves
// them unread.
std::vector<std::string> convert_options(const ConversionSettings& cfg);

// `word` as one word of a POSIX shell: as it is when every character is safe there, else in
// single quotes (a quote inside as '\'').
std::string shell_quoted(std::string_view word);

// One line for a POSIX shell: tessivar-convert, the options for `cfg`, "--" and `midi_path`.
std::string convert_command(const ConversionSettings& cfg, const std::string& midi_path);

}  // namespace tessivar
