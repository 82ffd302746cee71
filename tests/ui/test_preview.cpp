// The preview and the window's keyboard: the Arrange switch, the piano roll and report line kept
// up to date without Convert, Listen, and the polish around them (mnemonics, Enter, Escape,
// the status line, the remembered folder, the file dialog left to its own look).
#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStyle>
#include <QWheelEvent>
#include <functional>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "conversion/conversion.h"
#include "gui_support.h"
#include "support/midi_builder.h"
#include "ui/form/arrange_switch.h"
#include "ui/platform.h"
#include "ui/preview/listener.h"
#include "ui/preview/piano_roll.h"
#include "ui/preview/preview_model.h"
#include "ui/preview/report_dialog.h"
#include "ui/theme.h"

namespace tessivar {
namespace {

using testing::WindowTest;

class Preview : public WindowTest {
 protected:
  // Notes in all three pitch bands and one drum hit.
  QString write_midi(const QString& name) {
    midi::File f(96);
    f.track()
        .note_on(0, 72, 100)
        .note_off(48, 72)
        .note_on(0, 60, 100)
        .note_off(48, 60)
        .note_on(0, 40, 100)
        .note_on(0, 67, 100)
        .note_off(96, 40)
        .note_off(0, 67)
        .note_on(0, 36, 100, 9)
        .note_off(24, 36, 9);
    const QString file = path(name);
    f.write(platform::to_path(file));
    return file;
  }

  // Chooses `file` as Browse would and waits for its preview.
  void choose(const QString& file) {
    QSignalSpy shown(window_.get(), &App::preview_shown);
    find<QLineEdit>("midi_path")->setText(file);
    ASSERT_TRUE(shown.wait(5000));
  }

  QString report() const { return find<QLabel>("lbl_report")->text(); }

