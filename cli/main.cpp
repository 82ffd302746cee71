// tessivar-convert: the window's conversion for scripts and batches.
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "cli/convert_files.h"
#include "cli/parse_job.h"
#include "cli/platform.h"

int main(int argc, char** argv) {
  // Set first, so that every allocation after it, across each file of a batch, follows the changed
  // thresholds.
  tessivar::cli::reuse_freed_memory();
  const tessivar::cli::Utf8Console console;
  auto parsed =
      tessivar::cli::parse_job(tessivar::cli::arguments(argc, argv), std::cout, std::cerr);
  // The console object lives until main returns, so on both returns it restores the old code page.
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  return tessivar::cli::convert_files(std::get<tessivar::cli::Job>(parsed), std::cout, std::cerr);
}
