#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "ui/constants.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tessivar {

class ArrangeSwitch;
class ClickLabel;
class ElidedLabel;
class ExpandedPreview;
class IntSpinBox;
class Listener;
class PartsDialog;
class PianoRoll;
class Previewer;
class ReportDialog;
struct ConversionSettings;
struct PreviewData;

// Keys of what the window keeps between runs: the folder of the last MIDI file chosen, where
// Browse starts, and the folder of the last song saved with Save As, where it starts next.
inline constexpr char LAST_FOLDER[] = "last_folder";
inline constexpr char SAVE_FOLDER[] = "save_folder";

// The items of the Tempo and Engine choices, in the order shown.
enum TempoItem { TEMPO_EXACT, TEMPO_STEADY, TEMPO_TIMER };
enum EngineItem { ENGINE_HUGEDRIVER, ENGINE_GBSTUDIO };

// The heading over the octave fields: plain, a note-code shift; arranged, a shift from the
// written pitch.
inline constexpr char OCTAVE_HEADING[] = "Octave";
inline constexpr char ARRANGED_OCTAVE_HEADING[] = "\u00b1 Written";

// The MIDI file field holds one path, or several each in double quotes.
QStringList split_midi_paths(const QString& text);
QString join_midi_paths(const QStringList& paths);

// Where the window reads its icon, writes its songs and keeps what it remembers between runs.
// The defaults are the program constants and the system's settings store; tests point them at
// temporary files.
struct AppPaths {
  QString out_dir = OUT_DIR();
  QString icon_path = ICON_PATH();
  QString music_dir = MUSIC_DIR();    // for songs when out_dir cannot be created or written
  QString settings_file = QString();  // an INI file; empty for the system's own place
};

// The program's one window: every conversion setting as a field at its default, the Convert
// command, the About dialog and the footer link.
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

  void _update_bpm();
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
  // One builder per section of the window; each returns the section, for _build to place.
  QWidget* _build_header();
  QWidget* _build_source();
  QWidget* _build_song_info(const ConversionSettings& defaults);
  // The Plain / Arranged switch and the options of the arranged conversion beside it.
  QWidget* _build_conversion();
  QWidget* _build_timing(const ConversionSettings& defaults);
  QWidget* _build_channels(const ConversionSettings& defaults);
  QWidget* _build_preview();
  QWidget* _build_run_bar();
  QWidget* _build_footer();
  // Connects every field that changes the song to the preview.
  void _watch_fields();
  // The fields as conversion settings, without the threshold rule. Throws Error for a number
  // field that does not read as a whole number.
  ConversionSettings _read_settings() const;
  // The settings after the checks of Convert, each failure shown in its dialog; none then.
  std::optional<ConversionSettings> _checked_settings();
  // The folder Convert writes to, made when needed; empty, after a dialog, when none can be.
  QString _song_dir();
  void _run_several(const QStringList& files);
  // Converts one file to `uge_path` and says so in the status line as `shown_as`.
  void _write_song(const QString& path, const QString& uge_path, const ConversionSettings& cfg,
                   const QString& shown_as);
  void _arrange_toggled(bool on);
  // The Parts dialog lists the parts of the file previewed; another file puts each on Auto.
  void _refresh_parts();
  // The estimate of Ticks / Row, or with Arrange the MIDI file's own tempo.
  void _show_bpm();
  void _schedule_preview();
  void _show_preview(const PreviewData& data);
  void _fill_expanded();
  // The song's size and the warnings of the song previewed, beside the report line.
  void _show_size();
  // The warnings of the song previewed, as the command line prints them.
  QStringList _warnings() const;
  // Opens the whole report in a window of its own.
  void _show_report();
  void _fill_report();
  // Listen reads "Stop" while the song plays.
  void _show_listening(bool on);
  void _set_midi_file(const QString& path);
  void _set_midi_files(const QStringList& paths);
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

  AppPaths paths_;
  FilesChooser file_chooser_;
  SaveChooser save_chooser_;
  UrlOpener url_opener_;
  QString song_folder_;  // the folder of the last song saved, opened by a click on the status

  QLineEdit* midi_path = nullptr;
  QLineEdit* v_name = nullptr;
  QLineEdit* v_artist = nullptr;
  QLineEdit* v_comment = nullptr;
  IntSpinBox* v_tpr = nullptr;
  IntSpinBox* v_p1thr = nullptr;
  IntSpinBox* v_p2thr = nullptr;
  IntSpinBox* v_p1oct = nullptr;
  QComboBox* v_p1duty = nullptr;
  IntSpinBox* v_p1vol = nullptr;
  IntSpinBox* v_p2oct = nullptr;
  QComboBox* v_p2duty = nullptr;
  IntSpinBox* v_p2vol = nullptr;
  IntSpinBox* v_woct = nullptr;
  QComboBox* v_wform = nullptr;
  QComboBox* v_wlevel = nullptr;
  QLabel* lbl_bpm = nullptr;
  ElidedLabel* v_status = nullptr;
  ArrangeSwitch* v_arrange = nullptr;
  // The arranged conversion's own options, enabled while Arrange is on. A new option is a new
  // cell of arranged_grid_: two rows, filled column by column from the left.
  QWidget* arranged_options = nullptr;
  QGridLayout* arranged_grid_ = nullptr;
  QComboBox* v_tempo = nullptr;   // Exact, Steady, Timer
  QComboBox* v_engine = nullptr;  // hUGEDriver, GB Studio
  QCheckBox* v_arpeggio = nullptr;
  QCheckBox* v_normalise = nullptr;
  QPushButton* v_parts = nullptr;
  PartsDialog* parts_dialog_ = nullptr;  // made at the first Parts
  QString parts_file_;                   // the file it lists
  QCheckBox* v_fit = nullptr;
  QCheckBox* v_once = nullptr;
  // The octave fields hold the plain conversion's note-code shifts, or with Arrange the shift
  // from the written pitch; each meaning keeps its values while the other is shown.
  QLabel* lbl_octave = nullptr;
  std::array<QString, 3> other_octaves_;
  PianoRoll* preview_roll = nullptr;
  ElidedLabel* lbl_report = nullptr;
  ClickLabel* lbl_size = nullptr;
  QPushButton* listen_button = nullptr;

  Previewer* previewer_ = nullptr;
  std::shared_ptr<const PreviewData> preview_;  // the one shown, for Listen and the BPM label
  Listener* listener_ = nullptr;                // made at the first Listen
  ExpandedPreview* expanded_ = nullptr;         // made at the first Expand
  ReportDialog* report_dialog_ = nullptr;       // made at the first Details
  QTimer* playhead_ = nullptr;
};

}  // namespace tessivar
