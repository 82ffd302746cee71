#include "arranged/arrange.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "arranged/cells.h"
#include "arranged/drums.h"
#include "arranged/fit.h"
#include "arranged/instruments.h"
#include "arranged/loudness.h"
#include "arranged/parts.h"
#include "arranged/pitch_moves.h"
#include "arranged/row_timing.h"
#include "arranged/sections.h"
#include "arranged/summary.h"
#include "arranged/voices.h"
#include "base/error.h"
#include "songfile/export_size.h"

namespace tessivar {

namespace {

// The song: the texts and wave from the settings, the stages' instruments, clock and patterns.
songfile::Module song_module(const ConversionSettings& cfg, const Instruments& instruments,
                             const RowTiming& timing, const Cells& cells,
                             PatternsAndOrders patterns) {
  songfile::Module module;
  module.name = cfg.song_name;
  module.artist = cfg.artist;
  module.comment = cfg.comment;
  const std::vector<WaveShape>& waves = instruments.wave_bank.shapes();
  std::copy(waves.begin(), waves.end(), module.waves.begin());
  module.duty_instruments = instruments.duty;
  module.wave_instruments = instruments.wave;
  module.noise_instruments = instruments.noise;
  module.timer_tempo = timing.clock.timer;
  module.timer_divider = timing.clock.timer ? timing.clock.divider : 1;
  module.ticks_per_row = cells.start_speed;
  module.patterns = std::move(patterns.patterns);
  module.orders = std::move(patterns.orders);
  return module;
}

// The stages once, with the grid, tempo mode and loudness of `choice`.
Arrangement arrange_with(const Performance& performance, const ConversionSettings& cfg,
                         const ArrangeChoice& choice) {
  const SoundChoices sound = sound_choices(cfg);  // an unknown name fails before any work
  const PitchedChannels channels = pitched_channels(cfg);

  // Each stage takes what the ones before it made.
  const BendMap bends(performance);
  const SoundingNotes sounding = sounding_notes(performance, bends);
  const Performance& heard = sounding.of(performance);
  const Parts parts = split_parts(heard, cfg.part_map);
  const SongRows rows = plan_song_rows(heard, choice.tempo, cfg.engine, choice.rows_per_beat);
  const Voices voices = place_voices(heard, parts, rows.timing, channels, cfg.arpeggio);
  std::vector<float> loudness = note_loudness(heard, cfg.normalise);
  if (choice.loudness_steps > 0)
    loudness = loudness_in_steps(std::move(loudness), choice.loudness_steps);
  const DrumHits drums = place_drums(heard, parts.drums, rows.timing, loudness);
  const Instruments instruments = choose_instruments(parts, voices, drums, loudness, sound);
  Cells cells = write_cells(heard, rows.timing, voices, drums, instruments, loudness, channels);
  const PitchMoves moves = write_pitch_moves(cells.columns, voices.channels, performance,
                                             heard.notes, rows.timing, bends, channels.shifts);
  cells = write_speeds(std::move(cells), rows.timing);
  BarLayout layout = lay_out_on_bars(std::move(cells.columns), cells.start_speed, performance,
                                     rows.timing.rows_per_beat, cfg);

  Arrangement result;
  result.report = arrangement_report(heard, parts, rows, voices, drums, cells, layout.song);
  ConversionReport& report = result.report;
  report.speed_changes += layout.speed_changes;
  report.bars = layout.bars;
  report.loop = std::move(layout.loop);
  report.bends_struck = sounding.bends_struck;
  report.bend_moves = moves.bends;
  report.bends_dropped = moves.bends_dropped;
  report.vibrato_rows = moves.vibrato_rows;
  report.pedal_holds = sounding.pedal_holds;
  report.warnings = clock_warnings(rows.timing.clock, cfg.engine, cfg.tempo);
  cells.gave_way.correct(report);
  layout.gave_way.correct(report);
  result.module = song_module(cfg, instruments, rows.timing, cells, std::move(layout.song));
  return result;
}

// How many of the song's first bars fit one bank with `choice`: a search over --until.
std::int64_t bars_that_fit(const Performance& performance, ConversionSettings cfg,
                           const ArrangeChoice& choice, std::int64_t bars) {
  std::int64_t fit = 0;  // the most bars known to fit
  std::int64_t high = cfg.until_bar > 0 ? std::min(cfg.until_bar, bars) : bars;  // too many
  while (high - fit > 1) {
    const std::int64_t mid = fit + (high - fit) / 2;
    cfg.until_bar = mid;
    if (fits_one_bank(arrange_with(performance, cfg, choice).module, export_layout(cfg))) {
      fit = mid;
    } else {
      high = mid;
    }
  }
  return fit;
}

// The asked song when it fits one bank, else of the fit choices that fit, the one that plays the
// most onsets on time (the first of equals); when none fits, the smallest, and the report says
// how many of its bars fit.
Arrangement fit_one_bank(const Performance& performance, const ConversionSettings& cfg) {
  const ArrangeChoice asked = asked_choice(cfg);
  const songfile::ExportLayout layout = export_layout(cfg);
  Arrangement first = arrange_with(performance, cfg, asked);
  if (fits_one_bank(first.module, layout)) {
    first.report.fit.push_back("fits one bank as arranged: nothing traded");
    return first;
  }
  // Too many orders first, then too many bytes.
  const auto excess = [layout](const Arrangement& a) {
    const songfile::ExportSize size = songfile::export_size(a.module, layout);
    return std::pair{size.orders_fit() ? 0 : size.orders, size.bytes};
  };
  std::optional<Arrangement> best;
  ArrangeChoice best_choice;
  std::optional<Arrangement> smallest;
  ArrangeChoice smallest_choice = asked;
  const ArrangeChoice* fitted = nullptr;  // the last choice that fit: fewer steps add nothing
  for (const ArrangeChoice& choice : fit_choices(performance, asked, first.report.rows_per_beat)) {
    if (fitted != nullptr && fitted->rows_per_beat == choice.rows_per_beat &&
        fitted->tempo == choice.tempo) {
      continue;
    }
    Arrangement a = arrange_with(performance, cfg, choice);
    if (fits_one_bank(a.module, layout)) {
      fitted = &choice;
      if (!best || onsets_on_time(a.report) > onsets_on_time(best->report)) {
        best = std::move(a);
        best_choice = choice;
      }
    } else if (!best && excess(a) < excess(smallest ? *smallest : first)) {
      smallest = std::move(a);
      smallest_choice = choice;
    }
  }
  if (best) {
    best->report.fit = fit_trades(asked, first.report, best_choice, best->report);
    return std::move(*best);
  }
  std::vector<std::string> trades =
      fit_trades(asked, first.report, smallest_choice, smallest ? smallest->report : first.report);
  Arrangement song = smallest ? std::move(*smallest) : std::move(first);
  ConversionReport& report = song.report;
  report.fit = std::move(trades);
  const songfile::ExportSize size = songfile::export_size(song.module, layout);
  const std::int64_t bars = bars_that_fit(performance, cfg, smallest_choice, report.bars);
  report.fit.push_back("even so the song takes " + std::to_string(size.bytes) + " bytes in " +
                       std::to_string(size.orders) + " orders; its first " + std::to_string(bars) +
                       " of " + std::to_string(report.bars) + " bars fit one bank: --until " +
                       std::to_string(bars) + " ends it there");
  return song;
}

}  // namespace

Arrangement arrange(const Performance& performance, const ConversionSettings& cfg) {
  if (performance.notes.empty()) throw Error("No notes found in MIDI file.");
  if (cfg.fit) return fit_one_bank(performance, cfg);
  return arrange_with(performance, cfg, asked_choice(cfg));
}

}  // namespace tessivar
