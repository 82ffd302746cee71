// The preview: the Arrange switch, the piano roll of the song Convert would write, the report
// line, and Listen.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <string>
#include <thread>

#include "base/error.h"
#include "settings/settings.h"
#include "ui/app.h"
#include "ui/arrange_switch.h"
#include "ui/builders.h"
#include "ui/expanded_preview.h"
#include "ui/listener.h"
#include "ui/parts_dialog.h"
#include "ui/piano_roll.h"
#include "ui/platform.h"
#include "ui/preview_model.h"
#include "ui/previewer.h"
#include "ui/report_dialog.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace tessivar {

using namespace palette;

// Builds the preview frame: the roll, then a row with the report, the size label and the Details
// and Expand buttons. It also creates the Previewer that _schedule_preview uses directly, so this
// must run before any field change can schedule a preview.
QWidget* App::_build_preview() {
  auto* frame = new LabelFrame(QStringLiteral(" Preview "), QColor(BG2));
  QVBoxLayout* column = ui::new_column(frame, QMargins(8, 8, 8, 8));
  preview_roll = new PianoRoll;
  column->addWidget(preview_roll);
  lbl_report = new ElidedLabel;
  lbl_report->setObjectName(QStringLiteral("lbl_report"));
  lbl_report->setAccessibleDescription(QStringLiteral("Report"));
  ui::paint(lbl_report, FG2, BG2);
  lbl_report->setFont(theme::segoe(8));
  column->addSpacing(4);
  auto* report_row = new QHBoxLayout;
  report_row->setSpacing(0);
  // The report takes the spare width; the size label and buttons keep their own.
  report_row->addWidget(lbl_report, 1);
  report_row->addSpacing(10);
  // The song's size for a game, and whether a game plays it whole; a click shows the report.
  lbl_size = new ClickLabel;
  lbl_size->setObjectName(QStringLiteral("lbl_size"));
  lbl_size->setFont(theme::segoe(8));
  ui::paint(lbl_size, FG2, BG2);  // on the frame's shade, also while it is empty
  lbl_size->setCursor(Qt::PointingHandCursor);
  // A click on the size and the Details button open the same report window.
  connect(lbl_size, &ClickLabel::clicked, this, &App::_show_report);
  report_row->addWidget(lbl_size, 0, Qt::AlignVCenter);
  report_row->addSpacing(8);
  QPushButton* details = ui::button(QStringLiteral("&Details…"), theme::KIND_SMALL);
  details->setObjectName(QStringLiteral("details"));
  details->setAccessibleName(QStringLiteral("Report details"));
  details->setToolTip(QStringLiteral("The whole report of the song and its warnings"));
  details->setMinimumWidth(0);
  connect(details, &QPushButton::clicked, this, &App::_show_report);
  report_row->addWidget(details, 0, Qt::AlignVCenter);
  report_row->addSpacing(4);
  QPushButton* expand = ui::button(QStringLiteral("E&xpand"), theme::KIND_SMALL);
  expand->setObjectName(QStringLiteral("expand"));
  expand->setAccessibleName(QStringLiteral("Expand preview"));
  expand->setToolTip(QStringLiteral("The piano roll in a window of its own, with rulers and zoom"));
  expand->setMinimumWidth(0);
  connect(expand, &QPushButton::clicked, this, &App::_expand_preview);
  report_row->addWidget(expand, 0, Qt::AlignVCenter);
  column->addLayout(report_row);

  // Only built once the window is up and a file is chosen: start-up stays as quick as it was.
  previewer_ = new Previewer(this);
  connect(previewer_, &Previewer::ready, this, &App::_show_preview);
  // A cleared preview empties both rolls and drops preview_, so _show_size then shows no size and
  // no warnings, and Listen finds nothing to play.
  connect(previewer_, &Previewer::cleared, this, [this] {
    preview_roll->set_notes({}, 0.0);
    if (expanded_ != nullptr) expanded_->show_preview({}, 0.0, {});
    preview_.reset();
    _show_size();
  });
  return frame;
}

