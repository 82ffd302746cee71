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
#include "arranged/line_voices.h"
#include "arranged/lines.h"
#include "arranged/loudness.h"
#include "arranged/parts.h"
#include "arranged/pitch_moves.h"
#include "arranged/row_timing.h"
#include "arranged/sections.h"
#include "arranged/song_span.h"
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

// The file as it sounds, worked out once for every pass: its bends, and its notes as the pedals
// hold them and the bends strike them.
struct Heard {
  explicit Heard(const Performance& performance)
      : file(performance),
        bends(performance),
        sounding(sounding_notes(performance, bends)),
        last_end(latest_end(notes())) {}
  const Performance& file;
  const BendMap bends;
  const SoundingNotes sounding;
  // The latest end of a note as heard, for the grid, the span and the rows (it reads every note).
  const std::int64_t last_end;
  const Performance& notes() const { return sounding.of(file); }
  // The song's rows per beat: `rows_per_beat`, or when that is 0 the grid that suits the notes,
  // chosen once for every pass (it reads every note).
  int grid(int rows_per_beat) const {
    if (rows_per_beat > 0) return rows_per_beat;
    if (!chosen_grid) chosen_grid = song_grid(notes(), 0, last_end);
    return *chosen_grid;
  }

 private:
  mutable std::optional<int> chosen_grid;
};

// Only the notes and hits that play before the song's end, so that the report counts what plays.
void keep_before(std::size_t end_row, Voices& voices, DrumHits& drums) {
  for (auto& notes : voices.channels) {
    notes.erase(std::remove_if(notes.begin(), notes.end(),
                               [end_row](const VoiceNote& v) { return v.row >= end_row; }),
                notes.end());
  }
  drums.hits.erase(std::remove_if(drums.hits.begin(), drums.hits.end(),
                                  [end_row](const DrumHit& h) { return h.row >= end_row; }),
                   drums.hits.end());
}

// The voices, by lines (cfg.voices) or by notes, and in `lines` the lines the report counts.
Voices voices_of(const std::vector<PlacedNote>& placed, const Parts& parts, const RowTiming& timing,
                 const SpanRows& song_rows, const PitchedChannels& channels,
                 const ConversionSettings& cfg, Lines& lines) {
  // Only the notes the song plays count: the lines' figures are the song's.
  lines = find_lines(parts, placed);
  if (cfg.voices != VoiceMode::lines) {
    return place_voices(placed, parts, timing, channels, cfg.arpeggio);
  }
  return place_lines(placed, lines, parts, timing, line_sections(song_rows.bar_rows), channels,
                     cfg.arpeggio);
}

// Where the song starts in the file's seconds (`start_row` at `rpb` rows a beat), and how far its
// onsets fall from the file's.
void report_onsets(ConversionReport& report, const Performance& heard, const RowTiming& timing,
                   int rpb, std::size_t start_row, const Voices& voices, const DrumHits& drums,
                   const Columns& cells) {
  const double start_seconds = heard.tempo.seconds(
      static_cast<double>(start_row) * static_cast<double>(heard.tempo.ticks_per_beat()) / rpb);
  const OnsetErrors errors =
      onset_errors(heard, timing, voices, drums, cells, start_row, start_seconds);
  report.start_seconds = start_seconds;
  report.onset_error_median_ms = errors.median_ms;
  report.onset_error_largest_ms = errors.largest_ms;
}

// The span ended with the music that plays: the latest start and end, in the file's ticks, of
// the notes and hits kept.
SpanRows played_rows(const SongSpan& span, SpanRows rows, const Performance& heard,
                     const Voices& voices, const DrumHits& drums, int rows_per_beat, bool once) {
  if (rows.cut_for_orders) return rows;  // the orders end it before the music
  std::int64_t last_start = 0;
  std::int64_t last_end = 0;
  const auto played = [&](std::uint32_t note) {
    last_start = std::max<std::int64_t>(last_start, heard.notes[note].start_tick);
    last_end = std::max<std::int64_t>(last_end, heard.notes[note].end_tick);
  };
  for (const auto& notes : voices.channels) {
    for (const VoiceNote& v : notes) played(v.note);
  }
  for (const DrumHit& hit : drums.hits) played(hit.note);
  const SongSpan ended = end_with_played(span, heard, last_start, last_end);
  if (ended.end_tick == span.end_tick) return rows;
  return span_rows(ended, heard, rows_per_beat, once);
}

