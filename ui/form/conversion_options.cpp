// The Conversion frame: the Plain / Arranged switch, and the arranged conversion's options,
// greyed out while the plain conversion is chosen.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/builders.h"
#include "ui/form/arrange_switch.h"
#include "ui/form/settings_form.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace tessivar {

using namespace palette;
using namespace ui;

namespace {

// Columns of label and field pairs the options may use; the one after them takes the rest.
constexpr int ARRANGED_COLUMNS = 8;

// The label before a field of the options, naming it for the keyboard.
QLabel* option_label(const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text);
  paint(label, nullptr, BG2);
  label->setBuddy(buddy);
  return label;
}

// A field of the options with its label in the column before it: the label right-aligned
// against it, at the field's own height in the row.
void labelled(QGridLayout* g, const QString& label, QWidget* field, int row, int col, Sticky sticky,
              QMargins pad) {
  grid(g, option_label(label, field), row, col, Sticky::e, QMargins(0, pad.top(), 4, pad.bottom()));
  grid(g, field, row, col + 1, sticky, pad);
}

QCheckBox* option_box(const char* name, const QString& text, const char* accessible_name,
                      const QString& tip) {
  auto* box = new QCheckBox(text);
  box->setObjectName(QLatin1String(name));
  box->setAccessibleName(QLatin1String(accessible_name));
  box->setToolTip(tip);
  paint(box, nullptr, BG2);
  return box;
}

QComboBox* option_choice(const char* name, const char* accessible_name, const QString& tip) {
  auto* box = new QComboBox;
  box->setObjectName(QLatin1String(name));
  box->setAccessibleName(QLatin1String(accessible_name));
  box->setToolTip(tip);
  fix_combo(box);
  return box;
}

}  // namespace

QWidget* SettingsForm::build_conversion() {
  auto* frame = new LabelFrame(QStringLiteral(" Conversion "), QColor(BG2));
  QGridLayout* conv = new_grid(frame, QMargins(10, 8, 10, 8));

  v_arrange = new ArrangeSwitch(QStringLiteral("A&rrange"));
  v_arrange->setObjectName(QStringLiteral("v_arrange"));
  v_arrange->setAccessibleName(QStringLiteral("Arrange"));
  grid(conv, v_arrange, 0, 0, Sticky::w);
  grid(conv, separator(Qt::Vertical), 0, 1, Sticky::nsew, QMargins(10, 0, 10, 0));

  arranged_options = new QWidget;
  arranged_options->setObjectName(QStringLiteral("arranged_options"));
  arranged_options->setAccessibleName(QStringLiteral("Arranged options"));
  paint(arranged_options, nullptr, BG2);
  arranged_options->setToolTip(QStringLiteral("Options of the arranged conversion"));
  arranged_grid_ = new_grid(arranged_options, QMargins());
  grid(conv, arranged_options, 0, 2, Sticky::nsew);
  conv->setColumnStretch(2, 1);
  build_arranged_options();
  build_bar_fields();
  build_voice_choices();
  arranged_options->setEnabled(false);
  return frame;
}

