#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "settings/settings.h"

class QWidget;

namespace tessivar {

// The song file a MIDI file converts to, as both programs name it: its base name, ".uge".
QString song_file_for(const QString& midi_path);

// Converts several MIDI files into one folder, each song named after its own file as the
// command line names them, with the batch dialog's progress and summary.
class BatchRunner : public QObject {
  Q_OBJECT

 public:
  // `window` owns the dialog.
  explicit BatchRunner(QWidget* window);

  // Converts `files` into `out_dir`, each shown in the summary under `shown_dir` (empty: the
  // folder itself). `unreadable` are entries of a dropped folder that could not be read, each
  // "name: why", listed as failures.
  void run(const QStringList& files, const QStringList& unreadable, const ConversionSettings& cfg,
           const QString& out_dir, const QString& shown_dir);

 signals:
  // Every file converted, failed or cancelled; `summary` is what the summary shows.
  void done(int converted, int failed, const QString& out_dir, const QString& summary);

 private:
  QWidget* window_;
};

}  // namespace tessivar
