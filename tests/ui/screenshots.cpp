// Writes pictures of the main window and the About dialog for review; with a MIDI file, also
// the window with that file in the preview, plainly converted and arranged, its parts and its
// expanded preview, as it opens and with the whole song:
//   tessivar_screenshots <output folder> [MIDI file]
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "ui/app.h"
#include "ui/theme.h"

namespace {

bool save(QWidget* w, const QDir& dir, const char* file) {
  const QString path = dir.filePath(QLatin1String(file));
  if (!w->grab().save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: tessivar_screenshots <output folder> [MIDI file]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qt_argc = 1;
  QApplication application(qt_argc, argv);
  tessivar::theme::use_fonts();

  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!out.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }

  QTemporaryDir scratch;  // the window writes nothing here, but never into the build tree
  tessivar::AppPaths paths;
  paths.out_dir = scratch.filePath(QStringLiteral("output"));
  paths.music_dir = scratch.filePath(QStringLiteral("Music"));
  paths.settings_file = scratch.filePath(QStringLiteral("settings.ini"));
  tessivar::App window(paths);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  // Focus decides how fields are drawn; give it to the same place every time.
  window.findChild<QPushButton*>(QStringLiteral("run"))->setFocus();
  QApplication::processEvents();
  if (!save(&window, out, "main-window.png")) return 1;

  if (argc == 3) {
    QSignalSpy shown(&window, &tessivar::App::preview_shown);
    window.open_midi_file(QString::fromLocal8Bit(argv[2]));
    if (!shown.wait(10000)) return 1;
    window.findChild<QPushButton*>(QStringLiteral("run"))->setFocus();
    QApplication::processEvents();
    if (!save(&window, out, "main-window-preview.png")) return 1;
    window.findChild<QCheckBox*>(QStringLiteral("v_arrange"))->setChecked(true);
    window.findChild<QCheckBox*>(QStringLiteral("v_arpeggio"))->setChecked(true);
    if (!shown.wait(10000)) return 1;
    window.findChild<QPushButton*>(QStringLiteral("run"))->setFocus();
    QApplication::processEvents();
    if (!save(&window, out, "main-window-arranged.png")) return 1;
    // A window the main window opens with `button`, saved as `file` and closed.
    const auto save_opened = [&](const char* button, const char* name, const char* file) {
      window.findChild<QPushButton*>(QLatin1String(button))->click();
      auto* opened = window.findChild<QWidget*>(QLatin1String(name));
      if (opened == nullptr || !QTest::qWaitForWindowExposed(opened)) return false;
      QApplication::processEvents();
      if (!save(opened, out, file)) return false;
      opened->close();
      return true;
    };
    if (!save_opened("v_parts", "parts_dialog", "parts-dialog.png")) return 1;
    if (!save_opened("expand", "expanded_preview", "expanded-preview.png")) return 1;
    // The whole song at once, in the expanded preview opened again.
    window.findChild<QPushButton*>(QStringLiteral("expand"))->click();
    auto* expanded = window.findChild<QWidget*>(QStringLiteral("expanded_preview"));
    if (expanded == nullptr || !QTest::qWaitForWindowExposed(expanded)) return 1;
    expanded->findChild<QPushButton*>(QStringLiteral("zoom_whole"))->click();
    QApplication::processEvents();
    if (!save(expanded, out, "expanded-whole-song.png")) return 1;
    expanded->close();

    // Several files: the same one twice, so that the summary shows a song and a refusal.
    QSignalSpy several(&window, &tessivar::App::several_done);
    const QString midi = QString::fromLocal8Bit(argv[2]);
    window.open_midi_files({midi, midi});
    window.findChild<QPushButton*>(QStringLiteral("run"))->click();
    if (!several.wait(20000)) return 1;
    auto* batch = window.findChild<QWidget*>(QStringLiteral("batch_dialog"));
    if (batch == nullptr) return 1;
    QApplication::processEvents();
    if (!save(batch, out, "several-files.png")) return 1;
    batch->close();
  }

  window.findChild<QPushButton*>(QStringLiteral("about"))->click();
  auto* about = window.findChild<QWidget*>(QStringLiteral("about_dialog"));
  if (about == nullptr || !QTest::qWaitForWindowExposed(about)) return 1;
  about->findChild<QPushButton*>(QStringLiteral("about_close"))->setFocus();
  QApplication::processEvents();
  return save(about, out, "about.png") ? 0 : 1;
}
