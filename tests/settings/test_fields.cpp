/*
 * Tests read_int and parse_int, which must agree on every input: where read_int throws Error,
 * parse_int gives nullopt. Both accept surrounding whitespace, a sign, a decimal part and an
 * exponent, drop the fraction toward zero, and refuse anything beyond int64. base_name is tested
 * on the folder and extension it strips.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "base/error.h"
#include "settings/fields.h"

namespace tessivar {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;

constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();

// The fraction is dropped toward zero ("-12.9" gives -12, "-0.5" gives 0), and only after the
// exponent is applied ("123e-1" is 12.3, so 12). Exponents far past any double still give exact
// results when the value stays in range.
TEST(ReadInt, ReadsWholeAndDecimalNumbers) {
  const struct {
    const char* text;
    std::int64_t expected;
  } cases[] = {
      {"12", 12},
      {"  -3\t", -3},
      {"+7", 7},
      {"\n0042 ", 42},
      {"12.9", 12},
      {"65.9", 65},
      {"-12.9", -12},
      {"-0.5", 0},
      {".5", 0},
      {"5.", 5},
      {"1e3", 1000},
      {"1.5E+2", 150},
      {"2.5e-1", 0},
      {"123e-1", 12},
      {"0e999999999999", 0},
      {"1e-999999999999", 0},
      {"9223372036854775807", MAX},
      {"-9223372036854775808", MIN},
      {"9223372036854775807.99", MAX},
      {"-9223372036854775808.5", MIN},
      {"0.0000000000000000000000000000000001e40", 1000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_int(c.text), c.expected);
    EXPECT_EQ(parse_int(c.text), c.expected);
  }
}

// Refused inputs include whitespace alone, a bare sign or dot, an exponent with no digits, hex,
// inf and nan, a comma as the decimal mark, and a non-ASCII digit.
TEST(ReadInt, RefusesWhatIsNotANumber) {
  for (const char* text : {"", "   ", "abc", "12a", "1 2", "--1", "+", ".", "e5", "1e", "1e+",
                           "0x10", "inf", "nan", "1,5", "٣"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(read_int(text), Error);
    EXPECT_EQ(parse_int(text), std::nullopt);
  }
  EXPECT_THAT([] { read_int(""); }, ThrowsMessage<Error>(HasSubstr("empty")));
  EXPECT_THAT([] { read_int("abc"); },
              ThrowsMessage<Error>(HasSubstr("\"abc\" is not a whole number")));
}

// One past either int64 limit, or an exponent that pushes past it, reports "too large" rather than
// "not a whole number".
TEST(ReadInt, RefusesValuesBeyondSixtyFourBits) {
  for (const char* text : {"9223372036854775808", "-9223372036854775809", "1e19", "-1e19",
                           "99999999999999999999999", "1e999999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_THAT([&] { read_int(text); }, ThrowsMessage<Error>(HasSubstr("too large")));
    EXPECT_EQ(parse_int(text), std::nullopt);
  }
}

// Only the last extension goes, and dots in folder names are ignored ("a.b/c" gives "c"). A name
// that is only a dot-led extension stays whole, while a trailing dot is removed.
TEST(BaseName, DropsFolderAndLastExtension) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"song.mid", "song"},
      {"/home/me/My Tune.mid", "My Tune"},
      {"music/archive.mid.bak", "archive.mid"},
      {"noext", "noext"},
      {".mid", ".mid"},
      {"..mid", "..mid"},
      {"dir/..mid.x", "..mid"},
      {"song.", "song"},
      {"a.b/c", "c"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(base_name(c.path), c.expected);
  }
}

}  // namespace
}  // namespace tessivar
