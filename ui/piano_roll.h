#pragma once

#include <QAbstractScrollArea>
#include <vector>

#include "ui/roll_note.h"

namespace tessivar {

// The song as a piano roll: time across, pitch up, a colour per channel, dropped notes faint.
// Scrolls horizontally with the scroll bar and the mouse wheel; draws a playhead when given one.
class PianoRoll : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit PianoRoll(QWidget* parent = nullptr);

  // Replaces the notes and goes back to the start.
  void set_notes(std::vector<RollNote> notes, double duration);
  const std::vector<RollNote>& notes() const { return notes_; }
  double duration() const { return duration_; }

  // Seconds from the start; negative hides it. Keeps the playhead in view.
  void set_playhead(double seconds);
  double playhead() const { return playhead_; }

  static constexpr double PIXELS_PER_SECOND = 48.0;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void update_range();
  int x_of(double seconds) const;

  std::vector<RollNote> notes_;
  double duration_ = 0.0;
  double playhead_ = -1.0;
  int low_ = 48;  // the pitch range drawn
  int high_ = 84;
};

}  // namespace tessivar
