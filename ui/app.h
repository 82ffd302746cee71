#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "settings/settings.h"
#include "ui/constants.h"
#include "ui/form/midi_source.h"
#include "ui/form/settings_form.h"

class QComboBox;
class QFileDialog;

namespace tessivar {

class BatchRunner;
class ElidedLabel;
class PartsDialog;
class PreviewPanel;

// Keys of what the window keeps between runs: the folder of the last MIDI file chosen, where
// Browse starts, and the folder of the last song saved with Save As, where it starts next.
inline constexpr char LAST_FOLDER[] = "last_folder";
inline constexpr char SAVE_FOLDER[] = "save_folder";

// Where the window reads its icon, writes its songs and keeps what it remembers between runs.
// The defaults are the program constants and the system's settings store; tests point them at
// temporary files.
struct AppPaths {
  QString out_dir = OUT_DIR();
  QString icon_path = ICON_PATH();
  QString music_dir = MUSIC_DIR();    // for songs when out_dir cannot be created or written
  QString settings_file = QString();  // an INI file; empty for the system's own place
};

// The program's one window. Its parts each do one job: the MIDI source (the files chosen), the
// settings form, the preview panel, the Parts dialog and the batch runner; the window holds the
// commands (Convert, Save As, Copy command, Parts, About) and connects the parts.
class App : public QWidget {
  Q_OBJECT

 public:
  // Shows a file-open dialog for one or several files; returns those chosen, none on cancel.
  using FilesChooser = std::function<QStringList(QWidget* parent, const QString& title,
                                                 const QString& folder, const QString& filters)>;
  // Shows a file-save dialog starting at `suggested` (a folder and a file name); returns the
  // path chosen, or an empty string on cancel. Replacing an existing file is asked afterwards.
  using SaveChooser = std::function<QString(QWidget* parent, const QString& title,
                                            const QString& suggested, const QString& filters)>;
  using UrlOpener = std::function<void(const QUrl&)>;

  explicit App(AppPaths paths = {}, QWidget* parent = nullptr);

  // Native dialogs and the browser cannot be driven from tests; these replace them.
  void set_file_chooser(FilesChooser chooser) { file_chooser_ = std::move(chooser); }
  void set_save_chooser(SaveChooser chooser) { save_chooser_ = std::move(chooser); }
  void set_url_opener(UrlOpener opener) { url_opener_ = std::move(opener); }

  // Fills the MIDI file field and the song name as Browse does; a relative path is taken
  // from the current folder.
  void open_midi_file(const QString& path);
  // Several files, or the MIDI files in a folder, as a drop gives them; false when that makes
  // no MIDI file.
  bool open_midi_files(const QStringList& paths);

  // Qt's own file dialog, where the platform has none, as the default chooser shows it: a window
  // of its own, so that the window's theme does not reach into it.
  static std::unique_ptr<QFileDialog> _file_dialog(QWidget* owner, const QString& title,
                                                   const QString& folder, const QString& filters);
  // The same for saving, with `suggested` as the folder and the file name.
  static std::unique_ptr<QFileDialog> _save_dialog(QWidget* owner, const QString& title,
                                                   const QString& suggested,
                                                   const QString& filters);

  // Makes a left click give `cb` the keyboard focus, whatever its focus policy.
  static void _fix_combo(QComboBox* cb);

  void _browse();
  void _run();
  // Convert to a file chosen in a dialog.
  void _save_as();
  // Puts on the clipboard the tessivar-convert command that writes the song Convert writes.
  void _copy_command();
  // Opens the Parts dialog for the chosen file.
  void _parts();
  void _about();
  // Plays the previewed song, or stops it.
  void _listen();
  // Plays the previewed song from a point, as a click on the expanded preview's bar ruler does.
  void _listen_from(double seconds);
  // Opens the preview in a resizable window of its own.
  void _expand_preview();

 signals:
  // The preview and the report line show the latest settings.
  void preview_shown();
  // Several files were converted; `summary` is what the summary shows.
  void several_done(const QString& summary);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void _style();
  void _build();
  QWidget* _build_header();
  QWidget* _build_run_bar();
  QWidget* _build_footer();
  void _connect_parts();
  // The form's settings with the Parts dialog's map. Throws Error as SettingsForm::settings.
  ConversionSettings _read_settings() const;
  // Throws Error, as the conversion would, for a loop or end bar the file has not, in the
  // fields' words.
  void _check_bars(const ConversionSettings& cfg) const;
  // The settings after the checks of Convert, each failure shown in its dialog; none then.
  std::optional<ConversionSettings> _checked_settings();
  // The folder Convert writes to, made when needed; empty, after a dialog, when none can be.
  QString _song_dir();
  void _run_several(const QStringList& files);
  // The path Save As writes, asked of the user; empty when there is none to write.
  QString _ask_save_path(const QString& midi);
  // Converts one file to `uge_path` and says so in the status line as `shown_as`.
  void _write_song(const QString& path, const QString& uge_path, const ConversionSettings& cfg,
                   const QString& shown_as);
  // The warnings after Convert; one that the song does not fit a bank offers Fit one bank.
  void _warn_after_convert(const QStringList& warnings, bool past_one_bank);
  // Another file chosen: the last song's status goes, the name follows, the preview too.
  void _files_changed();
  // The Parts dialog lists the parts of the file previewed; another file puts each on Auto.
  void _refresh_parts();
  void _schedule_preview();
  void _preview_shown();
  // Enter or Return: a focused button is pressed, anywhere else the song is converted.
  void _enter();
  // The folder Browse starts in: that of the last chosen file, kept between runs.
  QString _last_folder() const;
  // What the window keeps between runs, by key.
  QString _remembered(const char* key) const;
  void _remember(const char* key, const QString& value) const;
  void _open_blog();
  void _set_icon(QWidget* window) const;
  void _error_box(const QString& title, const QString& text);
  void _open_song_folder();
  void _set_status(const QString& text, const QString& folder = {});

  AppPaths paths_;
  FilesChooser file_chooser_;
  SaveChooser save_chooser_;
  UrlOpener url_opener_;
  QString song_folder_;       // the folder of the last song saved, opened by a click on the status
  QStringList status_files_;  // the files the status speaks of
  bool busy_ = false;         // a conversion runs: the commands wait for it

  MidiSource* source_ = nullptr;
  SettingsForm* form_ = nullptr;
  PreviewPanel* preview_ = nullptr;
  BatchRunner* batch_ = nullptr;
  PartsDialog* parts_dialog_ = nullptr;  // made at the first Parts
  QString parts_file_;                   // the file it lists
  ElidedLabel* v_status = nullptr;
};

}  // namespace tessivar
