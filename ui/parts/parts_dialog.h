#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "conversion/conversion.h"
#include "report/report.h"
#include "settings/part_map.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QScrollArea;
class QSpinBox;

namespace tessivar {

// The parts of the chosen MIDI file with the channel and sound of each, beside the main window
// and not modal, so that Convert and Listen stay at hand. Every choice is a widget of its own in
// a grid, named after its part, where a screen reader reaches it (a choice box inside a table's
// cell it cannot).
class PartsDialog : public QWidget {
  Q_OBJECT

 public:
  explicit PartsDialog(QWidget* parent);

  // Lists `parts` of `file`, every part on Auto. With no parts, `why` says what there is instead.
  void set_parts(const QString& file, const std::vector<FilePart>& parts, const QString& why = {});

  // While the parts of `file_name` are read: says so, and no choice can be made; past 200 ms,
  // with the time it has taken.
  void show_reading(const QString& file_name, int elapsed_ms = 0);
  // Where the arrangement shown now plays each part (by part number), in the Auto plays column.
  void show_played(const std::vector<PartReport>& parts);

  // The choices as Convert and the copied command take them, parts by number.
  PartMap map() const;
  // The same with Solo and Mute applied, for the preview and Listen: a muted part, and while any
  // part is soloed every part that is not, is off.
  PartMap heard_map() const;

 signals:
  // A channel, a sound, an octave, Solo or Mute changed.
  void changed();
  void copy_command();

 private:
  struct Row {
    int number = 0;            // the part's
    QLabel* role = nullptr;    // melody, bass, harmony or drums, in the arrangement shown
    QLabel* played = nullptr;  // the channels the arrangement gives it, most notes first
    QComboBox* channel = nullptr;
    QComboBox* sound = nullptr;
    QSpinBox* octave = nullptr;
    QCheckBox* solo = nullptr;
    QCheckBox* mute = nullptr;
  };

  void add_row(QGridLayout* grid, const FilePart& part);
  void make_fields(Row& row, const QString& id, const QString& who, QWidget* table);
  // The sound box offers what the chosen channel can play: duties on a pulse channel, shapes on
  // the wave channel; the octave is for those three.
  void offer_sounds(const Row& row);
  PartChoice choice(const Row& row) const;

  QLabel* title_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  std::vector<Row> rows_;
  int sound_width_ = 0;  // of every sound box
};

}  // namespace tessivar
