// Songs beyond the one Convert writes to the output folder: several files converted at once
// (the same songs as the command line's), and Save As to a path of the user's choosing.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include "gui_support.h"
#include "support/midi_builder.h"
#include "ui/batch/batch_dialog.h"
#include "ui/platform.h"

namespace tessivar {
namespace {

using testing::contents;
using testing::WindowTest;

class SongsElsewhere : public WindowTest {
 protected:
  // A short tune, different for each `seed`.
  QString write_midi(const QString& name, int seed) {
    midi::File f(96);
    // The tempo meta value is in microseconds per quarter note and grows with the seed; seed 1
    // gives 520000.
    auto& track = f.track().tempo(0, 500000 + 20000 * seed);
    for (int i = 0; i < 8; ++i) {
      // Each step plays a melody note and a drum note on channel index 9; with seed 1 the first
      // melody pitch is 48 + 1 % 36 = 49 and the drum is 37.
      track.note_on(0, 48 + (i * 7 + seed) % 36, 80).note_on(0, 36 + seed, 100, 9);
      track.note_off(48, 48 + (i * 7 + seed) % 36).note_off(0, 36 + seed, 64, 9);
    }
    const QString file = path(name);
    f.write(platform::to_path(file));
    return file;
  }

  // The songs tessivar-convert writes for `inputs` with `options` into `folder`.
  void convert_with_cli(const QStringList& inputs, const QStringList& options,
                        const QString& folder) {
    QProcess cli;
    cli.start(QStringLiteral(TESSIVAR_CONVERT),
              inputs + options + QStringList{QStringLiteral("-o"), folder + QLatin1Char('/')});
    ASSERT_TRUE(cli.waitForFinished(30000));
    // One input is bad: exit status 1, the good ones written all the same.
    EXPECT_EQ(cli.exitCode(), 1) << cli.readAllStandardError().data();
  }

  // Presses Convert with several files and waits for the summary.
  BatchDialog* convert_several() {
    // The spy is attached before Convert is pressed so the signal cannot be missed; on a timeout
    // the caller gets nullptr.
    QSignalSpy done(window_.get(), &App::several_done);
    QTest::mouseClick(find<QPushButton>("run"), Qt::LeftButton);
    if (!done.wait(20000)) return nullptr;
    // The summary is the first argument of the first several_done emission.
    summary_ = done.front().front().toString();
    return window_->findChild<BatchDialog*>(QStringLiteral("batch_dialog"));
  }

