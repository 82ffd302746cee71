#include "settings/fields.h"

#include <cctype>
#include <limits>

#include "base/error.h"

namespace tessivar {

namespace {

bool is_space(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

[[noreturn]] void not_a_number(std::string_view text) {
  if (trim(text).empty()) throw Error("An integer field is empty; enter a whole number.");
  throw Error("\"" + std::string(text) + "\" is not a whole number.");
}

[[noreturn]] void out_of_range(std::string_view text) {
  throw Error("\"" + std::string(trim(text)) + "\" is too large; integer fields hold " +
              std::to_string(std::numeric_limits<std::int64_t>::min()) + " to " +
              std::to_string(std::numeric_limits<std::int64_t>::max()) + ".");
}

// Accumulates decimal digits into a magnitude, refusing anything past 2^63.
bool add_digit(std::uint64_t& magnitude, char digit) {
  constexpr std::uint64_t limit = std::uint64_t{1} << 63;
  const auto d = static_cast<std::uint64_t>(digit - '0');
  if (magnitude > (limit - d) / 10) return false;
  magnitude = magnitude * 10 + d;
  return true;
}

enum class Reading { value, not_a_number, out_of_range };

// read_int's work, without the message: the value in `out`, or what is wrong with the text.
Reading read_into(std::string_view text, std::int64_t& out) {
  std::string_view s = trim(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }

  // Mantissa: digits, optionally a point and more digits; at least one digit in all.
  std::size_t i = 0;
  const std::size_t int_begin = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  const std::string_view int_digits = s.substr(int_begin, i - int_begin);
  std::string_view frac_digits;
  if (i < s.size() && s[i] == '.') {
    const std::size_t frac_begin = ++i;
    while (i < s.size() && is_digit(s[i])) ++i;
    frac_digits = s.substr(frac_begin, i - frac_begin);
  }
  if (int_digits.empty() && frac_digits.empty()) return Reading::not_a_number;

  // Exponent; kept within a bound past which every result is 0 or out of range anyway.
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exp_negative = s[i++] == '-';
    const std::size_t exp_begin = i;
    while (i < s.size() && is_digit(s[i])) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[i] - '0');
      ++i;
    }
    if (i == exp_begin) return Reading::not_a_number;
    if (exp_negative) exponent = -exponent;
  }
  if (i != s.size()) return Reading::not_a_number;

  // The digits of the number without its point; the point sits after `point` of them.
  // The integer part is the first `point + exponent` digits, all of them cut toward zero.
  std::string digits;
  digits.reserve(int_digits.size() + frac_digits.size());
  digits.append(int_digits);
  digits.append(frac_digits);
  const long long point = static_cast<long long>(int_digits.size()) + exponent;

  std::uint64_t magnitude = 0;
  long long used = 0;
  for (char d : digits) {
    if (used >= point) break;
    if (!add_digit(magnitude, d)) return Reading::out_of_range;
    ++used;
  }
  // Digits beyond the ones written: zeros, as the exponent shifts the point right.
  // (A zero stays zero however far the point moves.)
  for (; used < point && magnitude != 0; ++used) {
    if (!add_digit(magnitude, '0')) return Reading::out_of_range;
  }

  constexpr std::uint64_t max_positive =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!negative) {
    if (magnitude > max_positive) return Reading::out_of_range;
    out = static_cast<std::int64_t>(magnitude);
  } else if (magnitude == max_positive + 1) {
    out = std::numeric_limits<std::int64_t>::min();
  } else {
    out = -static_cast<std::int64_t>(magnitude);
  }
  return Reading::value;
}

}  // namespace

std::int64_t read_int(std::string_view text) {
  std::int64_t value = 0;
  const Reading reading = read_into(text, value);
  if (reading == Reading::not_a_number) not_a_number(text);
  if (reading == Reading::out_of_range) out_of_range(text);
  return value;
}

std::optional<std::int64_t> parse_int(std::string_view text) {
  std::int64_t value = 0;
  if (read_into(text, value) != Reading::value) return std::nullopt;
  return value;
}

std::string base_name(std::string_view path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    bool separator = path[i] == '/';
#ifdef _WIN32
    separator = separator || path[i] == '\\' || (i == 1 && path[i] == ':');
#endif
    if (separator) start = i + 1;
  }
  std::string_view name = path.substr(start);

  std::size_t first_non_dot = 0;
  while (first_non_dot < name.size() && name[first_non_dot] == '.') ++first_non_dot;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot >= first_non_dot) name = name.substr(0, dot);
  return std::string(name);
}

}  // namespace tessivar
