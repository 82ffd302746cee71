// The Song Info, Timing and Channel Settings sections of the settings form.
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "settings/choices.h"
#include "ui/builders.h"
#include "ui/form/settings_form.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace tessivar {

using namespace palette;
using theme::segoe;

namespace {

using namespace ui;

// The field starts with the default text, read as UTF-8.
QLineEdit* entry(const char* name, const char* accessible_name, const std::string& value) {
  auto* e = new QLineEdit(QString::fromStdString(value));
  e->setObjectName(QLatin1String(name));
  e->setAccessibleName(QLatin1String(accessible_name));
  return e;
}

// A line edit `chars` digits wide: Qt's own hint is seventeen x's wide.
void set_width_chars(QLineEdit* e, int chars) {
  // Polishing first makes the font and style final before anything is measured; otherwise sizeHint
  // could be taken with a font that later changes.
  e->ensurePolished();
  const QFontMetrics fm(e->font());
  // The frame is what the hint adds beyond seventeen 'x' advances, that is the margins and border.
  // It is kept when the width is rebuilt from digits. For example, a hint of 150 with 'x' at 7
  // gives 31, and 22 zeros at 7 make 31 + 154 = 185.
  const int frame = e->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
  e->setFixedWidth(frame + chars * fm.horizontalAdvance(QLatin1Char('0')));
}

// A named integer field at its default value.
IntSpinBox* spin_box(const char* name, const char* accessible_name, std::int64_t value,
                     std::int64_t minimum, std::int64_t maximum, int width_chars) {
  auto* spin = new IntSpinBox(minimum, maximum, width_chars);
  spin->setObjectName(QLatin1String(name));
  spin->setAccessibleName(QLatin1String(accessible_name));
  // The value is set as text because settings() reads every spin box back through text().
  spin->setText(QString::number(value));
  return spin;
}

// A named choice of `options`, showing `value`, `chars` characters wide.
QComboBox* choice_box(const char* name, const char* accessible_name, const QStringList& options,
                      const std::string& value, int chars) {
  auto* cb = new QComboBox;
  cb->setObjectName(QLatin1String(name));
  cb->setAccessibleName(QLatin1String(accessible_name));
  cb->addItems(options);
  // This selects the option whose text equals value. A value not among the options leaves the
  // first option selected.
  cb->setCurrentText(QString::fromStdString(value));
  // The width comes from a count of characters rather than from the longest option, so column
  // widths stay fixed whatever the table holds.
  cb->setMinimumContentsLength(chars);
  cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  fix_combo(cb);
  return cb;
}

// Each table entry needs a name with data() and size(). Names are taken as UTF-8, in table order,
// so a combo index matches the table index.
template <typename Table>
QStringList names_of(const Table& table) {
  QStringList names;
  for (const auto& item : table) {
    names << QString::fromUtf8(item.name.data(), static_cast<qsizetype>(item.name.size()));
  }
  return names;
}

}  // namespace

QWidget* SettingsForm::build_song_info(const ConversionSettings& defaults) {
  auto* info = new LabelFrame(QStringLiteral(" Song Info "), QColor(BG2));
  QGridLayout* inf = new_grid(info, QMargins(8, 8, 8, 8));
  v_name = entry("v_name", "Name", defaults.song_name);
  v_artist = entry("v_artist", "Artist", defaults.artist);
  v_comment = entry("v_comment", "Comment", defaults.comment);
  // The & marks each caption's mnemonic; the label's buddy is the field that receives focus.
  const std::pair<const char*, QLineEdit*> texts[] = {
      {"&Name", v_name}, {"&Artist", v_artist}, {"Co&mment", v_comment}};
  int col = 0;
  for (const auto& [caption, field] : texts) {
    auto* label = new QLabel(QLatin1String(caption) + QLatin1Char(':'));
    label->setBuddy(field);
    // Each pair takes columns col and col + 1, so the three pairs sit in one row across columns 0
    // to 5.
    grid(inf, label, 0, col, Sticky::e, QMargins(8, 0, 2, 0));
    // All three text fields are 22 digits wide, which gives the three pairs equal widths.
    set_width_chars(field, 22);
    grid(inf, field, 0, col + 1, Sticky::none, QMargins(0, 0, 4, 0));
    col += 2;
  }
  return info;
}

