// Loop from bar and End at bar: the song tessivar-convert writes with --loop-start and --until,
// the same refusals, the bar count beside them, and the copied command carrying both.
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>

#include "gui_support.h"
#include "support/midi_builder.h"
#include "ui/platform.h"
#include "ui/preview/report_line.h"

namespace tessivar {
namespace {

using testing::contents;
using testing::WindowTest;

class SongLength : public WindowTest {
 protected:
  // Eight bars of 4/4, a different note each beat, so that every bar is a pattern of its own.
  void SetUp() override {
    // The base SetUp runs first, since path() and window_ are used right after it.
    WindowTest::SetUp();
    file_ = path(QStringLiteral("eight.mid"));
    midi::File f(96);
    auto& track = f.track();
    // 32 beats of 96 ticks at 96 ticks a quarter make 8 bars of 4/4, which lbl_bars reports; beat
    // 1, for example, gets pitch 48 + 5 = 53.
    for (int beat = 0; beat < 32; ++beat) {
      const int pitch = 48 + (beat * 5) % 30;
      track.note_on(0, pitch, 100).note_off(96, pitch);
    }
    f.write(platform::to_path(file_));
    // The spy is made before the file is opened and Arrange switched on, so the preview that
    // follows both is caught, and the bar count is known before any test reads it.
    QSignalSpy shown(window_.get(), &App::preview_shown);
    window_->open_midi_file(file_);
    find<QCheckBox>("v_arrange")->setChecked(true);
    ASSERT_TRUE(shown.wait(5000));
  }

  // The song tessivar-convert writes for the file with `options`; empty when it fails.
  QByteArray cli_song(const QStringList& options) {
    const QString out = path(QStringLiteral("cli.uge"));
    // The old output is removed first, so a failed run cannot hand back the song from an earlier
    // case.
    QFile::remove(out);
    QProcess cli;
    cli.start(QStringLiteral(TESSIVAR_CONVERT),
              QStringList{QStringLiteral("-q"), QStringLiteral("--arrange")} + options +
                  QStringList{file_, QStringLiteral("-o"), out});
    // A timeout or a non-zero exit gives an empty array, which callers assert against.
    if (!cli.waitForFinished(30000) || cli.exitCode() != 0) return {};
    return contents(out);
  }

  QByteArray window_song() {
    // Convert names the song after the input, so eight.mid is written as eight.uge in the output
    // folder.
    QTest::mouseClick(find<QPushButton>("run"), Qt::LeftButton);
    return contents(QDir(out_dir()).filePath(QStringLiteral("eight.uge")));
  }

  QString file_;
};

TEST_F(SongLength, LoopFromBarAndEndAtBarGiveTheCommandLinesSong) {
  EXPECT_EQ(find<QLabel>("lbl_bars")->text(), QStringLiteral("8 bars"));
  const struct {
    const char* loop;
    const char* end;
    QStringList options;
  } cases[] = {
      {"", "", {}},
      {"3", "", {"--loop-start", "3"}},
      {"", "6", {"--until", "6"}},
      {" 2 ", "5", {"--loop-start", "2", "--until", "5"}},
  };
  // Collects every expected song; its size at the end shows that each setting changed the output.
  QSet<QByteArray> songs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.join(' ').toStdString());
    set_text("v_loop_bar", QLatin1String(c.loop));
    set_text("v_until_bar", QLatin1String(c.end));
    const QByteArray expected = cli_song(c.options);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(window_song(), expected);
    EXPECT_TRUE(boxes_.boxes.empty());
    songs.insert(expected);

    // The copied command must carry each option exactly when the case sets it, and no flag for a
    // field left empty.
    QTest::mouseClick(find<QPushButton>("copy_command"), Qt::LeftButton);
    const QString command = QGuiApplication::clipboard()->text();
    EXPECT_EQ(command.contains(QStringLiteral("--loop-start ")),
              c.options.contains("--loop-start"));
    EXPECT_EQ(command.contains(QStringLiteral("--until ")), c.options.contains("--until"));
    for (const QString& option : c.options)
      EXPECT_TRUE(command.contains(option)) << option.toStdString();
  }
  EXPECT_EQ(songs.size(), std::size(cases)) << "each setting makes a song of its own";

  // Play once has no loop to start: the field is greyed out and not read.
  find<QCheckBox>("v_once")->setChecked(true);
  EXPECT_FALSE(find<QLineEdit>("v_loop_bar")->isEnabled());
  set_text("v_loop_bar", QStringLiteral("3"));
  set_text("v_until_bar", QString());
  // The loop field still reads 3, but the song must match the command line given only --once (with
  // --arrange from cli_song).
  EXPECT_EQ(window_song(), cli_song({QStringLiteral("--once")}));
}

TEST_F(SongLength, ABarBeforeTheFirstOrPastTheEndIsRefused) {
  const struct {
    const char* field;
    const char* text;
    const char* message;
  } cases[] = {
      {"v_loop_bar", "0", "Loop from bar: bars count from 1"},
      {"v_until_bar", "-2", "End at bar: bars count from 1"},
      {"v_until_bar", "two", "End at bar: "},
      {"v_until_bar", "9", "End at bar 9: the song has 8 bars."},
      {"v_loop_bar", "12", "Loop from bar 12: the song has 8 bars."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.text);
    // Both fields are cleared before each case, so only the field under test holds a value.
    set_text("v_loop_bar", QString());
    set_text("v_until_bar", QString());
    set_text(QLatin1String(c.field), QLatin1String(c.text));
    // Boxes from earlier cases are cleared, so exactly one box must come from this press of
    // Convert.
    boxes_.boxes.clear();
    QTest::mouseClick(find<QPushButton>("run"), Qt::LeftButton);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].title, QStringLiteral("Input Error"));
    EXPECT_TRUE(boxes_.boxes[0].text.startsWith(QLatin1String(c.message)))
        << boxes_.boxes[0].text.toStdString();
  }
  // No refused case may leave a song behind.
  EXPECT_FALSE(QFileInfo::exists(QDir(out_dir()).filePath(QStringLiteral("eight.uge"))));

  // The preview says so too, in the fields' words, as an error.
  set_text("v_loop_bar", QString());
  // The spy is made before End at bar is set, so it catches the preview that this change starts.
  QSignalSpy shown(window_.get(), &App::preview_shown);
  set_text("v_until_bar", QStringLiteral("9"));
  ASSERT_TRUE(shown.wait(5000));
  auto* line = find<ReportLine>("lbl_report");
  EXPECT_TRUE(line->is_error());
  EXPECT_EQ(line->text(), QStringLiteral("End at bar 9: the song has 8 bars."));
}

}  // namespace
}  // namespace tessivar
