/*
 * Sets up a batch conversion. It names each song after its input, wraps the per-file conversion
 * for the batch dialog's worker thread, and relays the dialog's counts and summary through done
 * once the dialog finishes. A single SongTargets object is shared by every call, so each song is
 * checked against the batch's inputs and the songs written before it.
 */
#include "ui/batch/batch_runner.h"

#include <QDir>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "settings/fields.h"
#include "songfile/targets.h"
#include "ui/batch/batch_dialog.h"
#include "ui/platform.h"

namespace tessivar {

QString song_file_for(const QString& midi_path) {
  // Only the base name is kept, not the folder, so the song lands in whatever folder the caller
  // joins it with.
  return QString::fromStdString(base_name(midi_path.toStdString())) + QStringLiteral(".uge");
}

BatchRunner::BatchRunner(QWidget* window) : QObject(window), window_(window) {}

void BatchRunner::run(const QStringList& files, const QStringList& unreadable,
                      const ConversionSettings& cfg, const QString& out_dir,
                      const QString& shown_dir) {
  // No song may land on an input of the batch, nor on a song written earlier in it.
  std::vector<std::filesystem::path> inputs;
  for (const QString& file : files) inputs.push_back(platform::to_path(file));
  // Held by shared_ptr because the lambda is copied into the dialog and runs on its worker thread
  // long after run returns.
  auto targets = std::make_shared<songfile::SongTargets>(inputs);
  auto* batch = new BatchDialog(
      files,
      [cfg, out_dir, shown_dir, targets](const QString& input) {
        const QString file = song_file_for(input);
        const Conversion conversion = convert_batch_file(
            {platform::to_path(input), platform::to_path(QDir(out_dir).filePath(file)),
             std::nullopt, std::nullopt},
            cfg, *targets);
        // shown_dir is joined by plain concatenation, so it must end in a separator, as "output/"
        // does; an empty shown_dir gives the full native path instead.
        QString shown = shown_dir.isEmpty() ? QDir::toNativeSeparators(QDir(out_dir).filePath(file))
                                            : shown_dir + file;
        for (const std::string& warning : conversion_warnings(cfg, conversion.report)) {
          shown += QStringLiteral("\n    ⚠ warning: ") + QString::fromStdString(warning);
        }
        return shown;
      },
      window_);
  // The dialog deletes itself when closed; afterwards run's only link to it is the all_done
  // lambda.
  batch->setAttribute(Qt::WA_DeleteOnClose);
  for (const QString& entry : unreadable) batch->add_failure(entry);
  connect(batch, &BatchDialog::all_done, this, [this, batch, out_dir] {
    emit done(batch->converted(), batch->failed(), out_dir, batch->summary());
  });
  batch->start();
}

}  // namespace tessivar
