#include "ui/constants.h"

#include <QDir>

#include "ui/platform.h"

namespace tessivar {

QString APP_DIR() {
  return platform::executable_dir();
}

QString OUT_DIR() {
  return QDir(APP_DIR()).filePath(QStringLiteral("output"));
}

QString ICON_PATH() {
  return QDir(platform::resource_dir()).filePath(QStringLiteral("tessivar.ico"));
}

}  // namespace tessivar
