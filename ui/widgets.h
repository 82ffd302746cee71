#pragma once

#include <QAbstractSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <cstdint>

namespace tessivar {

// An integer field with arrows. Unlike QSpinBox it keeps any text the user types (letters,
// fractions, values outside the range); the text is read as an integer only when used. The
// arrows step the value the text reads as and always land within [minimum, maximum].
class IntSpinBox : public QAbstractSpinBox {
  Q_OBJECT

 public:
  IntSpinBox(std::int64_t minimum, std::int64_t maximum, int width_chars,
             QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);

  void stepBy(int steps) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // After every step of the arrows (buttons, Up/Down keys, wheel), changed or not.
  void stepped();
  void keyReleased();

 protected:
  StepEnabled stepEnabled() const override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  std::int64_t minimum_;
  std::int64_t maximum_;
  int width_chars_;
};

// A label that reports left clicks; used for the web links.
class ClickLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

// A one-line label that never asks for more width than it is given: a text too long shows its
// middle elided, and the whole text in the tooltip. text() is always the whole text. Reports
// left clicks, as ClickLabel does.
class ElidedLabel : public ClickLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

  // Hides QLabel::setText: the tooltip follows the text.
  void setText(const QString& text);
  // A line under the text in the tooltip, such as what a click does; empty for none.
  void set_hint(const QString& hint);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The text as drawn in the width the label has now.
  QString shown() const { return fitted(contentsRect().width()); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The text as drawn in `width` pixels: elided in the middle when it is too long.
  virtual QString fitted(int width) const;
  void update_tooltip();

 private:
  QString hint_;
};

// A group box whose whole area, the strip beside the title included, is in its background
// colour, like a labelled frame's.
class LabelFrame : public QGroupBox {
  Q_OBJECT

 public:
  LabelFrame(const QString& title, const QColor& background, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor background_;
};

}  // namespace tessivar