void App::_watch_fields() {
  // Every field that changes the song asks for a new preview; the previewer waits for calm.
  for (auto* spin : findChildren<IntSpinBox*>()) {
    if (auto* edit = spin->findChild<QLineEdit*>()) {
      connect(edit, &QLineEdit::textChanged, this, &App::_schedule_preview);
    }
  }
  for (auto* combo : findChildren<QComboBox*>()) {
    connect(combo, &QComboBox::currentIndexChanged, this, &App::_schedule_preview);
  }
  // Connected before _schedule_preview, and Qt calls slots in the order they were connected, so
  // the parts list is refreshed for the new file first.
  connect(midi_path, &QLineEdit::textChanged, this, &App::_refresh_parts);
  connect(midi_path, &QLineEdit::textChanged, this, &App::_schedule_preview);
  connect(midi_path, &QLineEdit::textChanged, this, [this](const QString& text) {
    // With several files each song takes its own file's name.
    const bool one = split_midi_paths(text).size() <= 1;
    v_name->setEnabled(one);
    v_name->setToolTip(one ? QString()
                           : QStringLiteral("Each song is named after its own MIDI file"));
  });
  // _arrange_toggled schedules the preview itself.
  connect(v_arrange, &QCheckBox::toggled, this, &App::_arrange_toggled);
  // Arpeggio, Normalise, Fit one bank, Play once.
  for (auto* option : arranged_options->findChildren<QCheckBox*>()) {
    connect(option, &QCheckBox::toggled, this, &App::_schedule_preview);
  }
}

void App::_arrange_toggled(bool on) {
  // The arranged conversion finds its own speed and voices: these fields keep their values.
  for (QWidget* field : {static_cast<QWidget*>(v_tpr), static_cast<QWidget*>(v_p1thr),
                         static_cast<QWidget*>(v_p2thr)}) {
    field->setEnabled(!on);
  }
  arranged_options->setEnabled(on);
  // parts_dialog_ may not exist yet; when it does, it can be used only while arranging.
  if (parts_dialog_ != nullptr) parts_dialog_->setEnabled(on);
  // Arranged, an octave field is a shift from the pitch the file writes (0 sounds as written);
  // plain, the note-code shift of the specification. Each keeps its own values.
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
  // The tempo line depends on the mode too.
  _show_bpm();
  _schedule_preview();
}

void App::_show_bpm() {
  // Arranged with a good preview, the tempo is the file's, rounded: 119.6 shows as 120; otherwise
  // _update_bpm sets the line.
  if (v_arrange->isChecked() && preview_ && preview_->ok) {
    lbl_bpm->setText(QStringLiteral("\u2669 = %1 from the MIDI file")
                         .arg(static_cast<long long>(std::lround(preview_->midi_bpm))));
  } else {
    _update_bpm();
  }
}

void App::_schedule_preview() {
  // With several files, the first is previewed.
  const QString path = split_midi_paths(midi_path->text()).value(0);
  // An empty field clears without a message; a path that is not a file clears and says so; neither
  // makes a request.
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    previewer_->clear();
    lbl_report->setText(path.isEmpty() ? QString() : QStringLiteral("No such file."));
    return;
  }
  ConversionSettings cfg;
  try {
    cfg = _read_settings();
    // Thresholds are checked only for the plain conversion; an Error from here or from
    // _read_settings goes to the report line and no request is made, so the roll keeps the last
    // preview.
    if (!cfg.arrange) check_thresholds(cfg.p1_threshold, cfg.p2_threshold);
    // The preview shows what Listen plays: what Solo and Mute leave.
    if (cfg.arrange && parts_dialog_ != nullptr) cfg.part_map = parts_dialog_->heard_map();
  } catch (const Error& e) {
    lbl_report->setText(QString::fromUtf8(e.what()));
    return;
  }
  // The result comes back through the ready signal to _show_preview.
  previewer_->request(platform::to_path(path), cfg);
}

void App::_show_preview(const PreviewData& shown) {
  // Kept as the current preview: the size, the report, Listen and the expanded window all read
  // preview_.
  preview_ = std::make_shared<PreviewData>(shown);
  lbl_report->setText(QString::fromStdString(shown.report));
  if (shown.ok) {
    preview_roll->set_notes(shown.notes, shown.duration);
  } else {
    preview_roll->set_notes({}, 0.0);
  }
  // The expanded window is refilled only once it has been opened; the report window likewise,
  // through _show_size.
  if (expanded_ != nullptr) _fill_expanded();
  _show_size();
  _show_bpm();
  emit preview_shown();
}

// Empty when there is no preview.
QStringList App::_warnings() const {
  QStringList warnings;
  if (preview_) {
    for (const std::string& warning : preview_->warnings) {
      warnings << QString::fromStdString(warning);
    }
  }
  return warnings;
}

