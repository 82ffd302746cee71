/*
 * Builds the arranged conversion's report from each stage's results. arrangement_report copies the
 * cells' per-channel tallies, then calls report_parts, which sizes report.parts and splits the
 * notes into pitched notes and drum hits. report_lines then writes roles into those same part
 * entries, so it must run after report_parts. report_tempo compares the file's tempo with the
 * song's row timing.
 */
#include "arranged/summary.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tessivar {

namespace {

using songfile::NOISE;

// The file's tempo and the song's over the rows that hold notes, and the largest distance of a
// row from its time.
void report_tempo(ConversionReport& report, const Performance& performance, const SongRows& rows) {
  const RowTiming& timing = rows.timing;
  const int rpb = timing.rows_per_beat;
  const double tpb = static_cast<double>(performance.tempo.ticks_per_beat());
  // Rows become beats. For example, 64 rows at 4 rows per beat give 16.0 beats; the cast to double
  // keeps fractions.
  const double beats = static_cast<double>(rows.rows) / rpb;
  const double midi_seconds = performance.tempo.seconds(beats * tpb);
  // Reads row_ticks at index rows.rows, the tick where the song ends, so row_ticks must hold rows
  // + 1 entries.
  const double song_seconds = static_cast<double>(timing.row_ticks[rows.rows]) / timing.clock.hz;
  report.midi_bpm = beats * 60.0 / midi_seconds;
  report.song_bpm = beats * 60.0 / song_seconds;
  // For example, a song at 121 bpm against a file at 120 gives (121/120 - 1) * 100, about 0.83
  // percent fast.
  report.tempo_error_percent = (report.song_bpm / report.midi_bpm - 1.0) * 100.0;
  double drift = 0;
  for (std::size_t r = 0; r <= rows.rows; ++r) {
    // Row r is r / rpb beats, which is r * tpb / rpb file ticks; that is turned into seconds and
    // then scaled to driver ticks by the clock rate.
    const double ideal =
        performance.tempo.seconds(static_cast<double>(r) * tpb / rpb) * timing.clock.hz;
    drift = std::max(drift, std::abs(static_cast<double>(timing.row_ticks[r]) - ideal));
  }
  report.max_drift_ticks = drift;
  report.rows_per_beat = rpb;
  report.timer_tempo = timing.clock.timer;
  report.timer_divider = timing.clock.divider;
  report.clock_hz = timing.clock.hz;
}

// Per part: its notes, and how many each channel played; the file's pitched notes and drum hits
// (a part switched off counts with the kind it is).
void report_parts(ConversionReport& report, const Performance& performance, const Parts& parts,
                  const Voices& voices, const DrumHits& drums) {
  report.parts.resize(parts.list.size());
  report.drum_hits = static_cast<std::int64_t>(parts.drums.size());
  for (std::size_t p = 0; p < parts.list.size(); ++p) {
    PartReport& part = report.parts[p];
    part.number = parts.list[p].number;
    part.title = part_title(parts.list[p]);
    part.choice = std::string(part_channel_name(parts.choices[p].channel));
    part.notes = parts.list[p].notes;
    // Becomes true as soon as any part has a channel choice other than automatic.
    report.mapped = report.mapped || parts.choices[p].channel != PartChannel::automatic;
    if (parts.choices[p].channel == PartChannel::off && parts.list[p].is_drums()) {
      report.drum_hits += part.notes;
    }
  }
  report.notes = static_cast<std::int64_t>(performance.notes.size()) - report.drum_hits;
  for (std::size_t c = 0; c < PITCHED_CHANNELS; ++c) {
    // Each kept voice counts for its own part on the channel it landed on; v.part must index
    // report.parts.
    for (const VoiceNote& v : voices.channels[c]) ++report.parts[v.part].kept[c];
  }
  // Drum hits count for their note's part on the noise channel.
  for (const DrumHit& hit : drums.hits) ++report.parts[parts.part_of[hit.note]].kept[NOISE];
}

// Per part its role; per line (when the voices went by lines) where its notes went.
void report_lines(ConversionReport& report, const Parts& parts, const Lines& lines,
                  const Voices& voices) {
  // A part left out has no role in the song.
  for (std::size_t p = 0; p < parts.list.size() && p < lines.part_role.size(); ++p) {
    if (parts.choices[p].channel != PartChannel::off)
      report.parts[p].role = std::string(role_name(lines.part_role[p]));
  }
  // Stops at the shorter of the two lists. voices.lines is empty unless the voices went by lines,
  // and then no line is reported.
  for (std::size_t l = 0; l < voices.lines.size() && l < lines.list.size(); ++l) {
    const Line& line = lines.list[l];
    LineReport out;
    out.part = parts.list[line.part].number;
    out.title = part_title(parts.list[line.part]);
    out.role = std::string(role_name(line.role));
    out.kind = std::string(line_kind_name(line.kind));
    out.notes = line.notes;
    out.kept = voices.lines[l].kept;
    out.borrowed = voices.lines[l].borrowed;
    out.late = voices.lines[l].late;
    report.lines.push_back(std::move(out));
  }
}

}  // namespace

ConversionReport arrangement_report(const Performance& performance, const Parts& parts,
                                    const Lines& lines, const SongRows& rows, const Voices& voices,
                                    const DrumHits& drums, const Cells& cells,
                                    const PatternsAndOrders& patterns) {
  ConversionReport report;
  report.arranged = true;
  report.channels = cells.channels;
  // Rows the drum stage dropped are added on top of the noise channel's tallies copied from cells.
  report.channels[NOISE].dropped_row += drums.dropped;
  report_parts(report, performance, parts, voices, drums);
  report_lines(report, parts, lines, voices);
  // voices.dropped also counts the notes that went into arpeggios, so those are taken off here to
  // leave only the notes lost outright.
  report.dropped_voices = voices.dropped - voices.arpeggios;
  report.arpeggios = voices.arpeggios;
  std::int64_t drum_counts[DRUM_COUNT] = {};
  // Only drum kinds with at least one hit are listed, in the order of the Drum values.
  for (const DrumHit& hit : drums.hits) ++drum_counts[static_cast<std::size_t>(hit.drum)];
  for (std::size_t d = 0; d < DRUM_COUNT; ++d) {
    if (drum_counts[d] > 0) {
      report.drums.emplace_back(std::string(drum_name(static_cast<Drum>(d))), drum_counts[d]);
    }
  }
  report.speed_changes = cells.speed_changes;
  report.ticks_per_row = cells.start_speed;
  report_tempo(report, performance, rows);
  report.patterns = patterns.patterns.size();
  // Takes the length of the first order list.
  report.orders = patterns.orders[0].size();
  return report;
}

}  // namespace tessivar
