#pragma once

#include <QString>

#include "tessivar/version.h"  // VERSION, AUTHOR, BLOG

// The program constants known only at run time; the window reads them once, at construction.
namespace tessivar {

// The folder holding the running executable.
QString APP_DIR();
// APP_DIR/output: where converted songs are written, when the program may write there.
QString OUT_DIR();
// The user's music folder joined with "Tessivar": where songs go when OUT_DIR cannot take them
// (an install in a folder only the administrator may write).
QString MUSIC_DIR();
// The window icon: tessivar.ico in the resource folder (see platform::resource_dir).
QString ICON_PATH();

}  // namespace tessivar