void App::_show_size() {
  const QStringList warnings = _warnings();
  // The size only for a good preview; warnings show even for a failed one.
  QString size = preview_ && preview_->ok ? QString::fromStdString(preview_->size) : QString();
  if (!warnings.isEmpty()) {
    // E.g. two warnings and size S read "⚠ 2 warnings · S".
    size = (warnings.size() == 1 ? QStringLiteral("⚠ 1 warning")
                                 : QStringLiteral("⚠ %1 warnings").arg(warnings.size())) +
           QStringLiteral(" · ") + size;
  }
  lbl_size->setText(size);
  ui::paint(lbl_size, warnings.isEmpty() ? FG2 : WARN, BG2);
  lbl_size->style()->unpolish(lbl_size);  // the style sheet reads the colour anew
  lbl_size->style()->polish(lbl_size);
  // The tooltip puts each warning on its own line; the accessible description joins them with
  // semicolons.
  lbl_size->setToolTip(warnings.isEmpty()
                           ? QStringLiteral("The song's size as the tracker exports it for a "
                                            "game, and its orders")
                           : warnings.join(QLatin1Char('\n')));
  lbl_size->setAccessibleDescription(warnings.isEmpty()
                                         ? QStringLiteral("Song size")
                                         : QStringLiteral("Song size and warnings: ") +
                                               warnings.join(QStringLiteral("; ")));
  if (report_dialog_ != nullptr) _fill_report();
}

void App::_show_report() {
  // Created on first use and kept, so later previews refill it through _show_size.
  if (report_dialog_ == nullptr) {
    report_dialog_ = new ReportDialog(this);
    _fill_report();
  }
  ui::bring_forward(report_dialog_);
}

void App::_fill_report() {
  const QString file = QFileInfo(split_midi_paths(midi_path->text()).value(0)).fileName();
  QString text;
  // A good preview gives the full details, a failed one its report, and with none the report line
  // says why.
  if (preview_) {
    text = QString::fromStdString(preview_->ok ? preview_->details : preview_->report);
  } else {
    text = lbl_report->text();  // why there is no song, or nothing at all
  }
  report_dialog_->show_report(file, text, _warnings());
}

void App::_expand_preview() {
  // Made once; its listen_from, from a click on the time ruler, plays from that time.
  if (expanded_ == nullptr) {
    expanded_ = new ExpandedPreview(this);
    connect(expanded_, &ExpandedPreview::listen_from, this, &App::_listen_from);
    _fill_expanded();
  }
  ui::bring_forward(expanded_);
}

void App::_fill_expanded() {
  if (preview_ && preview_->ok) {
    expanded_->show_preview(preview_->notes, preview_->duration, preview_->bars);
  } else {
    expanded_->show_preview({}, 0.0, {});
  }
  const QString file = QFileInfo(split_midi_paths(midi_path->text()).value(0)).fileName();
  // The title names the first file only.
  expanded_->setWindowTitle(file.isEmpty() ? QStringLiteral("Tessivar — Preview")
                                           : QStringLiteral("Tessivar — Preview of ") + file);
}

void App::_listen() {
  // Listen doubles as Stop: a press while the listener is busy stops it and starts nothing.
  if (listener_ != nullptr && listener_->busy()) {
    listener_->stop();
    return;
  }
  _listen_from(0.0);
}

void App::_listen_from(double seconds) {
  // The listener, the playhead timer and their connections are made on first use only, so each
  // connection exists once.
  if (listener_ == nullptr) {
    listener_ = new Listener(this);
    playhead_ = new QTimer(this);
    // 40 ms: the playhead moves about 25 times a second.
    playhead_->setInterval(40);
    connect(playhead_, &QTimer::timeout, this, [this] {
      // Ticks while nothing plays move nothing.
      if (!listener_->playing()) return;
      preview_roll->set_playhead(listener_->position());
      if (expanded_ != nullptr) expanded_->set_playhead(listener_->position());
    });
    // However play ends, the timer stops, a negative time hides both playheads and the button goes
    // back to Listen.
    connect(listener_, &Listener::stopped, this, [this] {
      playhead_->stop();
      preview_roll->set_playhead(-1.0);
      if (expanded_ != nullptr) expanded_->set_playhead(-1.0);
      _show_listening(false);
    });
    connect(listener_, &Listener::failed, this,
            [this] { lbl_report->setText(QStringLiteral("The sound output would not start.")); });
  }
  // The button is reset first, so a start that fails leaves it on Listen.
  _show_listening(false);
  // Without a good preview there is nothing to play, and nothing is said.
  if (!preview_ || !preview_->ok) return;
  // play_song returns false when there is no sound output.
  if (!listener_->play_song(preview_->module, seconds)) {
    lbl_report->setText(
        QStringLiteral("No sound output on this computer: nothing to listen with."));
    return;
  }
  _show_listening(true);
  playhead_->start();
}

void App::_show_listening(bool on) {
  // The button says what a press does now, to the eye and to a screen reader alike.
  listen_button->setChecked(on);
  listen_button->setText(on ? QStringLiteral("&Stop") : QStringLiteral("&Listen"));
  listen_button->setAccessibleName(on ? QStringLiteral("Stop") : QStringLiteral("Listen"));
}

}  // namespace tessivar
