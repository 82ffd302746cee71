#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace tessivar::cli {

struct Job {
  std::vector<std::string> inputs;    // as the user gave them (UTF-8)
  std::optional<std::string> output;  // -o: a song file, or a folder
  std::optional<std::string> name;    // --name; otherwise each input's base name
  std::optional<std::string> wav;     // --wav: the song rendered as sound, for a single input
  ConversionSettings settings;
  bool quiet = false;
  bool report = false;  // print each conversion's report after its line
  bool parts = false;   // --parts: list each file's parts instead of converting it
  bool json = false;    // with `parts`: as JSON
};

// Converts every input in turn; a failure is reported on `err` and the next input still runs.
// Returns 0 when all converted, 1 when any failed.
int convert_files(const Job& job, std::ostream& out, std::ostream& err);

}  // namespace tessivar::cli