  std::string core_report(const QString& file, const ConversionSettings& cfg) {
    return report_label(convert_midi(platform::to_path(file), cfg).report);
  }
};

TEST_F(Preview, ArrangeStartsOffAndDisablesTheFieldsItDecidesKeepingTheirValues) {
  auto* arrange = find<QCheckBox>("v_arrange");
  EXPECT_FALSE(arrange->isChecked());
  EXPECT_EQ(arrange->accessibleName(), QStringLiteral("Arrange"));
  const QSize natural = window_->size();
  const char* plain_only[] = {"v_tpr", "v_p1thr", "v_p2thr"};
  for (const bool on : {false, true, false}) {
    SCOPED_TRACE(on ? "arranged" : "plain");
    arrange->setChecked(on);
    QApplication::processEvents();
    for (const char* field : plain_only) {
      EXPECT_EQ(find<QWidget>(QLatin1String(field))->isEnabled(), !on) << field;
    }
    EXPECT_EQ(find<QWidget>("arranged_options")->isEnabled(), on);
    EXPECT_EQ(text_of("v_p1thr"), QStringLiteral("65"));
    EXPECT_EQ(window_->size(), natural) << "the window keeps its size";
  }
}

// Arranged, the octave fields are shifts from the written pitch, 0 at first, and say so; each
// conversion gets back the values it had.
TEST_F(Preview, OctaveFieldsShiftFromTheWrittenPitchWhenArrangedAndKeepEachMeaningsValues) {
  auto* arrange = find<QCheckBox>("v_arrange");
  const char* fields[] = {"v_p1oct", "v_p2oct", "v_woct"};
  const auto texts = [&] {
    QStringList out;
    for (const char* f : fields) out << text_of(f);
    return out;
  };
  EXPECT_EQ(texts(), (QStringList{"-1", "-1", "1"}));
  arrange->setChecked(true);
  EXPECT_EQ(texts(), (QStringList{"0", "0", "0"}));
  EXPECT_TRUE(find<QWidget>("v_woct")->accessibleName().contains(QStringLiteral("written")));
  find<IntSpinBox>("v_woct")->setText(QStringLiteral("-1"));
  arrange->setChecked(false);
  EXPECT_EQ(texts(), (QStringList{"-1", "-1", "1"}));
  EXPECT_EQ(find<QWidget>("v_woct")->accessibleName(), QStringLiteral("Wave octave"));
  arrange->setChecked(true);
  EXPECT_EQ(texts(), (QStringList{"0", "0", "-1"}));
}

// The switch: a click on a row chooses it, the keys move between the rows or toggle, and what
// the chosen row does is said to a screen reader as well as shown.
TEST_F(Preview, ArrangeSwitchChoosesTheRowClickedAndSaysWhatItDoes) {
  auto* arrange = find<ArrangeSwitch>("v_arrange");
  const QString plain = QStringLiteral("Plain: ") + ArrangeSwitch::plain_explanation();
  const QString arranged = QStringLiteral("Arranged: ") + ArrangeSwitch::arranged_explanation();
  EXPECT_TRUE(plain.contains(QStringLiteral("fixed grid")));
  EXPECT_TRUE(arranged.contains(QStringLiteral("tempo")));
  const QPoint top(arrange->width() / 2, arrange->height() / 4);
  const QPoint bottom(arrange->width() / 2, arrange->height() * 3 / 4);
  const struct {
    const char* what;
    std::function<void()> act;
    bool checked;
  } steps[] = {
      {"start", [] {}, false},
      {"click on Plain keeps Plain", [&] { QTest::mouseClick(arrange, Qt::LeftButton, {}, top); },
       false},
      {"click on Arranged", [&] { QTest::mouseClick(arrange, Qt::LeftButton, {}, bottom); }, true},
      {"click on Arranged again", [&] { QTest::mouseClick(arrange, Qt::LeftButton, {}, bottom); },
       true},
      {"Up", [&] { QTest::keyClick(arrange, Qt::Key_Up); }, false},
      {"Down", [&] { QTest::keyClick(arrange, Qt::Key_Down); }, true},
      {"Space", [&] { QTest::keyClick(arrange, Qt::Key_Space); }, false},
      {"Alt+R",
       [&] {
         // A mnemonic presses the button for a moment before it acts.
         QTest::keyClick(window_.get(), Qt::Key_R, Qt::AltModifier);
         QTRY_VERIFY(arrange->isChecked());
       },
       true},
      {"click on Plain", [&] { QTest::mouseClick(arrange, Qt::LeftButton, {}, top); }, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(arrange->isChecked(), step.checked);
    EXPECT_EQ(arrange->accessibleDescription(), step.checked ? arranged : plain);
    EXPECT_EQ(find<QWidget>("arranged_options")->isEnabled(), step.checked);
  }
  const struct {
    const char* name;
    const char* accessible;
  } options[] = {{"v_tempo", "Tempo"},       {"v_engine", "Engine"},
                 {"v_arpeggio", "Arpeggio"}, {"v_normalise", "Normalise loudness"},
                 {"v_fit", "Fit one bank"},  {"v_once", "Play once"}};
  for (const auto& o : options) {
    EXPECT_EQ(find<QWidget>(QLatin1String(o.name))->accessibleName(), QLatin1String(o.accessible));
  }
}

TEST_F(Preview, ShowsTheSongConvertWouldWriteAndTheCoresReport) {
  auto* roll = find<PianoRoll>("preview");
  EXPECT_EQ(roll->accessibleName(), QStringLiteral("Preview"));
  EXPECT_TRUE(roll->notes().empty());  // nothing until a file is chosen
  const QString file = write_midi(QStringLiteral("tune.mid"));
  choose(file);

  EXPECT_EQ(report().toStdString(), core_report(file, ConversionSettings{}));
  const Conversion conversion = convert_midi(platform::to_path(file), ConversionSettings{});
  EXPECT_EQ(find<QLabel>("lbl_size")->text(), QString::number(conversion.report.size.bytes) +
                                                  QStringLiteral(" bytes \u00b7 1 order"));
  EXPECT_EQ(find<QLabel>("lbl_report")->accessibleDescription(), QStringLiteral("Report"));
  // The plain song keeps one note per channel band; the drum it drops is drawn faint.
  int song_notes = 0;
  int dropped = 0;
  for (const RollNote& n : roll->notes()) (n.channel >= 0 ? song_notes : dropped) += 1;
  EXPECT_GE(song_notes, 3);
  EXPECT_EQ(dropped, 1);
  EXPECT_GT(roll->duration(), 0.0);
  EXPECT_FALSE(QDir(out_dir()).exists());  // nothing is written before Convert
}

// Beside the report line: the song's size as a game stores it and its orders, and the command
// line's warnings in the warning colour; Details shows the whole report under them, and follows
// the preview.
TEST_F(Preview, ShowsTheSizeTheWarningsAndTheWholeReport) {
  const QString big = path(QStringLiteral("big.mid"));
  testing::past_one_bank().write(platform::to_path(big));
  const Conversion conversion = convert_midi(platform::to_path(big), ConversionSettings{});
  QStringList expected;
  for (const std::string& w : conversion_warnings(ConversionSettings{}, conversion.report)) {
    expected << QString::fromStdString(w);
  }
  ASSERT_EQ(expected.size(), 2) << "a song past one bank and past 127 orders";

  // The theme's colours are blue-grey; the warning colour is the one warm one (red well above
  // blue), so any such pixel of the text is it, whatever the font's smoothing.
  const auto warm = [](QWidget* w) {
    const QImage shot = w->grab().toImage();
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c(shot.pixel(x, y));
        if (c.red() > c.blue() + 60) return true;
      }
    }
    return false;
  };
  ASSERT_GT(QColor(QLatin1String(palette::WARN)).red(),
            QColor(QLatin1String(palette::WARN)).blue() + 60);
  auto* size = find<QLabel>("lbl_size");
  choose(big);
  EXPECT_EQ(size->text(), QStringLiteral("⚠ 2 warnings · %1 bytes · %2 orders")
                              .arg(conversion.report.size.bytes)
                              .arg(conversion.report.size.orders));
  EXPECT_EQ(size->toolTip(), expected.join(QLatin1Char('\n')));
  EXPECT_TRUE(warm(size));

