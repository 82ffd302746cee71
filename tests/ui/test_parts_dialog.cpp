// The Parts dialog: the parts of a file listed with a choice per part that a screen reader
// reaches, beside a window that stays usable, and each choice followed by the preview without
// Convert.
#include <gmock/gmock.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <cstdlib>

#include "gui_support.h"
#include "support/midi_builder.h"
#include "ui/parts/parts_dialog.h"
#include "ui/platform.h"
#include "ui/preview/piano_roll.h"

namespace tessivar {
namespace {

using testing::contents;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::WindowTest;

class PartsWindow : public WindowTest {
 protected:
  QString write_four_parts(const QString& name) {
    const QString file = path(name);
    midi::four_parts().write(platform::to_path(file));
    return file;
  }

  // The four-part song chosen, Arrange on, its preview shown and the Parts dialog open.
  PartsDialog* open_parts() { return open_parts(write_four_parts(QStringLiteral("four.mid"))); }

  PartsDialog* open_parts(const QString& file) {
    file_ = file;
    QSignalSpy shown(window_.get(), &App::preview_shown);
    find<QLineEdit>("midi_path")->setText(file_);
    find<QCheckBox>("v_arrange")->setChecked(true);
    EXPECT_TRUE(shown.wait(5000));
    QTest::mouseClick(find<QPushButton>("v_parts"), Qt::LeftButton);
    auto* dialog = find<PartsDialog>("parts_dialog");
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    return dialog;
  }

  QString report() const { return find<QLabel>("lbl_report")->text(); }

  // The texts of the dialog's labels.
  static QStringList texts(const PartsDialog* dialog) {
    QStringList all;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) all << label->text();
    return all;
  }

  QString file_;
};

TEST_F(PartsWindow, ListsThePartsWithAChoiceNamedAfterEachAndLeavesTheWindowUsable) {
  auto* parts = find<QPushButton>("v_parts");
  EXPECT_EQ(parts->accessibleName(), QStringLiteral("Parts"));
  EXPECT_FALSE(parts->isEnabled());  // plain: no parts to choose
  PartsDialog* dialog = open_parts();
  EXPECT_TRUE(dialog->isWindow());
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  const char* const names[] = {"1 Melody", "2 Chords", "3 Bass", "4 Drums"};
  for (int part = 1; part <= 4; ++part) {
    const QString who = QLatin1String(names[part - 1]);
    const QString id = QString::number(part);
    SCOPED_TRACE(names[part - 1]);
    auto* channel = testing::find<QComboBox>(dialog, "part_channel_" + id);
    EXPECT_EQ(channel->accessibleName(), "Channel of " + who);
    QStringList items;
    for (int i = 0; i < channel->count(); ++i) items << channel->itemText(i);
    EXPECT_EQ(items, QStringList({"Auto", "Pulse 1", "Pulse 2", "Wave", "Noise", "Off"}));
    EXPECT_EQ(channel->currentText(), QStringLiteral("Auto"));
    for (const QString& what : {QStringLiteral("Solo"), QStringLiteral("Mute")}) {
      const QString name =
          testing::find<QCheckBox>(dialog, "part_" + what.toLower() + "_" + id)->accessibleName();
      EXPECT_TRUE(name.contains(what) && name.contains(who)) << name.toStdString();
    }
  }
  const QStringList shown = texts(dialog);
  for (const char* text : {"Melody", "Flute", "16", "C5–A5", "Pulse 1", "Drums", "4", "32",
                           "Electric Bass (finger)", "F1–G2", "Wave"}) {
    EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;
  }

  // Convert while the dialog is open.
  QTest::mouseClick(find<QPushButton>("run"), Qt::LeftButton);
  EXPECT_TRUE(QFile::exists(QDir(out_dir()).filePath(QStringLiteral("four.uge"))));
  EXPECT_EQ(find<QLabel>("v_status")->text(), QStringLiteral("Saved  →  output/four.uge"));
}

// A name in Latin-1 or holding a terminal's escape shows as text, as the command line prints it.
TEST_F(PartsWindow, TrackNamesShowAsTextWhateverTheirBytes) {
  midi::File f(96);
  f.track().name(0, "M\xE9lodie").note_on(0, 72, 100).note_off(96, 72);
  f.track().name(0, "\x1b[2JRed").note_on(0, 60, 100, 1).note_off(96, 60, 0, 1);
  const QString file = path(QStringLiteral("names.mid"));
  f.write(platform::to_path(file));
  const QStringList shown = texts(open_parts(file));
  EXPECT_TRUE(shown.contains(QStringLiteral("Mélodie"))) << shown.join('|').toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("\\x1b[2JRed"))) << shown.join('|').toStdString();
  for (const QString& text : shown) EXPECT_FALSE(text.contains(QChar(0x1b)));
}

