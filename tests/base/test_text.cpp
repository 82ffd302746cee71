// Track names as the user sees and types them: matched in any case and encoding a file may use,
// printed as valid UTF-8 that a terminal shows rather than obeys.

#include <gtest/gtest.h>

#include <string>

#include "base/text.h"
#include "support/utf8.h"

namespace {

using tessivar::display_name;
using tessivar::display_path;
using tessivar::display_text;
using tessivar::json_text;
using tessivar::same_name;
using tessivar::testing_util::characters;
using tessivar::testing_util::valid_utf8;

using namespace std::string_literals;

TEST(SameName, MatchesTrimmedAndCaseFoldedInTheNamesOwnEncoding) {
  const struct {
    std::string name;  // as the file holds it
    std::string typed;
    bool same;
  } cases[] = {
      {"Piano", "PIANO", true},
      {"Mélodie", "MÉLODIE", true},
      {"M\xE9lodie", "MÉLODIE", true},  // Latin-1 in the file, UTF-8 typed
      {"Concerto\0"s, "concerto", true},
      {"Spring   ", "spring", true},
      {"Strings\0\0  \0"s, "Strings", true},
      {"Łódź Ŷ", "łÓdŹ ŷ", true},              // Latin Extended-A
      {"ΣΟΦΊΑ", "σοφία", true},                // Greek, with its accented capital
      {"λόγος", "ΛΌΓΟΣ", true},                // final sigma
      {"Мелодия Ёлки", "МЕЛОДИЯ ёлки", true},  // Cyrillic
      {"Straße", "STRASSE", false},            // simple folding keeps the sharp s
      {"Piano", "Pian", false},
      {"Piano 2", "Piano", false},
      {"Cafe", "Café", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(same_name(c.name, c.typed), c.same);
    EXPECT_EQ(same_name(c.typed, c.name), c.same);
  }
}

TEST(DisplayText, IsValidUtf8WithControlsEscaped) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"Lead", "Lead"},
      {"Mélodie", "Mélodie"},     // UTF-8 as it is
      {"M\xE9lodie", "Mélodie"},  // otherwise Latin-1
      {"\xC3(", "Ã("},            // a broken sequence: the whole name is Latin-1
      {"\x1b[2J\x1b]0;x\x07", "\\x1b[2J\\x1b]0;x\\x07"},  // a terminal's commands, shown
      {"a\x9b"
       "31m",
       "a\\x9b31m"},  // C1 control read from Latin-1
      {"tab\there\x7f", "tab\\x09here\\x7f"},
      {"Bells\0"s, "Bells\\x00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const std::string shown = display_text(c.bytes);
    EXPECT_EQ(shown, c.shown);
    EXPECT_TRUE(valid_utf8(shown));
  }
  EXPECT_EQ(display_name("Bells\0 \0"s), "Bells");
}

// A file's path keeps its bytes, so that it still names its file, whatever its length; only what
// a terminal would obey, or what would break the line, is escaped.
TEST(DisplayPath, KeepsTheBytesAndEscapesOnlyControls) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"My Songs/Café.mid", "My Songs/Café.mid"},
      {"C:\\Music\\Ā.mid", "C:\\Music\\Ā.mid"},  // a continuation byte 0x80 is no control
      {"bad\xff\xfe.mid", "bad\xff\xfe.mid"},    // not UTF-8: as it is
      {"\x1b[2J\x1b]0;x\x07.mid", "\\x1b[2J\\x1b]0;x\\x07.mid"},
      {"new\nline.mid", "new\\x0aline.mid"},
      {"a\xc2\x9b"
       "31m.mid",
       "a\\x9b31m.mid"},  // the C1 control U+009B in UTF-8
      {"del\x7f\0"s, "del\\x7f\\x00"},
      {std::string(300, 'x'), std::string(300, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(display_path(c.bytes), c.shown);
  }
}

TEST(DisplayText, APrintedNameTakesAtMostTwoHundredCharactersEllipsisIncluded) {
  const std::string exactly(200, 'x');
  EXPECT_EQ(display_text(exactly), exactly);
  const std::string mib = std::string(1 << 20, 'y');
  const std::string cut = display_text(mib);
  EXPECT_EQ(characters(cut), 200u);
  EXPECT_EQ(cut, std::string(199, 'y') + "…");
  // Cut between characters, never inside one or inside an escape.
  std::string greek;
  for (int i = 0; i < 300; ++i) greek += "λ";
  EXPECT_EQ(display_text(greek), greek.substr(0, 2 * 199) + "…");
  const std::string escapes = display_text(std::string(100, '\x1b'));
  EXPECT_EQ(characters(escapes), 197u);  // 49 escapes of four and the ellipsis
  EXPECT_EQ(escapes.substr(escapes.size() - 7),
            "\\x1b"
            "…");
}

TEST(JsonText, KeepsTheWholeNameEscapedAsValidUtf8) {
  EXPECT_EQ(json_text("M\xE9lodie \"1\" \\ \x1b\x9b"), "\"Mélodie \\\"1\\\" \\\\ \\u001b\\u009b\"");
  EXPECT_EQ(json_text("Concerto\0"s), "\"Concerto\\u0000\"");
  const std::string long_name(300000, '\xE9');
  const std::string json = json_text(long_name);
  EXPECT_TRUE(valid_utf8(json));
  EXPECT_EQ(characters(json), 300000u + 2);
}

}  // namespace
