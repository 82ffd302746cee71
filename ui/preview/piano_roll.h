#pragma once

#include <QAbstractScrollArea>
#include <vector>

#include "ui/preview/roll_note.h"

namespace tessivar {

// The song as a piano roll: time across, pitch up, a colour per channel, dropped notes faint.
// Scrolls horizontally with the scroll bar and the mouse wheel; draws a playhead when given one.
// At first the pitches fill the height; given a row height (the expanded preview's zoom), they
// scroll vertically too, and Ctrl with the wheel zooms time.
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
  static constexpr int DRUM_STRIP = 10;  // pixels under the pitches for noise and drums
  static constexpr int MARGIN = 3;

  // Zoom: pixels a second across, and pixels a semitone up (0: the pitches fill the height).
  // Both keep the middle of the view where it was.
  void set_zoom(double pixels_per_second, double row_pixels);
  double pixels_per_second() const { return pixels_per_second_; }
  double row_pixels() const { return row_pixels_; }
  // The seconds shown, from the left edge to the right.
  double visible_from() const;
  double visible_to() const;

  // Where things are drawn, in viewport pixels: the x of a time, the top of a pitch's row and
  // the height of a row, the top of the drum strip.
  double x_at(double seconds) const;
  double seconds_at(double x) const;
  double row_top(int pitch) const;
  double row_height() const;
  double drum_top() const;
  int low_pitch() const { return low_; }
  int high_pitch() const { return high_; }

  QSize sizeHint() const override;

 signals:
  // The visible part moved or was zoomed: rulers beside the roll repaint.
  void view_changed();
  // Ctrl with the wheel asks to zoom time by `factor`.
  void zoom_requested(double factor);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void update_range();
  int x_of(double seconds) const;
  int content_height() const;

  std::vector<RollNote> notes_;
  double duration_ = 0.0;
  double playhead_ = -1.0;
  double pixels_per_second_ = PIXELS_PER_SECOND;
  double row_pixels_ = 0.0;
  int low_ = 48;  // the pitch range drawn
  int high_ = 84;
};

}  // namespace tessivar
