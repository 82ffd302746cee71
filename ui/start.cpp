#include "ui/start.h"

#include <QApplication>

#include "ui/app.h"
#include "ui/theme.h"

namespace tessivar {

int run_program(char* program_name, const std::function<void(App&)>& before_show) {
  int qt_argc = 1;
  char* qt_argv[] = {program_name, nullptr};
  QApplication application(qt_argc, qt_argv);
  theme::use_fonts();
  App window;
  if (before_show) before_show(window);
  window.show();
  return QApplication::exec();
}

}  // namespace tessivar
