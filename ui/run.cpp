// The Convert command: checks the fields, gathers the settings, writes the song.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>
#include <QUrl>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/error.h"
#include "conversion/conversion.h"
#include "settings/choices.h"
#include "settings/command_line.h"
#include "settings/fields.h"
#include "settings/settings.h"
#include "songfile/targets.h"
#include "ui/app.h"
#include "ui/arrange_switch.h"
#include "ui/batch_dialog.h"
#include "ui/parts_dialog.h"
#include "ui/platform.h"
#include "ui/widgets.h"

namespace tessivar {

namespace {

// Parses the field's text with read_int instead of taking the spin box's value. _checked_settings
// turns any Error thrown here into an Input Error box.
std::int64_t read_field(const IntSpinBox* field) {
  return read_int(field->text().toStdString());
}

std::string text_of(const QLineEdit* field) {
  return field->text().toStdString();
}

std::string choice_of(const QComboBox* field) {
  return field->currentText().toStdString();
}

// Creates `dir` when needed and checks that a file can be made in it; the reason when not. A
// real file is made, since permissions alone do not tell (the administrator ignores them, a
// read-only medium does not show in them).
QString usable_folder(const QString& dir) {
  std::error_code ec;
  const std::filesystem::path folder = platform::to_path(dir);
  std::filesystem::create_directories(folder, ec);
  // A path that exists but is not a folder is reported with not_a_directory's message.
  if (!ec && !std::filesystem::is_directory(folder, ec)) {
    ec = std::make_error_code(std::errc::not_a_directory);
  }
  if (ec) return QString::fromLocal8Bit(ec.message());
  // QTemporaryFile fills in the XXXXXX with a unique part and removes the probe file when it goes
  // out of scope.
  QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".tessivar-probe-XXXXXX")));
  // errorString gives the reason the probe could not be made, such as a denied permission or a
  // read-only medium.
  if (!probe.open()) return probe.errorString();
  return QString();
}

// The song file a MIDI file converts to, as both programs name it: its base name, ".uge".
QString song_file_for(const QString& midi_path) {
  // Only the file name is made here; callers join it to the output folder.
  return QString::fromStdString(base_name(midi_path.toStdString())) + QStringLiteral(".uge");
}

}  // namespace

// Text that does not start with a quote is one path as it stands, spaces included. Quoted text
// yields each quoted part, trimmed, and skips empty ones: "a.mid" "" " b.mid" gives a.mid and
// b.mid. Anything outside the quotes is ignored.
QStringList split_midi_paths(const QString& text) {
  const QString trimmed = text.trimmed();
  if (!trimmed.startsWith(QLatin1Char('"'))) {
    return trimmed.isEmpty() ? QStringList() : QStringList{trimmed};
  }
  QStringList paths;
  static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
  for (auto it = quoted.globalMatch(trimmed); it.hasNext();) {
    const QString path = it.next().captured(1).trimmed();
    if (!path.isEmpty()) paths << path;
  }
  return paths;
}

// The inverse of split_midi_paths: a single path goes back bare. Several paths are each quoted and
// joined by spaces, and an empty list gives an empty string.
QString join_midi_paths(const QStringList& paths) {
  if (paths.size() == 1) return paths.front();
  QStringList quoted;
  for (const QString& path : paths) quoted << QLatin1Char('"') + path + QLatin1Char('"');
  return quoted.join(QLatin1Char(' '));
}

void App::_error_box(const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
  box.exec();
}

// Checks nothing beyond what read_field throws. Callers go through _checked_settings for the
// threshold check and the error box.
ConversionSettings App::_read_settings() const {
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
    cfg.arpeggio = v_arpeggio->isChecked();
    cfg.normalise = v_normalise->isChecked();
    // The part map is read only once the parts dialog has been made; otherwise cfg.part_map keeps
    // what a fresh ConversionSettings holds.
    if (parts_dialog_ != nullptr) cfg.part_map = parts_dialog_->map();
    cfg.once = v_once->isChecked();
    cfg.fit = v_fit->isChecked();
  }
  // Arranged, the octave fields are shifts from the written pitch (see _arrange_toggled).
  (cfg.arrange ? cfg.arranged_p1_octave : cfg.p1_octave) = read_field(v_p1oct);
  (cfg.arrange ? cfg.arranged_p2_octave : cfg.p2_octave) = read_field(v_p2oct);
  (cfg.arrange ? cfg.arranged_wave_octave : cfg.wave_octave) = read_field(v_woct);
  // Duty, volume and wave fields are read in both modes.
  cfg.p1_duty = choice_of(v_p1duty);
  cfg.p2_duty = choice_of(v_p2duty);
  cfg.p1_volume = read_field(v_p1vol);
  cfg.p2_volume = read_field(v_p2vol);
  cfg.waveform = choice_of(v_wform);
  cfg.wave_level = choice_of(v_wlevel);
  return cfg;
}

