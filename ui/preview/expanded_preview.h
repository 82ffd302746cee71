#pragma once

#include <QWidget>
#include <vector>

#include "ui/preview/preview_model.h"
#include "ui/preview/roll_note.h"

class QLabel;

namespace tessivar {

class PianoRoll;

// The time ruler over the expanded roll: bar numbers at the bar lines, ticks at the beats. A
// click asks to listen from that point.
class TimeRuler : public QWidget {
  Q_OBJECT

 public:
  explicit TimeRuler(const PianoRoll* roll, QWidget* parent = nullptr);
  void set_bars(std::vector<BarLine> bars);
  const std::vector<BarLine>& bars() const { return bars_; }
  // The bar numbers drawn, left to right, as the last paint drew them.
  const std::vector<int>& labelled_bars() const { return labelled_; }
  QSize sizeHint() const override;

 signals:
  void clicked_at(double seconds);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  const PianoRoll* roll_;
  std::vector<BarLine> bars_;
  std::vector<int> labelled_;
};

// The pitch ruler beside the expanded roll: a row per semitone, black keys darker, named by
// note and octave (middle C is C4).
class PitchRuler : public QWidget {
  Q_OBJECT

 public:
  explicit PitchRuler(const PianoRoll* roll, QWidget* parent = nullptr);
  // The names drawn, top to bottom, as the last paint drew them.
  const QStringList& labelled_pitches() const { return labelled_; }
  QSize sizeHint() const override;

  // "C4" for MIDI note 60, "F#2" for 42.
  static QString note_name(int pitch);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const PianoRoll* roll_;
  QStringList labelled_;
};

// The preview in a resizable window of its own: the piano roll with a pitch ruler and a bar
// ruler, zoom in time and pitch (buttons, or Ctrl with the wheel) and the whole song at once, a
// legend of the channels' colours, and the playhead while Listen plays. A click on the bar ruler
// listens from there; Escape closes it.
class ExpandedPreview : public QWidget {
  Q_OBJECT

 public:
  explicit ExpandedPreview(QWidget* parent = nullptr);

  void show_preview(const std::vector<RollNote>& notes, double duration, std::vector<BarLine> bars);
  void set_playhead(double seconds);
  PianoRoll* roll() const { return roll_; }

  void zoom_time(double factor);
  void zoom_pitch(double factor);
  // Every bar of the song across the view.
  void whole_song();
  // The used pitches in the height and the first bars in view: where it opens, for each file.
  // Waits for the window to be laid out when it is not yet.
  void open_on_music();

 protected:
  void showEvent(QShowEvent* event) override;

 signals:
  void listen_from(double seconds);

 private:
  // The zoom buttons and the legend over the roll.
  QWidget* build_bar();

  PianoRoll* roll_ = nullptr;
  TimeRuler* time_ruler_ = nullptr;
  PitchRuler* pitch_ruler_ = nullptr;
  bool open_pending_ = false;
};

}  // namespace tessivar