QWidget* SettingsForm::build_timing(const ConversionSettings& defaults) {
  // The doubled ampersand shows a literal & rather than making a mnemonic.
  auto* timing = new LabelFrame(QStringLiteral(" Timing && Voice Split "), QColor(BG2));
  QGridLayout* tim = new_grid(timing, QMargins(10, 10, 10, 10));
  auto* tpr_label = new QLabel(QStringLiteral("&Ticks / Row:"));
  grid(tim, tpr_label, 0, 0, Sticky::e, QMargins(0, 3, 0, 3));
  v_tpr = spin_box("v_tpr", "Ticks / Row", defaults.ticks_per_row, 1, 255, 5);
  tpr_label->setBuddy(v_tpr);
  // The estimate is refreshed on a step or a key release, not on every text change. update_bpm
  // keeps the previous estimate while the text does not parse.
  connect(v_tpr, &IntSpinBox::stepped, this, &SettingsForm::update_bpm);
  connect(v_tpr, &IntSpinBox::keyReleased, this, &SettingsForm::update_bpm);
  grid(tim, v_tpr, 0, 1, Sticky::w, QMargins(4, 0, 0, 0));
  lbl_bpm = tinted_label(QStringLiteral("≈ 75 BPM"), FG2);
  paint(lbl_bpm, FG2, BG2);  // its width shows: the frame's colour, not the labels' own
  lbl_bpm->setObjectName(QStringLiteral("lbl_bpm"));
  lbl_bpm->setAccessibleDescription(QStringLiteral("BPM estimate"));
  // Wide enough for the MIDI file's tempo that Arrange shows, so the window keeps its size.
  lbl_bpm->setMinimumWidth(QFontMetrics(lbl_bpm->font())
                               .horizontalAdvance(QStringLiteral("♩ = 888 from the MIDI file")));
  // The minimum width is set before the label is placed, so its column is already wide enough for
  // the arranged tempo text.
  grid(tim, lbl_bpm, 0, 2, Sticky::w, QMargins(8, 0, 8, 0));
  // The separator and the caption below it span all three columns.
  grid(tim, separator(), 1, 0, Sticky::ew, QMargins(0, 8, 0, 8), 3);
  grid(tim, tinted_label(QStringLiteral("MIDI pitch thresholds:"), FG2), 2, 0, Sticky::w,
       QMargins(0, 0, 0, 4), 3);

  // The lambda captures tim by reference, and each threshold row puts the swatch in column 0, the
  // caption in column 1 and the field in column 2.
  const auto threshold_row = [&](int row, const char* colour, const char* caption,
                                 IntSpinBox* spin) {
    grid(tim, swatch(colour, 5), row, 0, Sticky::e, QMargins(0, 0, 2, 0));
    grid(tim, new QLabel(QString::fromUtf8(caption)), row, 1, Sticky::w);
    grid(tim, spin, row, 2, Sticky::w, QMargins(4, 2, 4, 2));
  };
  // Thresholds are MIDI note numbers, which is why the range is 0 to 127.
  v_p1thr = spin_box("v_p1thr", "Pulse 1 threshold", defaults.p1_threshold, 0, 127, 5);
  threshold_row(3, C_GRN, "Pulse 1  ≥", v_p1thr);
  v_p2thr = spin_box("v_p2thr", "Pulse 2 threshold", defaults.p2_threshold, 0, 127, 5);
  threshold_row(4, C_YLW, "Pulse 2  ≥", v_p2thr);
  // The note starts under the captions and spans two columns.
  grid(tim, tinted_label(QStringLiteral("(below P2 → Wave)"), FG2), 5, 1, Sticky::w, {}, 2);
  return timing;
}

