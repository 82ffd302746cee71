#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

#include "ui/constants.h"

class QComboBox;
class QFileDialog;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace tessivar {

class ClickLabel;
class ElidedLabel;
class IntSpinBox;
struct ConversionSettings;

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
  // Shows a file-open dialog starting in `folder`; returns the chosen path, or an empty string
  // on cancel.
  using FileChooser = std::function<QString(QWidget* parent, const QString& title,
                                            const QString& folder, const QString& filters)>;
  using UrlOpener = std::function<void(const QUrl&)>;

  explicit App(AppPaths paths = {}, QWidget* parent = nullptr);

  // Native dialogs and the browser cannot be driven from tests; these replace them.
  void set_file_chooser(FileChooser chooser) { file_chooser_ = std::move(chooser); }
  void set_url_opener(UrlOpener opener) { url_opener_ = std::move(opener); }

  // Fills the MIDI file field and the song name as Browse does; a relative path is taken
  // from the current folder.
  void open_midi_file(const QString& path);

  // Qt's own file dialog, where the platform has none, as the default chooser shows it: a window
  // of its own, so that the window's theme does not reach into it.
  static std::unique_ptr<QFileDialog> _file_dialog(QWidget* owner, const QString& title,
                                                   const QString& folder, const QString& filters);

  // Makes a left click give `cb` the keyboard focus, whatever its focus policy.
  static void _fix_combo(QComboBox* cb);

  void _update_bpm();
  void _browse();
  void _run();
  void _about();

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
  QWidget* _build_timing(const ConversionSettings& defaults);
  QWidget* _build_channels(const ConversionSettings& defaults);
  QWidget* _build_run_bar();
  QWidget* _build_footer();
  void _set_midi_file(const QString& path);
  // Enter or Return: a focused button is pressed, anywhere else the song is converted.
  void _enter();
  // The folder Browse starts in: that of the last chosen file, kept between runs.
  QString _last_folder() const;
  void _open_blog();
  void _set_icon(QWidget* window) const;
  void _error_box(const QString& title, const QString& text);
  void _open_song_folder();

  AppPaths paths_;
  FileChooser file_chooser_;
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
};

}  // namespace tessivar
