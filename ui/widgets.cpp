/*
 * Custom widgets of the window. IntSpinBox keeps its value only as the text of its line edit. It
 * parses that text with parse_int when an arrow steps and writes back a clamped number.
 * ElidedLabel adds ClickLabel's click signal and keeps its tooltip in step through setText and
 * set_hint. It paints through the virtual fitted, which shown() also uses.
 */
#include "ui/widgets.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <algorithm>
#include <limits>
#include <optional>

#include "settings/fields.h"

namespace tessivar {

// A fixed size policy with the width from width_chars keeps the field one size in every layout;
// without acceleration a held arrow steps by one at a steady pace.
IntSpinBox::IntSpinBox(std::int64_t minimum, std::int64_t maximum, int width_chars, QWidget* parent)
    : QAbstractSpinBox(parent), minimum_(minimum), maximum_(maximum), width_chars_(width_chars) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccelerated(false);
}

QString IntSpinBox::text() const {
  return lineEdit()->text();
}

void IntSpinBox::setText(const QString& text) {
  lineEdit()->setText(text);
}

void IntSpinBox::stepBy(int steps) {
  std::int64_t value = minimum_;  // text that reads as no integer steps from the lower end
  if (const std::optional<std::int64_t> read = parse_int(text().toStdString())) {
    constexpr auto lo = std::numeric_limits<std::int64_t>::min();
    constexpr auto hi = std::numeric_limits<std::int64_t>::max();
    // These checks keep *read + steps within int64: a text reading hi - 2 stepped by 5 yields hi,
    // and the clamp below then limits it.
    if (steps > 0 && *read > hi - steps) {
      value = hi;
    } else if (steps < 0 && *read < lo - steps) {
      value = lo;
    } else {
      value = *read + steps;
    }
  }
  // With the range [0, 100], "250" stepped down gives 100 and "abc" stepped up gives 0; std::clamp
  // needs minimum_ <= maximum_.
  setText(QString::number(std::clamp(value, minimum_, maximum_)));
  emit stepped();
}

QAbstractSpinBox::StepEnabled IntSpinBox::stepEnabled() const {
  // Both arrows always act: a step at a range end re-reads and rewrites the text.
  return StepUpEnabled | StepDownEnabled;
}

QSize IntSpinBox::sizeHint() const {
  ensurePolished();
  const QFontMetrics fm(font());
  // Eight '0' digits of 7 pixels each give 58; the style then adds the frame and the arrow
  // buttons.
  const int text_width = width_chars_ * fm.horizontalAdvance(QLatin1Char('0')) + 2;
  QStyleOptionSpinBox opt;
  initStyleOption(&opt);
  return style()->sizeFromContents(QStyle::CT_SpinBox, &opt,
                                   QSize(text_width, lineEdit()->sizeHint().height()), this);
}

QSize IntSpinBox::minimumSizeHint() const {
  return sizeHint();
}

void IntSpinBox::keyReleaseEvent(QKeyEvent* event) {
  QAbstractSpinBox::keyReleaseEvent(event);
  emit keyReleased();
}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) emit clicked();
}

LabelFrame::LabelFrame(const QString& title, const QColor& background, QWidget* parent)
    : QGroupBox(title, parent), background_(background) {}

void LabelFrame::paintEvent(QPaintEvent* event) {
  {
    // The painter ends before the base class paints, since a widget takes only one active painter
    // at a time.
    QPainter painter(this);
    painter.fillRect(rect(), background_);
  }
  QGroupBox::paintEvent(event);
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : ClickLabel(parent) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setText(text);
}

void ElidedLabel::setText(const QString& text) {
  QLabel::setText(text);
  update_tooltip();
}

void ElidedLabel::set_hint(const QString& hint) {
  hint_ = hint;
  update_tooltip();
}

void ElidedLabel::update_tooltip() {
  // Text "a.mid" with hint "Open" gives "a.mid", a newline, then "Open"; an empty text leaves the
  // tooltip empty even when there is a hint.
  setToolTip(hint_.isEmpty() || text().isEmpty() ? text() : text() + QLatin1Char('\n') + hint_);
}

QSize ElidedLabel::sizeHint() const {
  return minimumSizeHint();
}

QSize ElidedLabel::minimumSizeHint() const {
  const QFontMetrics fm(font());
  const QMargins m = contentsMargins();
  // Twelve x widths: the label asks for little and, with its Ignored width policy, takes whatever
  // width the layout gives it.
  return {fm.horizontalAdvance(QLatin1Char('x')) * 12 + m.left() + m.right(),
          fm.height() + m.top() + m.bottom()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect area = contentsRect();
  p.setPen(palette().color(foregroundRole()));
  p.drawText(area, static_cast<int>(alignment()), fitted(area.width()));
}

QString ElidedLabel::fitted(int width) const {
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, width);
}

}  // namespace tessivar
