#include <QApplication>

#include "ui/app.h"
#include "ui/theme.h"

int main(int argc, char** argv) {
  // The program takes no arguments: Qt sees only the program name.
  (void)argc;
  int qt_argc = 1;
  QApplication application(qt_argc, argv);
  tessivar::theme::use_fonts();
  tessivar::App window;
  window.show();
  return QApplication::exec();
}
