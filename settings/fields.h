#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessivar {

// Reads the text of an integer field: a whole number with an optional sign and white space
// around it; failing that, a decimal number (fraction and/or exponent) cut toward zero.
// Anything else, an empty text included, or a value beyond 64 bits, throws Error.
std::int64_t read_int(std::string_view text);

// The same reading without the message: no value where read_int throws.
std::optional<std::int64_t> parse_int(std::string_view text);

// The last component of a path without its last extension. Leading dots never begin an
// extension (".mid" stays ".mid"), and a trailing dot is all that a name like "song." loses.
std::string base_name(std::string_view path);

}  // namespace tessivar
