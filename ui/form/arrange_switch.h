#pragma once

#include <QCheckBox>
#include <QString>

namespace tessivar {

// The choice between the plain and the arranged conversion, as a switch of two rows that each
// say what they do: "Plain" over "Arranged", the chosen one lit in the accent colour, with its
// one-line explanation beside it. Checked means Arranged. A click on a row chooses it; Space
// and the mnemonic toggle; Up and Down choose the row above or below.
class ArrangeSwitch : public QCheckBox {
  Q_OBJECT

 public:
  explicit ArrangeSwitch(const QString& text, QWidget* parent = nullptr);

  static QString plain_explanation();
  static QString arranged_explanation();
  // What the current choice does, as the switch shows it and a screen reader reads it.
  QString explanation() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool hitButton(const QPoint& pos) const override;
  void nextCheckState() override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int row_height() const;
  int segment_width() const;

  int pressed_row_ = -1;  // the row a click landed on, until the click is done
};

}  // namespace tessivar
