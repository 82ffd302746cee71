/*
 * Tests the song file encoders. Integer fields are written little-endian and refuse out-of-range
 * values with a message naming the field. Short strings are a length byte plus 255 bytes, with
 * each non-ASCII code point and each invalid UTF-8 byte turned into one '?'. Instrument, pattern
 * and order records are checked byte by byte at their offsets and sizes. Records are read back
 * with the support/song_reader.h helpers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "songfile/encode.h"
#include "support/song_reader.h"

namespace tessivar::songfile {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;
using testing_util::all_zero;
using testing_util::shortstr_at;
using testing_util::u32_at;
using testing_util::u8_at;

// An instrument record's fields as the arrangement sets them, the rest at their defaults.
Instrument instrument(std::string name, std::int64_t volume, std::int64_t duty,
                      std::int64_t level) {
  Instrument i;
  i.name = std::move(name);
  i.initial_volume = volume;
  i.duty = duty;
  i.wave_output_level = level;
  return i;
}

// The low byte comes first: 0x12345678 is written 78 56 34 12. A flag is a single byte, 0 or 1.
TEST(IntegerEncoders, WriteLittleEndianAtTheLimits) {
  struct Case {
    const char* name;
    Bytes actual;
    Bytes expected;
  };
  const Case cases[] = {
      {"u32 zero", _u32(0), Bytes(4, '\0')},
      {"u32 byte order", _u32(0x12345678), Bytes("\x78\x56\x34\x12", 4)},
      {"u32 largest", _u32(4294967295), Bytes(4, '\xFF')},
      {"u8 zero", _u8(0), Bytes(1, '\0')},
      {"u8 largest", _u8(255), Bytes(1, '\xFF')},
      {"flag off", _flag(0), Bytes(1, '\0')},
      {"flag on", _flag(1), Bytes(1, '\x01')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.actual, c.expected);
  }
}

// The ranges are 0 to 4294967295 for u32, 0 to 255 for u8 and 0 to 1 for a flag. Unnamed values
// are called "value" or "flag", and a given name replaces that word. Record encoders name the
// failing field, and pattern cells are also checked against the bank's 15 instruments.
TEST(IntegerEncoders, RefuseValuesOutsideTheFieldNamingIt) {
  struct Case {
    const char* name;
    std::function<Bytes()> encode;
    const char* message;
  };
  const Case cases[] = {
      {"u32 below", [] { return _u32(-1); }, "value -1 does not fit its field (0 to 4294967295)"},
      {"u32 above", [] { return _u32(4294967296); },
       "value 4294967296 does not fit its field (0 to 4294967295)"},
      {"u8 below", [] { return _u8(-1); }, "value -1 does not fit its field (0 to 255)"},
      {"u8 above", [] { return _u8(256); }, "value 256 does not fit its field (0 to 255)"},
      {"flag", [] { return _flag(2); }, "flag 2 does not fit its field (0 to 1)"},
      {"named u8", [] { return _u8(300, "Pulse 1 volume"); },
       "Pulse 1 volume 300 does not fit its field (0 to 255)"},
      {"named u32", [] { return _u32(-1, "ticks per row"); },
       "ticks per row -1 does not fit its field (0 to 4294967295)"},
      {"instrument volume", [] { return _instrument(DUTY_INSTRUMENT, instrument("", 256, 2, 0)); },
       "initial volume 256 does not fit its field (0 to 255)"},
      {"instrument duty", [] { return _instrument(DUTY_INSTRUMENT, instrument("", 15, -1, 0)); },
       "duty -1 does not fit its field (0 to 255)"},
      {"wave level", [] { return _instrument(WAVE_INSTRUMENT, instrument("", 15, 2, 4294967296)); },
       "wave output level 4294967296 does not fit"},
      {"pattern index", [] { return _pattern(-1, Pattern{}); }, "pattern index -1 does not fit"},
      {"pattern instrument",
       [] {
         Pattern p{};
         p[3].instrument = 16;
         return _pattern(2, p);
       },
       "pattern 2 row 3: instrument 16 is past the bank's 15"},
      {"order entry",
       [] {
         // One list per channel; the bad entry sits in the third list.
         return _order({{{1}, {}, {-5}, {}}});
       },
       "order entry -5 does not fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(c.encode, ThrowsMessage<Error>(HasSubstr(c.message)));
  }
}

// A valid sequence becomes one '?'. Overlong forms, surrogates, values above U+10FFFF and lead
// bytes F5 to FF are invalid, so each of their bytes becomes its own '?'. A sequence cut short
// gives one '?' per byte read and keeps the ASCII that cut it. DEL and zero bytes pass through.
TEST(Shortstr, ReplacesEachCodePointAbove127AndEachInvalidByteWithOneQuestionMark) {
  struct Case {
    const char* name;
    std::string input;
    std::string text;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"plain ASCII keeps DEL", "Tune \x7F", "Tune \x7F"},
      {"Caf\xC3\xA9: one code point, two bytes", "Caf\xC3\xA9", "Caf?"},
      {"combining accent is its own code point", "Cafe\xCC\x81", "Cafe?"},
      {"U+0080, smallest two-byte", "\xC2\x80", "?"},
      {"three-byte euro sign", "5\xE2\x82\xAC", "5?"},
      {"four-byte emoji", "\xF0\x9F\x8E\xB5!", "?!"},
      {"U+10FFFF, largest", "\xF4\x8F\xBF\xBF", "?"},
      {"stray continuation byte",
       "a\x80"
       "b",
       "a?b"},
      {"overlong two-byte slash", "\xC0\xAF", "??"},
      {"overlong three-byte", "\xE0\x80\xAF", "???"},
      {"overlong four-byte", "\xF0\x80\x80\xAF", "????"},
      {"surrogate", "\xED\xA0\x80", "???"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"lead byte F5", "\xF5\x80\x80\x80", "????"},
      {"lead byte FF", "x\xFF", "x?"},
      {"sequence cut short by ASCII", "\xE2\x82x", "??x"},
      {"sequence cut short by the end", "ab\xE2\x82", "ab??"},
      {"embedded zero byte is text", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes encoded = _shortstr(c.input);
    // Every short string is 256 bytes, whatever its text, with the text length in the first byte.
    ASSERT_EQ(encoded.size(), 256u);
    EXPECT_EQ(u8_at(encoded, 0), c.text.size());
    EXPECT_EQ(shortstr_at(encoded, 0), c.text);
  }

  // A view that ends inside a sequence must not be read past its end.
  const std::string euro_after_ab = "ab\xE2\x82\xAC";
  // The first 4 bytes are "ab" followed by the euro sign's first two bytes, so two '?' follow
  // "ab".
  EXPECT_EQ(shortstr_at(_shortstr(std::string_view(euro_after_ab).substr(0, 4)), 0), "ab??");
}

// The cut counts output bytes after replacement: 300 accented letters (600 bytes) become 300 '?',
// then 255. For 254 digits, a euro sign and "z", the output is 254 digits, '?' and "z", and the
// cut keeps 254 digits and '?'.
TEST(Shortstr, CutsTo255BytesAfterReplacing) {
  std::string digits;
  for (int i = 0; i < 300; ++i) digits += static_cast<char>('0' + i % 10);
  std::string accents;
  for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";  // 600 bytes, 300 code points

  struct Case {
    const char* name;
    std::string input;
    std::string text;
  };
  const Case cases[] = {
      {"300 characters", digits, digits.substr(0, 255)},
      {"300 accented letters", accents, std::string(255, '?')},
      {"255 exactly", digits.substr(0, 255), digits.substr(0, 255)},
      {"multi-byte code point at the cut", digits.substr(0, 254) + "\xE2\x82\xAC" + "z",
       digits.substr(0, 254) + "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes encoded = _shortstr(c.input);
    ASSERT_EQ(encoded.size(), 256u);
    EXPECT_EQ(u8_at(encoded, 0), 255u);
    // Every case fills all 255 text bytes, so these comparisons cover the whole field after the
    // length byte.
    EXPECT_EQ(encoded.substr(1), c.text);
  }
}

// A cell is four u32 plus one u8 (17 bytes). A pattern is a u32 index plus 64 cells: 4 + 1088 =
// 1092. An instrument is a 297-byte header plus 64 sub-pattern cells: 297 + 1088 = 1385. For order
// lists with N = 2, each of the four lists is a count plus N + 1 entries: 4 × 4 × 3 = 48, plus 16
// bytes of counts, so 64.
TEST(RecordSizes, MatchTheFileFormat) {
  struct Case {
    const char* name;
    std::size_t actual;
    std::size_t expected;
  };
  const Case cases[] = {
      {"SHORTSTR_SIZE", SHORTSTR_SIZE, 256},
      {"shortstring", _shortstr("x").size(), 256},
      {"CELL_SIZE", CELL_SIZE, 17},
      {"PATTERN_SIZE", PATTERN_SIZE, 1092},
      {"pattern", _pattern(1, Pattern{}).size(), 1092},
      {"INSTRUMENT_SIZE", INSTRUMENT_SIZE, 1385},
      {"instrument", _instrument(NOISE_INSTRUMENT, Instrument{}).size(), 1385},
      {"order lists for N = 2", _order({{{1, 2}, {3, 4}, {5, 6}, {7, 8}}}).size(), 32 + 16 * 2},
      {"song_size(1)", song_size(1), 68102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.actual, c.expected);
  }
}

// Type codes are 0 for duty, 1 for wave and 2 for noise. A default Instrument writes volume 15 and
// duty 2. The header runs type 4, name 256, length and enable 5, volume 1, sweeps 17, duty 1,
// level 4, then 9 zero bytes, ending at 297, where the sub-pattern rows start 17 bytes apart.
TEST(Instruments, CarryTheirTypeNameAndParametersAtTheirOffsets) {
  struct Case {
    const char* name;
    Bytes record;
    std::uint32_t type;
    std::string text;
    unsigned volume;
    unsigned duty;
    std::uint32_t level;
  };
  const Case cases[] = {
      {"duty", _instrument(DUTY_INSTRUMENT, instrument("Pulse 1", 200, 3, 0)), 0, "Pulse 1", 200, 3,
       0},
      {"defaults", _instrument(DUTY_INSTRUMENT, Instrument{}), 0, "", 15, 2, 0},
      {"wave", _instrument(WAVE_INSTRUMENT, instrument("Bass", 15, 2, 3)), 1, "Bass", 15, 2, 3},
      {"noise", _instrument(NOISE_INSTRUMENT, Instrument{}), 2, "", 15, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes& r = c.record;
    ASSERT_EQ(r.size(), INSTRUMENT_SIZE);
    EXPECT_EQ(u32_at(r, 0), c.type);
    EXPECT_EQ(shortstr_at(r, 4), c.text);
    EXPECT_TRUE(all_zero(r, 260, 5)) << "length and length enabled";
    EXPECT_EQ(u8_at(r, 265), c.volume);
    EXPECT_TRUE(all_zero(r, 266, 17)) << "volume and frequency sweeps";
    EXPECT_EQ(u8_at(r, 283), c.duty);
    EXPECT_EQ(u32_at(r, 284), c.level);
    EXPECT_TRUE(all_zero(r, 288, 9)) << "wave index, noise step, sub-pattern enabled";
    for (std::size_t row = 0; row < 64; ++row) {
      const std::size_t cell = 297 + row * 17;
      EXPECT_EQ(u32_at(r, cell), 90u) << "sub-pattern row " << row;
      EXPECT_TRUE(all_zero(r, cell + 4, 13)) << "sub-pattern row " << row;
    }
  }
}

// Each cell starts at 4 + row × 17: note, instrument, a reserved zero, effect (all u32), then the
// u8 parameter. The largest u32 is accepted as a pattern index.
TEST(Pattern, WritesEachCellAsItIs) {
  Pattern cells{};
  cells[0] = {60, 2, Effect::note_delay, 3};
  cells[1] = {0, 0, Effect::set_speed, 255};  // note code 0 is a note, not an empty cell
  cells[63] = {EMPTY_NOTE, 15, Effect::arpeggio, 0x37};
  const Bytes record = _pattern(4294967295, cells);
  ASSERT_EQ(record.size(), 1092u);
  EXPECT_EQ(u32_at(record, 0), 4294967295u);
  for (std::size_t row = 0; row < 64; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    const std::size_t cell = 4 + row * 17;
    EXPECT_EQ(u32_at(record, cell), cells[row].note);
    EXPECT_EQ(u32_at(record, cell + 4), cells[row].instrument);
    EXPECT_EQ(u32_at(record, cell + 8), 0u) << "reserved";
    EXPECT_EQ(u32_at(record, cell + 12), static_cast<std::uint32_t>(cells[row].effect));
    EXPECT_EQ(u8_at(record, cell + 16), cells[row].param);
  }
}

// Each list is written as count + 1, its entries, then a filler 0: {1, 2} gives 3, 1, 2, 0, and an
// empty list gives 1, 0. This is the trailing entry read_uge skips.
TEST(Order, WritesEachListAsCountPlusOneEntriesAndZero) {
  const Bytes order = _order({{{1, 2}, {3}, {}, {4294967295}}});
  const std::vector<std::uint32_t> expected = {3, 1, 2, 0, 2, 3, 0, 1, 0, 2, 4294967295, 0};
  ASSERT_EQ(order.size(), expected.size() * 4);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(u32_at(order, i * 4), expected[i]) << "u32 #" << i;
  }
}

}  // namespace
}  // namespace tessivar::songfile
