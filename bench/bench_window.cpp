// The window, offscreen: from a Parts choice to the preview painted with it, and the Parts dialog
// of a file of 255 parts, read and built. A real band piece when TESSIVAR_MIDI_DIR names the
// collection, otherwise a generated one.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "conversion/conversion.h"
#include "generate.h"
#include "support/temp_dir.h"
#include "ui/app.h"
#include "ui/parts/parts_dialog.h"
#include "ui/platform.h"
#include "ui/preview/piano_roll.h"
#include "ui/theme.h"

namespace {

namespace fs = std::filesystem;
using tessivar::App;
using tessivar::PartsDialog;
using tessivar::PianoRoll;

// Counts the paints of a widget.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A window of its own, its songs and settings in a temporary folder.
struct Window {
  explicit Window(const tessivar::testing_util::TempDir& dir) {
    tessivar::AppPaths paths;
    const QString root = QString::fromStdString(dir.path().string());
    paths.out_dir = root + QStringLiteral("/output");
    paths.music_dir = root + QStringLiteral("/music");
    paths.settings_file = root + QStringLiteral("/settings.ini");
    app = std::make_unique<App>(paths);
    app->show();
    exposed = QTest::qWaitForWindowExposed(app.get());
  }
  std::unique_ptr<App> app;
  bool exposed = false;  // whether the platform showed it in time
};

fs::path band_piece(const fs::path& dir) {
  const char* collection = std::getenv("TESSIVAR_MIDI_DIR");
  if (collection != nullptr && *collection != '\0') {
    return fs::path(collection) / "tonejs__230_bpm_multitrack.mid";
  }
  const fs::path piece = dir / "generated.mid";
  bench::write_file(piece, bench::generate_midi(3000, 3));
  return piece;
}

// `count` parts (at most 256): the MIDI channels of up to 16 tracks in turn, a short phrase each.
fs::path many_parts(const fs::path& dir, int count) {
  midi::File f(96);
  for (int t = 0; t * 16 < count; ++t) {
    auto& track = f.track();
    for (int ch = 0; ch < 16 && t * 16 + ch < count; ++ch) {
      const int pitch = 40 + (t * 3 + ch * 5) % 40;
      track.note_on(0, pitch, 90, ch).note_off(48, pitch, 64, ch);
    }
  }
  const fs::path file = dir / "parts.mid";
  f.write(file);
  return file;
}

// From a part's channel chosen in the Parts dialog (argument 0), or Arpeggio ticked in the
// window (1), to the preview's roll painted with the song of that choice: the wait for calm, the
// conversion on the worker thread and the paint.
void BM_ChoiceToPaintedPreview(benchmark::State& state) {
  const tessivar::testing_util::TempDir dir("tessivar-bench-window");
  Window w(dir);
  if (!w.exposed) state.SkipWithError("the window never showed");
  App& app = *w.app;
  const fs::path piece = band_piece(dir.path());
  QSignalSpy shown(&app, &App::preview_shown);
  app.findChild<QCheckBox*>(QStringLiteral("v_arrange"))->setChecked(true);
  app.open_midi_file(QString::fromStdString(piece.string()));
  if (!shown.wait(20000)) state.SkipWithError("no preview");
  app.findChild<QPushButton*>(QStringLiteral("v_parts"))->click();
  auto* channel = app.findChild<QComboBox*>(QStringLiteral("part_channel_1"));
  auto* arpeggio = app.findChild<QCheckBox*>(QStringLiteral("v_arpeggio"));
  auto* roll = app.findChild<PianoRoll*>(QStringLiteral("preview"));
  if (channel == nullptr || roll == nullptr || arpeggio == nullptr) {
    state.SkipWithError("no Parts dialog");
    return;
  }
  PaintCounter counter;
  roll->viewport()->installEventFilter(&counter);
  int paints_at_shown = 0;  // the paints made before the song was shown
  QObject::connect(&app, &App::preview_shown, [&] { paints_at_shown = counter.paints; });
  bool off = false;
  for (auto _ : state) {
    off = !off;
    const auto before = shown.count();
    counter.paints = 0;
    QElapsedTimer clock;
    clock.start();
    if (state.range(0) == 0) {
      channel->setCurrentText(off ? QStringLiteral("Off") : QStringLiteral("Auto"));
    } else {
      arpeggio->setChecked(off);
    }
    // The song shown, then its paint.
    while ((shown.count() == before || counter.paints == paints_at_shown) &&
           clock.elapsed() < 10000) {
      QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) * 1e-9);
  }
  state.SetLabel(piece.filename().string() +
                 (state.range(0) == 0 ? ", a part's channel" : ", Arpeggio"));
}

// The Parts dialog of a file of many parts: the parts read (where Auto plays each, which runs the
// arrangement) and the dialog's rows built. The time grows as the parts do, no faster.
void BM_PartsDialog(benchmark::State& state) {
  const tessivar::testing_util::TempDir dir("tessivar-bench-window");
  const fs::path file = many_parts(dir.path(), static_cast<int>(state.range(0)));
  tessivar::ConversionSettings cfg;
  cfg.arrange = true;
  QWidget owner;  // the window's theme, as the dialog has it under the main window
  owner.setStyleSheet(tessivar::theme::style_sheet());
  PartsDialog dialog(&owner);
  dialog.show();
  std::size_t parts = 0;
  for (auto _ : state) {
    const std::vector<tessivar::FilePart> read = tessivar::file_parts(file, cfg);
    dialog.set_parts(QStringLiteral("parts.mid"), read);
    QApplication::processEvents();  // laid out and painted
    parts = read.size();
  }
  state.counters["parts"] = static_cast<double>(parts);
}

}  // namespace

BENCHMARK(BM_ChoiceToPaintedPreview)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_PartsDialog)->Arg(32)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qt_argc = 1;
  QApplication application(qt_argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
