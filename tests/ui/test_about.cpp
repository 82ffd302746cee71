// The About dialog: a free, non-modal window per press, with its texts in order, closed on its
// own or with the main window.
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include "gui_support.h"
#include "tessivar/version.h"

namespace tessivar {
namespace {

using testing::WindowTest;
using AboutDialog = WindowTest;

// Collects the About dialogs that are still visible, in the order findChildren returns them. A
// dialog that was closed but not yet deleted is left out, so the count is the number of dialogs on
// screen.
QList<QWidget*> open_dialogs(const QWidget* window) {
  QList<QWidget*> dialogs;
  for (QWidget* w : window->findChildren<QWidget*>(QStringLiteral("about_dialog"))) {
    if (w->isVisible()) dialogs << w;
  }
  return dialogs;
}

// The widgets of a layout, top to bottom, nested layouts included.
void collect(const QLayout* layout, QList<QWidget*>& out) {
  // Walks the layout depth first. A widget item adds its widget, and a nested layout is walked
  // where it stands, so the list keeps the dialog's top-to-bottom order across sub-layouts.
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item->widget() != nullptr) out << item->widget();
    if (item->layout() != nullptr) collect(item->layout(), out);
  }
}

// Delivers the pending deleteLater requests. Without this, a dialog closed a moment ago would
// still exist and its QPointer would not yet be null.
void flush_deletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Two presses must give two dialogs and no modal widget, with the main window still enabled. Each
// dialog is its own top-level window, a QObject child of the main window with no transient parent,
// and fixed at its size hint.
TEST_F(AboutDialog, EachPressOpensAnotherFreeWindowWithoutBlocking) {
  auto* about = find<QPushButton>("about");
  QTest::mouseClick(about, Qt::LeftButton);
  QTest::mouseClick(about, Qt::LeftButton);

  const QList<QWidget*> dialogs = open_dialogs(window_.get());
  ASSERT_EQ(dialogs.size(), 2);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(window_->isEnabled());
  for (QWidget* dialog : dialogs) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("About"));
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_EQ(dialog->parentWidget(), window_.get());
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    ASSERT_NE(dialog->windowHandle(), nullptr);
    EXPECT_EQ(dialog->windowHandle()->transientParent(), nullptr);
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_EQ(dialog->size(), dialog->sizeHint());
  }
}

// Labels give their text, buttons their text in brackets, and any other widget "---", such as a
// dividing line. The expected list then pins both the texts and their order.
TEST_F(AboutDialog, ShowsItsItemsInOrder) {
  window_->_about();
  QWidget* dialog = open_dialogs(window_.get()).value(0);
  ASSERT_NE(dialog, nullptr);
  QList<QWidget*> items;
  collect(dialog->layout(), items);

  QStringList texts;
  for (QWidget* w : items) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
      texts << label->text();
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
      texts << QStringLiteral("[") + button->text() + QStringLiteral("]");
    } else {
      texts << QStringLiteral("---");
    }
  }
  EXPECT_EQ(texts, (QStringList{
                       "TESSIVAR",
                       "MIDI CONVERTER",
                       "Version 1.0.1",
                       "---",
                       // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line in two
                       "Converts MIDI files to hUGETracker (.uge) format\n"
                       "for Game Boy chiptune composition.",
                       "---",
                       "Made by Tessivar Plays",
                       QString::fromUtf8(BLOG),
                       "[Close]",
                   }));
}

// A right click must record nothing in opened_. A left click must record exactly the blog address,
// once.
TEST_F(AboutDialog, LinkOpensTheBlogOnALeftClick) {
  window_->_about();
  auto* link = find<QLabel>("about_link");
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(link->font().underline());
  QTest::mouseClick(link, Qt::RightButton);
  EXPECT_TRUE(opened_.empty());
  QTest::mouseClick(link, Qt::LeftButton);
  EXPECT_EQ(opened_, (std::vector<QUrl>{QUrl(QString::fromUtf8(BLOG))}));
}

// The fields hold a name and an unreadable ticks value. Closing one dialog must delete only that
// dialog, and must neither read nor reset the fields nor change the status line.
TEST_F(AboutDialog, CloseClosesOnlyItsOwnDialogAndLeavesTheFieldsAlone) {
  set_text("v_name", QStringLiteral("Typed name"));
  set_text("v_tpr", QStringLiteral("abc"));
  window_->_about();
  window_->_about();
  const QList<QWidget*> dialogs = open_dialogs(window_.get());
  ASSERT_EQ(dialogs.size(), 2);
  QPointer<QWidget> first = dialogs[0];
  QPointer<QWidget> second = dialogs[1];

  QTest::mouseClick(testing::find<QPushButton>(first, QStringLiteral("about_close")),
                    Qt::LeftButton);
  flush_deletes();

  EXPECT_TRUE(first.isNull());  // deleted on close
  ASSERT_FALSE(second.isNull());
  EXPECT_TRUE(second->isVisible());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(text_of("v_name"), QStringLiteral("Typed name"));
  EXPECT_EQ(text_of("v_tpr"), QStringLiteral("abc"));
  EXPECT_EQ(find<QLabel>("v_status")->text(), QStringLiteral("Ready."));
}

// close() must succeed and take both dialogs with it.
TEST_F(AboutDialog, ClosingTheMainWindowClosesEveryDialog) {
  window_->_about();
  window_->_about();
  const QList<QWidget*> dialogs = open_dialogs(window_.get());
  ASSERT_EQ(dialogs.size(), 2);
  QPointer<QWidget> first = dialogs[0];
  QPointer<QWidget> second = dialogs[1];

  EXPECT_TRUE(window_->close());
  flush_deletes();

  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(second.isNull());
  // Nothing is left to keep the program running.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // No visible top-level widget may remain, so nothing keeps the event loop running after the
    // last window closes.
    EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
  }
}

}  // namespace
}  // namespace tessivar