TEST_F(PartsWindow, ASoundAndOctaveOnlyForPitchedChannelsAndAnotherFileStartsOnAuto) {
  PartsDialog* dialog = open_parts();
  auto* channel = testing::find<QComboBox>(dialog, QStringLiteral("part_channel_3"));
  auto* sound = testing::find<QComboBox>(dialog, QStringLiteral("part_sound_3"));
  auto* octave = testing::find<QSpinBox>(dialog, QStringLiteral("part_octave_3"));
  const struct {
    const char* channel;
    bool pitched;
    const char* last_sound;
  } cases[] = {{"Wave", true, "Organ"},
               {"Pulse 1", true, "75%"},
               {"Noise", false, "Drum kit"},
               {"Off", false, "—"},
               {"Auto", false, "—"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    channel->setCurrentText(QString::fromUtf8(c.channel));
    EXPECT_EQ(sound->isEnabled(), c.pitched);
    EXPECT_EQ(octave->isEnabled(), c.pitched);
    EXPECT_EQ(sound->itemText(sound->count() - 1), QString::fromUtf8(c.last_sound));
  }
  channel->setCurrentText(QStringLiteral("Wave"));
  sound->setCurrentText(QStringLiteral("Triangle"));
  octave->setValue(-1);
  const PartMap chosen = dialog->map();
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0], (PartChoice{"3", PartChannel::wave, "", "Triangle", -1}));

  // Solo and Mute shape only what is heard.
  testing::find<QCheckBox>(dialog, QStringLiteral("part_solo_1"))->setChecked(true);
  testing::find<QCheckBox>(dialog, QStringLiteral("part_mute_1"))->setChecked(false);
  const PartMap heard = dialog->heard_map();
  EXPECT_EQ(dialog->map(), chosen);
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0].part, "2");
  EXPECT_EQ(heard[0].channel, PartChannel::off);
  EXPECT_EQ(heard[1].channel, PartChannel::off);  // 3, soloed out
  EXPECT_EQ(heard[2].part, "4");

  QSignalSpy shown(window_.get(), &App::preview_shown);
  const QString other = write_four_parts(QStringLiteral("other.mid"));
  find<QLineEdit>("midi_path")->setText(other);
  ASSERT_TRUE(shown.wait(5000));
  EXPECT_TRUE(dialog->map().empty());
  EXPECT_TRUE(texts(dialog).contains(
      QStringLiteral("Parts of other.mid. Solo and Mute change what Listen plays; Convert writes "
                     "every part.")));
  find<QLineEdit>("midi_path")->setText(path(QStringLiteral("missing.mid")));
  EXPECT_TRUE(texts(dialog).contains(QStringLiteral("Choose a MIDI file to list its parts.")));

  // Closed, the dialog keeps its choices for the same file, and drops them for another.
  find<QLineEdit>("midi_path")->setText(other);
  testing::find<QComboBox>(dialog, QStringLiteral("part_channel_2"))
      ->setCurrentText(QStringLiteral("Wave"));
  dialog->close();
  QTest::mouseClick(find<QPushButton>("v_parts"), Qt::LeftButton);
  EXPECT_EQ(dialog->map().size(), 1u);
  dialog->close();
  find<QLineEdit>("midi_path")->setText(file_);
  EXPECT_TRUE(dialog->map().empty());
  QTest::mouseClick(find<QPushButton>("v_parts"), Qt::LeftButton);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(texts(dialog).contains(QStringLiteral("Bass")));
}

