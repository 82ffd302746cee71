/*
 * Builds and runs the program's one window. The constructor sets up default file choosers that
 * show Qt's own dialogs and a URL opener, styles the window, places each part's section in one
 * grid, and connects the parts' signals. Files from Browse, a drop or open_midi_file all reach
 * source_->set_files, whose files_changed signal drives _files_changed: it updates the status, the
 * song name, the remembered folder, the Parts list and the preview. What the window remembers is
 * read and written through a fresh QSettings on each call, and the status line keeps a folder that
 * a click opens.
 */
#include "ui/app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>
#include <optional>
#include <string>
#include <utility>

#include "settings/fields.h"
#include "ui/batch/batch_runner.h"
#include "ui/builders.h"
#include "ui/parts/parts_dialog.h"
#include "ui/platform.h"
#include "ui/preview/preview_panel.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace tessivar {

using namespace palette;
using theme::segoe;

namespace {

using namespace ui;

// The files and folders a drag carries; none unless every one is a local file or folder.
QStringList dropped_paths(const QMimeData* mime) {
  // A null mime, or one without URLs, gives no paths, so the drag is refused.
  if (mime == nullptr || !mime->hasUrls()) return {};
  QStringList paths;
  for (const QUrl& url : mime->urls()) {
    // All or nothing: one remote URL refuses the whole drag, so a drop never opens only some of
    // what it carries.
    if (!url.isLocalFile()) return {};
    const QFileInfo info(url.toLocalFile());
    // A path that is neither a file nor a folder, such as a broken link, also refuses every path.
    if (!info.isFile() && !info.isDir()) return {};
    paths << info.absoluteFilePath();
  }
  return paths;
}

// A new QSettings on each call; the caller's temporary is destroyed at the end of its statement,
// and QSettings writes its changes back then. An empty file selects the system store under
// "Tessivar"/"tessivar"; any other file is an INI file at that path.
std::unique_ptr<QSettings> settings_at(const QString& file) {
  if (file.isEmpty())
    return std::make_unique<QSettings>(QStringLiteral("Tessivar"), QStringLiteral("tessivar"));
  return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

}  // namespace

// The default choosers run Qt's dialogs modally; tests swap them out through the set_ methods.
App::App(AppPaths paths, QWidget* parent)
    : QWidget(parent),
      paths_(std::move(paths)),
      file_chooser_(
          [](QWidget* owner, const QString& title, const QString& folder, const QString& filters) {
            const std::unique_ptr<QFileDialog> dialog = _file_dialog(owner, title, folder, filters);
            // exec() blocks until the dialog closes; a cancel gives an empty list, which _browse
            // takes as no change.
            return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
          }),
      save_chooser_([](QWidget* owner, const QString& title, const QString& suggested,
                       const QString& filters) {
        const std::unique_ptr<QFileDialog> dialog = _save_dialog(owner, title, suggested, filters);
        // value(0) gives an empty string when nothing was selected, the same as a cancel.
        return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
      }),
      url_opener_(&platform::open_url) {
  setWindowTitle(QStringLiteral("Tessivar MIDI Converter  v") + QLatin1String(VERSION));
  ui::fill_window(this, BG);
  _set_icon(this);
  _style();
  _build();
  setAcceptDrops(true);
  // Return is the main keyboard's key and Enter the keypad's; both go to _enter.
  for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, &App::_enter);
  }
}

std::unique_ptr<QFileDialog> App::_file_dialog(QWidget* owner, const QString& title,
                                               const QString& folder, const QString& filters) {
  // Without a parent: a child would take the window's style sheet, whose label rule paints
  // dark boxes inside Qt's light dialog. Modal all the same, and placed over the window.
  auto dialog = std::make_unique<QFileDialog>(nullptr, title, folder, filters);
  // Only existing files can be picked, several at once.
  dialog->setFileMode(QFileDialog::ExistingFiles);
  // The dialog has no parent to be modal to, so it blocks the whole application instead.
  dialog->setWindowModality(Qt::ApplicationModal);
  if (owner != nullptr) {
    // adjustSize comes first so rect() holds the real size; for example, an owner centred at
    // (500,400) and a 600×400 dialog, whose rect centre is (299,199), move it to (201,201).
    dialog->adjustSize();
    dialog->move(owner->geometry().center() - dialog->rect().center());
  }
  return dialog;
}

