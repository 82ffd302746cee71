#include "arranged/fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "arranged/row_timing.h"
#include "settings/choices.h"
#include "songfile/export_size.h"

namespace tessivar {

namespace {

// The grids a song may take, finest first.
constexpr int GRIDS[] = {12, 8, 6, 4, 3, 2};

// Onsets of the file on the rows of each grid of GRIDS up to `grid`, in one pass over the
// notes' starts.
std::vector<std::pair<std::int64_t, int>> onsets_on_rows(const Performance& performance, int grid) {
  std::vector<std::pair<std::int64_t, int>> grids;  // onsets on rows, rows per beat
  for (const int g : fit_grids(grid)) grids.emplace_back(0, g);
  const std::int64_t tpb = std::max<std::int64_t>(1, performance.tempo.ticks_per_beat());
  for_each_start(performance.notes, [&](const NotesAtStart& at) {
    for (auto& [on, rpb] : grids) {
      if (on_row(at.tick, tpb, rpb)) on += at.notes;
    }
  });
  return grids;
}

std::string tempo_name(TempoMode mode) {
  return std::string(name_of(mode)) + " tempo";
}

}  // namespace

std::vector<int> fit_grids(int grid) {
  std::vector<int> grids;
  for (const int g : GRIDS) {
    if (g <= grid) grids.push_back(g);
  }
  return grids;
}

ArrangeChoice asked_choice(const ConversionSettings& cfg) {
  ArrangeChoice choice;
  choice.tempo = played_tempo(cfg);
  return choice;
}

songfile::ExportLayout export_layout(const ConversionSettings& cfg) {
  return cfg.engine == Engine::gbstudio ? songfile::ExportLayout::gbstudio
                                        : songfile::ExportLayout::tracker;
}

bool fits_one_bank(const songfile::Module& module, songfile::ExportLayout layout) {
  const songfile::ExportSize size = songfile::export_size(module, layout);
  return size.fits_one_bank() && size.orders_fit();
}

std::vector<ArrangeChoice> fit_choices(const Performance& performance, const ArrangeChoice& asked,
                                       int grid) {
  std::vector<std::pair<std::int64_t, int>> grids = onsets_on_rows(performance, grid);
  // The most onsets on rows first; of grids that hold as many, the finer.
  std::stable_sort(grids.begin(), grids.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  // On the timer the speed is already one whole number of ticks: steady has nothing to give.
  std::vector<TempoMode> modes = {asked.tempo};
  if (asked.tempo == TempoMode::exact) modes.push_back(TempoMode::steady);
  std::vector<ArrangeChoice> choices;
  for (const auto& g : grids) {
    for (const TempoMode mode : modes) {
      for (const int steps : {0, 3, 1}) {
        const ArrangeChoice choice{g.second, mode, steps};
        if (g.second == grid && mode == asked.tempo && steps == 0) continue;  // the asked song
        choices.push_back(choice);
      }
    }
  }
  return choices;
}

std::vector<float> loudness_in_steps(std::vector<float> loudness, int steps) {
  const auto k = static_cast<float>(steps);
  for (float& l : loudness) {
    if (l > 0) l = std::min(1.0f, std::ceil(l * k - 1e-4f) / k);
  }
  return loudness;
}

std::int64_t onsets_on_time(const ConversionReport& report) {
  std::int64_t on_time = 0;
  for (const ChannelReport& ch : report.channels) on_time += ch.kept - ch.moved;
  return on_time;
}

bool onsets_within_a_row(const ConversionReport& report) {
  // The clock's drift, not a delay that gave way here and there: a steady speed that rounds the
  // tempo carries every later onset further off.
  return report.max_drift_ticks <=
         static_cast<double>(std::max<std::int64_t>(1, report.ticks_per_row));
}

std::vector<std::string> fit_trades(const ArrangeChoice& asked,
                                    const ConversionReport& asked_report,
                                    const ArrangeChoice& chosen,
                                    const ConversionReport& chosen_report) {
  std::int64_t kept[2] = {};
  std::int64_t moved[2] = {};
  for (std::size_t c = 0; c < chosen_report.channels.size(); ++c) {
    kept[0] += asked_report.channels[c].kept;
    moved[0] += asked_report.channels[c].moved;
    kept[1] += chosen_report.channels[c].kept;
    moved[1] += chosen_report.channels[c].moved;
  }
  std::string onsets =
      std::to_string(std::max<std::int64_t>(0, moved[1] - moved[0])) + " onsets moved";
  if (kept[1] < kept[0]) onsets += ", " + std::to_string(kept[0] - kept[1]) + " dropped";
  std::vector<std::string> trades;
  const int grid = asked_report.rows_per_beat;
  const int to = chosen_report.rows_per_beat;
  if (to != grid) {
    trades.push_back(std::to_string(grid) + " rows per beat → " + std::to_string(to) + ": " +
                     onsets);
  }
  if (chosen.tempo != asked.tempo) {
    char error[32];
    std::snprintf(error, sizeof error, "%+.2f%%", chosen_report.tempo_error_percent);
    trades.push_back(tempo_name(asked.tempo) + " → " + tempo_name(chosen.tempo) + ": " + error +
                     " tempo error" + (trades.empty() ? ", " + onsets : ""));
  }
  if (chosen.loudness_steps == 1) {
    trades.push_back("every note at one loudness");
  } else if (chosen.loudness_steps > 1) {
    trades.push_back("loudness in " + std::to_string(chosen.loudness_steps) + " steps");
  }
  return trades;
}

}  // namespace tessivar