  find<QPushButton>("details")->click();
  auto* details = window_->findChild<ReportDialog*>(QStringLiteral("report_dialog"));
  ASSERT_NE(details, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(details));
  EXPECT_EQ(details->report().toStdString(), report_text(conversion.report));
  EXPECT_EQ(details->warnings(), expected);
  EXPECT_TRUE(find<QLabel>("report_warnings")->isVisible());
  for (const char* count :
       {"bends: ", "pedal: ", "programs:", "controllers ignored: ", "drums: "}) {
    EXPECT_TRUE(details->report().contains(QLatin1String(count))) << count;
  }

  // A short song: no warning, the size in the line's own colour, the open report follows.
  const QString small = write_midi(QStringLiteral("tune.mid"));
  choose(small);
  EXPECT_FALSE(size->text().contains(QStringLiteral("⚠")));
  EXPECT_TRUE(size->text().endsWith(QStringLiteral(" bytes · 1 order")));
  EXPECT_FALSE(warm(size));
  EXPECT_EQ(details->report().toStdString(),
            report_text(convert_midi(platform::to_path(small), ConversionSettings{}).report));
  EXPECT_TRUE(details->warnings().isEmpty());
  EXPECT_FALSE(find<QLabel>("report_warnings")->isVisible());
  details->close();
}

TEST_F(Preview, ScrollsThroughTimeFromTheStart) {
  midi::File f(96);
  auto& track = f.track();
  for (int i = 0; i < 200; ++i) track.note_on(0, 60 + i % 12, 100).note_off(96, 60 + i % 12);
  const QString file = path(QStringLiteral("long.mid"));
  f.write(platform::to_path(file));
  choose(file);
  auto* roll = find<PianoRoll>("preview");
  QScrollBar* bar = roll->horizontalScrollBar();
  EXPECT_EQ(bar->value(), 0);
  ASSERT_GT(bar->maximum(), 0);
  // A turn of the wheel, either way round, moves through time.
  for (const QPoint turn : {QPoint(0, -120), QPoint(-120, 0)}) {
    const int before = bar->value();
    QWheelEvent wheel(QPointF(10, 10), roll->mapToGlobal(QPointF(10, 10)), QPoint(), turn,
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(roll->viewport(), &wheel);
    EXPECT_GT(bar->value(), before);
  }
}

TEST_F(Preview, FollowsTheSettingsWithoutConvert) {
  const QString file = write_midi(QStringLiteral("tune.mid"));
  choose(file);
  const QString before = report();

  QSignalSpy shown(window_.get(), &App::preview_shown);
  set_text("v_p1thr", QStringLiteral("80"));
  ASSERT_TRUE(shown.wait(5000));
  ConversionSettings cfg;
  cfg.p1_threshold = 80;
  EXPECT_EQ(report().toStdString(), core_report(file, cfg));
  EXPECT_NE(report(), before);

  find<QCheckBox>("v_arrange")->setChecked(true);
  ASSERT_TRUE(shown.wait(5000));
  cfg.arrange = true;
  EXPECT_EQ(report().toStdString(), core_report(file, cfg));
  EXPECT_TRUE(find<QLabel>("lbl_bpm")->text().endsWith(QStringLiteral("from the MIDI file")));
}

TEST_F(Preview, SeveralQuickChangesMakeOneConversion) {
  const QString file = write_midi(QStringLiteral("tune.mid"));
  choose(file);
  QSignalSpy shown(window_.get(), &App::preview_shown);
  for (const char* value : {"70", "71", "72", "73"}) set_text("v_p1thr", QLatin1String(value));
  ASSERT_TRUE(shown.wait(5000));
  QTest::qWait(400);
  EXPECT_EQ(shown.count(), 1);
}

TEST_F(Preview, AnUnreadableFileIsReportedInTheLineNotADialog) {
  const QString file = path(QStringLiteral("not.mid"));
  ASSERT_TRUE(testing::write_file(file, "not a MIDI file at all"));
  choose(file);
  EXPECT_FALSE(report().isEmpty());
  EXPECT_TRUE(find<PianoRoll>("preview")->notes().empty());
  EXPECT_TRUE(boxes_.boxes.empty());
}

// A folder or a pipe chosen as the MIDI file says what it is, as the command line does.
TEST_F(Preview, APathThatIsNoFileSaysWhatItIs) {
  const QString folder = path(QStringLiteral("songs.mid"));
  ASSERT_TRUE(QDir().mkpath(folder));
  struct Case {
    QString path;
    QString said;
  };
  std::vector<Case> cases = {
      {folder, QStringLiteral("It is a folder, not a MIDI file.")},
      {path(QStringLiteral("missing.mid")), QStringLiteral("No such file.")},
  };
#ifndef _WIN32
  const QString pipe = path(QStringLiteral("pipe.mid"));
  ASSERT_EQ(::mkfifo(platform::to_path(pipe).c_str(), 0600), 0);
  cases.push_back({pipe, QStringLiteral("It is a named pipe, not a MIDI file.")});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said.toStdString());
    find<QLineEdit>("midi_path")->setText(c.path);
    EXPECT_TRUE(QTest::qWaitFor([&] { return report() == c.said; }, 2000))
        << report().toStdString();
  }
}

