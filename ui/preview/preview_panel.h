#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "settings/settings.h"

class QPushButton;
class QTimer;
class QWidget;

namespace tessivar {

class ClickLabel;
class ExpandedPreview;
class Listener;
class PianoRoll;
class Previewer;
class ReportDialog;
class ReportLine;
struct PreviewData;

// The Preview section: the piano roll of the song Convert would write, the report line, the
// song's size and warnings, Details, the expanded preview, and Listen with its playhead. It
// shows whatever it is asked to preview, off the window's thread.
class PreviewPanel : public QObject {
  Q_OBJECT

 public:
  // `window` owns the section's own windows (Details, the expanded preview).
  explicit PreviewPanel(QWidget* window);

  QWidget* frame() const { return frame_; }
  // Listen sits in the window's run bar.
  QPushButton* listen_button() const { return listen_button_; }

  // Previews `midi_path` (shown as `file_name`) with `cfg`, once the settings have been calm.
  void request(const std::filesystem::path& midi_path, const QString& file_name,
               const ConversionSettings& cfg);
  // How a conversion's refusal reads in the window (the fields' words for the options').
  void set_wording(std::function<QString(const std::string&)> wording) {
    wording_ = std::move(wording);
  }

  // No song to preview: the roll empties and the report line says `why` as an error (empty:
  // nothing at all).
  void clear(const QString& why);
  // The settings cannot be previewed: `why`, as an error, over the last song shown.
  void show_error(const QString& why);
  // The song shown, if any.
  std::shared_ptr<const PreviewData> shown() const { return preview_; }
  // The warnings of the song shown, as the command line prints them.
  QStringList warnings() const;

  void expand();
  void details();
  // Plays the previewed song, or stops it.
  void listen();
  // Plays the previewed song from a point, as a click on the expanded preview's bar ruler does.
  void listen_from(double seconds);

 signals:
  // The preview and the report line show the latest settings.
  void shown_preview();
  // The song shown went away (another file, no file).
  void cleared();

 private:
  QWidget* build();
  void show(const PreviewData& shown);
  void show_nothing();
  void show_size();
  void fill_report();
  void fill_expanded();
  void make_listener();
  void show_listening(bool on);

  QWidget* window_;
  std::function<QString(const std::string&)> wording_;
  QWidget* frame_ = nullptr;
  QString file_name_;
  PianoRoll* roll_ = nullptr;
  ReportLine* report_ = nullptr;
  ClickLabel* size_ = nullptr;
  QPushButton* listen_button_ = nullptr;
  Previewer* previewer_ = nullptr;
  std::shared_ptr<const PreviewData> preview_;  // the one shown, for Listen
  Listener* listener_ = nullptr;                // made at the first Listen
  ExpandedPreview* expanded_ = nullptr;         // made at the first Expand
  QString expanded_file_;                       // the file whose music it opened on
  ReportDialog* report_dialog_ = nullptr;       // made at the first Details
  QTimer* playhead_ = nullptr;
};

}  // namespace tessivar
