// The Convert command: checks the fields, gathers the settings, writes the song.
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryFile>
#include <QUrl>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/error.h"
#include "conversion/conversion.h"
#include "settings/command_line.h"
#include "settings/fields.h"
#include "settings/settings.h"
#include "songfile/targets.h"
#include "ui/app.h"
#include "ui/batch/batch_runner.h"
#include "ui/platform.h"
#include "ui/wait.h"
#include "ui/widgets.h"

namespace tessivar {

namespace {

// Creates `dir` when needed and checks that a file can be made in it; the reason when not. A
// real file is made, since permissions alone do not tell (the administrator ignores them, a
// read-only medium does not show in them).
QString usable_folder(const QString& dir) {
  std::error_code ec;
  const std::filesystem::path folder = platform::to_path(dir);
  // create_directories may succeed without a folder existing at that path when the path is an
  // existing file, so is_directory is checked as well and reports not_a_directory.
  std::filesystem::create_directories(folder, ec);
  if (!ec && !std::filesystem::is_directory(folder, ec)) {
    ec = std::make_error_code(std::errc::not_a_directory);
  }
  if (ec) return QString::fromLocal8Bit(ec.message());
  // The XXXXXX part becomes a unique name; QTemporaryFile removes the probe by default when it
  // goes out of scope, so nothing stays behind.
  QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".tessivar-probe-XXXXXX")));
  if (!probe.open()) return probe.errorString();
  return QString();
}

}  // namespace

void App::_error_box(const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
  box.exec();
}