TEST_F(Preview, ListenPlaysWithAPlayheadAndASecondPressStops) {
  if (!Listener().available())
    GTEST_SKIP() << "no sound output (a sound server with a null sink will do)";
  choose(write_midi(QStringLiteral("tune.mid")));
  auto* listen = find<QPushButton>("listen");
  auto* roll = find<PianoRoll>("preview");
  QTest::mouseClick(listen, Qt::LeftButton);
  EXPECT_TRUE(listen->isChecked());
  EXPECT_EQ(listen->text(), QStringLiteral("&Stop"));
  EXPECT_EQ(listen->accessibleName(), QStringLiteral("Stop"));
  QTRY_VERIFY_WITH_TIMEOUT(roll->playhead() > 0.2, 5000);
  QTest::mouseClick(listen, Qt::LeftButton);
  EXPECT_FALSE(listen->isChecked());
  EXPECT_EQ(listen->text(), QStringLiteral("&Listen"));
  EXPECT_EQ(listen->accessibleName(), QStringLiteral("Listen"));
  EXPECT_LT(roll->playhead(), 0.0);
}

TEST_F(Preview, ListenWithoutASoundOutputSaysSoInTheReportLine) {
  choose(write_midi(QStringLiteral("tune.mid")));
  auto* listen = find<QPushButton>("listen");
  EXPECT_EQ(listen->accessibleName(), QStringLiteral("Listen"));
  if (Listener().available()) GTEST_SKIP() << "this computer has a sound output";
  QTest::mouseClick(listen, Qt::LeftButton);
  EXPECT_TRUE(report().contains(QStringLiteral("No sound output")));
  EXPECT_FALSE(listen->isChecked());
}

}  // namespace
}  // namespace tessivar