std::unique_ptr<QFileDialog> App::_save_dialog(QWidget* owner, const QString& title,
                                               const QString& suggested, const QString& filters) {
  // The suggestion is split: "/songs/My Song.uge" opens in "/songs", and "My Song.uge" is selected
  // at the end.
  std::unique_ptr<QFileDialog> dialog =
      _file_dialog(owner, title, QFileInfo(suggested).absolutePath(), filters);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  // Overrides the ExistingFiles mode that _file_dialog sets, so a name that does not exist yet can
  // be given.
  dialog->setFileMode(QFileDialog::AnyFile);
  // A typed "tune" comes back as "tune.uge".
  dialog->setDefaultSuffix(QStringLiteral("uge"));
  // The window asks itself, the same way with every dialog.
  dialog->setOption(QFileDialog::DontConfirmOverwrite);
  dialog->selectFile(QFileInfo(suggested).fileName());
  return dialog;
}

void App::_enter() {
  // With nothing focused, or a focused widget that is not a button, the cast gives null and the
  // song is converted.
  if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget())) {
    button->click();
    return;
  }
  _run();
}

void App::_set_icon(QWidget* window) const {
  // A missing or unreadable icon leaves the default one; there is nothing to tell the user.
  if (!QFileInfo(paths_.icon_path).isFile()) return;
  const QIcon icon(paths_.icon_path);
  if (!icon.availableSizes().isEmpty()) window->setWindowIcon(icon);
}

void App::_style() {
  theme::use_fonts();
  // Fusion: a flat base style that takes every colour from the style sheet.
  if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
    // The style is switched only when another one is active, so a second window does not replace
    // it again.
    QApplication::setStyle(QStringLiteral("Fusion"));
  }
  setStyleSheet(theme::style_sheet());
}

void App::_build() {
  auto* window_layout = new QVBoxLayout(this);
  window_layout->setContentsMargins(0, 0, 0, 0);
  window_layout->setSpacing(0);
  // The window takes the size of its contents and cannot be resized.
  window_layout->setSizeConstraint(QLayout::SetFixedSize);

  auto* body = new QFrame;
  body->setProperty(theme::KIND, theme::KIND_FRAME);
  window_layout->addWidget(body);
  QGridLayout* main = new_grid(body, QMargins(12, 8, 12, 8));

  // Each part is parented to the window, which owns it. They are made before the sections are
  // placed, because the grid takes their frames.
  source_ = new MidiSource(this);
  form_ = new SettingsForm(this);
  preview_ = new PreviewPanel(this);
  batch_ = new BatchRunner(this);
  // Each section is built whole and then placed, in this order, which is also the tab order.
  const QMargins section(10, 5, 10, 5);
  // Rows 0 to 8; only row 4 holds two sections side by side, and every other section spans both
  // columns.
  grid(main, _build_header(), 0, 0, Sticky::ew, QMargins(0, 0, 0, 8), 2);
  grid(main, source_->frame(), 1, 0, Sticky::ew, section, 2);
  grid(main, form_->song_info(), 2, 0, Sticky::ew, section, 2);
  grid(main, form_->conversion(), 3, 0, Sticky::ew, section, 2);
  grid(main, form_->timing(), 4, 0, Sticky::nsew, section);
  grid(main, form_->channels(), 4, 1, Sticky::nsew, section);
  grid(main, preview_->frame(), 5, 0, Sticky::ew, section, 2);
  grid(main, _build_run_bar(), 6, 0, Sticky::ew, QMargins(0, 10, 0, 2), 2);
  grid(main, separator(), 7, 0, Sticky::ew, QMargins(0, 8, 0, 2), 2);
  grid(main, _build_footer(), 8, 0, Sticky::ew, {}, 2);
  // Connected last: the handlers use all four parts, and _set_status needs the v_status that
  // _build_run_bar makes.
  _connect_parts();
}

void App::_connect_parts() {
  connect(source_, &MidiSource::files_changed, this, &App::_files_changed);
  connect(source_, &MidiSource::browse_clicked, this, &App::_browse);
  connect(form_, &SettingsForm::changed, this, &App::_schedule_preview);
  connect(form_, &SettingsForm::parts_clicked, this, &App::_parts);
  // The dialog's enabled state follows the arrange toggle; before the first Parts there is no
  // dialog to change.
  connect(form_, &SettingsForm::arrange_toggled, this, [this](bool on) {
    if (parts_dialog_ != nullptr) parts_dialog_->setEnabled(on);
  });
  connect(preview_, &PreviewPanel::shown_preview, this, &App::_preview_shown);
  preview_->set_wording(&SettingsForm::in_field_words);
  // With no preview, the form shows no file tempo and zero bars.
  connect(preview_, &PreviewPanel::cleared, this, [this] {
    form_->show_file_tempo(std::nullopt);
    form_->show_bar_count(0);
  });
  connect(batch_, &BatchRunner::done, this,
          [this](int converted, int failed, const QString& folder, const QString& summary) {
            // For example, 3 converted and 1 failed give "Converted 3 of 4 files — see the
            // summary."; the folder can be clicked only when at least one song was written.
            _set_status(
                QStringLiteral("Converted %1 of %2 files").arg(converted).arg(converted + failed) +
                    (failed > 0 ? QStringLiteral(" — see the summary.") : QString()),
                converted > 0 ? folder : QString());
            // busy_ is cleared before several_done is emitted, so whatever handles the summary
            // finds the window free.
            busy_ = false;
            emit several_done(summary);
          });
}