// The stages once, with the grid, tempo mode and loudness of `choice`, over `span` (the span
// `cfg` gives the file: it reads every note, so a caller that arranges several times plans it
// once).
Arrangement arrange_with(const Heard& file, const ConversionSettings& cfg, const SongSpan& span,
                         const ArrangeChoice& choice) {
  const SoundChoices sound = sound_choices(cfg);
  const PitchedChannels channels = pitched_channels(cfg);

  // Each stage takes what the ones before it made.
  const Performance& heard = file.notes();
  const int rpb = file.grid(choice.rows_per_beat);
  SpanRows song_rows = span_rows(span, heard, rpb, cfg.once);
  const Parts parts = split_parts(heard, cfg.part_map);
  const SongRows rows =
      plan_song_rows(heard, choice.tempo, cfg.engine, rpb, song_rows.end_row, file.last_end);
  // Only the notes the song plays: notes past its end (which can be most of a file) cost nothing.
  Lines lines;
  Voices voices = voices_of(place_notes(heard, parts, rows.timing, song_rows.end_row), parts,
                            rows.timing, song_rows, channels, cfg, lines);
  // From the notes as read: hearing leaves each note's velocity, channel and start as they are,
  // and only the performance as read holds the controllers.
  std::vector<float> loudness = note_loudness(file.file, cfg.normalise);
  if (choice.loudness_steps > 0)
    loudness = loudness_in_steps(std::move(loudness), choice.loudness_steps);
  DrumHits drums = place_drums(heard, parts.drums, rows.timing, loudness);
  keep_before(song_rows.end_row, voices, drums);
  song_rows = played_rows(span, std::move(song_rows), heard, voices, drums, rpb, cfg.once);
  keep_before(song_rows.end_row, voices, drums);  // a note on the new end's row
  const Instruments instruments =
      choose_instruments(parts, voices, drums, loudness, sound, cfg.sounds == SoundMode::program);
  Cells cells = write_cells(heard, rows.timing, voices, drums, instruments, loudness, channels);
  const PitchMoves moves = write_pitch_moves(cells.columns, voices.channels, file.file, heard.notes,
                                             rows.timing, file.bends, channels.shifts);
  cells = write_speeds(std::move(cells), rows.timing);
  BarLayout layout =
      lay_out_on_bars(std::move(cells.columns), cells.start_speed, song_rows, cfg.once);
  cells.start_speed = layout.start_speed;

  Arrangement result;
  result.report = arrangement_report(heard, parts, lines, rows, voices, drums, cells, layout.song);
  ConversionReport& report = result.report;
  report.program_sounds = cfg.sounds == SoundMode::program;
  report.speed_changes += layout.speed_changes;
  report.bars = layout.bars;
  report.first_bar = song_rows.first_bar_number;
  report_onsets(report, heard, rows.timing, rpb, song_rows.start_row, voices, drums, layout.cells);
  report.loop = std::move(layout.loop);
  report.bends_struck = file.sounding.bends_struck;
  report.bend_moves = moves.bends;
  report.bends_dropped = moves.bends_dropped;
  report.vibrato_rows = moves.vibrato_rows;
  report.pedal_holds = file.sounding.pedal_holds;
  report.warnings = clock_warnings(rows.timing.clock, cfg.engine, cfg.tempo);
  cells.gave_way.correct(report);
  layout.gave_way.correct(report);
  report.warnings.insert(report.warnings.end(), song_rows.warnings.begin(),
                         song_rows.warnings.end());
  result.module = song_module(cfg, instruments, rows.timing, cells, std::move(layout.song));
  return result;
}

// The same with the span `cfg` gives, planned once the sound settings are known to be good (an
// unknown name fails before any work).
Arrangement arrange_with(const Heard& file, const ConversionSettings& cfg,
                         const ArrangeChoice& choice) {
  sound_choices(cfg);
  return arrange_with(file, cfg, plan_song_span(file.notes(), cfg, file.last_end), choice);
}

// The asked choice, on a coarser grid when its own would pass the orders the driver plays in
// `span` and a coarser one does not (as the fit would choose it), saying so in `warnings`.
ArrangeChoice within_orders(const Heard& file, const ConversionSettings& cfg, const SongSpan& span,
                            std::vector<std::string>& warnings) {
  const Performance& heard = file.notes();
  ArrangeChoice asked = asked_choice(cfg);
  const int grid = file.grid(asked.rows_per_beat);
  const auto within = [&](int rows_per_beat) {
    return !span_rows(span, heard, rows_per_beat, cfg.once).cut_for_orders;
  };
  if (within(grid)) return asked;
  // The choices come in the order of the onsets their grids put on rows, which takes a pass over
  // every note: only when some coarser grid keeps within the orders (the file may pass them at
  // any grid).
  const std::vector<int> grids = fit_grids(grid);
  if (std::none_of(grids.begin(), grids.end(), within)) return asked;
  for (const ArrangeChoice& choice : fit_choices(heard, asked, grid)) {
    if (choice.tempo != asked.tempo || choice.loudness_steps != 0) continue;
    if (within(choice.rows_per_beat)) {
      warnings.push_back("at " + std::to_string(grid) +
                         " rows per beat the song would pass the 127 orders the driver plays: "
                         "arranged at " +
                         std::to_string(choice.rows_per_beat) + " rows per beat instead");
      return choice;
    }
  }
  return asked;
}

