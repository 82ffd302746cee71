#pragma once

// Fitting a song to a cartridge: the tracker's export puts a song's data in one 16 KiB ROM bank,
// and the driver plays at most 127 orders. The arranged song is made again with a coarser grid,
// steady speeds, and fewer steps of loudness, in the order that keeps the
// most of the music, until it fits; these are the choices, in that order, and the words the
// report uses for what each one traded.

#include <string>
#include <vector>

#include "midi/performance.h"
#include "report/report.h"
#include "settings/settings.h"
#include "songfile/export_size.h"
#include "songfile/module.h"

namespace tessivar {

// What one pass of the arranged conversion is given beside the settings.
struct ArrangeChoice {
  int rows_per_beat = 0;  // 0: chosen from the file
  TempoMode tempo = TempoMode::exact;
  int loudness_steps = 0;  // 0: every loudness the file has; else that many steps
};

// The choice the settings ask for: the file's grid, their tempo mode, every loudness.
ArrangeChoice asked_choice(const ConversionSettings& cfg);

// Whose layout of the song's data the game gets: GB Studio writes it itself.
songfile::ExportLayout export_layout(const ConversionSettings& cfg);

// Whether the song, as `layout` stores it, fits one bank and the orders the driver plays.
bool fits_one_bank(const songfile::Module& module, songfile::ExportLayout layout);

// The grids fit_choices tries after one of `grid` rows per beat: every grid a song may take (12,
// 8, 6, 4, 3 and 2 rows per beat) no finer than it, finest first.
std::vector<int> fit_grids(int grid);

// The choices to try after `asked`, whose grid turned out to be `grid` rows per beat: each grid
// no finer than it (the ones that keep the most onsets on their rows first), and on each the
// asked tempo mode before the steady one (for an exact one), with every loudness, then 3 steps,
// then one. The clock is never traded: a game calls the driver on the vertical blank (or GB
// Studio's timer) unless the song asks for the timer itself.
std::vector<ArrangeChoice> fit_choices(const Performance& performance, const ArrangeChoice& asked,
                                       int grid);

// Each loudness (0..1) raised to the next of `steps` even steps: a note that sounds still does.
std::vector<float> loudness_in_steps(std::vector<float> loudness, int steps);

// The onsets a song plays on time: notes and drum hits written within a driver tick of their
// time. Of the songs that fit, the one that plays the most is kept.
std::int64_t onsets_on_time(const ConversionReport& report);

// Whether the song's rows keep within a row (its starting speed) of their time in the file, so
// that its onsets do: of the songs that do not fit, one that does is kept before any that
// drifts further.
bool onsets_within_a_row(const ConversionReport& report);

// What `chosen` traded against `asked`, each with the report of its song, for the report: e.g.
// "8 rows per beat → 4: 31 onsets moved, 2 dropped", "exact tempo → steady tempo: +1.20% tempo
// error", "loudness in 3 steps". The onsets are counted on the first line.
std::vector<std::string> fit_trades(const ArrangeChoice& asked,
                                    const ConversionReport& asked_report,
                                    const ArrangeChoice& chosen,
                                    const ConversionReport& chosen_report);

}  // namespace tessivar
