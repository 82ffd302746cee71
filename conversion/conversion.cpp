#include "conversion/conversion.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "arranged/arrange.h"
#include "arranged/drums.h"
#include "arranged/fit.h"
#include "arranged/parts.h"
#include "arranged/row_timing.h"
#include "arranged/song_span.h"
#include "base/rounding.h"
#include "midi/midi_file.h"
#include "plain/build_song.h"
#include "plain/extract_notes.h"
#include "plain/file_facts.h"
#include "settings/fields.h"
#include "settings/settings.h"
#include "songfile/driver_clock.h"
#include "songfile/export_size.h"
#include "songfile/targets.h"

namespace tessivar {

namespace {

// What both conversions' reports add: the song's size as a game stores it, and what the file
// holds that neither conversion plays (its programs, by tick, and the controllers it sets).
void complete_report(const std::vector<ProgramChange>& programs,
                     const std::array<std::uint32_t, 128>& controller_changes,
                     Conversion& conversion, songfile::ExportLayout layout) {
  ConversionReport& report = conversion.report;
  report.size = songfile::export_size(conversion.module, layout);
  for (const ProgramChange& p : programs) {
    if (std::find(report.programs.begin(), report.programs.end(), p.program) ==
        report.programs.end()) {
      report.programs.push_back(p.program);
    }
  }
  for (int c = 0; c < 128; ++c) {
    if (is_kept_controller(c) || c == LOOP_START_CONTROLLER || c == LOOP_BEGIN_CONTROLLER ||
        c == LOOP_END_CONTROLLER) {
      continue;
    }
    (c == controller::PAN ? report.pan_changes : report.other_controls) +=
        controller_changes[static_cast<std::size_t>(c)];
  }
}

// The plain conversion's counts, from the notes build_song kept and the facts read with them.
void count_plain_notes(const RowNotes& rows, const FileFacts& facts, ConversionReport& report) {
  report.notes = facts.notes;
  report.drum_hits = facts.drum_hits;
  const std::array<RowNotes::Counts, RowNotes::BANDS> counts = rows.kept_counts();
  for (std::size_t band = 0; band < counts.size(); ++band) {
    ChannelReport& ch = report.channels[band];
    ch.kept = counts[band].kept;
    ch.dropped_row = counts[band].dropped_row;
    ch.folded = counts[band].folded;
    ch.moved = counts[band].moved;
    report.drums_on_pitched += counts[band].drums;  // the plain bands take drum hits as pitches
  }
  std::int64_t drums[DRUM_COUNT] = {};
  for (int pitch = 0; pitch < 128; ++pitch) {
    drums[static_cast<std::size_t>(drum_for(pitch))] +=
        facts.drum_pitches[static_cast<std::size_t>(pitch)];
  }
  for (std::size_t d = 0; d < DRUM_COUNT; ++d) {
    if (drums[d] > 0)
      report.drums.emplace_back(std::string(drum_name(static_cast<Drum>(d))), drums[d]);
  }
  // The plain conversion plays every note at its written pitch: each bend of a pitched channel
  // away from rest, or back, is dropped.
  std::uint16_t bent[16];
  std::fill(std::begin(bent), std::end(bent), std::uint16_t{8192});
  for (const PitchBend& b : facts.bends) {
    if (b.channel == DRUM_CHANNEL || b.value == bent[b.channel & 15]) continue;
    bent[b.channel & 15] = b.value;
    ++report.bends_dropped;
  }
}

// The plain song's tempo against the file's, at one speed throughout: a sixteenth lasts
// ticks_per_row vertical blanks, and row r plays at r * ticks_per_row of them.
void plain_tempo(const RowNotes& rows, const FileFacts& facts, const ConversionSettings& cfg,
                 ConversionReport& report) {
  const TempoMap& tempo = facts.tempo;
  for (const std::int64_t start : facts.starts) {
    const double drift =
        std::abs(static_cast<double>(rows.row_of(start)) * static_cast<double>(cfg.ticks_per_row) -
                 tempo.seconds(static_cast<double>(start)) * songfile::VBLANK_HZ);
    report.max_drift_ticks = std::max(report.max_drift_ticks, drift);
  }
  const double beats = std::max(
      1.0, static_cast<double>(facts.last_end) / static_cast<double>(tempo.ticks_per_beat()));
  const double midi_seconds = tempo.seconds(beats * static_cast<double>(tempo.ticks_per_beat()));
  report.midi_bpm = beats * 60.0 / midi_seconds;
  report.ticks_per_row = cfg.ticks_per_row;
  report.song_bpm = cfg.ticks_per_row > 0 ? songfile::VBLANK_HZ * 60.0 /
                                                (4.0 * static_cast<double>(cfg.ticks_per_row))
                                          : 0;
  report.tempo_error_percent = (report.song_bpm / report.midi_bpm - 1.0) * 100.0;
  report.rows_per_beat = 4;
  report.clock_hz = songfile::VBLANK_HZ;
}

// What the plain conversion takes from the bytes, in one reading: the rows, and for a full report
// which note each cell took and the file's other facts.
struct PlainReading {
  RowNotes rows;
  std::optional<FileFacts> facts;
};

PlainReading read_plain(const std::uint8_t* data, std::size_t size, const ConversionSettings& cfg,
                        ReportWanted wanted) {
  const std::int64_t ticks_per_beat = read_midi_header(data, size).ticks_per_beat;
  const bool full = wanted == ReportWanted::full;
  PlainReading reading{RowNotes(ticks_per_beat, cfg, full), std::nullopt};
  RowNotes& rows = reading.rows;
  if (!full) {
    extract_notes(data, size, [&](const PlainNote& note) { rows.add(note); });
    return reading;
  }
  FactGatherer gather(ticks_per_beat, size);
  extract_notes(
      data, size,
      [&](const PlainNote& note) {
        rows.add(note);
        gather.note(note);
      },
      [&](const MidiEvent& event, std::int64_t now, const MidiReader& reader) {
        gather.event(event, now, reader);
      });
  reading.facts = gather.finish();
  return reading;
}

// The song, without the bytes, and its report: counted only when the reading gathered the facts.
Conversion plain_conversion(const PlainReading& reading, const ConversionSettings& cfg) {
  Conversion result;
  result.module = songfile::to_module(build_song(reading.rows, cfg));
  result.report.arranged = false;
  if (const std::optional<FileFacts>& facts = reading.facts) {
    count_plain_notes(reading.rows, *facts, result.report);
    plain_tempo(reading.rows, *facts, cfg, result.report);
    complete_report(facts->programs, facts->controller_changes, result,
                    songfile::ExportLayout::tracker);
  } else {
    result.report.counted = false;
    result.report.size = songfile::export_size(result.module, songfile::ExportLayout::tracker);
  }
  result.report.patterns = result.module.patterns.size();
  result.report.orders = result.module.orders[0].size();
  return result;
}

Conversion arranged_conversion(const Performance& performance, const ConversionSettings& cfg) {
  Conversion result;
  Arrangement arrangement = arrange(performance, cfg);
  result.module = std::move(arrangement.module);
  result.report = std::move(arrangement.report);
  complete_report(performance.programs, performance.controller_changes, result, export_layout(cfg));
  return result;
}

}  // namespace

Conversion convert_midi(const std::uint8_t* data, std::size_t size, const ConversionSettings& cfg,
                        ReportWanted wanted) {
  if (cfg.arrange) return arranged_conversion(read_performance(data, size), cfg);
  return plain_conversion(read_plain(data, size, cfg, wanted), cfg);
}

Conversion convert_midi(const std::filesystem::path& midi_path, const ConversionSettings& cfg,
                        ReportWanted wanted) {
  // The arranged conversion starts from the performance alone: the file's bytes go first.
  if (cfg.arrange) return arranged_conversion(read_performance(midi_path), cfg);
  // The plain one keeps only its rows of them: the bytes go before the song is laid out, which
  // then takes the memory they had.
  const PlainReading reading = [&] {
    const std::vector<std::uint8_t> bytes = read_midi_file(midi_path);
    return read_plain(bytes.data(), bytes.size(), cfg, wanted);
  }();
  return plain_conversion(reading, cfg);
}

std::vector<std::string> conversion_warnings(const ConversionSettings& cfg,
                                             const ConversionReport& report) {
  std::vector<std::string> warnings = tracker_warnings(cfg);
  warnings.insert(warnings.end(), report.warnings.begin(), report.warnings.end());
  for (std::string& warning : songfile::export_warnings(report.size)) {
    warnings.push_back(std::move(warning));
  }
  if (std::string heard = heard_warning(report); !heard.empty()) {
    warnings.push_back(std::move(heard));
  }
  return warnings;
}

std::string channels_played(const std::array<std::int64_t, songfile::CHANNEL_COUNT>& kept) {
  std::vector<std::size_t> order;
  for (std::size_t c = 0; c < kept.size(); ++c) {
    if (kept[c] > 0) order.push_back(c);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return kept[a] > kept[b]; });
  std::string text;
  for (const std::size_t c : order) {
    text +=
        (text.empty() ? "" : "+") + std::string(part_channel_name(static_cast<PartChannel>(c + 1)));
  }
  return text.empty() ? "off" : text;
}

