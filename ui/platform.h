#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <filesystem>

// Everything that differs between operating systems, in one place.
namespace tessivar::platform {

// The folder of the running executable.
QString executable_dir();

// Where the program's shipped data files are: the executable's folder when the icon is
// there (build tree, or a Windows-style install), else the installed share folder.
QString resource_dir();
// The same for an executable in `exe_dir`.
QString resource_dir_for(const QString& exe_dir);

// The program's command line, program name first. On Windows it is read from the system in
// UTF-16, since `argv` there holds only what the ANSI code page can spell.
QStringList arguments(int argc, char** argv);

// Opens a web address in the user's default browser.
void open_url(const QUrl& url);

// A path as the standard library needs it (wide on Windows, local 8-bit elsewhere).
std::filesystem::path to_path(const QString& path);

}  // namespace tessivar::platform
