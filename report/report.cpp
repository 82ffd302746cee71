/*
 * Turns a ConversionReport into text. report_line gives a one-line summary; report_text gives that
 * line followed by per-channel, tempo, drum, bend, pedal, program, part, line and song-size
 * details. heard_warning gives a warning when little or nothing of the file is heard. Counts are
 * printed as stored; only sums, kept-minus-dropped differences and the program numbering are
 * worked out here.
 */
#include "report/report.h"

#include <algorithm>
#include <cstdio>

#include "base/text.h"

namespace tessivar {

namespace {

// Formats one double with a printf pattern into a 64-byte buffer; snprintf cuts any longer result
// to fit.
std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

std::string count(std::int64_t n) {
  return std::to_string(n);
}

// Per line: its part, role and kind, where its notes went and what it borrowed.
std::string line_text(const std::vector<LineReport>& lines) {
  std::string text;
  for (const LineReport& line : lines) {
    // The kind is shown only when the line is not the whole part, e.g. "part 2 <title> top
    // (melody): 40 notes, 38 kept".
    text += "  line: part " + count(line.part) + " " + display_name(line.title) +
            (line.kind == "line" ? "" : " " + line.kind) + " (" + line.role +
            "): " + count(line.notes) + " notes, " + count(line.notes - line.dropped()) + " kept";
    std::string where;
    // Lists only the channels the line used, comma-separated; kept has three entries, Pulse 1,
    // Pulse 2 and Wave, so Noise never appears here.
    for (std::size_t c = 0; c < line.kept.size(); ++c) {
      if (line.kept[c] == 0) continue;
      where += (where.empty() ? "" : ", ") + std::string(songfile::CHANNEL_NAMES[c]) + " " +
               count(line.kept[c]);
    }
    if (!where.empty()) text += " (" + where + ")";
    text += ", " + count(line.dropped()) + " dropped, " + count(line.borrowed) + " borrowed";
    if (line.late > 0) text += ", " + count(line.late) + " held notes taken up late";
    text += "\n";
  }
  return text;
}

}  // namespace

std::string report_line(const ConversionReport& r) {
  std::int64_t pitched = 0;
  std::int64_t folded = 0;
  // Only the three pitched channels count toward notes kept; Noise is reported against the drum
  // hits.
  for (std::size_t c = 0; c < 3; ++c) {
    pitched += r.channels[c].kept;
    folded += r.channels[c].folded;
  }
  std::string line = r.arranged ? "arranged: " : "plain: ";
  // Drum hits that a pitched channel took are counted with the drums, not as notes kept.
  line += count(pitched - r.drums_on_pitched) + " of " + count(r.notes) + " notes kept";
  if (folded > 0) line += " (" + count(folded) + " folded)";
  line += ", " + count(r.channels[3].kept) + " of " + count(r.drum_hits) + " drum hits on Noise";
  if (r.drums_on_pitched > 0) line += " (" + count(r.drums_on_pitched) + " on pitched channels)";
  line += "; " + format("%.1f", r.midi_bpm) + " BPM played as " + format("%.1f", r.song_bpm) +
          " (" + format("%+.2f", r.tempo_error_percent) + "%), " + count(r.rows_per_beat) +
          " rows per beat";
  // The bend clause appears only when some bend was applied or dropped; struck bends and moves
  // during notes both count as applied.
  const std::int64_t bends = r.bends_struck + r.bend_moves;
  if (bends + r.bends_dropped > 0) {
    line += "; " + count(bends) + " bends applied, " + count(r.bends_dropped) + " dropped";
  }
  if (r.pedal_holds > 0) line += "; " + count(r.pedal_holds) + " pedal holds";
  return line;
}

std::string report_text(const ConversionReport& r) {
  std::string text = report_line(r) + "\n";
  // One line per channel, in CHANNEL_NAMES order, Noise included.
  for (std::size_t c = 0; c < songfile::CHANNEL_COUNT; ++c) {
    const ChannelReport& ch = r.channels[c];
    text += std::string("  ") + songfile::CHANNEL_NAMES[c] + ": " + count(ch.kept) + " kept, " +
            count(ch.folded) + " folded, " + count(ch.dropped_row) +
            " dropped (another note in the row), " + count(ch.delayed) + " delayed off the row, " +
            count(ch.moved) + " moved off their time, " + count(ch.cut) + " cut\n";
  }
  text += "  dropped: " + count(r.dropped_voices) + " notes beyond three voices";
  if (r.arpeggios > 0) text += ", " + count(r.arpeggios) + " played as arpeggios";
  // Gives the tempo to three decimals where the summary line gives one, and names either the timer
  // divider or the vertical blank as the clock.
  text +=
      "\n  tempo: " + format("%.3f", r.midi_bpm) + " BPM in the file, " +
      format("%.3f", r.song_bpm) + " as played (" + format("%+.3f", r.tempo_error_percent) +
      "%), largest drift " + format("%.2f", r.max_drift_ticks) + " ticks; " +
      count(r.ticks_per_row) + " ticks per row at " + format("%.4f", r.clock_hz) + " Hz" +
      (r.timer_tempo ? " (timer, divider " + count(r.timer_divider) + ")" : " (vertical blank)") +
      ", " + count(r.speed_changes) + " speed changes\n";
  // The onset errors are filled only by the arranged conversion, so this line is left out
  // otherwise.
  if (r.arranged) {
    text += "  onsets as played: " + format("%.1f", r.onset_error_median_ms) +
            " ms from the file (median), " + format("%.1f", r.onset_error_largest_ms) +
            " ms at most\n";
  }
  text += "  drums: " + count(r.drum_hits) + " hits in the file";
  for (const auto& [name, hits] : r.drums) text += ", " + name + " " + count(hits);
  text += "\n  bends: " + count(r.bends_struck) + " notes struck bent, " + count(r.bend_moves) +
          " moves during notes, " + count(r.bends_dropped) + " dropped; " + count(r.vibrato_rows) +
          " rows of vibrato\n";
  text += "  pedal: " + count(r.pedal_holds) + " notes held past their release\n";
  text += "  programs:";
  if (r.programs.empty()) text += " none";
  for (std::size_t i = 0; i < r.programs.size(); ++i) {
    // Programs are stored 0..127 and shown 1..128.
    text += (i == 0 ? " " : ", ") + count(r.programs[i] + 1);  // as General MIDI numbers them
  }
  // program_sounds wins over mapped when both are set.
  text += r.program_sounds ? " (each part with a program plays its sound)\n"
          : r.mapped       ? " (parts mapped to a pitched channel play their program's sound)\n"
                           : " (every part plays the pulse and wave sounds)\n";
  for (const PartReport& part : r.parts) {
    text += "  part " + count(part.number) + " " + display_name(part.title) + " (" + part.choice +
            (part.role.empty() ? "" : ", " + part.role) + "): " + count(part.notes) + " notes, " +
            count(part.notes - part.dropped()) + " kept";
    std::string where;
    // Unlike a line, a part lists all four channels, Noise included.
    for (std::size_t c = 0; c < songfile::CHANNEL_COUNT; ++c) {
      if (part.kept[c] == 0) continue;
      where += (where.empty() ? "" : ", ") + std::string(songfile::CHANNEL_NAMES[c]) + " " +
               count(part.kept[c]);
    }
    if (!where.empty()) text += " (" + where + ")";
    text += ", " + count(part.dropped()) + " dropped\n";
  }
  text += line_text(r.lines);
  text += "  controllers ignored: " + count(r.pan_changes) + " pan, " + count(r.other_controls) +
          " others";
  text += "\n  song: " + count(static_cast<std::int64_t>(r.patterns)) + " patterns, " +
          count(static_cast<std::int64_t>(r.orders)) + " orders";
  if (r.bars > 0) text += ", " + count(r.bars) + " bars";
  // A first bar above 1 means the empty bars before it were left out; e.g. first_bar 3 gives "
  // from bar 3 (2 empty bars before the first note left out)".
  if (r.first_bar > 1) {
    const std::int64_t empty = r.first_bar - 1;
    text += " from bar " + count(r.first_bar) + " (" + count(empty) +
            (empty == 1 ? " empty bar" : " empty bars") + " before the first note left out)";
  }
  if (!r.loop.empty()) text += "; " + r.loop;
  text += "\n  " + songfile::size_text(r.size) + "\n";
  for (const std::string& trade : r.fit) text += "  fit: " + trade + "\n";
  return text;
}

std::string heard_warning(const ConversionReport& r) {
  // A size-only report counted no notes, so there is nothing to warn about.
  if (!r.counted) return {};
  const std::int64_t in_file = r.notes + r.drum_hits;
  std::int64_t heard = 0;
  for (const ChannelReport& c : r.channels) heard += c.kept;
  // Checked before the silence test, so a file without notes gets its own message rather than
  // "plays none of 0".
  if (in_file == 0) return "the file has no notes: the song is silent";
  const std::string of_file =
      " of the file's " + count(in_file) + (r.drum_hits > 0 ? " notes and drum hits" : " notes");
  if (heard == 0) {
    // With an empty parts list, all_of alone would be true, so the emptiness test keeps the map
    // remark out.
    const bool all_off =
        !r.parts.empty() && std::all_of(r.parts.begin(), r.parts.end(),
                                        [](const PartReport& p) { return p.choice == "off"; });
    return "the song is silent: it plays none" + of_file +
           (all_off ? " (the map turns every part off)" : "");
  }
  // Integer test for under a tenth: 9 heard of 100 gives 90 < 100, a warning; 10 of 100 gives 100,
  // no warning.
  if (heard * 10 < in_file) {
    return "the song plays only " + count(heard) + of_file + ", under a tenth";
  }
  return {};
}

}  // namespace tessivar
