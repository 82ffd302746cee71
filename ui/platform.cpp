#include "ui/platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef TESSIVAR_RESOURCE_RELDIR
#define TESSIVAR_RESOURCE_RELDIR "../share/tessivar"
#endif

namespace tessivar::platform {

QString executable_dir() {
  return QCoreApplication::applicationDirPath();
}

QString resource_dir() {
  return resource_dir_for(executable_dir());
}

QString resource_dir_for(const QString& exe_dir) {
  const QDir exe(exe_dir);
  if (QFileInfo::exists(exe.filePath(QStringLiteral("tessivar.ico")))) return exe.path();
  return QDir::cleanPath(exe.filePath(QStringLiteral(TESSIVAR_RESOURCE_RELDIR)));
}

void open_url(const QUrl& url) {
  QDesktopServices::openUrl(url);
}

std::filesystem::path to_path(const QString& path) {
#ifdef _WIN32
  return std::filesystem::path(path.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

}  // namespace tessivar::platform