std::string bars_refusal(const Performance& performance, const ConversionSettings& cfg) {
  const BendMap bends(performance);
  const SoundingNotes sounding = sounding_notes(performance, bends);
  return span_refusal(sounding.of(performance), cfg);
}

std::vector<FilePart> file_parts(const std::filesystem::path& midi_path,
                                 const ConversionSettings& cfg) {
  return file_parts(read_performance(midi_path), cfg);
}

std::vector<FilePart> file_parts(const Performance& performance, const ConversionSettings& cfg) {
  std::vector<FilePart> result;
  for (Part& part : find_parts(performance)) {
    FilePart p;
    static_cast<Part&>(p) = std::move(part);
    result.push_back(std::move(p));
  }
  if (result.empty()) return result;
  ConversionSettings automatic = cfg;
  automatic.arrange = true;
  automatic.part_map.clear();
  const Arrangement arrangement = arrange(performance, automatic);
  for (std::size_t i = 0; i < result.size(); ++i) {
    FilePart& part = result[i];
    part.automatic_kept = arrangement.report.parts[i].kept;
    part.role = arrangement.report.parts[i].role;
    std::int64_t most = 0;
    static_assert(static_cast<int>(PartChannel::pulse1) == 1 &&
                  static_cast<int>(PartChannel::noise) == 4);
    for (std::size_t c = 0; c < songfile::CHANNEL_COUNT; ++c) {
      if (part.automatic_kept[c] > most) {
        most = part.automatic_kept[c];
        part.automatic = static_cast<PartChannel>(c + 1);
      }
    }
  }
  return result;
}

Conversion convert_file(const std::filesystem::path& midi_path,
                        const std::filesystem::path& uge_path, const ConversionSettings& cfg,
                        ReportWanted wanted) {
  Conversion conversion = convert_midi(midi_path, cfg, wanted);
  songfile::make_folder_for(uge_path);
  songfile::write_module(uge_path, conversion.module);
  return conversion;
}

Conversion convert_batch_file(const BatchFile& file, const ConversionSettings& cfg,
                              songfile::SongTargets& targets, ReportWanted wanted) {
  // What is wrong with the input before what its song would do: a missing second input whose
  // song would replace the first's is missing.
  check_midi_file(file.midi);
  targets.check(file.midi, file.song);
  if (file.sound) targets.check_sound(file.midi, file.song, *file.sound);
  ConversionSettings named = cfg;
  named.song_name = file.name ? *file.name : base_name(file.midi.u8string());
  if (named.song_name.empty()) named.song_name = "untitled";
  Conversion conversion = convert_file(file.midi, file.song, named, wanted);
  targets.add(file.song);
  return conversion;
}

}  // namespace tessivar