// How many of the song's first bars fit one bank with `choice`: a search over --until. A song's
// size does not grow with its bars (a longer song may lay out in fewer, whole patterns, and the
// cut at the orders the driver plays changes its grid), so a bisection over the whole song can
// stop far short. Bars are tried downward from the last in eighths of the song until one fits,
// then the step above it is bisected: about a dozen arrangements, and every count returned has
// been seen to fit.
std::int64_t bars_that_fit(const Heard& performance, ConversionSettings cfg,
                           const ArrangeChoice& choice, std::int64_t first_bar,
                           std::int64_t last_bar) {
  const songfile::ExportLayout layout = export_layout(cfg);
  const auto fits_until = [&](std::int64_t bar) {
    cfg.until_bar = bar;
    return fits_one_bank(arrange_with(performance, cfg, choice).module, layout);
  };
  constexpr std::int64_t STEPS = 8;
  std::int64_t high = cfg.until_bar > 0 ? std::min(cfg.until_bar, last_bar) : last_bar;  // too many
  const std::int64_t step = std::max<std::int64_t>(1, (high - first_bar + STEPS) / STEPS);
  std::int64_t fit = first_bar - 1;  // the last bar known to fit, in the file's numbers
  for (std::int64_t bar = high - step; bar >= first_bar; bar -= step) {
    if (fits_until(bar)) {
      fit = bar;
      break;
    }
    high = bar;
  }
  if (fit < first_bar) return fit;
  while (high - fit > 1) {
    const std::int64_t mid = fit + (high - fit) / 2;
    if (fits_until(mid)) {
      fit = mid;
    } else {
      high = mid;
    }
  }
  return fit;
}

// Of two songs that do not fit, whether `a` is the better to write: one that plays every onset
// within a row of its time before one that drifts (a game's song must still play in time),
// then of those in time the smaller, of those that drift the one with more onsets on time.
bool better_unfitted(const Arrangement& a, const Arrangement& b, songfile::ExportLayout layout) {
  const bool in_time = onsets_within_a_row(a.report);
  if (in_time != onsets_within_a_row(b.report)) return in_time;
  if (!in_time && onsets_on_time(a.report) != onsets_on_time(b.report))
    return onsets_on_time(a.report) > onsets_on_time(b.report);
  // Too many orders first, then the bytes a bar: a song the orders end early holds fewer bars.
  const auto excess = [layout](const Arrangement& song) {
    const songfile::ExportSize size = songfile::export_size(song.module, layout);
    return std::pair{size.orders_fit() ? 0 : size.orders,
                     static_cast<double>(size.bytes) /
                         static_cast<double>(std::max<std::int64_t>(1, song.report.bars))};
  };
  return excess(a) < excess(b);
}

// The asked song when it fits one bank, else of the fit choices that fit, the one that plays the
// most onsets on time (the first of equals); when none fits, the smallest that plays in time
// (better_unfitted), and the report says how many of its bars fit.
Arrangement fit_one_bank(const Heard& performance, const ConversionSettings& cfg) {
  const ArrangeChoice asked = asked_choice(cfg);
  const songfile::ExportLayout layout = export_layout(cfg);
  Arrangement first = arrange_with(performance, cfg, asked);
  if (fits_one_bank(first.module, layout)) {
    first.report.fit.push_back("fits one bank as arranged: nothing traded");
    return first;
  }
  const SongSpan span =
      plan_song_span(performance.notes(), cfg, performance.last_end);  // as the first had it
  std::optional<Arrangement> best;
  ArrangeChoice best_choice;
  std::optional<Arrangement> smallest;
  ArrangeChoice smallest_choice = asked;
  const ArrangeChoice* fitted = nullptr;  // the last choice that fit: fewer steps add nothing
  for (const ArrangeChoice& choice :
       fit_choices(performance.notes(), asked, first.report.rows_per_beat)) {
    if (fitted != nullptr && fitted->rows_per_beat == choice.rows_per_beat &&
        fitted->tempo == choice.tempo) {
      continue;
    }
    Arrangement a = arrange_with(performance, cfg, span, choice);
    if (fits_one_bank(a.module, layout)) {
      fitted = &choice;
      if (!best || onsets_on_time(a.report) > onsets_on_time(best->report)) {
        best = std::move(a);
        best_choice = choice;
      }
    } else if (!best && better_unfitted(a, smallest ? *smallest : first, layout)) {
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
  const std::int64_t last_bar = report.first_bar + report.bars - 1;
  const std::int64_t bars =
      bars_that_fit(performance, cfg, smallest_choice, report.first_bar, last_bar);
  report.fit.push_back("even so the song takes " + std::to_string(size.bytes) + " bytes in " +
                       std::to_string(size.orders) + " orders; its bars up to " +
                       std::to_string(bars) + " of " + std::to_string(last_bar) +
                       " fit one bank: --until " + std::to_string(bars) + " ends it there");
  return song;
}

}  // namespace

Arrangement arrange(const Performance& performance, const ConversionSettings& cfg) {
  if (performance.notes.empty()) throw Error("No notes found in MIDI file.");
  const Heard heard(performance);
  if (cfg.fit) return fit_one_bank(heard, cfg);
  std::vector<std::string> warnings;
  const SongSpan span = plan_song_span(heard.notes(), cfg, heard.last_end);
  const ArrangeChoice choice = within_orders(heard, cfg, span, warnings);
  Arrangement song = arrange_with(heard, cfg, span, choice);
  song.report.warnings.insert(song.report.warnings.begin(), warnings.begin(), warnings.end());
  return song;
}

}  // namespace tessivar
