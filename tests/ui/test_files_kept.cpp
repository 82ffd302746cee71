// The files the window converts are the paths chosen, whatever their names; a song is never
// written over its MIDI file; the status and the Name field speak of the files chosen now.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <filesystem>

#include "gui_support.h"
#include "support/midi_builder.h"
#include "ui/platform.h"

namespace tessivar {
namespace {

using testing::contents;
using ::testing::HasSubstr;
using testing::WindowTest;

class FilesKept : public WindowTest {
 protected:
  QString write_midi(const QString& name) {
    const QString file = path(name);
    midi::four_parts().write(platform::to_path(file));
    return file;
  }
  QString status() const { return find<QLabel>("v_status")->text(); }
  QStringList songs_written() const { return QDir(out_dir()).entryList(QDir::Files, QDir::Name); }
};

#ifndef _WIN32
// A folder whose names hold quotes and blanks, with a pipe and a dangling link among its MIDI
// files: exactly its three files converted, the two others named in the summary.
TEST_F(FilesKept, ADroppedFolderConvertsItsOwnFilesAndNamesWhatItCannotRead) {
  const QString folder = path(QStringLiteral("set"));
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const char* name : {"a\"b.mid", "\"c\".mid", "d e.mid"}) {
    midi::four_parts().write(platform::to_path(QDir(folder).filePath(QLatin1String(name))));
  }
  // A file the field's text would name if it were read back: it must stay unconverted.
  write_midi(QStringLiteral("b.mid"));
  ASSERT_EQ(
      mkfifo(QDir(folder).filePath(QStringLiteral("pipe.mid")).toLocal8Bit().constData(), 0600), 0);
  std::filesystem::create_symlink(
      "nowhere.mid", platform::to_path(QDir(folder).filePath(QStringLiteral("gone.mid"))));

  ASSERT_TRUE(window_->open_midi_files({folder}));
  QSignalSpy done(window_.get(), &App::several_done);
  QTest::mouseClick(find<QPushButton>("run"), Qt::LeftButton);
  ASSERT_TRUE(done.wait(20000));
  const QString summary = done.front().front().toString();

  EXPECT_EQ(songs_written(), (QStringList{"\"c\".uge", "a\"b.uge", "d e.uge"}));
  EXPECT_THAT(summary.toStdString(), HasSubstr("✗ pipe.mid: not a file"));
  EXPECT_THAT(summary.toStdString(), HasSubstr("✗ gone.mid: not a file"));
  EXPECT_THAT(summary.toStdString(), HasSubstr("Converted 3 of 5, 2 failed"));
  EXPECT_EQ(status(), QStringLiteral("Converted 3 of 5 files — see the summary."));
}

// Save As onto the MIDI file, onto a link to it, or onto a folder: refused, the MIDI file as it
// was and nothing written beside the folder.
TEST_F(FilesKept, SaveAsNeverReplacesTheMidiFileNorNamesASongAfterAFolder) {
  const QString midi = write_midi(QStringLiteral("tune.mid"));
  const QByteArray before = contents(midi);
  const QString link = path(QStringLiteral("x.uge"));
  std::filesystem::create_symlink(platform::to_path(midi), platform::to_path(link));
  const QString folder = path(QStringLiteral("songs"));
  ASSERT_TRUE(QDir().mkpath(folder));
  window_->open_midi_file(midi);
  const struct {
    const char* name;
    QString chosen;
    const char* message;
  } cases[] = {
      {"the MIDI file", midi, "tune.mid: this is the MIDI file you are converting"},
      {"a link to it", link, "x.uge: this is the MIDI file you are converting"},
      {"a folder", folder, "songs is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window_->set_save_chooser(
        [&](QWidget*, const QString&, const QString&, const QString&) { return c.chosen; });
    boxes_.boxes.clear();
    QTest::mouseClick(find<QPushButton>("save_as"), Qt::LeftButton);
    ASSERT_EQ(boxes_.boxes.size(), 1u) << "asked nothing else, such as to replace it";
    EXPECT_THAT(boxes_.boxes[0].text.toStdString(), HasSubstr(c.message));
    EXPECT_EQ(contents(midi), before);
  }
  EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("songs.uge"))));
  EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}
#endif

TEST_F(FilesKept, AnotherFileClearsTheStatusAndABatchNamesEachSongAfterItsFile) {
  const QString one = write_midi(QStringLiteral("one.mid"));
  const QString two = write_midi(QStringLiteral("two.mid"));
  window_->open_midi_file(one);
  QTest::mouseClick(find<QPushButton>("run"), Qt::LeftButton);
  ASSERT_EQ(status(), QStringLiteral("Saved  →  output/one.uge"));
  window_->open_midi_file(two);
  EXPECT_EQ(status(), QStringLiteral("Ready."));

  auto* name = find<QLineEdit>("v_name");
  ASSERT_TRUE(window_->open_midi_files({one, two}));
  EXPECT_FALSE(name->isEnabled());
  EXPECT_EQ(name->text(), QString()) << "not the name of a file no longer chosen";
  EXPECT_EQ(name->placeholderText(), QStringLiteral("each song after its MIDI file"));
  window_->open_midi_file(one);
  EXPECT_TRUE(name->isEnabled());
  EXPECT_EQ(name->text(), QStringLiteral("one"));
}

// A song past one bank: the warning after Convert offers Fit one bank, and takes it.
TEST_F(FilesKept, ASongPastOneBankOffersFitOneBank) {
  const QString big = path(QStringLiteral("big.mid"));
  testing::past_one_bank().write(platform::to_path(big));
  window_->open_midi_file(big);
  boxes_.on_open = [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    auto* fit = box->findChild<QPushButton*>(QStringLiteral("turn_on_fit"));
    if (fit == nullptr) return QStringLiteral("no offer");
    const QString text = fit->text();
    fit->click();
    return text;
  };
  QTest::mouseClick(find<QPushButton>("run"), Qt::LeftButton);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].note, QStringLiteral("Arrange with Fit one bank"));
  EXPECT_TRUE(find<QCheckBox>("v_arrange")->isChecked());
  EXPECT_TRUE(find<QCheckBox>("v_fit")->isChecked());
}

}  // namespace
}  // namespace tessivar