  QString summary_;
};

TEST_F(SongsElsewhere, SeveralFilesGiveTheCommandLinesSongsAndABadOneDoesNotStopTheOthers) {
  const QStringList good = {write_midi(QStringLiteral("one.mid"), 1),
                            write_midi(QStringLiteral("two.mid"), 2),
                            write_midi(QStringLiteral("three.mid"), 3)};
  const QString bad = path(QStringLiteral("bad.mid"));
  ASSERT_TRUE(testing::write_file(bad, "MThd this is not a MIDI file"));
  // The window's options against the command line's for the same song.
  const struct {
    const char* name;
    bool arrange;
    int tempo;
    int engine;
    bool once;
    bool normalise;
    bool fit;
    QStringList options;
  } cases[] = {
      {"plain", false, TEMPO_EXACT, ENGINE_HUGEDRIVER, false, true, false, {}},
      {"arranged, timer tempo",
       true,
       TEMPO_TIMER,
       ENGINE_HUGEDRIVER,
       false,
       true,
       false,
       {"--arrange", "--timer-tempo"}},
      {"arranged, steady for GB Studio, once, the file's levels, fit",
       true,
       TEMPO_STEADY,
       ENGINE_GBSTUDIO,
       true,
       false,
       true,
       {"--arrange", "--tempo", "steady", "--engine", "gbstudio", "--once", "--no-normalise",
        "--fit"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The output folder is emptied each case, so a song left by the previous case cannot make the
    // comparison pass.
    QDir(out_dir()).removeRecursively();
    // The bad file second: the files after it are still converted.
    window_->open_midi_files({good[0], bad, good[1], good[2]});
    // With several inputs there is no single song name, so the name field is disabled.
    EXPECT_FALSE(find<QLineEdit>("v_name")->isEnabled());
    find<QCheckBox>("v_arrange")->setChecked(c.arrange);
    find<QComboBox>("v_tempo")->setCurrentIndex(c.tempo);
    find<QComboBox>("v_engine")->setCurrentIndex(c.engine);
    find<QCheckBox>("v_once")->setChecked(c.once);
    find<QCheckBox>("v_normalise")->setChecked(c.normalise);
    find<QCheckBox>("v_fit")->setChecked(c.fit);
    BatchDialog* batch = convert_several();
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->converted(), 3);
    EXPECT_EQ(batch->failed(), 1);
    // The progress bar counts all four inputs, the failed one included.
    EXPECT_EQ(find<QProgressBar>("batch_progress")->value(), 4);
    EXPECT_TRUE(summary_.startsWith(QStringLiteral("Converted 3 of 4, 1 failed")))
        << summary_.toStdString();
    EXPECT_TRUE(summary_.contains(QStringLiteral("✗ bad.mid: "))) << summary_.toStdString();
    EXPECT_TRUE(summary_.contains(QStringLiteral("✓ three.mid  →  output/three.uge")))
        << summary_.toStdString();
    EXPECT_EQ(find<QLabel>("v_status")->text(),
              QStringLiteral("Converted 3 of 4 files — see the summary."));

    const QString cli_dir = path(QStringLiteral("cli"));
    QDir(cli_dir).removeRecursively();
    // The same four inputs in the same order, so the command line also meets the bad file second.
    convert_with_cli({good[0], bad, good[1], good[2]}, c.options, cli_dir);
    for (const char* song : {"one.uge", "two.uge", "three.uge"}) {
      SCOPED_TRACE(song);
      const QByteArray ours = contents(QDir(out_dir()).filePath(QLatin1String(song)));
      ASSERT_FALSE(ours.isEmpty());
      // Songs are compared byte for byte.
      EXPECT_TRUE(ours == contents(QDir(cli_dir).filePath(QLatin1String(song))));
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(out_dir()).filePath(QStringLiteral("bad.uge"))));
    find<QPushButton>("batch_button")->click();  // Close
    // Waits until the dialog is gone, so the next case's findChild finds the new dialog and not
    // this one.
    QTRY_VERIFY(window_->findChild<BatchDialog*>(QStringLiteral("batch_dialog")) == nullptr);
  }
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(SongsElsewhere, SeveralFilesOfOneNameKeepTheFirstSongAndCancelStopsBetweenFiles) {
  ASSERT_TRUE(QDir(temp_dir_.path()).mkdir(QStringLiteral("b")));
  const QString first = write_midi(QStringLiteral("tune.mid"), 1);
  // Both inputs are named tune.mid and would both become tune.uge in the output folder; the
  // summary must say the second was not written over the first.
  const QString second = write_midi(QStringLiteral("b/tune.mid"), 2);
  window_->open_midi_files({first, second});
  ASSERT_NE(convert_several(), nullptr);
  EXPECT_TRUE(summary_.contains(QStringLiteral("written for an earlier input")))
      << summary_.toStdString();
  find<QPushButton>("batch_button")->click();
  QTRY_VERIFY(window_->findChild<BatchDialog*>(QStringLiteral("batch_dialog")) == nullptr);

  // Cancel, pressed as the first file converts, leaves the others unconverted.
  QStringList many;
  for (int i = 0; i < 6; ++i) many << write_midi(QStringLiteral("m%1.mid").arg(i), i);
  window_->open_midi_files(many);
  // A zero-delay timer set before Convert runs inside the wait in convert_several, once the batch
  // has started, and presses the button that cancels it.
  QTimer::singleShot(0, window_.get(), [this] {
    if (auto* button = window_->findChild<QPushButton*>(QStringLiteral("batch_button"))) {
      button->click();
    }
  });
  BatchDialog* batch = convert_several();
  ASSERT_NE(batch, nullptr);
  // At least one of the six files must be left unconverted.
  EXPECT_LT(batch->converted(), 6);
  EXPECT_TRUE(summary_.contains(QStringLiteral("cancelled"))) << summary_.toStdString();
  // After cancelling, the button only closes the dialog.
  EXPECT_EQ(find<QPushButton>("batch_button")->text(), QStringLiteral("Close"));
}

TEST_F(SongsElsewhere, SaveAsWritesWhereChosenAsksBeforeReplacingAndRemembersTheFolder) {
  const QString midi = write_midi(QStringLiteral("tune.mid"), 1);
  window_->open_midi_file(midi);
  auto* save_as = find<QPushButton>("save_as");
  EXPECT_EQ(save_as->accessibleName(), QStringLiteral("Save As"));

  const QString chosen_dir = path(QStringLiteral("songs"));
  ASSERT_TRUE(QDir().mkpath(chosen_dir));
  const QString chosen = QDir(chosen_dir).filePath(QStringLiteral("mine"));  // no suffix
  QString suggested;
  // The chooser is replaced by a lambda that records the suggested path and returns a name with no
  // suffix, so .uge must be added.
  window_->set_save_chooser([&](QWidget*, const QString&, const QString& s, const QString&) {
    suggested = s;
    return chosen;
  });
  save_as->click();
  EXPECT_EQ(QFileInfo(suggested).fileName(), QStringLiteral("tune.uge"));
  // The suggested file is tune.uge in the folder of the MIDI file, not in the output folder.
  EXPECT_EQ(QFileInfo(suggested).absolutePath(), QFileInfo(midi).absolutePath());
  const QString written = chosen + QStringLiteral(".uge");
  const QByteArray first = contents(written);
  ASSERT_FALSE(first.isEmpty());
  // Save As writes only where chosen; the output folder is never created.
  EXPECT_FALSE(QFileInfo::exists(out_dir()));
  EXPECT_EQ(find<QLabel>("v_status")->text(),
            QStringLiteral("Saved  →  ") + QDir::toNativeSeparators(written));
  EXPECT_TRUE(boxes_.boxes.empty());

  // Saving again over it asks; No leaves the file, Yes replaces it.
  set_text("v_p1vol", QStringLiteral("9"));
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    boxes_.boxes.clear();
    // The hook answers Yes only in the second pass; in the first it presses nothing.
    boxes_.on_open = [yes] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (yes) box->button(QMessageBox::Yes)->click();
      return QString();
    };
    save_as->click();
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, QStringLiteral("mine.uge already exists. Replace it?"));
    EXPECT_EQ(contents(written) == first, !yes);
  }
  boxes_.on_open = nullptr;

  // After a restart, Save As starts in the folder last saved to.
  open_window({out_dir(), path(QStringLiteral("missing.ico"))});
  window_->open_midi_file(midi);
  window_->set_save_chooser([&](QWidget*, const QString&, const QString& s, const QString&) {
    suggested = s;
    return QString();
  });
  find<QPushButton>("save_as")->click();
  EXPECT_EQ(QDir(QFileInfo(suggested).absolutePath()), QDir(chosen_dir));
}

}  // namespace
}  // namespace tessivar
