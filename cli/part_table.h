#pragma once

// --parts: the parts of a MIDI file as a table for people, or as JSON for scripts.

#include <ostream>
#include <string>
#include <vector>

#include "conversion/conversion.h"

namespace tessivar::cli {

void print_part_table(const std::vector<FilePart>& parts, std::ostream& out);

// One JSON object: {"file": ..., "parts": [{"number": 1, ...}, ...]}, on one line.
void print_part_json(const std::string& file, const std::vector<FilePart>& parts,
                     std::ostream& out);

}  // namespace tessivar::cli
