/*
 * Gathers what differs between operating systems: where the executable and its data files are, the
 * command line as Unicode text, opening a web address, and turning a QString into a
 * std::filesystem path. resource_dir is resource_dir_for applied to executable_dir; the latter
 * takes any folder.
 */
#include "ui/platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

#ifndef TESSIVAR_RESOURCE_RELDIR
// Used only when the icon is not beside the executable; a build can define its own before this.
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
  // cleanPath folds the "..": an executable in /usr/bin gives /usr/share/tessivar.
  return QDir::cleanPath(exe.filePath(QStringLiteral(TESSIVAR_RESOURCE_RELDIR)));
}

QStringList arguments(int argc, char** argv) {
  QStringList list;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int count = 0;
  // argc and argv go unused here: the whole command line is read again in UTF-16; if that fails
  // the list stays empty.
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr) {
    for (int i = 0; i < count; ++i) list << QString::fromWCharArray(wide[i]);
    // The array CommandLineToArgvW returns is freed with LocalFree.
    LocalFree(wide);
  }
#else
  // Each argument is decoded from the local 8-bit encoding.
  for (int i = 0; i < argc; ++i) list << QFile::decodeName(argv[i]);
#endif
  return list;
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
