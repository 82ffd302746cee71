// tessivar-convert: the window's conversion for scripts and batches.
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "cli/convert_files.h"
#include "cli/parse_job.h"

int main(int argc, char** argv) {
  auto parsed = tessivar::cli::parse_job(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                         std::cerr);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  return tessivar::cli::convert_files(std::get<tessivar::cli::Job>(parsed), std::cout, std::cerr);
}