// The drums of the four-part song, written on MIDI channel 4, play as pitched notes until the
// part goes to Noise; Mute and Solo then change what the preview shows, never what Convert writes.
TEST_F(PartsWindow, EachChoiceReachesThePreviewAndTheReport) {
  PartsDialog* dialog = open_parts();
  const auto drums_heard = [this] {
    int hits = 0;
    for (const RollNote& note : window_->findChild<PianoRoll*>()->notes()) hits += note.drum;
    return hits;
  };
  EXPECT_THAT(report().toStdString(), HasSubstr("Noise 0 \u00b7"));
  EXPECT_EQ(drums_heard(), 0);

  QSignalSpy shown(window_.get(), &App::preview_shown);
  QElapsedTimer clock;
  clock.start();
  testing::find<QComboBox>(dialog, QStringLiteral("part_channel_4"))
      ->setCurrentText(QStringLiteral("Noise"));
  ASSERT_TRUE(shown.wait(5000));
  // How long the preview took is recorded for the test report; it is not a pass mark here.
  RecordProperty("channel_to_preview_ms", static_cast<int>(clock.elapsed()));
  EXPECT_THAT(report().toStdString(), HasSubstr("Noise 32 \u00b7"));
  EXPECT_EQ(drums_heard(), 32);
  QTest::mouseClick(find<QPushButton>("run"), Qt::LeftButton);
  const QByteArray mapped = contents(QDir(out_dir()).filePath(QStringLiteral("four.uge")));

  testing::find<QCheckBox>(dialog, QStringLiteral("part_mute_4"))->setChecked(true);
  ASSERT_TRUE(shown.wait(5000));
  EXPECT_THAT(report().toStdString(), HasSubstr("Noise 0 \u00b7"));
  EXPECT_EQ(drums_heard(), 0);
  QTest::mouseClick(find<QPushButton>("run"), Qt::LeftButton);
  EXPECT_TRUE(contents(QDir(out_dir()).filePath(QStringLiteral("four.uge"))) == mapped);

  // Only the melody, on Pulse 1: its 16 notes, the rest silent.
  testing::find<QCheckBox>(dialog, QStringLiteral("part_mute_4"))->setChecked(false);
  testing::find<QCheckBox>(dialog, QStringLiteral("part_solo_1"))->setChecked(true);
  ASSERT_TRUE(shown.wait(5000));
  EXPECT_THAT(report().toStdString(),
              StartsWith("Pulse 1 16 \u00b7 Pulse 2 0 \u00b7 Wave 0 \u00b7 Noise 0"));
}