QWidget* SettingsForm::build_channels(const ConversionSettings& defaults) {
  auto* channels = new LabelFrame(QStringLiteral(" Channel Settings "), QColor(BG2));
  QGridLayout* ch = new_grid(channels, QMargins(10, 10, 10, 10));
  // Five headings, the first blank over the channel-name column; the column loop below depends on
  // this count.
  const char* headings[] = {"", OCTAVE_HEADING, "Duty / Waveform", "Vol", "Level"};
  for (int c = 0; c < 5; ++c) {
    QLabel* heading = tinted_label(QLatin1String(headings[c]), FG2);
    heading->setFont(segoe(8, true));
    grid(ch, heading, 0, c, Sticky::none, QMargins(6, 0, 6, 4));
    // The octave heading is kept so on_arrange can retitle it when the meaning of the field
    // changes.
    if (c == 1) lbl_octave = heading;
  }
  // Wide enough for either meaning's heading (see on_arrange): the window keeps its size.
  lbl_octave->setText(QString::fromUtf8(ARRANGED_OCTAVE_HEADING));
  const int arranged_width = lbl_octave->sizeHint().width();
  lbl_octave->setText(QString::fromUtf8(OCTAVE_HEADING));
  lbl_octave->setMinimumWidth(std::max(arranged_width, lbl_octave->sizeHint().width()));
  lbl_octave->setAlignment(Qt::AlignCenter);
  // other_octaves_ holds the values of whichever octave meaning is not shown. The plain values
  // show first, so the arranged defaults wait here until on_arrange swaps them in.
  other_octaves_ = {QString::number(defaults.arranged_p1_octave),
                    QString::number(defaults.arranged_p2_octave),
                    QString::number(defaults.arranged_wave_octave)};

  // One row per channel: octave, duty or waveform, then volume and level where it has them.
  const auto channel_row = [ch](int row, const QString& name, const char* colour,
                                IntSpinBox* octave, QComboBox* shape, IntSpinBox* volume,
                                QComboBox* level) {
    // The swatch and the name share the cell; the name, laid later, lies over the swatch.
    grid(ch, swatch(colour, 5), row, 0, Sticky::e, QMargins(0, 0, 3, 0));
    auto* label = new QLabel(name);
    label->setFont(segoe(9, true));
    grid(ch, label, row, 0, Sticky::e, QMargins(12, 4, 4, 4));
    grid(ch, octave, row, 1, Sticky::none, QMargins(4, 0, 4, 0));
    grid(ch, shape, row, 2, Sticky::none, QMargins(6, 0, 6, 0));
    // Wave has no volume, so it gets a dash; the pulses have no level, so they get an empty label.
    // This keeps every row filling all five columns.
    if (volume != nullptr) {
      grid(ch, volume, row, 3, Sticky::none, QMargins(4, 0, 4, 0));
    } else {
      grid(ch, tinted_label(QStringLiteral("—"), FG2), row, 3, Sticky::none);
    }
    if (level != nullptr) {
      grid(ch, level, row, 4, Sticky::none, QMargins(6, 0, 6, 0));
    } else {
      grid(ch, new QLabel, row, 4, Sticky::none);
    }
  };
  // Both pulse channels choose from the same duty list.
  const QStringList duties = names_of(DUTIES);
  // Octave shifts range from -3 to 3 and volumes from 0 to 15, the same for both pulses.
  v_p1oct = spin_box("v_p1oct", "Pulse 1 octave", defaults.p1_octave, -3, 3, 4);
  v_p1duty = choice_box("v_p1duty", "Pulse 1 duty", duties, defaults.p1_duty, 11);
  v_p1vol = spin_box("v_p1vol", "Pulse 1 volume", defaults.p1_volume, 0, 15, 4);
  channel_row(1, QStringLiteral("Pulse 1"), C_GRN, v_p1oct, v_p1duty, v_p1vol, nullptr);
  v_p2oct = spin_box("v_p2oct", "Pulse 2 octave", defaults.p2_octave, -3, 3, 4);
  v_p2duty = choice_box("v_p2duty", "Pulse 2 duty", duties, defaults.p2_duty, 11);
  v_p2vol = spin_box("v_p2vol", "Pulse 2 volume", defaults.p2_volume, 0, 15, 4);
  channel_row(2, QStringLiteral("Pulse 2"), C_YLW, v_p2oct, v_p2duty, v_p2vol, nullptr);
  v_woct = spin_box("v_woct", "Wave octave", defaults.wave_octave, -3, 3, 4);
  v_wform = choice_box("v_wform", "Wave waveform", names_of(WAVEFORMS), defaults.waveform, 11);
  // The level choice is 7 characters wide, narrower than the 11 of the duty and waveform choices.
  v_wlevel = choice_box("v_wlevel", "Wave level", names_of(LEVELS), defaults.wave_level, 7);
  channel_row(3, QStringLiteral("Wave"), C_ORG, v_woct, v_wform, nullptr, v_wlevel);
  return channels;
}

}  // namespace tessivar
