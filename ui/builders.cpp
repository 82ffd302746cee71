/*
 * Builds the program's widgets and layouts under one convention: layouts have no spacing, and each
 * widget sits in a one-widget column whose margins act as its own padding. Colours are mostly set
 * as dynamic properties that the theme reads; fill_window is the exception and uses the palette.
 * Buttons take a minimum width from their font.
 */
#include "ui/builders.h"

#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/theme.h"

namespace tessivar::ui {

namespace {

// Gives the watched widget focus on a left press, then returns false so the press still reaches
// the widget and behaves as usual.
class LeftClickFocus : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      static_cast<QWidget*>(watched)->setFocus(Qt::MouseFocusReason);
    }
    return false;
  }
};

// nsew returns no alignment flags, which lets the layout stretch the item over the whole cell; ew
// sets only the vertical flag, so the width still fills.
Qt::Alignment alignment(Sticky sticky) {
  switch (sticky) {
    case Sticky::none:
      return Qt::AlignCenter;
    case Sticky::e:
      return Qt::AlignRight | Qt::AlignVCenter;
    case Sticky::w:
      return Qt::AlignLeft | Qt::AlignVCenter;
    case Sticky::ew:
      return Qt::AlignVCenter;
    case Sticky::nsew:
      break;
  }
  return {};
}

// Neighbours are separated by the cells' margins, not by layout spacing, so pads add up: a right
// pad of 12 beside a left pad of 4 leaves 16 pixels.
QVBoxLayout* padded(QWidget* w, QMargins pad) {
  auto* cell = new QVBoxLayout;
  cell->setContentsMargins(pad);
  cell->setSpacing(0);
  cell->addWidget(w);
  return cell;
}

}  // namespace

void grid(QGridLayout* g, QWidget* w, int row, int col, Sticky sticky, QMargins pad, int colspan) {
  g->addLayout(padded(w, pad), row, col, 1, colspan, alignment(sticky));
}

void stack(QVBoxLayout* column, QWidget* w, bool stretch, QMargins pad) {
  QVBoxLayout* cell = padded(w, pad);
  // Horizontal centring keeps the widget at its size hint; without an alignment the column
  // stretches it to full width.
  if (!stretch) cell->setAlignment(Qt::AlignHCenter);
  column->addLayout(cell);
}

QGridLayout* new_grid(QWidget* parent, QMargins padding) {
  auto* g = new QGridLayout(parent);
  g->setContentsMargins(padding);
  g->setHorizontalSpacing(0);
  g->setVerticalSpacing(0);
  return g;
}

QHBoxLayout* new_row(QWidget* parent, QMargins padding) {
  auto* row = new QHBoxLayout(parent);
  row->setContentsMargins(padding);
  row->setSpacing(0);
  return row;
}

QVBoxLayout* new_column(QWidget* parent, QMargins padding) {
  auto* column = new QVBoxLayout(parent);
  column->setContentsMargins(padding);
  column->setSpacing(0);
  return column;
}

void paint(QWidget* w, const char* fg, const char* bg) {
  if (fg != nullptr) w->setProperty(theme::FG_PROPERTY, QLatin1String(fg));
  if (bg != nullptr) w->setProperty(theme::BG_PROPERTY, QLatin1String(bg));
}

void fill_window(QWidget* w, const char* colour) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, QColor(colour));
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

void bring_forward(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

QLabel* plain_label(const QString& text, const char* fg, const char* bg, const QFont& font,
                    QMargins padding) {
  auto* label = new QLabel(text);
  label->setFont(font);
  paint(label, fg, bg);
  label->setContentsMargins(padding);
  return label;
}

QLabel* tinted_label(const QString& text, const char* fg) {
  auto* label = new QLabel(text);
  paint(label, fg, nullptr);
  return label;
}

QLabel* swatch(const char* colour, qreal points) {
  auto* label = new QLabel(QStringLiteral("  "));
  label->setFont(theme::segoe(points));
  paint(label, nullptr, colour);
  const QFontMetrics fm(label->font());
  // Two '0' advances wide: where '0' is 7 pixels the swatch is 14 pixels wide and one line high.
  label->setFixedSize(2 * fm.horizontalAdvance(QLatin1Char('0')), fm.height());
  return label;
}

QFrame* separator(Qt::Orientation orientation) {
  auto* line = new QFrame;
  line->setProperty(theme::KIND, theme::KIND_SEP);
  if (orientation == Qt::Horizontal) {
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    line->setFixedWidth(1);
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }
  return line;
}

QPushButton* button(const QString& text, const char* kind) {
  auto* b = new QPushButton(text);
  if (kind != nullptr) b->setProperty(theme::KIND, kind);
  // At least eleven digits wide, as the base theme's buttons are.
  b->ensurePolished();
  const int digits = 11 * QFontMetrics(b->font()).horizontalAdvance(QLatin1Char('0'));
  // The larger of the two wins, so a long caption keeps its own width; with a 7-pixel '0' the
  // floor is 77 pixels.
  b->setMinimumWidth(std::max(digits, b->sizeHint().width()));
  return b;
}

void fix_combo(QComboBox* cb) {
  // The filter is parented to the combo, so it is destroyed with it.
  cb->installEventFilter(new LeftClickFocus(cb));
}

}  // namespace tessivar::ui
