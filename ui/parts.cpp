// What the window previews, and the Parts dialog of the file previewed.
#include <QFileInfo>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "conversion/conversion.h"
#include "midi/midi_file.h"
#include "midi/performance.h"
#include "ui/app.h"
#include "ui/builders.h"
#include "ui/parts/parts_dialog.h"
#include "ui/platform.h"
#include "ui/preview/preview_model.h"
#include "ui/preview/preview_panel.h"
#include "ui/wait.h"

namespace tessivar {

ConversionSettings App::_read_settings() const {
  ConversionSettings cfg = form_->settings();
  if (cfg.arrange && parts_dialog_ != nullptr) cfg.part_map = parts_dialog_->map();
  return cfg;
}

void App::_check_bars(const ConversionSettings& cfg) const {
  // Each file of a batch is checked by its own conversion.
  if (!cfg.arrange || (cfg.loop_start_bar == 0 && cfg.until_bar == 0) ||
      source_->files().size() != 1) {
    return;
  }
  const std::filesystem::path file = platform::to_path(source_->files().front());
  std::string refusal;
  try {
    refusal = ui::run_waiting([&] { return bars_refusal(read_performance(file), cfg); });
  } catch (const Error&) {
    return;  // a file that cannot be read: the conversion says why
  }
  if (!refusal.empty()) throw Error(SettingsForm::in_field_words(refusal).toStdString() + ".");
}

void App::_schedule_preview() {
  // With several files, the first is previewed.
  const QString path = source_->files().value(0);
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    // What the path is instead, as the command line says it: "It is a folder, not a MIDI file."
    QString why = QString::fromStdString(not_a_midi_file(platform::to_path(path)));
    if (why.isEmpty()) why = QStringLiteral("no such file");
    preview_->clear(path.isEmpty() ? QString() : why.left(1).toUpper() + why.mid(1) + '.');
    return;
  }
  ConversionSettings cfg;
  try {
    cfg = _read_settings();
    if (!cfg.arrange) check_thresholds(cfg.p1_threshold, cfg.p2_threshold);
    // The preview shows what Listen plays: what Solo and Mute leave.
    if (cfg.arrange && parts_dialog_ != nullptr) cfg.part_map = parts_dialog_->heard_map();
  } catch (const Error& e) {
    preview_->show_error(QString::fromUtf8(e.what()));
    return;
  }
  preview_->request(platform::to_path(path), QFileInfo(path).fileName(), cfg);
}

void App::_preview_shown() {
  const auto shown = preview_->shown();
  form_->show_file_tempo(shown && shown->ok ? std::optional<double>(shown->midi_bpm)
                                            : std::nullopt);
  form_->show_bar_count(shown && shown->ok ? shown->file_bars : 0);
  // The Auto plays column follows the arrangement shown, choices and all.
  if (parts_dialog_ != nullptr && shown && shown->ok && !shown->parts.empty() &&
      source_->files().value(0) == parts_file_) {
    parts_dialog_->show_played(shown->parts);
  }
  emit preview_shown();
}

void App::_listen() {
  preview_->listen();
}

void App::_listen_from(double seconds) {
  preview_->listen_from(seconds);
}

void App::_expand_preview() {
  preview_->expand();
}

void App::_parts() {
  if (parts_dialog_ == nullptr) {
    parts_dialog_ = new PartsDialog(this);
    _set_icon(parts_dialog_);
    connect(parts_dialog_, &PartsDialog::changed, this, &App::_schedule_preview);
    connect(parts_dialog_, &PartsDialog::copy_command, this, &App::_copy_command);
    parts_dialog_->setEnabled(form_->arranged());
  }
  ui::bring_forward(parts_dialog_);
  _refresh_parts();
}

void App::_refresh_parts() {
  if (parts_dialog_ == nullptr) return;
  // With several files, the first: the one previewed.
  const QString file = source_->files().value(0);
  if (file == parts_file_ && !parts_file_.isEmpty()) return;
  if (!parts_dialog_->isVisible()) {
    // Closed, it lists the file when next opened; no choice made for another file's parts
    // stays meanwhile.
    parts_file_.clear();
    parts_dialog_->set_parts(QString(), {});
    return;
  }
  parts_file_ = file;
  std::vector<FilePart> parts;
  QString why;
  if (!file.isEmpty() && QFileInfo(file).isFile()) {
    try {
      // Where Auto plays each part, under the arranged options chosen now.
      ConversionSettings cfg = form_->settings();
      cfg.arrange = true;
      const QString name = QFileInfo(file).fileName();
      parts_dialog_->show_reading(name);
      // Reading a large file's parts takes long enough to hold up the window.
      parts =
          ui::run_waiting([path = platform::to_path(file), cfg] { return file_parts(path, cfg); },
                          [this, name](int ms) { parts_dialog_->show_reading(name, ms); });
      if (parts_file_ != file) return;  // another file was chosen meanwhile, and is listed
      if (parts.empty()) why = QStringLiteral("%1 plays no notes.").arg(QFileInfo(file).fileName());
    } catch (const std::exception& e) {
      why = QString::fromUtf8(e.what());
    }
  }
  parts_dialog_->set_parts(file, parts, why);
}

}  // namespace tessivar
