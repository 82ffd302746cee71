#pragma once

#include <QString>

#include "tessivar/version.h"  // VERSION, AUTHOR, BLOG

// The program constants known only at run time; the window reads them once, at construction.
namespace tessivar {

// The folder holding the running executable.
QString APP_DIR();
// APP_DIR/output: where converted songs are written.
QString OUT_DIR();
// The window icon: tessivar.ico in the resource folder (see platform::resource_dir).
QString ICON_PATH();

}  // namespace tessivar
