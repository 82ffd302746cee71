/*
 * Derives the program's run-time paths from the executable folder, the resource folder and the
 * user's music location, which falls back to the home folder when the platform reports none.
 */
#include "ui/constants.h"

#include <QDir>
#include <QStandardPaths>

#include "ui/platform.h"

namespace tessivar {

QString APP_DIR() {
  return platform::executable_dir();
}

QString OUT_DIR() {
  return QDir(APP_DIR()).filePath(QStringLiteral("output"));
}

QString MUSIC_DIR() {
  QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  if (music.isEmpty()) music = QDir::homePath();
  return QDir(music).filePath(QStringLiteral("Tessivar"));
}

QString ICON_PATH() {
  return QDir(platform::resource_dir()).filePath(QStringLiteral("tessivar.ico"));
}

}  // namespace tessivar
