/*
 * make_preview() converts the MIDI file and performs the resulting module to get the notes as
 * heard. It reads the file's own performance, maps file ticks onto the song's clock, and adds the
 * file notes the song does not keep as dropped notes on channel -1. It then builds bar lines,
 * counts the file's bars and formats the report lines. Every failure thrown along the way ends up
 * in data.report with ok false.
 */
#include "ui/preview/preview_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <utility>

#include "base/error.h"
#include "conversion/conversion.h"
#include "midi/performance.h"
#include "player/play_notes.h"
#include "report/report.h"
#include "songfile/export_size.h"

namespace tessivar {

namespace {

// The file's notes the song does not keep: no song note of the same pitch class (any note of the
// noise channel for a drum) starts within `tolerance` seconds of it. `song_time` places a MIDI
// note on the song's clock.
template <typename SongTime>
void add_dropped(std::vector<RollNote>& out, const std::vector<player::PlayedNote>& played,
                 const Performance& performance, SongTime song_time, double tolerance) {
  // played must be ordered by start for the lower_bound below. Only song notes starting within the
  // tolerance window are compared.
  for (const PerformedNote& m : performance.notes) {
    const auto [start, end] = song_time(m);
    const auto first =
        std::lower_bound(played.begin(), played.end(), start - tolerance,
                         [](const player::PlayedNote& p, double t) { return p.start < t; });
    bool kept = false;
    for (auto it = first; it != played.end() && it->start <= start + tolerance; ++it) {
      if (m.is_drum() ? it->channel == songfile::NOISE
                      : it->channel != songfile::NOISE &&
                            (heard_pitch(it->channel, it->note) - m.pitch) % 12 == 0) {
        kept = true;
        break;
      }
    }
    // Channel -1 marks it as dropped, so the roll draws it faint and under the song's notes.
    if (!kept) out.push_back({start, end, static_cast<int>(m.pitch), -1, m.is_drum()});
  }
}

// Where bar `first_bar` (from 1) starts, in `seconds_at`'s time; 0 for the first.
template <typename SecondsAt>
double song_start(const Performance& performance, std::int64_t first_bar, SecondsAt seconds_at) {
  // Otherwise bar lines are built up to the end of the last note, and the line numbered first_bar
  // gives the start. If no line matches, the start is 0.
  if (first_bar <= 1) return 0.0;
  std::int64_t last_end = 0;
  for (const PerformedNote& m : performance.notes) last_end = std::max(last_end, m.end_tick);
  const double end = seconds_at(static_cast<double>(last_end));
  for (const BarLine& line :
       bar_lines(performance.ticks_per_beat, performance.meters, end, seconds_at)) {
    if (!line.beat && line.bar == first_bar) return line.seconds;
  }
  return 0.0;
}

}  // namespace

std::string report_label(const ConversionReport& report) {
  const std::string dot = " \u00b7 ";
  std::string line;
  std::int64_t kept = 0;
  std::int64_t folded = 0;
  for (std::size_t c = 0; c < report.channels.size(); ++c) {
    if (c > 0) line += dot;
    line += std::string(songfile::CHANNEL_NAMES[c]) + " " + std::to_string(report.channels[c].kept);
    kept += report.channels[c].kept;
    folded += report.channels[c].folded;
  }
  const std::int64_t total = report.notes + report.drum_hits;
  // The floor at 0 guards against kept exceeding the total. 100 notes and 20 drum hits with 90
  // kept read "dropped 30 of 120".
  line += dot + "dropped " + std::to_string(std::max<std::int64_t>(0, total - kept)) + " of " +
          std::to_string(total);
  // The song's tempo after a quarter-note sign, rounded: 74.6 shows as 75.
  line += dot + "\u2669 = " + std::to_string(static_cast<long long>(std::lround(report.song_bpm)));
  if (folded > 0) line += dot + std::to_string(folded) + " folded by octaves";
  return line;
}

std::string size_label(const songfile::ExportSize& size) {
  // "1 order" but "2 orders".
  return std::to_string(size.bytes) + " bytes \u00b7 " + std::to_string(size.orders) +
         (size.orders == 1 ? " order" : " orders");
}

int count_bars(const std::vector<BarLine>& bars, double music_end) {
  int count = 0;
  for (const BarLine& line : bars) {
    // Bar lines come in order, so this ends on the last bar that starts before music_end. With
    // bars at 0, 2, 4 and 6 s and music ending at 5 s, the count is 3. A bar that starts exactly
    // at the end is not counted.
    if (!line.beat && line.seconds < music_end) count = line.bar;
  }
  return count;
}

int heard_pitch(int channel, int note_code) {
  // Note code 24 sounds at 60 on a pulse channel and at 48 on the wave channel.
  return note_code + (channel == songfile::WAVE ? 24 : 36);
}

PreviewData make_preview(const std::filesystem::path& midi_path, const ConversionSettings& cfg) {
  PreviewData data;
  data.midi_path = midi_path;
  try {
    Conversion conversion = convert_midi(midi_path, cfg);
    const player::Performance song = player::perform(conversion.module);
    const Performance performance = read_performance(midi_path);
    data.notes.reserve(song.notes.size() + performance.notes.size());
    for (const player::PlayedNote& n : song.notes) {
      data.notes.push_back({n.start, n.end, heard_pitch(n.channel, n.note), n.channel,
                            n.channel == songfile::NOISE});
    }
    const double row = song.tick_seconds * static_cast<double>(conversion.module.ticks_per_row);
    // The arranged song keeps the file's clock; the plain one makes every sixteenth a row.
    const double per_tick = performance.ticks_per_beat > 0
                                ? 4.0 * row / static_cast<double>(performance.ticks_per_beat)
                                : 0.0;
    const auto file_seconds = [&](double tick) {
      return cfg.arrange ? performance.tempo.seconds(tick) : tick * per_tick;
    };
    // The arranged song starts with the bar of the first note: the file's time less the bars
    // before it.
    const double start = song_start(performance, conversion.report.first_bar, file_seconds);
    const auto song_seconds = [&](double tick) { return file_seconds(tick) - start; };
    const auto song_time = [&](const PerformedNote& m) {
      return std::pair<double, double>(song_seconds(static_cast<double>(m.start_tick)),
                                       song_seconds(static_cast<double>(m.end_tick)));
    };
    // The tolerance is at least 30 ms, or one row when a row is longer.
    add_dropped(data.notes, song.notes, performance, song_time, std::max(row, 0.03));
    data.duration = song.duration;
    data.bars =
        bar_lines(performance.ticks_per_beat, performance.meters, song.duration, song_seconds);
    // Lines before the song's start come out negative after the shift and are removed. The small
    // epsilon keeps a line at 0 from being lost to rounding.
    data.bars.erase(std::remove_if(data.bars.begin(), data.bars.end(),
                                   [](const BarLine& line) { return line.seconds < -1e-9; }),
                    data.bars.end());
    std::int64_t last_end = 0;
    for (const PerformedNote& m : performance.notes) last_end = std::max(last_end, m.end_tick);
    const double music_end = song_seconds(static_cast<double>(last_end));
    // Counted up to the end of the file's last note rather than the song's duration.
    data.file_bars = count_bars(
        bar_lines(performance.ticks_per_beat, performance.meters, music_end, song_seconds),
        music_end);
    data.parts = conversion.report.parts;
    data.report = report_label(conversion.report);
    data.size = size_label(conversion.report.size);
    data.details = report_text(conversion.report);
    data.warnings = conversion_warnings(cfg, conversion.report);
    data.midi_bpm = conversion.report.midi_bpm;
    data.module = std::move(conversion.module);
    data.ok = true;
  } catch (const std::exception& e) {
    // ok stays false. Notes added before the throw are left in data.notes.
    data.report = e.what();
  }
  return data;
}

}  // namespace tessivar
