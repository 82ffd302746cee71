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
