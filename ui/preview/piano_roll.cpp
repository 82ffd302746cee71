/*
 * Draws notes straight onto the viewport of a scroll area. Time maps to x through
 * pixels_per_second_ and the horizontal scroll value. Pitch rows either share the viewport height
 * when row_pixels_ is 0, or take a fixed height and scroll vertically. set_notes(), set_zoom() and
 * resizes recompute the scroll ranges with update_range(). Each change to the view emits
 * view_changed(). Ctrl with the wheel only emits zoom_requested() and leaves the zooming to the
 * receiver.
 */
#include "ui/preview/piano_roll.h"

#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/theme.h"

namespace tessivar {

namespace {

// Channels 0 to 3 get fixed colours. Any other value, including the -1 of dropped notes, gets a
// faint FG2 with alpha 90.
QColor channel_colour(int channel) {
  using namespace palette;
  switch (channel) {
    case 0:
      return QColor(C_GRN);
    case 1:
      return QColor(C_YLW);
    case 2:
      return QColor(C_ORG);
    case 3:
      return QColor(C_BLU);
    default: {
      QColor faint(FG2);
      faint.setAlpha(90);
      return faint;
    }
  }
}

}  // namespace

PianoRoll::PianoRoll(QWidget* parent) : QAbstractScrollArea(parent) {
  setAccessibleName(QStringLiteral("Preview"));
  setObjectName(QStringLiteral("preview"));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  // Half a second at the default scale: 24 pixels.
  horizontalScrollBar()->setSingleStep(static_cast<int>(PIXELS_PER_SECOND / 2));
}

QSize PianoRoll::sizeHint() const {
  return {400, 120};
}

void PianoRoll::set_notes(std::vector<RollNote> notes, double duration) {
  notes_ = std::move(notes);
  duration_ = duration;
  // low_ starts at the top and high_ at the bottom, so the first pitched note sets both. Drums
  // never widen the range.
  low_ = 127;
  high_ = 0;
  for (const RollNote& n : notes_) {
    if (n.drum) continue;
    low_ = std::min(low_, n.pitch);
    high_ = std::max(high_, n.pitch);
  }
  // No pitched notes at all leaves low_ above high_, so the default range is used instead.
  if (low_ > high_) {
    low_ = 48;
    high_ = 84;
  }
  // Two semitones of padding on each side: notes from 60 to 72 give rows 58 to 74, 17 in all.
  low_ -= 2;
  high_ += 2;
  update_range();
  horizontalScrollBar()->setValue(0);
  viewport()->update();
  emit view_changed();
}

void PianoRoll::set_zoom(double pixels_per_second, double row_pixels) {
  // The middle time and the middle's fraction of the content height are taken before the scale
  // changes and restored after update_range(). At 10 s in the middle and 96 px/s, the scroll value
  // becomes 960 minus half the width.
  const double middle_seconds = seconds_at(viewport()->width() / 2.0);
  QScrollBar* vbar = verticalScrollBar();
  const double middle_y =
      (vbar->value() + viewport()->height() / 2.0) / std::max(1, content_height());
  pixels_per_second_ = std::clamp(pixels_per_second, 0.05, 2000.0);  // 0.05: hours in view
  // Zero or a negative value means the rows fit the height. Otherwise the value is held between 2
  // and 60 pixels.
  row_pixels_ = row_pixels <= 0 ? 0.0 : std::clamp(row_pixels, 2.0, 60.0);
  setVerticalScrollBarPolicy(row_pixels_ > 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // At 0.05 px/s the half would truncate to 0, so the step is kept at least 1.
  horizontalScrollBar()->setSingleStep(std::max(1, static_cast<int>(pixels_per_second_ / 2)));
  update_range();
  horizontalScrollBar()->setValue(x_of(middle_seconds) - viewport()->width() / 2);
  vbar->setValue(static_cast<int>(middle_y * content_height() - viewport()->height() / 2.0));
  viewport()->update();
  emit view_changed();
}

void PianoRoll::set_playhead(double seconds) {
  playhead_ = seconds;
  if (seconds >= 0) {
    const int x = x_of(seconds);
    QScrollBar* bar = horizontalScrollBar();
    const int width = viewport()->width();
    // Scrolls when the playhead is left of the view or in its last eighth, putting it one eighth
    // in. With a width of 800, x past value + 700 sets the value to x − 100.
    if (x < bar->value() || x > bar->value() + width - width / 8) bar->setValue(x - width / 8);
  }
  viewport()->update();
  emit view_changed();
}

// In content pixels, rounded. x_at() gives the unrounded viewport position instead.
int PianoRoll::x_of(double seconds) const {
  return static_cast<int>(std::lround(seconds * pixels_per_second_));
}

double PianoRoll::x_at(double seconds) const {
  return seconds * pixels_per_second_ - horizontalScrollBar()->value();
}

double PianoRoll::seconds_at(double x) const {
  return (x + horizontalScrollBar()->value()) / pixels_per_second_;
}

double PianoRoll::visible_from() const {
  return seconds_at(0);
}

double PianoRoll::visible_to() const {
  return seconds_at(viewport()->width());
}

int PianoRoll::content_height() const {
  if (row_pixels_ <= 0) return viewport()->height();
  // The rows, plus the drum strip, plus three margins: one above, one between the pitches and the
  // drums, one below. 17 rows at 10 px give 170 + 10 + 9 = 189.
  return static_cast<int>(std::ceil((high_ - low_ + 1) * row_pixels_)) + DRUM_STRIP + 3 * MARGIN;
}

double PianoRoll::row_height() const {
  if (row_pixels_ > 0) return row_pixels_;
  const int pitch_bottom = viewport()->height() - DRUM_STRIP - 2 * MARGIN;
  // In fit mode the height left after the margins and drum strip is shared equally among the rows.
  return static_cast<double>(pitch_bottom - MARGIN) / (high_ - low_ + 1);
}

double PianoRoll::row_top(int pitch) const {
  const int top = MARGIN - (row_pixels_ > 0 ? verticalScrollBar()->value() : 0);
  return top + (high_ - pitch) * row_height();
}

double PianoRoll::drum_top() const {
  if (row_pixels_ <= 0) return viewport()->height() - DRUM_STRIP - MARGIN;
  // row_top(low_ - 1) is where the lowest pitch's row ends, so the strip sits one margin below it.
  return row_top(low_ - 1) + MARGIN;
}

void PianoRoll::update_range() {
  QScrollBar* bar = horizontalScrollBar();
  bar->setPageStep(viewport()->width());
  // A song narrower than the viewport gets a range of 0 and cannot scroll.
  bar->setRange(0, std::max(0, x_of(duration_) - viewport()->width()));
  QScrollBar* vbar = verticalScrollBar();
  vbar->setPageStep(viewport()->height());
  vbar->setSingleStep(std::max(1, static_cast<int>(row_pixels_ * 2)));
  vbar->setRange(0, row_pixels_ > 0 ? std::max(0, content_height() - viewport()->height()) : 0);
}

void PianoRoll::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  update_range();
  emit view_changed();
}

void PianoRoll::scrollContentsBy(int, int) {
  viewport()->update();
  emit view_changed();
}

void PianoRoll::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  if (event->modifiers() & Qt::ControlModifier) {
    const int steps = delta.y() != 0 ? delta.y() : delta.x();
    // One notch is 120 units of angle: one notch forward zooms ×1.25, two zoom ×1.5625, and one
    // back zooms ×0.8.
    if (steps != 0) emit zoom_requested(std::pow(1.25, steps / 120.0));
    event->accept();
    return;
  }
  // With pitches to scroll through, the vertical wheel does that; otherwise either wheel
  // direction scrolls through time.
  if (row_pixels_ > 0 && delta.x() == 0 && !(event->modifiers() & Qt::ShiftModifier)) {
    QScrollBar* vbar = verticalScrollBar();
    // Each notch moves one single step, which is two rows.
    vbar->setValue(vbar->value() - delta.y() * vbar->singleStep() / 120);
    event->accept();
    return;
  }
  const int steps = delta.x() != 0 ? delta.x() : delta.y();
  QScrollBar* bar = horizontalScrollBar();
  bar->setValue(bar->value() - steps * bar->singleStep() / 120);
  event->accept();
}

