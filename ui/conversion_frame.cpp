// The Conversion frame: the Plain / Arranged switch, and the arranged conversion's options,
// greyed out while the plain conversion is chosen.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/app.h"
#include "ui/arrange_switch.h"
#include "ui/builders.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace tessivar {

using namespace palette;
using namespace ui;

namespace {

// How the arranged song keeps time: the driver's tick from the vertical blank, or from the timer
// for an exact clock.
struct TempoMode {
  const char* name;
  bool timer;
};
constexpr TempoMode TEMPO_MODES[] = {
    {"Vertical blank", false},
    {"Exact (timer)", true},
};

// Columns of label and field pairs the options may use; the one after them takes the rest.
constexpr int ARRANGED_COLUMNS = 8;

}  // namespace

QWidget* App::_build_conversion() {
  auto* frame = new LabelFrame(QStringLiteral(" Conversion "), QColor(BG2));
  QGridLayout* conv = new_grid(frame, QMargins(10, 8, 10, 8));

  v_arrange = new ArrangeSwitch(QStringLiteral("A&rrange"));
  v_arrange->setObjectName(QStringLiteral("v_arrange"));
  v_arrange->setAccessibleName(QStringLiteral("Arrange"));
  grid(conv, v_arrange, 0, 0, Sticky::w);
  grid(conv, separator(Qt::Vertical), 0, 1, Sticky::nsew, QMargins(12, 0, 12, 0));

  arranged_options = new QWidget;
  arranged_options->setObjectName(QStringLiteral("arranged_options"));
  arranged_options->setAccessibleName(QStringLiteral("Arranged options"));
  paint(arranged_options, nullptr, BG2);
  arranged_options->setToolTip(QStringLiteral("Options of the arranged conversion"));
  arranged_grid_ = new_grid(arranged_options, QMargins());
  grid(conv, arranged_options, 0, 2, Sticky::nsew);
  conv->setColumnStretch(2, 1);

  auto* tempo_label = new QLabel(QStringLiteral("T&empo:"));
  paint(tempo_label, nullptr, BG2);
  v_tempo = new QComboBox;
  v_tempo->setObjectName(QStringLiteral("v_tempo"));
  v_tempo->setAccessibleName(QStringLiteral("Tempo"));
  v_tempo->setToolTip(
      QStringLiteral("Vertical blank: the Game Boy's own 60 ticks a second, the tempo rounded to "
                     "them\nExact (timer): the timer's ticks, for the file's tempo to the beat"));
  for (const TempoMode& mode : TEMPO_MODES) {
    v_tempo->addItem(QLatin1String(mode.name), mode.timer);
  }
  _fix_combo(v_tempo);
  tempo_label->setBuddy(v_tempo);
  grid(arranged_grid_, tempo_label, 0, 0, Sticky::e, QMargins(0, 0, 4, 2));
  grid(arranged_grid_, v_tempo, 0, 1, Sticky::w, QMargins(0, 0, 12, 2));

  v_arpeggio = new QCheckBox(QStringLiteral("Arpe&ggio"));
  v_arpeggio->setObjectName(QStringLiteral("v_arpeggio"));
  v_arpeggio->setAccessibleName(QStringLiteral("Arpeggio"));
  v_arpeggio->setToolTip(QStringLiteral("Chord notes beyond three voices as arpeggios"));
  paint(v_arpeggio, nullptr, BG2);
  grid(arranged_grid_, v_arpeggio, 1, 0, Sticky::w, QMargins(0, 2, 12, 0), 2);

  v_normalise = new QCheckBox(QStringLiteral("Normal&ise"));
  v_normalise->setObjectName(QStringLiteral("v_normalise"));
  v_normalise->setAccessibleName(QStringLiteral("Normalise loudness"));
  v_normalise->setToolTip(
      QStringLiteral("The loudest note plays at the pulse volume, the others in proportion\n"
                     "Off: the file's own levels, so a quiet file stays quiet"));
  v_normalise->setChecked(true);
  paint(v_normalise, nullptr, BG2);
  grid(arranged_grid_, v_normalise, 1, 2, Sticky::w, QMargins(0, 2, 12, 0), 2);

  arranged_grid_->setColumnStretch(ARRANGED_COLUMNS, 1);  // the options sit to the left

  // Parts opens a window of its own, for the file chosen.
  v_parts = button(QStringLiteral("&Parts…"));
  v_parts->setObjectName(QStringLiteral("v_parts"));
  v_parts->setAccessibleName(QStringLiteral("Parts"));
  v_parts->setToolTip(
      QStringLiteral("Which part of the file plays on which channel, with which sound"));
  v_parts->setMinimumWidth(0);  // as wide as its text: the window keeps its width
  connect(v_parts, &QPushButton::clicked, this, &App::_parts);
  grid(arranged_grid_, v_parts, 0, 2, Sticky::w, QMargins(0, 0, 12, 2), 2);
  arranged_options->setEnabled(false);
  return frame;
}

}  // namespace tessivar
