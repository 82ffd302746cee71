/*
 * Drives the Preview section. Requests go to a Previewer, and its ready and cleared signals feed
 * show and show_nothing. Those keep preview_, the last PreviewData shown, and from it refresh the
 * piano roll, the report line, the size label and, once made, the expanded preview and the report
 * dialog. The expanded window, the report dialog and the Listener with its playhead timer are
 * created at first use, so every path that touches them checks for null first. Listen plays
 * preview_->module and stops on a press while the listener is busy, and a 40 ms timer moves the
 * playhead on both rolls until the listener stops.
 */
#include "ui/preview/preview_panel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <string>

#include "ui/builders.h"
#include "ui/preview/expanded_preview.h"
#include "ui/preview/listener.h"
#include "ui/preview/piano_roll.h"
#include "ui/preview/preview_model.h"
#include "ui/preview/previewer.h"
#include "ui/preview/report_dialog.h"
#include "ui/preview/report_line.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace tessivar {

using namespace palette;

namespace {

// Builds a compact button with its object name, accessible name and tooltip. The minimum width is
// reset to 0 so the report row can narrow it.
QPushButton* small_button(const char* name, const QString& text, const char* accessible_name,
                          const QString& tip) {
  QPushButton* b = ui::button(text, theme::KIND_SMALL);
  b->setObjectName(QLatin1String(name));
  b->setAccessibleName(QLatin1String(accessible_name));
  b->setToolTip(tip);
  b->setMinimumWidth(0);
  return b;
}

}  // namespace

// The frame is built before the Previewer is connected, so roll_, report_ and size_ exist before
// show or show_nothing can run. The Listen button is made here but never placed in frame_; the
// window takes it through listen_button().
PreviewPanel::PreviewPanel(QWidget* window) : QObject(window), window_(window) {
  frame_ = build();
  // Only converts once a file is chosen: start-up stays as quick as it was.
  previewer_ = new Previewer(this);
  connect(previewer_, &Previewer::ready, this, &PreviewPanel::show);
  connect(previewer_, &Previewer::cleared, this, &PreviewPanel::show_nothing);
  listen_button_ = ui::button(QStringLiteral("&Listen"));
  listen_button_->setObjectName(QStringLiteral("listen"));
  listen_button_->setAccessibleName(QStringLiteral("Listen"));
  // Checkable so that show_listening can mark it pressed while a song plays.
  listen_button_->setCheckable(true);
  listen_button_->setToolTip(QStringLiteral("Play the previewed song as the Game Boy would"));
  connect(listen_button_, &QPushButton::clicked, this, &PreviewPanel::listen);
}

// Lays out the roll above one row holding the report line, the size label, Details and Expand. The
// report line has stretch 1, so it takes the spare width and is the item that gives way when the
// row is short.
QWidget* PreviewPanel::build() {
  auto* frame = new LabelFrame(QStringLiteral(" Preview "), QColor(BG2));
  QVBoxLayout* column = ui::new_column(frame, QMargins(8, 8, 8, 8));
  roll_ = new PianoRoll;
  column->addWidget(roll_);
  report_ = new ReportLine;
  report_->setObjectName(QStringLiteral("lbl_report"));
  report_->setAccessibleDescription(QStringLiteral("Report"));
  ui::paint(report_, FG2, BG2);
  report_->setFont(theme::segoe(8));
  column->addSpacing(4);
  auto* report_row = new QHBoxLayout;
  report_row->setSpacing(0);
  report_row->addWidget(report_, 1);
  report_row->addSpacing(10);
  // The song's size for a game, and whether a game plays it whole; a click shows the report.
  size_ = new ClickLabel;
  size_->setObjectName(QStringLiteral("lbl_size"));
  size_->setFont(theme::segoe(8));
  ui::paint(size_, FG2, BG2);  // on the frame's shade, also while it is empty
  size_->setCursor(Qt::PointingHandCursor);
  connect(size_, &ClickLabel::clicked, this, &PreviewPanel::details);
  report_row->addWidget(size_, 0, Qt::AlignVCenter);
  report_row->addSpacing(8);
  QPushButton* details =
      small_button("details", QStringLiteral("&Details…"), "Report details",
                   QStringLiteral("The whole report of the song and its warnings"));
  connect(details, &QPushButton::clicked, this, &PreviewPanel::details);
  report_row->addWidget(details, 0, Qt::AlignVCenter);
  report_row->addSpacing(4);
  QPushButton* expand =
      small_button("expand", QStringLiteral("E&xpand"), "Expand preview",
                   QStringLiteral("The piano roll in a window of its own, with rulers and zoom"));
  connect(expand, &QPushButton::clicked, this, &PreviewPanel::expand);
  report_row->addWidget(expand, 0, Qt::AlignVCenter);
  column->addLayout(report_row);
  return frame;
}

