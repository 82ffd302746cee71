#pragma once

#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "cli/convert_files.h"

namespace tessivar::cli {

// Reads the command line (`args`, without the program name) into a job. When there is nothing
// to convert it returns the exit status instead: 0 after --help or --version, printed on `out`;
// 2 for a usage error or a setting that is wrong for every input, reported on `err`.
std::variant<Job, int> parse_job(const std::vector<std::string>& args, std::ostream& out,
                                 std::ostream& err);

}  // namespace tessivar::cli
