#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>

#include "conversion/conversion.h"
#include "generate.h"
#include "plain/extract_notes.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string& midi_of(std::size_t notes) {
  static std::map<std::size_t, std::string> cache;
  auto it = cache.find(notes);
  if (it == cache.end()) it = cache.emplace(notes, bench::generate_midi(notes)).first;
  return it->second;
}

// The plain reading alone: every note matched and handed over as it ends.
void BM_ExtractNotes(benchmark::State& state) {
  const std::string& bytes = midi_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::int64_t starts = 0;
    tessivar::extract_notes(midi::data(bytes), bytes.size(),
                            [&](const tessivar::PlainNote& n) { starts += n.start; });
    benchmark::DoNotOptimize(starts);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// Bytes in, song bytes out: everything but the disk, as the command line converts a file when
// no report is asked for.
void BM_ConvertInMemory(benchmark::State& state) {
  const std::string& bytes = midi_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const auto conversion = tessivar::convert_midi(midi::data(bytes), bytes.size(), {},
                                                   tessivar::ReportWanted::size_only);
    const auto song = tessivar::songfile::module_bytes(conversion.module);
    benchmark::DoNotOptimize(song.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same with the report: one reading that also gathers what the report tells.
void BM_ConvertWithReport(benchmark::State& state) {
  const std::string& bytes = midi_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const auto conversion =
        tessivar::convert_midi(midi::data(bytes), bytes.size(), {}, tessivar::ReportWanted::full);
    benchmark::DoNotOptimize(conversion.report.channels[0].kept);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// What the arranged conversion reads: every note with its end, velocity, channel, track and
// times in seconds.
void BM_ReadPerformance(benchmark::State& state) {
  const std::string& bytes = midi_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto performance = tessivar::read_performance(midi::data(bytes), bytes.size());
    benchmark::DoNotOptimize(performance.notes.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The arranged conversion, bytes in and song bytes out: to set against BM_ConvertInMemory.
void BM_ArrangeInMemory(benchmark::State& state) {
  const std::string& bytes = midi_of(static_cast<std::size_t>(state.range(0)));
  tessivar::ConversionSettings cfg;
  cfg.arrange = true;
  for (auto _ : state) {
    const auto conversion = tessivar::convert_midi(midi::data(bytes), bytes.size(), cfg);
    const auto song = tessivar::songfile::module_bytes(conversion.module);
    benchmark::DoNotOptimize(song.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ConvertFile(benchmark::State& state) {
  const std::string& bytes = midi_of(static_cast<std::size_t>(state.range(0)));
  const tessivar::testing_util::TempDir dir("tessivar-bench");
  const fs::path in = dir / "in.mid";
  const fs::path out = dir / "out.uge";
  if (!bench::write_file(in, bytes)) state.SkipWithError("cannot write the input");
  // As the command line converts a file when no report is asked for.
  for (auto _ : state) tessivar::convert_file(in, out, {}, tessivar::ReportWanted::size_only);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["song_bytes"] = static_cast<double>(fs::file_size(out));
}

}  // namespace

BENCHMARK(BM_ExtractNotes)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertInMemory)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertWithReport)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPerformance)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrangeInMemory)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertFile)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
