// The program's start-up, ended at the window's first paint: what `hyperfine` times.
// Same steps as app/main.cpp; no arguments are read.
#include <QApplication>
#include <QEvent>
#include <QTimer>

#include "ui/app.h"
#include "ui/theme.h"

namespace {

class QuitAfterFirstPaint : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      // After this paint has finished and reached the backing store.
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  int qt_argc = 1;
  QApplication application(qt_argc, argv);
  tessivar::theme::use_fonts();
  tessivar::App window;
  QuitAfterFirstPaint quit;
  window.installEventFilter(&quit);
  window.show();
  return QApplication::exec();
}
