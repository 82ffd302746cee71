#include "ui/start.h"

#include <QApplication>
#include <QStringList>

#include "tessivar/version.h"
#include "ui/app.h"
#include "ui/platform.h"
#include "ui/theme.h"

namespace tessivar {

int run_program(int argc, char** argv, const std::function<void(App&)>& before_show) {
  const QStringList arguments = platform::arguments(argc, argv);
  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  QApplication application(qt_argc, qt_argv);
  // Lets a Wayland desktop match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName(QString::fromUtf8(APP_ID));
  theme::use_fonts();
  App window;
  if (arguments.size() > 1) window.open_midi_file(arguments.at(1));
  if (before_show) before_show(window);
  window.show();
  return QApplication::exec();
}

}  // namespace tessivar
