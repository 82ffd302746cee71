/*
 * Shows the preview in a separate window around a zoomable piano roll, with a bar ruler above it
 * and a pitch ruler at its left. Both rulers paint from the roll's own geometry (visible_from,
 * visible_to, x_at, row_top, row_height), so they line up with it, and the roll's view_changed
 * repaints them. A click on the time ruler is passed on as listen_from; the roll's zoom requests
 * and the bar's buttons change time or pitch zoom by a factor of 1.5, or fit the whole song.
 * open_on_music fits the rows to the pitch range but waits until the window is shown, since it
 * needs the viewport's final height.
 */
#include "ui/preview/expanded_preview.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "midi/parts.h"
#include "songfile/module.h"
#include "ui/builders.h"
#include "ui/preview/piano_roll.h"
#include "ui/theme.h"

namespace tessivar {

using namespace palette;

namespace {

// Each press multiplies or divides by 1.5: 96 pixels per second becomes 144 or 64.
constexpr double ZOOM_STEP = 1.5;
// The zoom the window is built with, before open_on_music fits the rows.
constexpr double START_PIXELS_PER_SECOND = 96.0;
constexpr double START_ROW_PIXELS = 12.0;
// The tallest rows the expanded preview opens with: a narrow range is not blown up.
constexpr double OPEN_MAX_ROW_PIXELS = 16.0;

// The double modulo keeps negative pitches in 0 to 11, e.g. -1 gives 11; with 0 as C, classes 1,
// 3, 6, 8 and 10 are the black keys.
bool black_key(int pitch) {
  switch (((pitch % 12) + 12) % 12) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
      return true;
    default:
      return false;
  }
}

}  // namespace

TimeRuler::TimeRuler(const PianoRoll* roll, QWidget* parent) : QWidget(parent), roll_(roll) {
  setObjectName(QStringLiteral("time_ruler"));
  setAccessibleName(QStringLiteral("Bars"));
  setToolTip(QStringLiteral("Click to listen from here"));
  setCursor(Qt::PointingHandCursor);
  setFont(theme::segoe(8));
}

QSize TimeRuler::sizeHint() const {
  // One line of text plus 10 pixels.
  return {200, QFontMetrics(font()).height() + 10};
}

void TimeRuler::set_bars(std::vector<BarLine> bars) {
  bars_ = std::move(bars);
  update();
}

void TimeRuler::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(BG2));
  const QFontMetrics fm(font());
  // Numbers no closer than the widest of them needs.
  const int spacing = fm.horizontalAdvance(QStringLiteral("8888")) + 6;
  // Rebuilt on each paint with the bar numbers actually drawn.
  labelled_.clear();
  // Far to the left, so the first line in view passes the spacing tests.
  double last_label = -1e9;
  double last_line = -1e9;
  const double from = roll_->visible_from();
  const double to = roll_->visible_to();
  for (const BarLine& line : bars_) {
    // Lines up to a second outside the span in view are still placed; those further out are
    // skipped.
    if (line.seconds < from - 1 || line.seconds > to + 1) continue;
    const double x = roll_->x_at(line.seconds);
    if (line.beat) {
      // Beats only where they stand apart.
      if (x - last_line >= 4) p.fillRect(QRectF(x, height() - 4, 1, 4), QColor(FG2));
      last_line = x;
      continue;
    }
    // A bar line resets the beat spacing too, so a beat just after a bar is measured from it.
    last_line = x;
    // A bar numbered has its line across the ruler, beside its number; the bars between
    // numbers a tick under them, so that no line crosses a number.
    const QString number = QString::number(line.bar);
    // A number the right edge would cut is not drawn: a part of "151" reads as "15".
    if (x - last_label >= spacing && x + 3 + fm.horizontalAdvance(number) <= width()) {
      // E.g. with 40 pixels of spacing, bars at x 0, 25 and 50 are numbered at 0 and 50, and the
      // one at 25 gets a short tick.
      p.fillRect(QRectF(x, 0, 1, height()), QColor(SEP).lighter(160));
      p.setPen(QColor(FG));
      p.drawText(QPointF(x + 3, fm.ascent() + 2), number);
      labelled_.push_back(line.bar);
      last_label = x;
    } else {
      p.fillRect(QRectF(x, height() - 6, 1, 6), QColor(SEP).lighter(160));
    }
  }
  p.fillRect(0, height() - 1, width(), 1, QColor(SEP));
}

void TimeRuler::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A click left of time zero plays from 0.
  emit clicked_at(std::max(0.0, roll_->seconds_at(event->position().x())));
}

PitchRuler::PitchRuler(const PianoRoll* roll, QWidget* parent) : QWidget(parent), roll_(roll) {
  setObjectName(QStringLiteral("pitch_ruler"));
  setAccessibleName(QStringLiteral("Pitches"));
  setFont(theme::segoe(7));
}

QSize PitchRuler::sizeHint() const {
  return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("Drums")) + 12, 200};
}

