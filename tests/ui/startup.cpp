// The program's start-up, ended at the window's first paint: what `hyperfine` times.
// The same start-up as the program's, with the same arguments.
#include <QApplication>
#include <QEvent>
#include <QTimer>

#include "ui/app.h"
#include "ui/start.h"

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
  QuitAfterFirstPaint quit;
  return tessivar::run_program(argc, argv,
                               [&](tessivar::App& window) { window.installEventFilter(&quit); });
}
