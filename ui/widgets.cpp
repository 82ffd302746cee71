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

#include "core/fields.h"

namespace tessivar {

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
    if (steps > 0 && *read > hi - steps) {
      value = hi;
    } else if (steps < 0 && *read < lo - steps) {
      value = lo;
    } else {
      value = *read + steps;
    }
  }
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
    QPainter painter(this);
    painter.fillRect(rect(), background_);
  }
  QGroupBox::paintEvent(event);
}

}  // namespace tessivar