// Real files from the folder named by TESSIVAR_MIDI_DIR: every part listed, and a channel
// chosen shown in the preview (the time it took is recorded in the test report).
TEST_F(PartsWindow, RealFilesPartsAndAChannelChosenInThePreview) {
  const char* dir = std::getenv("TESSIVAR_MIDI_DIR");
  if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "TESSIVAR_MIDI_DIR is not set";
  find<QCheckBox>("v_arrange")->setChecked(true);
  QTest::mouseClick(find<QPushButton>("v_parts"), Qt::LeftButton);
  auto* dialog = find<PartsDialog>("parts_dialog");
  const struct {
    const char* file;
    int parts;
    const char* first;
  } cases[] = {{"tonejs__bach_846.mid", 6, "Piano right"},
               {"tonejs__symphony_7_2.mid", 12, "2 Flutes"},
               {"tonejs__230_bpm_multitrack.mid", 3, "Track 3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    QSignalSpy shown(window_.get(), &App::preview_shown);
    find<QLineEdit>("midi_path")
        ->setText(QDir(QString::fromLocal8Bit(dir)).filePath(QLatin1String(c.file)));
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(dialog->findChildren<QComboBox*>(QRegularExpression(QStringLiteral("^part_channel_")))
                  .size(),
              c.parts);
    EXPECT_TRUE(texts(dialog).contains(QLatin1String(c.first)));
    const QString before = report();
    QElapsedTimer clock;
    clock.start();
    testing::find<QComboBox>(dialog, QStringLiteral("part_channel_1"))
        ->setCurrentText(QStringLiteral("Off"));
    ASSERT_TRUE(shown.wait(5000));
    RecordProperty(c.file, static_cast<int>(clock.elapsed()));
    EXPECT_NE(report(), before);
  }
}

// Auto plays, for every part of real files: the channels --parts gives, most notes first; and
// it follows the map when another part is sent elsewhere.
TEST_F(PartsWindow, AutoPlaysIsWhatThePartsListSaysAndFollowsTheMap) {
  const char* dir = std::getenv("TESSIVAR_MIDI_DIR");
  if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "TESSIVAR_MIDI_DIR is not set";
  find<QCheckBox>("v_arrange")->setChecked(true);
  QTest::mouseClick(find<QPushButton>("v_parts"), Qt::LeftButton);
  auto* dialog = find<PartsDialog>("parts_dialog");
  const auto plays = [&](int part) {
    // "Pulse 2 + Wave" as --parts writes it: "pulse2+wave".
    return testing::find<QLabel>(dialog, QStringLiteral("part_plays_%1").arg(part))
        ->text()
        .toLower()
        .remove(QLatin1Char(' '));
  };
  for (const char* name : {"tonejs__230_bpm_multitrack.mid", "tonejs__symphony_7_2.mid"}) {
    SCOPED_TRACE(name);
    const QString file = QDir(QString::fromLocal8Bit(dir)).filePath(QLatin1String(name));
    QProcess cli;
    cli.start(QStringLiteral(TESSIVAR_CONVERT), {QStringLiteral("--parts"), file});
    ASSERT_TRUE(cli.waitForFinished(30000));
    QStringList expected;  // the last column of each part's row, and the role before it
    QStringList roles;
    for (const QString& row : QString::fromUtf8(cli.readAllStandardOutput()).split('\n').mid(1)) {
      const QStringList cells = row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (cells.size() < 2) continue;
      expected << cells.last();
      roles << cells[cells.size() - 2];
    }
    QSignalSpy shown(window_.get(), &App::preview_shown);
    find<QLineEdit>("midi_path")->setText(file);
    ASSERT_TRUE(shown.wait(10000));
    ASSERT_GE(expected.size(), 3);
    for (int part = 1; part <= expected.size(); ++part) {
      EXPECT_EQ(plays(part), expected[part - 1]) << "part " << part;
      EXPECT_EQ(
          testing::find<QLabel>(dialog, QStringLiteral("part_role_%1").arg(part))->text().toLower(),
          roles[part - 1])
          << "part " << part;
    }
  }
  // With part 1 off, the channels it had go to the others.
  const QString before = plays(2) + QLatin1Char('|') + plays(3);
  QSignalSpy shown(window_.get(), &App::preview_shown);
  testing::find<QComboBox>(dialog, QStringLiteral("part_channel_1"))
      ->setCurrentText(QStringLiteral("Off"));
  ASSERT_TRUE(shown.wait(10000));
  EXPECT_EQ(plays(1), QStringLiteral("off"));
  EXPECT_NE(plays(2) + QLatin1Char('|') + plays(3), before);
}

}  // namespace
}  // namespace tessivar