QWidget* App::_build_header() {
  auto* header = new QFrame;
  paint(header, nullptr, BG2);
  QHBoxLayout* head = new_row(header, QMargins(0, 8, 0, 8));
  head->addWidget(
      plain_label(QStringLiteral("TESSIVAR"), FG, BG2, segoe(16, true), QMargins(12, 0, 12, 0)), 0,
      Qt::AlignVCenter);
  head->addWidget(
      plain_label(QStringLiteral("MIDI CONVERTER"), FG2, BG2, segoe(10), QMargins(2, 0, 2, 0)), 0,
      Qt::AlignVCenter);
  auto* strip = new QFrame;
  paint(strip, nullptr, BG2);
  QHBoxLayout* dots = new_row(strip);
  // Four swatches with 2 px on each side, so 4 px lie between neighbours.
  for (const char* colour : {C_GRN, C_YLW, C_ORG, C_BLU}) {
    dots->addSpacing(2);
    dots->addWidget(swatch(colour, 6), 0, Qt::AlignVCenter);
    dots->addSpacing(2);
  }
  head->addSpacing(12);
  head->addWidget(strip, 0, Qt::AlignVCenter);
  head->addSpacing(12);
  head->addStretch(1);
  // The ampersand makes Alt+O the shortcut.
  QPushButton* about = button(QStringLiteral("Ab&out"), theme::KIND_ACCENT);
  about->setObjectName(QStringLiteral("about"));
  connect(about, &QPushButton::clicked, this, &App::_about);
  head->addWidget(about, 0, Qt::AlignVCenter);
  head->addSpacing(6);
  QLabel* version = plain_label(QStringLiteral("v") + QLatin1String(VERSION), FG2, BG2, segoe(8),
                                QMargins(12, 0, 12, 0));
  version->setObjectName(QStringLiteral("version"));
  head->addWidget(version, 0, Qt::AlignVCenter);
  return header;
}

QWidget* App::_build_run_bar() {
  auto* run_bar = new QFrame;
  run_bar->setProperty(theme::KIND, theme::KIND_FRAME);
  QHBoxLayout* run_row = new_row(run_bar);
  // Alt+C converts, as Enter does outside a button.
  QPushButton* run = button(QStringLiteral("  ▶   &Convert  "), theme::KIND_RUN);
  run->setObjectName(QStringLiteral("run"));
  connect(run, &QPushButton::clicked, this, &App::_run);
  run_row->addWidget(run, 0, Qt::AlignVCenter);
  run_row->addSpacing(8);
  QPushButton* save_as = button(QStringLiteral("Sa&ve As…"));
  save_as->setObjectName(QStringLiteral("save_as"));
  // The accessible name drops the ellipsis and the mnemonic marker.
  save_as->setAccessibleName(QStringLiteral("Save As"));
  save_as->setToolTip(QStringLiteral("Convert to a song file of your choice"));
  connect(save_as, &QPushButton::clicked, this, &App::_save_as);
  run_row->addWidget(save_as, 0, Qt::AlignVCenter);
  run_row->addSpacing(8);
  QPushButton* copy = button(QStringLiteral("Cop&y command"));
  copy->setObjectName(QStringLiteral("copy_command"));
  copy->setAccessibleName(QStringLiteral("Copy command"));
  copy->setToolTip(
      QStringLiteral("Put on the clipboard the tessivar-convert command that writes the song "
                     "Convert writes"));
  connect(copy, &QPushButton::clicked, this, &App::_copy_command);
  run_row->addWidget(copy, 0, Qt::AlignVCenter);
  run_row->addSpacing(14);
  // However long the text, the status line takes only the width the row has left.
  v_status = new ElidedLabel(QStringLiteral("Ready."));
  paint(v_status, RUN_FG, nullptr);
  // A click opens the last song's folder; it does nothing while no folder is set.
  connect(v_status, &ClickLabel::clicked, this, &App::_open_song_folder);
  v_status->setObjectName(QStringLiteral("v_status"));
  v_status->setAccessibleDescription(QStringLiteral("Status"));
  v_status->setFont(segoe(9));
  run_row->addWidget(v_status, 1, Qt::AlignVCenter);
  run_row->addSpacing(14);
  // The listen button belongs to the preview but sits at the end of the run bar.
  run_row->addWidget(preview_->listen_button(), 0, Qt::AlignVCenter);
  return run_bar;
}