void SettingsForm::build_arranged_options() {
  // First column: how the song keeps time, and for which player.
  v_tempo = option_choice(
      "v_tempo", "Tempo",
      QStringLiteral("Exact: speeds that alternate to follow the file's tempo on the vertical "
                     "blank\nSteady: one whole speed per tempo, so repeated bars are stored "
                     "once\nTimer: the timer's ticks, for the file's tempo to the beat"));
  for (const char* mode : {"Exact", "Steady", "Timer"}) v_tempo->addItem(QLatin1String(mode));
  labelled(arranged_grid_, QStringLiteral("T&empo:"), v_tempo, 0, 0, Sticky::ew,
           QMargins(0, 0, 10, 2));

  v_engine = option_choice(
      "v_engine", "Engine",
      QStringLiteral("hUGEDriver: the driver called on the vertical blank, as the tracker "
                     "plays\nGB Studio: its 64 Hz timer, stored as timer-based tempo with "
                     "divider 192\nso that the tracker plays the song at the game's speed"));
  v_engine->addItem(QStringLiteral("hUGEDriver"));
  v_engine->addItem(QStringLiteral("GB Studio"));
  labelled(arranged_grid_, QStringLiteral("Engine:"), v_engine, 1, 0, Sticky::ew,
           QMargins(0, 2, 10, 0));

  // Second column: what the notes become.
  v_arpeggio = option_box("v_arpeggio", QStringLiteral("Arpe&ggio"), "Arpeggio",
                          QStringLiteral("Chord notes beyond three voices as arpeggios"));
  grid(arranged_grid_, v_arpeggio, 0, 2, Sticky::w, QMargins(0, 0, 10, 2));
  v_normalise = option_box(
      "v_normalise", QStringLiteral("Normal&ise"), "Normalise loudness",
      QStringLiteral("The loudest note plays at the pulse volume, the others in proportion\n"
                     "Off: the file's own levels, so a quiet file stays quiet"));
  v_normalise->setChecked(true);
  grid(arranged_grid_, v_normalise, 1, 2, Sticky::w, QMargins(0, 2, 10, 0));

  // Third column: what a game needs of the song.
  v_fit = option_box(
      "v_fit", QStringLiteral("&Fit one bank"), "Fit one bank",
      QStringLiteral("Arrange for a cartridge: the grid, the tempo mode and the sounds chosen\n"
                     "to fit one 16 KiB bank and 127 orders, keeping as much of the music as "
                     "they can;\nthe report says what they traded"));
  grid(arranged_grid_, v_fit, 0, 3, Sticky::w, QMargins(0, 0, 10, 2));
  v_once = option_box("v_once", QStringLiteral("Play once"), "Play once",
                      QStringLiteral("End on silence instead of looping, for a jingle\n"
                                     "Off: the end goes back to the file's loop mark, or the "
                                     "start"));
  grid(arranged_grid_, v_once, 1, 3, Sticky::w, QMargins(0, 2, 10, 0));

  arranged_grid_->setColumnStretch(ARRANGED_COLUMNS, 1);  // the options sit to the left

  // Parts opens a window of its own, for the file chosen.
  v_parts = button(QStringLiteral("&Parts…"));
  v_parts->setObjectName(QStringLiteral("v_parts"));
  v_parts->setAccessibleName(QStringLiteral("Parts"));
  v_parts->setToolTip(
      QStringLiteral("Which part of the file plays on which channel, with which sound"));
  v_parts->setMinimumWidth(0);  // as wide as its text: the window keeps its width
  connect(v_parts, &QPushButton::clicked, this, &SettingsForm::parts_clicked);
  grid(arranged_grid_, v_parts, 0, 4, Sticky::w, QMargins(0, 0, 10, 2));
}

void SettingsForm::build_voice_choices() {
  // Third row: how the parts become voices, and which sound each plays.
  v_voices = option_choice(
      "v_voices", "Voices",
      QStringLiteral("By lines: each part keeps its channel, the melody and the bass first\n"
                     "By notes: the channels play the most notes heard at each moment, "
                     "whichever part they come from"));
  v_voices->addItem(QStringLiteral("By lines"));
  v_voices->addItem(QStringLiteral("By notes"));
  labelled(arranged_grid_, QStringLiteral("Voices:"), v_voices, 2, 0, Sticky::ew,
           QMargins(0, 4, 10, 0));
  v_sounds =
      option_choice("v_sounds", "Sounds",
                    QStringLiteral("By program: each part plays a sound for its instrument\n"
                                   "Channel settings: the duty, waveform and level chosen below"));
  v_sounds->addItem(QStringLiteral("By program"));
  v_sounds->addItem(QStringLiteral("Channel settings"));
  labelled(arranged_grid_, QStringLiteral("So&unds:"), v_sounds, 2, 2, Sticky::w,
           QMargins(0, 4, 10, 0));
}

void SettingsForm::build_bar_fields() {
  // Fourth column: where the loop starts and the song ends, by bar; empty as the file says.
  const auto bar_field = [](const char* name, const char* accessible_name, const QString& tip) {
    auto* field = new QLineEdit;
    field->setObjectName(QLatin1String(name));
    field->setAccessibleName(QLatin1String(accessible_name));
    field->setToolTip(tip);
    field->setPlaceholderText(QStringLiteral("file"));
    field->setMaxLength(6);
    field->setFixedWidth(QFontMetrics(field->font()).horizontalAdvance(QStringLiteral("0000")) +
                         12);
    return field;
  };
  v_loop_bar = bar_field("v_loop_bar", "Loop from bar",
                         QStringLiteral("The bar the end goes back to, counted from 1\n"
                                        "Empty: the file's loop mark, or the start"));
  v_until_bar = bar_field("v_until_bar", "End at bar",
                          QStringLiteral("The last bar the song keeps, counted from 1\n"
                                         "Empty: every bar of the file"));
  labelled(arranged_grid_, QStringLiteral("Loop from bar:"), v_loop_bar, 0, 5, Sticky::w,
           QMargins(0, 0, 0, 2));
  labelled(arranged_grid_, QStringLiteral("End at bar:"), v_until_bar, 1, 5, Sticky::w,
           QMargins(0, 2, 0, 0));
  lbl_bars = new QLabel;
  lbl_bars->setObjectName(QStringLiteral("lbl_bars"));
  lbl_bars->setAccessibleDescription(QStringLiteral("Bars in the song"));
  paint(lbl_bars, FG2, BG2);
  // Under Parts, beside the fields it is for.
  grid(arranged_grid_, lbl_bars, 1, 4, Sticky::w, QMargins(0, 2, 10, 0));
}

}  // namespace tessivar
