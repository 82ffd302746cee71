// The Parts dialog of the main window: which file it lists, and when.
#include <QFileInfo>
#include <QLineEdit>
#include <QWindow>
#include <exception>

#include "conversion/conversion.h"
#include "ui/app.h"
#include "ui/arrange_switch.h"
#include "ui/builders.h"
#include "ui/parts_dialog.h"
#include "ui/platform.h"

namespace tessivar {

void App::_parts() {
  if (parts_dialog_ == nullptr) {
    parts_dialog_ = new PartsDialog(this);
    _set_icon(parts_dialog_);
    connect(parts_dialog_, &PartsDialog::changed, this, &App::_schedule_preview);
    connect(parts_dialog_, &PartsDialog::copy_command, this, &App::_copy_command);
    parts_dialog_->setEnabled(v_arrange->isChecked());
  }
  ui::bring_forward(parts_dialog_);
  _refresh_parts();
}

void App::_refresh_parts() {
  if (parts_dialog_ == nullptr) return;
  // With several files, the first: the one previewed.
  const QString file = split_midi_paths(midi_path->text()).value(0);
  if (file == parts_file_ && !parts_file_.isEmpty()) return;
  if (!parts_dialog_->isVisible()) {
    // Closed, it lists the file when next opened; no choice made for another file's parts
    // stays meanwhile. Reading the parts costs a tenth of a second on large files.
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
      ConversionSettings cfg = _read_settings();
      cfg.arrange = true;
      parts = file_parts(platform::to_path(file), cfg);
      if (parts.empty()) why = QStringLiteral("%1 plays no notes.").arg(QFileInfo(file).fileName());
    } catch (const std::exception& e) {
      why = QString::fromUtf8(e.what());
    }
  }
  parts_dialog_->set_parts(file, parts, why);
}

}  // namespace tessivar