QWidget* App::_build_footer() {
  auto* footer = new QFrame;
  paint(footer, nullptr, BG);
  QHBoxLayout* foot = new_row(footer);
  QLabel* credit =
      plain_label(QStringLiteral("Made by ") + QLatin1String(AUTHOR), FG2, BG, segoe(8));
  credit->setObjectName(QStringLiteral("credit"));
  foot->addWidget(credit, 0, Qt::AlignVCenter);
  foot->addStretch(1);
  auto* link = new ClickLabel(QString::fromUtf8(BLOG));
  link->setObjectName(QStringLiteral("blog_link"));
  link->setFont(segoe(8));
  paint(link, ACC, BG);
  link->setCursor(Qt::PointingHandCursor);
  connect(link, &ClickLabel::clicked, this, &App::_open_blog);
  foot->addWidget(link, 0, Qt::AlignVCenter);
  return footer;
}

void App::_fix_combo(QComboBox* cb) {
  ui::fix_combo(cb);
}

void App::_browse() {
  const QStringList paths =
      file_chooser_(this, QStringLiteral("Select MIDI file"), _last_folder(),
                    QStringLiteral("MIDI files (*.mid *.midi);;All files (*.*)"));
  // A cancel leaves the chosen files as they were.
  if (!paths.isEmpty()) source_->set_files(paths);
}

QString App::_remembered(const char* key) const {
  // A key never written reads back as an empty string.
  return settings_at(paths_.settings_file)->value(QLatin1String(key)).toString();
}

void App::_remember(const char* key, const QString& value) const {
  settings_at(paths_.settings_file)->setValue(QLatin1String(key), value);
}

QString App::_last_folder() const {
  return _remembered(LAST_FOLDER);
}

void App::open_midi_file(const QString& path) {
  // A relative path resolves against the current folder, and the file need not exist yet; "Café
  // Song.mid" becomes the full path in the start folder.
  source_->set_files({QFileInfo(path).absoluteFilePath()});
}

bool App::open_midi_files(const QStringList& paths) {
  const DroppedFiles dropped = midi_files_in(paths);
  // False leaves a drop unaccepted in dropEvent.
  if (dropped.files.isEmpty()) return false;
  source_->set_files(dropped.files, dropped.unreadable);
  return true;
}

void App::_files_changed() {
  const QStringList& files = source_->files();
  // The status of the last song belongs to the last file.
  if (!files.isEmpty() && files != status_files_) {
    status_files_ = files;
    _set_status(QStringLiteral("Ready."));
  }
  form_->set_several_files(files.size() > 1);
  // Only a single file names the song; "/music/My Tune.midi" gives "My Tune". Several files switch
  // the form to its several-files mode instead.
  if (files.size() == 1 && !source_->typing()) {
    form_->set_song_name(QString::fromStdString(base_name(files.front().toStdString())));
  }
  if (!files.isEmpty() && !source_->typing()) {
    // The folder kept is that of the first file, and Browse starts there next time.
    _remember(LAST_FOLDER, QFileInfo(files.front()).absolutePath());
  }
  // The Parts list is refreshed before the preview is scheduled for the new files.
  _refresh_parts();
  _schedule_preview();
}

void App::_set_status(const QString& text, const QString& folder) {
  // An empty folder gives an arrow cursor and no hint, and a click on the status then opens
  // nothing.
  song_folder_ = folder;
  v_status->setCursor(folder.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  v_status->set_hint(folder.isEmpty() ? QString()
                                      : QStringLiteral("Open the folder that holds the song"));
  v_status->setText(text);
}

void App::_open_song_folder() {
  if (!song_folder_.isEmpty()) url_opener_(QUrl::fromLocalFile(song_folder_));
}

void App::_open_blog() {
  url_opener_(QUrl(QString::fromUtf8(BLOG)));
}

void App::dragEnterEvent(QDragEnterEvent* event) {
  // The drag is taken only when every item is a local file or folder; whether it holds MIDI files
  // is checked at the drop.
  if (!dropped_paths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void App::dropEvent(QDropEvent* event) {
  const QStringList paths = dropped_paths(event->mimeData());
  // The drop is accepted only when it opened at least one MIDI file.
  if (paths.isEmpty() || !open_midi_files(paths)) return;
  event->acceptProposedAction();
}

}  // namespace tessivar