QString PitchRuler::note_name(int pitch) {
  // The roll's pitches are MIDI note numbers, as the parts list names them.
  return QString::fromStdString(tessivar::note_name(pitch));
}

void PitchRuler::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(BG2));
  const QFontMetrics fm(font());
  const double row = roll_->row_height();
  // Every name where a row is tall enough for one, else the C of each octave.
  const bool every = row >= fm.height() - 3;
  labelled_.clear();
  // Highest pitch first, top to bottom; rows wholly outside the ruler are skipped.
  for (int pitch = roll_->high_pitch(); pitch >= roll_->low_pitch(); --pitch) {
    const double top = roll_->row_top(pitch);
    if (top + row < 0 || top > height()) continue;
    const QRectF band(0, top, width(), row);
    if (black_key(pitch)) p.fillRect(band, QColor(BG));
    // The C of each octave in the main foreground, the other names in the secondary one.
    if (every || pitch % 12 == 0) {
      const QString name = note_name(pitch);
      p.setPen(QColor(pitch % 12 == 0 ? FG : FG2));
      p.drawText(QRectF(2, top + row / 2 - fm.height() / 2.0, width() - 6, fm.height()),
                 Qt::AlignRight | Qt::AlignVCenter, name);
      labelled_ << name;
    }
    // The line under each C's row is the boundary with the octave below.
    if (pitch % 12 == 0) p.fillRect(QRectF(0, top + row - 1, width(), 1), QColor(SEP));
  }
  const double drums = roll_->drum_top();
  // Drawn only when the drum strip starts within the ruler; its box reaches 2 pixels past the
  // strip at each side.
  if (drums < height()) {
    p.setPen(QColor(FG2));
    p.drawText(QRectF(2, drums - 2, width() - 6, PianoRoll::DRUM_STRIP + 4),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Drums"));
  }
  p.fillRect(width() - 1, 0, 1, height(), QColor(SEP));
}

// Qt::Window makes it a window of its own while still owned by its parent; Escape closes it.
ExpandedPreview::ExpandedPreview(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("expanded_preview"));
  setWindowTitle(QStringLiteral("Tessivar — Preview"));
  setAttribute(Qt::WA_StyledBackground);
  ui::fill_window(this, BG);

  QVBoxLayout* column = ui::new_column(this, QMargins(10, 8, 10, 8));
  column->addWidget(build_bar());
  column->addSpacing(8);

  roll_ = new PianoRoll;
  roll_->setObjectName(QStringLiteral("expanded_roll"));
  roll_->setAccessibleName(QStringLiteral("Expanded preview"));
  // Rows can be taller than the view, so a vertical bar appears when needed.
  roll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The square where the scroll bars meet, in the theme rather than the system's light grey.
  auto* corner = new QWidget;
  ui::paint(corner, nullptr, BG2);
  corner->setAttribute(Qt::WA_StyledBackground);
  roll_->setCornerWidget(corner);
  time_ruler_ = new TimeRuler(roll_);
  pitch_ruler_ = new PitchRuler(roll_);
  auto* grid = new QGridLayout;
  grid->setSpacing(0);
  // Cell (0,0) stays empty, so each ruler spans only the roll's side.
  grid->addWidget(time_ruler_, 0, 1);
  grid->addWidget(pitch_ruler_, 1, 0);
  grid->addWidget(roll_, 1, 1);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(1, 1);
  column->addLayout(grid, 1);

  // Any scroll or zoom of the roll repaints both rulers, which read its geometry on each paint.
  connect(roll_, &PianoRoll::view_changed, time_ruler_, qOverload<>(&QWidget::update));
  connect(roll_, &PianoRoll::view_changed, pitch_ruler_, qOverload<>(&QWidget::update));
  connect(roll_, &PianoRoll::zoom_requested, this, &ExpandedPreview::zoom_time);
  connect(time_ruler_, &TimeRuler::clicked_at, this, &ExpandedPreview::listen_from);
  roll_->set_zoom(START_PIXELS_PER_SECOND, START_ROW_PIXELS);
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          &QWidget::close);
  resize(960, 540);
}