// Returns the settings, or nullopt after exactly one error box. A threshold error is titled
// "Error", and any other Error from reading or checking the fields is titled "Input Error".
std::optional<ConversionSettings> App::_checked_settings() {
  try {
    // The thresholds are compared before any other field is read.
    if (!form_->arranged()) {
      const auto [p1, p2] = form_->thresholds();
      try {
        check_thresholds(p1, p2);
      } catch (const Error& e) {
        _error_box(QStringLiteral("Error"), QString::fromUtf8(e.what()));
        return std::nullopt;
      }
    }
    const ConversionSettings cfg = _read_settings();
    _check_bars(cfg);
    return cfg;
  } catch (const Error& e) {
    _error_box(QStringLiteral("Input Error"), QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

// An empty result means neither folder took a probe file, and the user has already seen both
// reasons.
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

void App::_run() {
  // While a conversion or batch is in flight, another command is ignored; busy_ is set by
  // _write_song and _run_several.
  if (busy_) return;
  const QStringList files = source_->files();
  // Two or more files go to the batch dialog; zero or one take the single-file path below.
  if (files.size() > 1) {
    _run_several(files);
    return;
  }
  // value(0) gives an empty string for an empty list, which the check below rejects.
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
  // The status shows "output/<song>" for the program's own folder, and the full native path when
  // the music folder fallback was used.
  _write_song(path, uge_path, *cfg,
              out_dir == paths_.out_dir ? QStringLiteral("output/") + song_file
                                        : QDir::toNativeSeparators(uge_path));
}

void App::_run_several(const QStringList& files) {
  std::optional<ConversionSettings> cfg = _checked_settings();
  if (!cfg) return;
  const QString out_dir = _song_dir();
  if (out_dir.isEmpty()) return;
  _set_status(QStringLiteral("Converting %1 files…").arg(files.size()));
  busy_ = true;
  // The summary prefix follows the same choice: "output/" for the program's own folder, and empty
  // for the fallback, where BatchRunner shows full native paths.
  batch_->run(files, source_->unreadable(), *cfg, out_dir,
              out_dir == paths_.out_dir ? QStringLiteral("output/") : QString());
}

void App::_save_as() {
  if (busy_) return;
  const QStringList files = source_->files();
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
  const QString uge_path = _ask_save_path(path);
  if (uge_path.isEmpty()) return;
  // Remembered before writing, so even a failed conversion opens the next save dialog in this
  // folder.
  _remember(SAVE_FOLDER, QFileInfo(uge_path).absolutePath());
  _write_song(path, uge_path, *cfg, QDir::toNativeSeparators(uge_path));
}

QString App::_ask_save_path(const QString& midi) {
  QString folder = _remembered(SAVE_FOLDER);
  // The Save As folder comes first; the last opened folder is the fallback.
  if (folder.isEmpty()) folder = _remembered(LAST_FOLDER);
  const QString suggested = QDir(folder).filePath(song_file_for(midi));
  QString uge_path = save_chooser_(this, QStringLiteral("Save song as"), suggested,
                                   QStringLiteral("hUGETracker songs (*.uge);;All files (*.*)"));
  if (uge_path.isEmpty()) return QString();
  const QString shown = QDir::toNativeSeparators(QFileInfo(uge_path).fileName());
  if (QFileInfo(uge_path).isDir()) {
    // Not "<folder>.uge" beside it: the user chose a folder, not a name.
    _error_box(QStringLiteral("Error"),
               QStringLiteral("%1 is a folder. Choose a name for the song in it.").arg(shown));
    return QString();
  }
  // A suffix is added only when none is given: "tune" becomes "tune.uge", while "tune.txt" is kept
  // as chosen.
  if (QFileInfo(uge_path).suffix().isEmpty()) uge_path += QStringLiteral(".uge");
  // Checked after the suffix is added, so the name tested is the one that would actually be
  // written.
  if (songfile::writes_over(platform::to_path(uge_path), platform::to_path(midi))) {
    _error_box(QStringLiteral("Error"),
               QStringLiteral("%1: this is the MIDI file you are converting. Choose another name "
                              "for the song.")
                   .arg(shown));
    return QString();
  }
  if (!QFileInfo::exists(uge_path)) return uge_path;
  QMessageBox ask(QMessageBox::Question, QStringLiteral("Replace"),
                  QStringLiteral("%1 already exists. Replace it?")
                      .arg(QDir::toNativeSeparators(QFileInfo(uge_path).fileName())),
                  QMessageBox::Yes | QMessageBox::No, this);
  // No is the default, so pressing Enter does not replace a file.
  ask.setDefaultButton(QMessageBox::No);
  ask.exec();
  // Closing the box without choosing counts as No.
  return ask.clickedButton() == ask.button(QMessageBox::Yes) ? uge_path : QString();
}

void App::_copy_command() {
  const QStringList files = source_->files();
  if (files.size() != 1 || !QFileInfo(files.front()).isFile()) {
    _set_status(files.size() > 1 ? QStringLiteral("Copy command takes a single MIDI file.")
                                 : QStringLiteral("Please select a valid MIDI file."));
    return;
  }
  std::optional<ConversionSettings> cfg = _checked_settings();
  if (!cfg) return;
  // Absolute so the copied command works from any working directory.
  const QString file = QFileInfo(files.front()).absoluteFilePath();
  QGuiApplication::clipboard()->setText(
      QString::fromStdString(convert_command(*cfg, file.toStdString())));
  _set_status(QStringLiteral("Command copied to the clipboard."));
}

void App::_write_song(const QString& path, const QString& uge_path, const ConversionSettings& cfg,
                      const QString& shown_as) {
  const QString converting = QStringLiteral("Converting…");
  _set_status(converting);
  // repaint draws now rather than at the next event-loop pass, so "Converting…" shows even for a
  // quick file.
  v_status->repaint();  // drawn before the work starts, however short it is
  QString failure;
  std::optional<Conversion> conversion;
  // Set before the conversion because run_waiting keeps the window responsive; commands fired
  // meanwhile are then ignored by _run and _save_as.
  busy_ = true;
  try {
    // _run builds uge_path itself without _ask_save_path's check, so overwriting the input is
    // refused here too.
    if (songfile::writes_over(platform::to_path(uge_path), platform::to_path(path))) {
      throw Error(QDir::toNativeSeparators(uge_path).toStdString() +
                  " is the MIDI file you are converting: the song is not written there.");
    }
    // On a thread of its own: a large file takes seconds, and the window goes on meanwhile.
    conversion = ui::run_waiting(
        [in = platform::to_path(path), out = platform::to_path(uge_path), cfg] {
          return convert_file(in, out, cfg);
        },
        [this, converting](int ms) {
          // The callback gets elapsed milliseconds: 1500 shows "Converting…  1.5 s", with one
          // decimal.
          _set_status(converting + QStringLiteral("  %1 s").arg(ms / 1000.0, 0, 'f', 1));
        });
  } catch (const std::exception& e) {  // tessivar::Error, filesystem errors, bad_alloc
    failure = QString::fromUtf8(e.what());
  } catch (...) {
    failure = QStringLiteral("The conversion failed for an unknown reason.");
  }
  busy_ = false;
  // conversion stays empty only when an exception was caught, so failure holds the reason here.
  if (!conversion) {
    _error_box(QStringLiteral("Conversion Error"), failure);
    _set_status(QStringLiteral("Error — see dialog."));
    return;
  }
  _set_status(QStringLiteral("Saved  →  ") + shown_as, QFileInfo(uge_path).absolutePath());
  // Written as set all the same: stored songs and scripts may rely on the exact bytes. The
  // warnings are those the command line prints for the same file and settings.
  QStringList warnings;
  for (const std::string& warning : conversion_warnings(cfg, conversion->report)) {
    warnings << QString::fromStdString(warning);
  }
  // Whether Fit one bank is offered depends only on the size report, not on which warnings fired.
  if (!warnings.isEmpty()) _warn_after_convert(warnings, !conversion->report.size.fits_one_bank());
}

void App::_warn_after_convert(const QStringList& warnings, bool past_one_bank) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"),
                  QStringLiteral("The song is saved, with these warnings:\n\n") +
                      warnings.join(QLatin1Char('\n')),
                  QMessageBox::Ok, this);
  // A song past one bank is what Fit one bank is for; offered only where it is off.
  QPushButton* fit = nullptr;
  // The button is added only for a song past one bank while Fit one bank is off, and its text
  // follows the Arrange switch.
  if (past_one_bank && !form_->fit_on()) {
    fit = box.addButton(form_->arranged() ? QStringLiteral("Turn on Fit one bank")
                                          : QStringLiteral("Arrange with Fit one bank"),
                        QMessageBox::ActionRole);
    fit->setObjectName(QStringLiteral("turn_on_fit"));
  }
  box.exec();
  // Only a click on the added button changes the form; Ok or closing the box leaves it as it is.
  if (fit != nullptr && box.clickedButton() == fit) form_->turn_on_fit();
}

}  // namespace tessivar
