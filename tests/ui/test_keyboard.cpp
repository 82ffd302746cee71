// The window's keyboard and its rough edges: mnemonics, Enter converts, Escape closes About,
// a long status line does not widen the window, Browse remembers its folder, and Qt's own file
// dialog is left to its own look.
#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "gui_support.h"
#include "support/midi_builder.h"
#include "ui/platform.h"

namespace tessivar {
namespace {

using testing::WindowTest;

class Keyboard : public WindowTest {
 protected:
  QString write_midi(const QString& name) {
    midi::File f(96);
    f.track().note_on(0, 72, 100).note_off(48, 72).note_on(0, 40, 100).note_off(48, 40);
    const QString file = path(name);
    f.write(platform::to_path(file));
    return file;
  }
};

TEST_F(Keyboard, MnemonicsEnterAndALongStatusLeaveTheWindowAsItIs) {
  const struct {
    const char* name;
    const char* text;
  } buttons[] = {
      {"browse", "&Browse…"},
      {"run", "  ▶   &Convert  "},
      {"about", "Ab&out"},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(find<QAbstractButton>(QLatin1String(b.name))->text(), QString::fromUtf8(b.text));
  }

  EXPECT_EQ(find<QAbstractButton>("v_arrange")->text(), QStringLiteral("A&rrange"));

  // Alt+N goes to the name field through its label.
  QTest::keyClick(window_.get(), Qt::Key_N, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), find<QWidget>("v_name"));

  // Enter in a field converts: here the missing file is reported.
  const QSize size = window_->size();
  QTest::keyClick(find<QWidget>("v_name"), Qt::Key_Return);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, QStringLiteral("Please select a valid MIDI file."));

  // A 200-character name ends up whole in the status line and its tooltip, not in the width.
  const QString file = write_midi(QString(196, QLatin1Char('n')) + QStringLiteral(".mid"));
  set_text("midi_path", file);
  // Offscreen, a closed message box does not hand the activation back by itself.
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QTest::keyClick(find<QWidget>("v_comment"), Qt::Key_Enter);
  auto* status = find<QLabel>("v_status");
  EXPECT_TRUE(status->text().endsWith(QString(196, QLatin1Char('n')) + QStringLiteral(".uge")))
      << status->text().toStdString();
  EXPECT_EQ(status->toolTip(),
            status->text() + QStringLiteral("\nOpen the folder that holds the song"));
  QApplication::processEvents();
  EXPECT_EQ(window_->size(), size);
}

TEST_F(Keyboard, EscapeClosesAbout) {
  find<QPushButton>("about")->click();
  auto* dialog = window_->findChild<QWidget*>(QStringLiteral("about_dialog"));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(Keyboard, BrowseOpensInTheFolderOfTheLastChosenFileNextTime) {
  QString asked_in;
  const QString file = write_midi(QStringLiteral("tune.mid"));
  window_->set_file_chooser([&](QWidget*, const QString&, const QString& folder, const QString&) {
    asked_in = folder;
    return QStringList{file};
  });
  find<QPushButton>("browse")->click();
  // A new window, as after a restart, starts where the last file was.
  open_window({out_dir(), path(QStringLiteral("missing.ico"))});
  window_->set_file_chooser([&](QWidget*, const QString&, const QString& folder, const QString&) {
    asked_in = folder;
    return QStringList();
  });
  find<QPushButton>("browse")->click();
  EXPECT_EQ(QDir(asked_in), QFileInfo(file).dir());
}

TEST_F(Keyboard, QtsOwnFileDialogIsNotStyledByTheTheme) {
  std::unique_ptr<QFileDialog> dialog = App::_file_dialog(
      window_.get(), QStringLiteral("t"), temp_dir_.path(), QStringLiteral("*.mid"));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
  ASSERT_FALSE(labels.isEmpty());
  for (QLabel* label : labels) {
    EXPECT_FALSE(label->style()->inherits("QStyleSheetStyle")) << label->text().toStdString();
  }
  dialog->close();
}

}  // namespace
}  // namespace tessivar
