/*
 * Draws a QCheckBox as a two-row switch: the top row stands for unchecked, the bottom for checked,
 * each with its explanation beside it. A mouse press records the row it hit in pressed_row_, and
 * nextCheckState, which QAbstractButton calls when the click completes, sets the state from that
 * row instead of toggling. Keyboard activation falls through to the base toggle, while Up and Down
 * set the state directly. The row height and segment width both come from the bold 10-point font,
 * so sizeHint, the hit test in mousePressEvent and paintEvent all use the same geometry.
 */
#include "ui/form/arrange_switch.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/theme.h"

namespace tessivar {

namespace {

constexpr int GAP = 12;  // between the segments and the explanations
constexpr int PAD = 12;  // inside a segment, each side of its name
constexpr int RADIUS = 4;

// Row 0 is the unchecked choice and row 1 the checked one; the array has two entries, so callers
// pass only 0 or 1.
const QString& row_name(int row) {
  static const QString names[] = {QStringLiteral("Plain"), QStringLiteral("Arranged")};
  return names[row];
}

}  // namespace

ArrangeSwitch::ArrangeSwitch(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  setCursor(Qt::PointingHandCursor);
  setFont(theme::segoe(9));
  setAccessibleDescription(explanation());
  // Refreshed on every toggle, so the description a screen reader gives follows the current state
  // and not just the one set above.
  connect(this, &QCheckBox::toggled, this, [this] { setAccessibleDescription(explanation()); });
}

QString ArrangeSwitch::plain_explanation() {
  return QStringLiteral("notes on a fixed grid, as written by hand");
}

QString ArrangeSwitch::arranged_explanation() {
  return QStringLiteral("the file's tempo, lengths, drums, dynamics");
}

QString ArrangeSwitch::explanation() const {
  return isChecked() ? QStringLiteral("Arranged: ") + arranged_explanation()
                     : QStringLiteral("Plain: ") + plain_explanation();
}

// The line height of the bold 10-point font plus 8 pixels, so the centred name has room in its
// row.
int ArrangeSwitch::row_height() const {
  return QFontMetrics(theme::segoe(10, true)).height() + 8;
}

// Both rows share one width: the wider of the two bold names, plus PAD on each side.
int ArrangeSwitch::segment_width() const {
  const QFontMetrics bold(theme::segoe(10, true));
  return std::max(bold.horizontalAdvance(row_name(0)), bold.horizontalAdvance(row_name(1))) +
         2 * PAD;
}

QSize ArrangeSwitch::sizeHint() const {
  const QFontMetrics fm(font());
  const int text = std::max(fm.horizontalAdvance(plain_explanation()),
                            fm.horizontalAdvance(arranged_explanation()));
  // Width is the segment, the gap and the longer explanation plus 4 spare pixels. Height is two
  // rows plus 2, because the track starts half a pixel in and is 2h+1 tall.
  return {segment_width() + GAP + text + 4, 2 * row_height() + 2};
}

// The minimum equals the hint, so a layout never squeezes the switch far enough to clip an
// explanation.
QSize ArrangeSwitch::minimumSizeHint() const {
  return sizeHint();
}

// Any point of the widget counts as the button, including the explanations.
bool ArrangeSwitch::hitButton(const QPoint& pos) const {
  return rect().contains(pos);
}

void ArrangeSwitch::mousePressEvent(QMouseEvent* event) {
  // Rows start at y = 1, after the border. With h = 25, a press at y = 20 lands in row 0 and one
  // at y = 30 in row 1.
  pressed_row_ = event->position().y() < 1 + row_height() ? 0 : 1;
  QCheckBox::mousePressEvent(event);
}

void ArrangeSwitch::nextCheckState() {
  // A click chooses the row it landed on, even the one already chosen; the keyboard toggles.
  if (pressed_row_ >= 0) {
    // Choosing the row that is already set calls setChecked with the same value, which emits no
    // toggled. The reset lets a later Space press toggle as usual.
    setChecked(pressed_row_ == 1);
    pressed_row_ = -1;
  } else {
    QCheckBox::nextCheckState();
  }
}

void ArrangeSwitch::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
    const bool arranged = event->key() == Qt::Key_Down;
    // The state changes, and clicked is emitted, only when the key asks for the other row. Down
    // while already Arranged does nothing.
    if (arranged != isChecked()) {
      setChecked(arranged);
      emit clicked(arranged);
    }
    // The key is accepted and the handler returns, so the base class does not also handle Up and
    // Down.
    event->accept();
    return;
  }
  QCheckBox::keyPressEvent(event);
}

void ArrangeSwitch::paintEvent(QPaintEvent*) {
  using namespace palette;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(BG2));

  const int h = row_height();
  const int seg = segment_width();
  // The half-pixel offset puts the 1-pixel outline on pixel centres, so it draws sharp with
  // antialiasing on.
  const QRectF track(0.5, 0.5, seg - 1, 2 * h + 1);
  QPainterPath outline;
  outline.addRoundedRect(track, RADIUS, RADIUS);
  p.fillPath(outline, QColor(ENTR));

  const int chosen = isChecked() ? 1 : 0;
  for (int row = 0; row < 2; ++row) {
    const QRect segment(1, 1 + row * h, seg - 2, h);
    const bool on = row == chosen;
    if (on) {
      QPainterPath fill;
      // The highlight is inset one pixel with a radius one smaller, so it nests inside the
      // outline's rounded corners.
      fill.addRoundedRect(QRectF(segment).adjusted(1, 1, -1, -1), RADIUS - 1, RADIUS - 1);
      p.fillPath(fill, QColor(ACC));
    }
    p.setFont(theme::segoe(10, true));
    p.setPen(QColor(on ? BG : FG2));
    p.drawText(segment, Qt::AlignCenter, row_name(row));

    p.setFont(font());
    p.setPen(QColor(on ? FG : FG2));
    // The explanation runs from past the gap to the right edge, in the same vertical band as its
    // row.
    const QRect text(seg + GAP, segment.top(), width() - seg - GAP, h);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               row == 0 ? plain_explanation() : arranged_explanation());
  }
  // The outline is drawn last, over the fills; its colour turns to FG while the switch has focus,
  // which is the only focus mark drawn.
  p.setPen(QColor(hasFocus() ? FG : SEP));
  p.setBrush(Qt::NoBrush);
  p.drawPath(outline);
}

}  // namespace tessivar
