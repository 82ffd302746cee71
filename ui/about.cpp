// The About dialog: a window of its own, owned by the main window but not tied to it.
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

#include "ui/app.h"
#include "ui/builders.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace tessivar {

using namespace palette;
using theme::segoe;

void App::_about() {
  // A child with the Window flag: destroyed with the main window, deleted when closed.
  auto* dialog = new QWidget(this, Qt::Window);
  dialog->setObjectName(QStringLiteral("about_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("About"));
  ui::fill_window(dialog, BG2);
  _set_icon(dialog);

  QVBoxLayout* column = ui::new_column(dialog);
  // Natural size, not resizable.
  column->setSizeConstraint(QLayout::SetFixedSize);

  ui::stack(
      column,
      ui::plain_label(QStringLiteral("TESSIVAR"), FG, BG2, segoe(18, true), QMargins(20, 8, 20, 8)),
      false);
  ui::stack(column,
            ui::plain_label(QStringLiteral("MIDI CONVERTER"), FG2, BG2, segoe(10),
                            QMargins(20, 0, 20, 0)),
            false);
  ui::stack(column,
            ui::plain_label(QStringLiteral("Version ") + QLatin1String(VERSION), FG2, BG2, segoe(9),
                            QMargins(0, 4, 0, 4)),
            false);
  ui::stack(column, ui::separator(), true, QMargins(20, 6, 20, 6));
  QLabel* description =
      ui::plain_label(QStringLiteral("Converts MIDI files to hUGETracker (.uge) format\n"
                                     "for Game Boy chiptune composition."),
                      FG, BG2, segoe(9), QMargins(0, 4, 0, 4));
  description->setAlignment(Qt::AlignCenter);
  ui::stack(column, description, false);
  ui::stack(column, ui::separator(), true, QMargins(20, 6, 20, 6));
  QLabel* credit = ui::plain_label(QStringLiteral("Made by ") + QLatin1String(AUTHOR), FG2, BG2,
                                   segoe(9), QMargins(0, 4, 0, 4));
  credit->setObjectName(QStringLiteral("about_credit"));
  ui::stack(column, credit, false);
  auto* link = new ClickLabel(QString::fromUtf8(BLOG));
  link->setObjectName(QStringLiteral("about_link"));
  link->setFont(segoe(9, false, true));
  ui::paint(link, ACC, BG2);
  link->setContentsMargins(0, 6, 0, 6);
  link->setCursor(Qt::PointingHandCursor);
  connect(link, &ClickLabel::clicked, this, &App::_open_blog);
  ui::stack(column, link, false);
  QPushButton* close = ui::button(QStringLiteral("Close"));
  close->setObjectName(QStringLiteral("about_close"));
  connect(close, &QPushButton::clicked, dialog, &QWidget::close);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), dialog);
  connect(escape, &QShortcut::activated, dialog, &QWidget::close);
  ui::stack(column, close, false, QMargins(0, 4, 0, 12));

  // Qt makes a parented window transient for its parent; the dialog is a free window.
  dialog->winId();
  if (QWindow* handle = dialog->windowHandle()) handle->setTransientParent(nullptr);
  dialog->show();
}

void App::closeEvent(QCloseEvent* event) {
  // The dialogs are windows of their own: left open, they would keep the program running.
  for (QWidget* dialog :
       findChildren<QWidget*>(QStringLiteral("about_dialog"), Qt::FindDirectChildrenOnly)) {
    dialog->close();
  }
  QWidget::closeEvent(event);
}

}  // namespace tessivar