QWidget* ExpandedPreview::build_bar() {
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("expanded_bar"));
  QHBoxLayout* row = ui::new_row(bar);
  // Each button is as wide as "Pitch +" or its own text, whichever is wider, plus 16, so the short
  // labels share one width.
  const auto zoom_button = [&](const char* name, const QString& text, const char* accessible,
                               const char* tip) {
    QPushButton* b = ui::button(text);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(QLatin1String(accessible));
    b->setToolTip(QLatin1String(tip));
    b->setMinimumWidth(0);
    const QFontMetrics fm(b->font());
    b->setFixedWidth(
        std::max(fm.horizontalAdvance(QStringLiteral("Pitch +")), fm.horizontalAdvance(text)) + 16);
    row->addWidget(b);
    row->addSpacing(4);
    return b;
  };
  connect(zoom_button("zoom_time_out", QStringLiteral("Time −"), "Zoom out time",
                      "Show more time (Ctrl+wheel)"),
          &QPushButton::clicked, this, [this] { zoom_time(1 / ZOOM_STEP); });
  connect(zoom_button("zoom_time_in", QStringLiteral("Time +"), "Zoom in time",
                      "Show less time, in more detail (Ctrl+wheel)"),
          &QPushButton::clicked, this, [this] { zoom_time(ZOOM_STEP); });
  row->addSpacing(8);
  connect(zoom_button("zoom_whole", QStringLiteral("Whole song"), "Whole song",
                      "Every bar of the song across the window"),
          &QPushButton::clicked, this, &ExpandedPreview::whole_song);
  row->addSpacing(8);
  connect(zoom_button("zoom_pitch_out", QStringLiteral("Pitch −"), "Zoom out pitch",
                      "Lower rows: more pitches in view"),
          &QPushButton::clicked, this, [this] { zoom_pitch(1 / ZOOM_STEP); });
  connect(zoom_button("zoom_pitch_in", QStringLiteral("Pitch +"), "Zoom in pitch",
                      "Taller rows: fewer pitches in view"),
          &QPushButton::clicked, this, [this] { zoom_pitch(ZOOM_STEP); });
  row->addStretch(1);

  // The legend: a label per channel naming it, beside its colour; the file's notes the song
  // does not keep are drawn faintly.
  const struct {
    const char* name;
    const char* colour;
  } legend[] = {
      {"Pulse 1", C_GRN}, {"Pulse 2", C_YLW}, {"Wave", C_ORG}, {"Noise", C_BLU}, {"Dropped", FG2}};
  for (const auto& item : legend) {
    row->addWidget(ui::swatch(item.colour, 6), 0, Qt::AlignVCenter);
    row->addSpacing(4);
    QLabel* label = ui::tinted_label(QLatin1String(item.name), FG);
    label->setObjectName(QStringLiteral("legend_") + QLatin1String(item.name));
    // Only the Dropped entry explains itself in a tooltip.
    if (QLatin1String(item.name) == QLatin1String("Dropped")) {
      label->setToolTip(QStringLiteral("The file's notes that the song does not keep"));
    }
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addSpacing(12);
  }
  return bar;
}

void ExpandedPreview::show_preview(const std::vector<RollNote>& notes, double duration,
                                   std::vector<BarLine> bars) {
  time_ruler_->set_bars(std::move(bars));
  roll_->set_notes(notes, duration);
  // The current zoom is applied again after the notes change.
  roll_->set_zoom(roll_->pixels_per_second(), roll_->row_pixels());
}

void ExpandedPreview::whole_song() {
  const double duration = roll_->duration();
  // With no song there is nothing to fit, and the zoom stays.
  if (duration <= 0) return;
  // Room left at the right for the last bar's number.
  const int label = QFontMetrics(time_ruler_->font()).horizontalAdvance(QStringLiteral("8888")) + 6;
  // Pixels per second that put the whole song in the view less a bar number's width: 800 pixels, a
  // 40-pixel label and 60 s give 760 / 60, about 12.7; at least 1 pixel of room in a very narrow
  // window.
  roll_->set_zoom(std::max(1, roll_->viewport()->width() - label) / duration, roll_->row_pixels());
  roll_->horizontalScrollBar()->setValue(0);
}

void ExpandedPreview::open_on_music() {
  if (!isVisible()) {
    // While hidden the viewport's size is not final, so the fit waits for showEvent.
    open_pending_ = true;
    return;
  }
  open_pending_ = false;
  // Settles the layout, so the viewport's height is current.
  layout()->activate();
  const int pitches = roll_->high_pitch() - roll_->low_pitch() + 1;
  const int room = roll_->viewport()->height() - PianoRoll::DRUM_STRIP - 3 * PianoRoll::MARGIN;
  // E.g. 400 pixels for 50 pitches gives 8 per row; for 12 pitches it would be about 33, capped at
  // 16.
  const double row = std::min(OPEN_MAX_ROW_PIXELS, static_cast<double>(room) / pitches);
  roll_->set_zoom(START_PIXELS_PER_SECOND, row);
  roll_->horizontalScrollBar()->setValue(0);
  roll_->verticalScrollBar()->setValue(0);
}

void ExpandedPreview::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Runs the fit that open_on_music put off while the window was hidden.
  if (open_pending_) open_on_music();
}

void ExpandedPreview::set_playhead(double seconds) {
  roll_->set_playhead(seconds);
}

void ExpandedPreview::zoom_time(double factor) {
  roll_->set_zoom(roll_->pixels_per_second() * factor, roll_->row_pixels());
}

void ExpandedPreview::zoom_pitch(double factor) {
  roll_->set_zoom(roll_->pixels_per_second(), roll_->row_pixels() * factor);
}

}  // namespace tessivar