void PianoRoll::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  // Painted here: the window's style sheet would give the viewport the system's light base.
  p.fillRect(viewport()->rect(), QColor(palette::ENTR));
  const int left = horizontalScrollBar()->value();
  const int width = viewport()->width();
  const int height = viewport()->height();
  const double row_h = row_height();
  // The seconds in view. Notes wholly outside them are skipped.
  const double from = left / pixels_per_second_;
  const double to = (left + width) / pixels_per_second_;

  // Dropped notes first, so that the song's notes are drawn over them.
  for (const bool song : {false, true}) {
    for (const RollNote& n : notes_) {
      // song is false on the first pass, which draws the dropped notes (channel -1), and true on
      // the second, which draws the song's.
      if ((n.channel >= 0) != song || n.end < from || n.start > to) continue;
      const int x0 = x_of(n.start) - left;
      // Each note is at least one pixel wide, however short it is.
      const int x1 = std::max(x0 + 1, x_of(n.end) - left);
      int y = 0;
      int h = 0;
      if (n.drum) {
        y = static_cast<int>(drum_top());
        h = DRUM_STRIP;
      } else {
        y = static_cast<int>(row_top(n.pitch));
        // Each row is at least 2 px tall. From 6 px up it loses one pixel, leaving a gap between
        // neighbouring rows.
        h = std::max(2, static_cast<int>(row_h) - (row_pixels_ >= 6 ? 1 : 0));
      }
      p.fillRect(x0, y, x1 - x0, h, channel_colour(n.channel));
    }
  }
  if (playhead_ >= 0) {
    const int x = x_of(playhead_) - left;
    p.fillRect(x, 0, 2, height, QColor(palette::FG));
  }
}

}  // namespace tessivar
