#include "ui/form/settings_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <cmath>
#include <string>

#include "base/error.h"
#include "base/rounding.h"
#include "settings/choices.h"
#include "settings/fields.h"
#include "ui/form/arrange_switch.h"
#include "ui/widgets.h"

namespace tessivar {

namespace {

// The tracker plays 60 ticks a second and a beat is four rows: at one tick a row that is
// 60 * 60 / 4 beats a minute, and a speed of n ticks a row plays n times slower.
constexpr std::int64_t BPM_AT_ONE_TICK_PER_ROW = 900;

std::int64_t read_field(const IntSpinBox* field) {
  return read_int(field->text().toStdString());
}

std::string text_of(const QLineEdit* field) {
  return field->text().toStdString();
}

std::string choice_of(const QComboBox* field) {
  return field->currentText().toStdString();
}

// A bar field: empty for the file's own, else a bar counted from 1, as --loop-start and
// --until take it.
std::int64_t read_bar(const QLineEdit* field, const char* what) {
  const QString text = field->text().trimmed();
  if (text.isEmpty()) return 0;
  std::int64_t bar = 0;
  try {
    bar = read_int(text.toStdString());
  } catch (const Error& e) {
    throw Error(std::string(what) + ": " + e.what());
  }
  if (bar < 1) throw Error(std::string(what) + ": bars count from 1");
  return bar;
}

}  // namespace

SettingsForm::SettingsForm(QObject* parent) : QObject(parent) {
  const ConversionSettings defaults;
  // Built in the order the window places them, which is also the tab order.
  song_info_ = build_song_info(defaults);
  conversion_ = build_conversion();
  timing_ = build_timing(defaults);
  channels_ = build_channels(defaults);
  watch_fields();
}

void SettingsForm::watch_fields() {
  // Every field that changes the song says so; the preview waits for calm.
  for (QWidget* section : {song_info_, conversion_, timing_, channels_}) {
    for (auto* spin : section->findChildren<IntSpinBox*>()) {
      if (auto* edit = spin->findChild<QLineEdit*>()) {
        connect(edit, &QLineEdit::textChanged, this, &SettingsForm::changed);
      }
    }
    for (auto* combo : section->findChildren<QComboBox*>()) {
      connect(combo, &QComboBox::currentIndexChanged, this, &SettingsForm::changed);
    }
  }
  for (QLineEdit* bar : {v_loop_bar, v_until_bar}) {
    connect(bar, &QLineEdit::textChanged, this, &SettingsForm::changed);
  }
  connect(v_arrange, &QCheckBox::toggled, this, &SettingsForm::on_arrange);
  // Arpeggio, Normalise, Fit one bank, Play once.
  for (auto* option : arranged_options->findChildren<QCheckBox*>()) {
    connect(option, &QCheckBox::toggled, this, &SettingsForm::changed);
  }
  // A song that plays once has no loop to start.
  connect(v_once, &QCheckBox::toggled, v_loop_bar, &QWidget::setDisabled);
}

bool SettingsForm::arranged() const {
  return v_arrange->isChecked();
}

std::pair<std::int64_t, std::int64_t> SettingsForm::thresholds() const {
  return {read_field(v_p1thr), read_field(v_p2thr)};
}

ConversionSettings SettingsForm::settings() const {
  ConversionSettings cfg;
  // A name of blanks is the user's choice; only an empty one becomes "untitled".
  cfg.song_name = v_name->text().isEmpty() ? std::string("untitled") : text_of(v_name);
  cfg.artist = text_of(v_artist);
  cfg.comment = text_of(v_comment);
  cfg.arrange = v_arrange->isChecked();
  // The arrangement sets its own speeds and voices: the fields it disables are not read, so a
  // value left in them that the user cannot edit now never stops a conversion.
  if (!cfg.arrange) {
    cfg.ticks_per_row = read_field(v_tpr);
    cfg.p1_threshold = read_field(v_p1thr);
    cfg.p2_threshold = read_field(v_p2thr);
  } else {
    // The choices list the tempo modes and engines in the order of their tables.
    cfg.tempo = TEMPO_MODES.at(static_cast<std::size_t>(v_tempo->currentIndex())).mode;
    cfg.engine = ENGINES.at(static_cast<std::size_t>(v_engine->currentIndex())).engine;
    cfg.voices = v_voices->currentIndex() == 1 ? VoiceMode::notes : VoiceMode::lines;
    cfg.sounds = v_sounds->currentIndex() == 1 ? SoundMode::channel : SoundMode::program;
    cfg.arpeggio = v_arpeggio->isChecked();
    cfg.normalise = v_normalise->isChecked();
    cfg.once = v_once->isChecked();
    cfg.fit = v_fit->isChecked();
    if (!cfg.once) cfg.loop_start_bar = read_bar(v_loop_bar, "Loop from bar");
    cfg.until_bar = read_bar(v_until_bar, "End at bar");
  }
  // Arranged, the octave fields are shifts from the written pitch (see on_arrange).
  (cfg.arrange ? cfg.arranged_p1_octave : cfg.p1_octave) = read_field(v_p1oct);
  (cfg.arrange ? cfg.arranged_p2_octave : cfg.p2_octave) = read_field(v_p2oct);
  (cfg.arrange ? cfg.arranged_wave_octave : cfg.wave_octave) = read_field(v_woct);
  cfg.p1_duty = choice_of(v_p1duty);
  cfg.p2_duty = choice_of(v_p2duty);
  cfg.p1_volume = read_field(v_p1vol);
  cfg.p2_volume = read_field(v_p2vol);
  cfg.waveform = choice_of(v_wform);
  cfg.wave_level = choice_of(v_wlevel);
  return cfg;
}

void SettingsForm::on_arrange(bool on) {
  // The arranged conversion finds its own speed and voices: these fields keep their values.
  for (QWidget* field : {static_cast<QWidget*>(v_tpr), static_cast<QWidget*>(v_p1thr),
                         static_cast<QWidget*>(v_p2thr)}) {
    field->setEnabled(!on);
  }
  arranged_options->setEnabled(on);
  // Arranged, an octave field is a shift from the pitch the file writes (0 sounds as written);
  // plain, the note-code shift. Each keeps its own values.
  IntSpinBox* octaves[] = {v_p1oct, v_p2oct, v_woct};
  const char* names[] = {"Pulse 1", "Pulse 2", "Wave"};
  for (std::size_t c = 0; c < 3; ++c) {
    const QString shown = octaves[c]->text();
    octaves[c]->setText(other_octaves_[c]);
    other_octaves_[c] = shown;
    const QString name = QLatin1String(names[c]);
    octaves[c]->setAccessibleName(on ? name + QStringLiteral(" octaves from the written pitch")
                                     : name + QStringLiteral(" octave"));
    octaves[c]->setToolTip(
        on ? QStringLiteral("Octaves up or down from the pitch the MIDI file writes; 0 sounds as "
                            "written")
           : QString());
  }
  lbl_octave->setText(QString::fromUtf8(on ? ARRANGED_OCTAVE_HEADING : OCTAVE_HEADING));
  update_bpm();
  emit arrange_toggled(on);
  emit changed();
}

void SettingsForm::update_bpm() {
  if (v_arrange->isChecked() && file_bpm_) {
    lbl_bpm->setText(QStringLiteral("\u2669 = %1 from the MIDI file")
                         .arg(static_cast<long long>(std::lround(*file_bpm_))));
    return;
  }
  const std::optional<std::int64_t> ticks = parse_int(v_tpr->text().toStdString());
  if (!ticks) return;  // half-typed text: keep the last estimate
  if (*ticks > 0) {
    lbl_bpm->setText(
        QStringLiteral("≈ %1 BPM").arg(divide_half_even(BPM_AT_ONE_TICK_PER_ROW, *ticks)));
  } else {
    lbl_bpm->setText(QString());
  }
}

void SettingsForm::show_file_tempo(std::optional<double> bpm) {
  file_bpm_ = bpm;
  // Plain, the label is the estimate of what was typed, refreshed as the field is left.
  if (v_arrange->isChecked()) update_bpm();
}

void SettingsForm::set_song_name(const QString& name) {
  v_name->setText(name);
}

void SettingsForm::set_several_files(bool several) {
  if (several == !v_name->isEnabled()) return;
  // The greyed field says how the songs are named, rather than showing the name of a file no
  // longer chosen; the name comes back with a single file.
  if (several) {
    name_kept_ = v_name->text();
    v_name->clear();
  } else {
    v_name->setText(name_kept_);
  }
  v_name->setEnabled(!several);
  v_name->setToolTip(several ? QStringLiteral("Each song is named after its own MIDI file")
                             : QString());
  v_name->setPlaceholderText(several ? QStringLiteral("each song after its MIDI file") : QString());
}

void SettingsForm::show_bar_count(int bars) {
  lbl_bars->setText(bars == 1  ? QStringLiteral("1 bar")
                    : bars > 0 ? QStringLiteral("%1 bars").arg(bars)
                               : QString());
  lbl_bars->setToolTip(bars > 0 ? QStringLiteral("The song has %1 bars").arg(bars) : QString());
}

QString SettingsForm::in_field_words(const std::string& message) {
  QString text = QString::fromStdString(message);
  text.replace(QStringLiteral("(--until)"), QStringLiteral("(End at bar)"));
  text.replace(QStringLiteral("--until "), QStringLiteral("End at bar "));
  text.replace(QStringLiteral("--loop-start "), QStringLiteral("Loop from bar "));
  return text;
}

bool SettingsForm::fit_on() const {
  return v_arrange->isChecked() && v_fit->isChecked();
}

void SettingsForm::turn_on_fit() {
  v_arrange->setChecked(true);
  v_fit->setChecked(true);
  v_fit->setFocus();
}

}  // namespace tessivar