// There are two kinds of error box. A failed threshold comparison is titled Error, while any Error
// thrown reading a field, threshold fields included, is titled Input Error. Both return nothing,
// so callers simply stop.
std::optional<ConversionSettings> App::_checked_settings() {
  try {
    // The thresholds are compared before any other field is read.
    if (!v_arrange->isChecked()) {
      const std::int64_t p1 = read_field(v_p1thr);
      const std::int64_t p2 = read_field(v_p2thr);
      try {
        check_thresholds(p1, p2);
      } catch (const Error& e) {
        _error_box(QStringLiteral("Error"), QString::fromUtf8(e.what()));
        return std::nullopt;
      }
    }
    return _read_settings();
  } catch (const Error& e) {
    _error_box(QStringLiteral("Input Error"), QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

// Tries out_dir, then music_dir. usable_folder creates each folder it tries. When neither folder
// can hold a file, both reasons show in one box, and the empty string tells the caller to stop.
QString App::_song_dir() {
  // The folder beside the program where it may be written (a portable copy, a build tree), else
  // the user's music folder.
  const QString out_failure = usable_folder(paths_.out_dir);
  if (out_failure.isEmpty()) return paths_.out_dir;
  const QString music_failure = usable_folder(paths_.music_dir);
  if (music_failure.isEmpty()) return paths_.music_dir;
  _error_box(QStringLiteral("Error"),
             QStringLiteral("Cannot write songs to %1:\n%2\n\nnor to %3:\n%4")
                 .arg(QDir::toNativeSeparators(paths_.out_dir), out_failure,
                      QDir::toNativeSeparators(paths_.music_dir), music_failure));
  return QString();
}

// Several paths go to the batch; a single path must name an existing file. Settings are checked
// before _song_dir, so a bad field is reported before any folder is created.
void App::_run() {
  const QStringList files = split_midi_paths(midi_path->text());
  if (files.size() > 1) {
    _run_several(files);
    return;
  }
  const QString path = files.value(0);
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    _error_box(QStringLiteral("Error"), QStringLiteral("Please select a valid MIDI file."));
    return;
  }
  const std::optional<ConversionSettings> cfg = _checked_settings();
  if (!cfg) return;
  const QString out_dir = _song_dir();
  if (out_dir.isEmpty()) return;

  const QString song_file = song_file_for(path);
  const QString uge_path = QDir(out_dir).filePath(song_file);
  // The status shows output/<name> when the song is written beside the program, else the full
  // native path.
  _write_song(path, uge_path, *cfg,
              out_dir == paths_.out_dir ? QStringLiteral("output/") + song_file
                                        : QDir::toNativeSeparators(uge_path));
}

// Settings and folder are checked once for the whole batch. Each file then converts, when the
// dialog runs it, with its own copy of cfg named after that file.
void App::_run_several(const QStringList& files) {
  std::optional<ConversionSettings> checked = _checked_settings();
  if (!checked) return;
  const QString out_dir = _song_dir();
  if (out_dir.isEmpty()) return;
  const ConversionSettings cfg = *checked;
  const bool beside = out_dir == paths_.out_dir;
  // Each song is named after its own MIDI file, as the command line names them.
  auto targets = std::make_shared<songfile::SongTargets>();
  auto* batch = new BatchDialog(
      files,
      [cfg, out_dir, beside, targets](const QString& input) {
        const QString file = song_file_for(input);
        const std::filesystem::path target = platform::to_path(QDir(out_dir).filePath(file));
        targets->check(platform::to_path(input), target);
        ConversionSettings named = cfg;
        named.song_name = base_name(input.toStdString());
        // An input with an empty base name still gets the name untitled, as _read_settings does
        // for an empty name field.
        if (named.song_name.empty()) named.song_name = "untitled";
        const Conversion conversion = convert_file(platform::to_path(input), target, named);
        targets->add(target);
        QString shown = beside ? QStringLiteral("output/") + file
                               : QDir::toNativeSeparators(QDir(out_dir).filePath(file));
        for (const std::string& warning : conversion_warnings(named, conversion.report)) {
          // Each warning goes on its own indented line under the song's line.
          shown += QStringLiteral("\n    ⚠ warning: ") + QString::fromStdString(warning);
        }
        return shown;
      },
      this);
  batch->setAttribute(Qt::WA_DeleteOnClose);
  connect(batch, &BatchDialog::done, this, [this, batch, out_dir] {
    // The folder link is set only when at least one file converted. The count line always shows: 3
    // converted and 1 failed reads "Converted 3 of 4 files — see the summary."
    if (batch->converted() > 0) {
      song_folder_ = out_dir;
      v_status->setCursor(Qt::PointingHandCursor);
      v_status->set_hint(QStringLiteral("Open the folder that holds the songs"));
    }
    v_status->setText(QStringLiteral("Converted %1 of %2 files")
                          .arg(batch->converted())
                          .arg(batch->converted() + batch->failed()) +
                      (batch->failed() > 0 ? QStringLiteral(" — see the summary.") : QString()));
    emit several_done(batch->summary());
  });
  v_status->setText(QStringLiteral("Converting %1 files…").arg(files.size()));
  batch->start();
}

// Takes exactly one file and does not use _song_dir. The folder comes from the save chooser, which
// starts at the remembered save folder, else at the last folder used.
void App::_save_as() {
  const QStringList files = split_midi_paths(midi_path->text());
  const QString path = files.value(0);
  if (files.size() != 1 || !QFileInfo(path).isFile()) {
    _error_box(QStringLiteral("Error"), files.size() > 1
                                            ? QStringLiteral("Save As writes one song: choose "
                                                             "a single MIDI file.")
                                            : QStringLiteral("Please select a valid MIDI file."));
    return;
  }
  const std::optional<ConversionSettings> cfg = _checked_settings();
  if (!cfg) return;
  QString folder = _remembered(SAVE_FOLDER);
  if (folder.isEmpty()) folder = _remembered(LAST_FOLDER);
  const QString suggested = QDir(folder).filePath(song_file_for(path));
  QString uge_path = save_chooser_(this, QStringLiteral("Save song as"), suggested,
                                   QStringLiteral("hUGETracker songs (*.uge);;All files (*.*)"));
  if (uge_path.isEmpty()) return;
  // A name without a suffix gets .uge; a name with any other suffix is kept as typed.
  if (QFileInfo(uge_path).suffix().isEmpty()) uge_path += QStringLiteral(".uge");
  if (QFileInfo::exists(uge_path)) {
    QMessageBox ask(QMessageBox::Question, QStringLiteral("Replace"),
                    QStringLiteral("%1 already exists. Replace it?")
                        .arg(QDir::toNativeSeparators(QFileInfo(uge_path).fileName())),
                    QMessageBox::Yes | QMessageBox::No, this);
    // No is the default, so Enter alone never replaces a file.
    ask.setDefaultButton(QMessageBox::No);
    ask.exec();
    // Closing the box any way other than Yes counts as No.
    if (ask.clickedButton() != ask.button(QMessageBox::Yes)) return;
  }
  // Remembered once the user has agreed and before the write, so the folder is kept even if the
  // conversion then fails.
  _remember(SAVE_FOLDER, QFileInfo(uge_path).absolutePath());
  _write_song(path, uge_path, *cfg, QDir::toNativeSeparators(uge_path));
}

// Problems with the path go to the status line, not a box, but setting errors still raise
// _checked_settings' box. The command gets the file's absolute path.
void App::_copy_command() {
  const QStringList files = split_midi_paths(midi_path->text());
  if (files.size() != 1 || !QFileInfo(files.front()).isFile()) {
    v_status->setText(files.size() > 1 ? QStringLiteral("Copy command takes a single MIDI file.")
                                       : QStringLiteral("Please select a valid MIDI file."));
    return;
  }
  std::optional<ConversionSettings> cfg = _checked_settings();
  if (!cfg) return;
  const QString file = QFileInfo(files.front()).absoluteFilePath();
  QGuiApplication::clipboard()->setText(
      QString::fromStdString(convert_command(*cfg, file.toStdString())));
  v_status->setText(QStringLiteral("Command copied to the clipboard."));
}

void App::_write_song(const QString& path, const QString& uge_path, const ConversionSettings& cfg,
                      const QString& shown_as) {
  v_status->setText(QStringLiteral("Converting…"));
  // repaint and processEvents let "Converting…" appear before convert_file blocks the window's
  // thread.
  v_status->repaint();
  QCoreApplication::processEvents();

  // failed starts true and is cleared only after both the conversion and conversion_warnings
  // return, so an exception from either counts as a failure.
  bool failed = true;
  QString failure;
  std::vector<std::string> warnings;
  try {
    const Conversion conversion =
        convert_file(platform::to_path(path), platform::to_path(uge_path), cfg);
    warnings = conversion_warnings(cfg, conversion.report);
    failed = false;
  } catch (const std::exception& e) {  // tessivar::Error, filesystem errors, bad_alloc
    failure = QString::fromUtf8(e.what());
  } catch (...) {
    failure = QStringLiteral("The conversion failed for an unknown reason.");
  }
  if (failed) {
    _error_box(QStringLiteral("Conversion Error"), failure);
    v_status->setText(QStringLiteral("Error — see dialog."));
    return;
  }
  // On success the status line becomes a link to the song's folder, opened by _open_song_folder.
  song_folder_ = QFileInfo(uge_path).absolutePath();
  v_status->setCursor(Qt::PointingHandCursor);
  v_status->set_hint(QStringLiteral("Open the folder that holds the song"));
  v_status->setText(QStringLiteral("Saved  →  ") + shown_as);

  // Written as set all the same: stored songs and scripts may rely on the exact bytes. The
  // warnings are those the command line prints for the same file and settings.
  if (!warnings.empty()) {
    QStringList lines;
    for (const std::string& warning : warnings) lines << QString::fromStdString(warning);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"),
                    QStringLiteral("The song is saved, with these warnings:\n\n") +
                        lines.join(QLatin1Char('\n')),
                    QMessageBox::Ok, this);
    box.exec();
  }
}

// Does nothing until a song or a batch has been written, since only those set song_folder_.
void App::_open_song_folder() {
  if (!song_folder_.isEmpty()) url_opener_(QUrl::fromLocalFile(song_folder_));
}

}  // namespace tessivar