// The name is kept now and read when the result arrives, by show_size, fill_report and
// fill_expanded. The previewer alone decides when the conversion runs.
void PreviewPanel::request(const std::filesystem::path& midi_path, const QString& file_name,
                           const ConversionSettings& cfg) {
  file_name_ = file_name;
  previewer_->request(midi_path, cfg);
}

// Previewer::clear emits cleared within this call, so show_nothing empties the roll and drops
// preview_ before the report line takes `why`.
void PreviewPanel::clear(const QString& why) {
  file_name_.clear();
  previewer_->clear();
  show_error(why);
}

// An empty `why` clears the line rather than painting an empty error, so the line returns to the
// report colour. preview_ is left alone, so the roll keeps the last song.
void PreviewPanel::show_error(const QString& why) {
  if (why.isEmpty()) {
    report_->clear_line();
  } else {
    report_->show_error(why);
  }
  // Refreshed because fill_report reads is_error() and text() from report_, which just changed.
  if (report_dialog_ != nullptr) fill_report();
}

// Empties the roll and drops preview_, so Listen, warnings() and the size label no longer have a
// song. cleared then tells the window.
void PreviewPanel::show_nothing() {
  roll_->set_notes({}, 0.0);
  if (expanded_ != nullptr) fill_expanded();
  preview_.reset();
  show_size();
  emit cleared();
}

void PreviewPanel::show(const PreviewData& shown) {
  // A shared copy: callers of shown() and Listen keep this song even after a later result replaces
  // preview_.
  preview_ = std::make_shared<PreviewData>(shown);
  if (shown.ok) {
    report_->show_report(QString::fromStdString(shown.report));
    roll_->set_notes(shown.notes, shown.duration);
  } else {
    // The file could not be converted: that is an error, not a report.
    report_->show_error(wording_ ? wording_(shown.report) : QString::fromStdString(shown.report));
    roll_->set_notes({}, 0.0);
  }
  if (expanded_ != nullptr) fill_expanded();
  // show_size also refreshes the report dialog, so the dialog follows every new result.
  show_size();
  emit shown_preview();
}

// Empty when no song is shown; otherwise the preview's warnings in their own order.
QStringList PreviewPanel::warnings() const {
  QStringList warnings;
  if (preview_) {
    for (const std::string& warning : preview_->warnings) {
      warnings << QString::fromStdString(warning);
    }
  }
  return warnings;
}

void PreviewPanel::show_size() {
  const QStringList warnings = this->warnings();
  // Only a converted song has a size; a failed conversion or no song leaves this part empty.
  QString size = preview_ && preview_->ok ? QString::fromStdString(preview_->size) : QString();
  // With two warnings the label reads "⚠ 2 warnings · " followed by the size, and turns to WARN.
  if (!warnings.isEmpty()) {
    size = (warnings.size() == 1 ? QStringLiteral("⚠ 1 warning")
                                 : QStringLiteral("⚠ %1 warnings").arg(warnings.size())) +
           QStringLiteral(" · ") + size;
  }
  size_->setText(size);
  ui::paint(size_, warnings.isEmpty() ? FG2 : WARN, BG2);
  size_->style()->unpolish(size_);  // the style sheet reads the colour anew
  size_->style()->polish(size_);
  // Tooltip lists one warning per line; the accessible description joins them with "; ".
  size_->setToolTip(warnings.isEmpty() ? QStringLiteral("The song's size as the tracker exports "
                                                        "it for a game, and its orders")
                                       : warnings.join(QLatin1Char('\n')));
  size_->setAccessibleDescription(warnings.isEmpty() ? QStringLiteral("Song size")
                                                     : QStringLiteral("Song size and warnings: ") +
                                                           warnings.join(QStringLiteral("; ")));
  if (report_dialog_ != nullptr) fill_report();
}

// Made at the first call and then kept. Later calls only raise it, because show_size and
// show_error keep its content current.
void PreviewPanel::details() {
  if (report_dialog_ == nullptr) {
    report_dialog_ = new ReportDialog(window_);
    fill_report();
  }
  ui::bring_forward(report_dialog_);
}

