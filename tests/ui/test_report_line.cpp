// The report line under the preview: whole items left out when short of room, never a figure
// cut, and a file that cannot be read shown as an error.
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <cstdlib>

#include "gui_support.h"
#include "support/midi_builder.h"
#include "ui/platform.h"
#include "ui/preview/report_line.h"
#include "ui/theme.h"

namespace tessivar {
namespace {

using testing::WindowTest;

// Separator between items of a report line, with a space on each side; splitting on it gives back
// the items, which the whole-item check below compares.
const QString DOT = QStringLiteral(" \u00b7 ");

// True when every item shown is an item of `line` whole, or the mark of items left out.
bool whole_items(const QString& shown, const QString& line) {
  // An empty result counts as whole, since the case where nothing fits expects an empty string.
  if (shown.isEmpty()) return true;
  const QStringList items = line.split(DOT);
  // Each shown piece must equal one item of the full line exactly, or be the left-out mark on its
  // own; a clipped figure such as "Wave 10" matches no item, so the check fails.
  for (const QString& item : shown.split(DOT)) {
    if (item != QStringLiteral("\u2026") && !items.contains(item)) return false;
  }
  return true;
}

// Each width is measured from a prefix of the line, or is one pixel less, so every case sits on
// the exact boundary where one more item has to go.
TEST(ReportLine, LeavesOutWholeItemsLeastImportantFirst) {
  const QString line = QStringLiteral(
      "Pulse 1 745 \u00b7 Pulse 2 447 \u00b7 Wave 1017 \u00b7 Noise 210 \u00b7 dropped 1007 of "
      "5362 "
      "\u00b7 \u2669 = 75 \u00b7 12 folded by octaves");
  // The same metrics go to fit_items and to width_of, so the widths computed here are the ones
  // fit_items compares against.
  const QFontMetrics fm(theme::segoe(8));
  const auto width_of = [&](const QString& text) { return fm.horizontalAdvance(text); };
  const QString counts = QStringLiteral(
      "Pulse 1 745 \u00b7 Pulse 2 447 \u00b7 Wave 1017 \u00b7 Noise 210 \u00b7 dropped 1007 of "
      "5362");
  const struct {
    const char* name;
    int width;
    QString expected;
  } cases[] = {
      {"room for all", width_of(line), line},
      {"the folded count goes first", width_of(line) - 1,
       counts + DOT + QStringLiteral("\u2669 = 75")},
      {"then the tempo", width_of(counts), counts},
      {"then a channel count, from the right, with a mark", width_of(counts) - 1,
       QStringLiteral("Pulse 1 745 \u00b7 Pulse 2 447 \u00b7 Wave 1017 \u00b7 dropped 1007 of 5362 "
                      "\u00b7 \u2026")},
      {"what was dropped stays longest",
       width_of(QStringLiteral("dropped 1007 of 5362 \u00b7 \u2026")),
       QStringLiteral("dropped 1007 of 5362 \u00b7 \u2026")},
      {"nothing fits", 5, QString()},
  };
  // Each case checks three things: the exact text, that it fits the width, and that it is made
  // only of whole items.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString shown = ReportLine::fit_items(line, fm, c.width);
    EXPECT_EQ(shown, c.expected);
    EXPECT_LE(width_of(shown), c.width);
    EXPECT_TRUE(whole_items(shown, line));
  }
}

class ReportLineWindow : public WindowTest {
 protected:
  void choose(const QString& file) {
    QSignalSpy shown(window_.get(), &App::preview_shown);
    // Opens the file directly, not through the path field, and allows up to ten seconds for the
    // preview.
    window_->open_midi_file(file);
    ASSERT_TRUE(shown.wait(10000));
  }
  ReportLine* line() const { return find<ReportLine>("lbl_report"); }
};

TEST_F(ReportLineWindow, AFileThatCannotBeReadIsAnErrorNotAReport) {
  const QString bad = path(QStringLiteral("bad.mid"));
  // The bytes start like a MIDI header but do not go on as one, so reading fails after the header
  // check rather than at it.
  ASSERT_TRUE(testing::write_file(bad, QByteArray("MThd not a MIDI file")));
  choose(bad);
  EXPECT_TRUE(line()->is_error());
  EXPECT_EQ(line()->property(theme::FG_PROPERTY).toString(), QLatin1String(palette::ERR));
  EXPECT_FALSE(line()->text().contains(QStringLiteral("dropped")));

  const QString good = path(QStringLiteral("good.mid"));
  midi::four_parts().write(platform::to_path(good));
  // Choosing a good file after the bad one must clear the error state and restore the ordinary
  // colour, so the error does not stick.
  choose(good);
  EXPECT_FALSE(line()->is_error());
  EXPECT_EQ(line()->property(theme::FG_PROPERTY).toString(), QLatin1String(palette::FG2));
  EXPECT_TRUE(line()->text().contains(QStringLiteral("dropped")));
}

// A real file of twelve parts, arranged: the line as drawn keeps its figures whole and says how
// many notes were dropped; the tooltip has the whole line.
TEST_F(ReportLineWindow, ARealTwelvePartLineKeepsItsFiguresWhole) {
  const char* dir = std::getenv("TESSIVAR_MIDI_DIR");
  // Skips when the variable is unset or set to an empty string.
  if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "TESSIVAR_MIDI_DIR is not set";
  // Arrange is switched on before the file is chosen, so the preview being waited for is the
  // arranged one.
  find<QCheckBox>("v_arrange")->setChecked(true);
  choose(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("tonejs__symphony_7_2.mid")));
  const QString shown = line()->shown();
  EXPECT_TRUE(whole_items(shown, line()->text())) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("dropped "))) << shown.toStdString();
  // The line leaves out whole items with its own mark and never cuts text with three dots.
  EXPECT_FALSE(shown.contains(QStringLiteral("...")));
  EXPECT_TRUE(line()->toolTip().startsWith(line()->text()));
  QTest::mouseClick(find<QPushButton>("details"), Qt::LeftButton);
  EXPECT_EQ(find<QLabel>("report_line")->text(), line()->text()) << "whole in Details";
}

}  // namespace
}  // namespace tessivar
