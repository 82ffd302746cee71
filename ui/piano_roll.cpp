/*
 * Draws a horizontally scrolling piano roll of the notes set_notes hands it, at 48 pixels per
 * second, with pitch rows above a strip for drums. set_notes fixes the pitch range and goes back
 * to the start; update_range keeps the scroll bar's range equal to the song's width less the
 * view's, and runs again on each resize. paintEvent takes the scroll bar's value as the left edge
 * in pixels and draws only the notes that overlap the seconds in view. set_playhead both stores
 * the time and scrolls to keep it in view, so whatever moves the playhead also moves the view.
 */
#include "ui/piano_roll.h"

#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/theme.h"

namespace tessivar {

namespace {

constexpr int DRUM_STRIP = 10;  // pixels under the pitches for noise and drums
constexpr int MARGIN = 3;

// Channels 0 to 3 each have a colour; any other channel, including the negative one that
// paintEvent treats as dropped, gets the secondary foreground at alpha 90 of 255, so dropped notes
// show faintly.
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
  // One arrow step or wheel notch moves half a second: 24 pixels at 48 pixels per second.
  horizontalScrollBar()->setSingleStep(static_cast<int>(PIXELS_PER_SECOND / 2));
}

QSize PianoRoll::sizeHint() const {
  return {400, 120};
}

void PianoRoll::set_notes(std::vector<RollNote> notes, double duration) {
  notes_ = std::move(notes);
  duration_ = duration;
  // Starting from the inverted range, the loop narrows it to the lowest and highest pitched note;
  // drums go to the strip and do not widen it.
  low_ = 127;
  high_ = 0;
  for (const RollNote& n : notes_) {
    if (n.drum) continue;
    low_ = std::min(low_, n.pitch);
    high_ = std::max(high_, n.pitch);
  }
  // With no pitched notes (only drums, or none) low_ stays 127 and high_ 0; the fixed 48 to 84
  // range then applies, so paintEvent never divides by zero rows.
  if (low_ > high_) {
    low_ = 48;
    high_ = 84;
  }
  // Two spare rows above and below: pitches 60 to 72 are drawn as 58 to 74, 17 rows.
  low_ -= 2;
  high_ += 2;
  update_range();
  horizontalScrollBar()->setValue(0);
  viewport()->update();
}

void PianoRoll::set_playhead(double seconds) {
  playhead_ = seconds;
  if (seconds >= 0) {
    const int x = x_of(seconds);
    QScrollBar* bar = horizontalScrollBar();
    const int width = viewport()->width();
    // Scrolls only when the playhead is left of the view or in its last eighth, then puts it an
    // eighth in: in a 400-pixel view, 10 s is x 480; with the bar at 0 that is past 350, so the
    // bar moves to 430.
    if (x < bar->value() || x > bar->value() + width - width / 8) bar->setValue(x - width / 8);
  }
  viewport()->update();
}

int PianoRoll::x_of(double seconds) const {
  // Rounds to the nearest pixel; notes, the playhead and the scroll range are all placed through
  // this.
  return static_cast<int>(std::lround(seconds * PIXELS_PER_SECOND));
}

void PianoRoll::update_range() {
  QScrollBar* bar = horizontalScrollBar();
  // The range ends where the song's last pixel meets the right edge; a song shorter than the view
  // gets a range of 0 and does not scroll.
  bar->setPageStep(viewport()->width());
  bar->setRange(0, std::max(0, x_of(duration_) - viewport()->width()));
}

void PianoRoll::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  update_range();
}

void PianoRoll::wheelEvent(QWheelEvent* event) {
  // Either wheel direction scrolls through time: there is nothing to scroll vertically.
  const QPoint delta = event->angleDelta();
  const int steps = delta.x() != 0 ? delta.x() : delta.y();
  QScrollBar* bar = horizontalScrollBar();
  // Qt reports 120 per wheel notch, so one notch is one single step; the delta is subtracted, so a
  // notch down moves later in the song.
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
  const int pitch_top = MARGIN;
  const int pitch_bottom = height - DRUM_STRIP - 2 * MARGIN;
  // Fractional so the rows fill the space exactly, e.g. 100 pixels over 17 pitches is about 5.9
  // each.
  const double row_h = static_cast<double>(pitch_bottom - pitch_top) / (high_ - low_ + 1);
  const double from = left / PIXELS_PER_SECOND;
  const double to = (left + width) / PIXELS_PER_SECOND;

  // Dropped notes first, so that the song's notes are drawn over them.
  for (const bool song : {false, true}) {
    for (const RollNote& n : notes_) {
      // A negative channel marks a dropped note; the first pass draws only those, the second only
      // the kept ones.
      if ((n.channel >= 0) != song || n.end < from || n.start > to) continue;
      const int x0 = x_of(n.start) - left;
      // At least one pixel wide, so a very short note still shows.
      const int x1 = std::max(x0 + 1, x_of(n.end) - left);
      int y = 0;
      int h = 0;
      if (n.drum) {
        y = height - DRUM_STRIP - MARGIN;
        h = DRUM_STRIP;
      } else {
        y = pitch_top + static_cast<int>((high_ - n.pitch) * row_h);
        // At least 2 pixels tall even when the rows are thinner.
        h = std::max(2, static_cast<int>(row_h));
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
