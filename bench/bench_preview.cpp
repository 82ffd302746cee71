// One update of the window's preview: the song Convert would write, played through the driver
// model, and the file's dropped notes found. A real piece when TESSIVAR_MIDI_DIR names the
// collection, otherwise a generated one of the same size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "generate.h"
#include "support/temp_dir.h"
#include "ui/preview/preview_model.h"

namespace {

namespace fs = std::filesystem;

void BM_PreviewUpdate(benchmark::State& state) {
  const tessivar::testing_util::TempDir dir("tessivar-bench-preview");
  fs::path piece = dir / "generated.mid";
  const char* collection = std::getenv("TESSIVAR_MIDI_DIR");
  if (collection != nullptr && *collection != '\0') {
    piece = fs::path(collection) / "tonejs__TheEntertainer.mid";
  } else if (!bench::write_file(piece, bench::generate_midi(2600))) {
    state.SkipWithError("cannot write the input");
  }
  tessivar::ConversionSettings cfg;
  cfg.arrange = state.range(0) != 0;
  std::size_t notes = 0;
  for (auto _ : state) {
    const tessivar::PreviewData data = tessivar::make_preview(piece, cfg);
    if (!data.ok) state.SkipWithError(data.report.c_str());
    notes = data.notes.size();
    benchmark::DoNotOptimize(data.notes.data());
  }
  state.SetLabel(piece.filename().string() + (cfg.arrange ? ", arranged" : ", plain"));
  state.counters["roll_notes"] = static_cast<double>(notes);
}

}  // namespace

BENCHMARK(BM_PreviewUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