// The dialog's body is the detailed report for a converted song and the failure report for one
// that did not convert. When the line shows an error, or no song is shown, the body is the line's
// own text instead. The dialog's top line repeats the report line unless it shows an error.
void PreviewPanel::fill_report() {
  QString text;
  if (preview_ && !report_->is_error()) {
    text = QString::fromStdString(preview_->ok ? preview_->details : preview_->report);
  } else {
    text = report_->text();  // why there is no song, or nothing at all
  }
  report_dialog_->show_report(file_name_, text, warnings(),
                              report_->is_error() ? QString() : report_->text());
}

// `opening` is taken before the window might be made. A new window and a hidden one both open on
// the music, while a press on a visible one only raises it and keeps its view.
void PreviewPanel::expand() {
  const bool opening = expanded_ == nullptr || !expanded_->isVisible();
  if (expanded_ == nullptr) {
    expanded_ = new ExpandedPreview(window_);
    // Clicks on its bar ruler play from that point through listen_from.
    connect(expanded_, &ExpandedPreview::listen_from, this, &PreviewPanel::listen_from);
    fill_expanded();
  }
  // It opens on the music, once shown and laid out.
  if (opening) expanded_->open_on_music();
  ui::bring_forward(expanded_);
}

void PreviewPanel::fill_expanded() {
  // A failed or missing song clears the expanded roll.
  if (preview_ && preview_->ok) {
    expanded_->show_preview(preview_->notes, preview_->duration, preview_->bars);
  } else {
    expanded_->show_preview({}, 0.0, {});
  }
  // Another file opens on its own music; another setting keeps the view the user chose.
  if (file_name_ != expanded_file_ && preview_ && preview_->ok) {
    // Updated only for a converted song, so a new file whose first preview failed still opens on
    // its music once a later result succeeds.
    expanded_file_ = file_name_;
    expanded_->open_on_music();
  }
  expanded_->setWindowTitle(file_name_.isEmpty()
                                ? QStringLiteral("Tessivar — Preview")
                                : QStringLiteral("Tessivar — Preview of ") + file_name_);
}

// A press while listener_->busy() is true stops playback, and the stopped handler then resets the
// button and the playheads. Otherwise playback starts from 0 seconds.
void PreviewPanel::listen() {
  if (listener_ != nullptr && listener_->busy()) {
    listener_->stop();
    return;
  }
  listen_from(0.0);
}

void PreviewPanel::make_listener() {
  listener_ = new Listener(this);
  playhead_ = new QTimer(this);
  // 40 ms is 25 playhead moves a second. The timer is started only after play_song succeeds, and a
  // tick while the listener is not playing leaves the playhead where it was.
  playhead_->setInterval(40);
  connect(playhead_, &QTimer::timeout, this, [this] {
    if (!listener_->playing()) return;
    roll_->set_playhead(listener_->position());
    if (expanded_ != nullptr) expanded_->set_playhead(listener_->position());
  });
  // On stop the timer halts, both rolls get a playhead of -1.0, and the button reads Listen again.
  connect(listener_, &Listener::stopped, this, [this] {
    playhead_->stop();
    roll_->set_playhead(-1.0);
    if (expanded_ != nullptr) expanded_->set_playhead(-1.0);
    show_listening(false);
  });
  connect(listener_, &Listener::failed, this,
          [this] { report_->show_error(QStringLiteral("The sound output would not start.")); });
}

// The listener is made at first use. The button is reset before the checks, so a refusal or a
// failed start leaves it reading Listen. Without a converted song nothing plays.
void PreviewPanel::listen_from(double seconds) {
  if (listener_ == nullptr) make_listener();
  show_listening(false);
  if (!preview_ || !preview_->ok) return;
  if (!listener_->play_song(preview_->module, seconds)) {
    report_->show_error(
        QStringLiteral("No sound output on this computer: nothing to listen with."));
    return;
  }
  show_listening(true);
  playhead_->start();
}

void PreviewPanel::show_listening(bool on) {
  // The button says what a press does now, to the eye and to a screen reader alike.
  listen_button_->setChecked(on);
  listen_button_->setText(on ? QStringLiteral("&Stop") : QStringLiteral("&Listen"));
  listen_button_->setAccessibleName(on ? QStringLiteral("Stop") : QStringLiteral("Listen"));
}

}  // namespace tessivar
