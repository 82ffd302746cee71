// libFuzzer target: the whole conversion in memory, file bytes -> notes -> song -> song bytes,
// plain and arranged.
// A tessivar::Error is an orderly refusal; anything else (a crash, a sanitizer report, another
// exception, a broken invariant below) is a finding.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "conversion/conversion.h"
#include "midi/midi_file.h"
#include "midi/parts.h"
#include "midi/performance.h"
#include "plain/build_song.h"
#include "plain/extract_notes.h"
#include "report/report.h"
#include "settings/settings.h"
#include "songfile/song.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The extraction done the plain way (a start per note number, then one sort), to check the
// real one's notes against.
std::vector<std::pair<std::int64_t, int>> plain_extraction(const std::uint8_t* data,
                                                           std::size_t size) {
  tessivar::MidiReader reader(data, size);
  std::vector<std::pair<std::int64_t, int>> notes;
  while (reader.next_track()) {
    std::array<std::int64_t, 128> start;
    start.fill(-1);
    std::int64_t now = 0;
    tessivar::MidiEvent e;
    while (reader.next_event(e)) {
      now += e.delta;
      if (e.kind == tessivar::MidiEventKind::note_on && e.velocity > 0) {
        start[e.note] = now;
      } else if (tessivar::is_note_event(e.kind) && start[e.note] >= 0) {
        notes.emplace_back(start[e.note], e.note);
        start[e.note] = -1;
      }
    }
  }
  std::sort(notes.begin(), notes.end());
  return notes;
}

// The plain conversion's notes and song, checked against the plain way of reading them: the
// same notes, and the same song from them added in start order as from the order they end.
void check_plain(const std::uint8_t* data, std::size_t size) {
  const tessivar::ConversionSettings cfg;
  const std::int64_t ticks_per_beat = tessivar::read_midi_header(data, size).ticks_per_beat;
  std::vector<std::pair<std::int64_t, int>> notes;
  tessivar::RowNotes rows(ticks_per_beat, cfg, true);
  tessivar::extract_notes(data, size, [&](const tessivar::PlainNote& n) {
    check(n.start >= 0 && n.end >= n.start && n.pitch <= 127 && n.channel <= 15);
    notes.emplace_back(n.start, n.pitch);
    rows.add(n);
  });
  std::sort(notes.begin(), notes.end());
  check(notes == plain_extraction(data, size));
  tessivar::RowNotes sorted(ticks_per_beat, cfg);
  for (const auto& [start, pitch] : notes) {
    sorted.add({start, start, static_cast<std::uint8_t>(pitch), 0});
  }
  const tessivar::songfile::Song song = tessivar::build_song(rows, cfg);
  check(tessivar::build_song(sorted, cfg).grid == song.grid);
  // Every note read either has its cell or lost it to another.
  std::int64_t kept = 0;
  std::int64_t dropped = 0;
  for (const tessivar::RowNotes::Counts& c : rows.kept_counts()) {
    kept += c.kept;
    dropped += c.dropped_row;
  }
  check(kept + dropped == static_cast<std::int64_t>(notes.size()));
  const tessivar::songfile::Bytes bytes = tessivar::songfile::song_bytes(song);
  check(bytes.size() == 63718 + 4384 * song.patterns);
  // With a report, the same song, and counts that are its cells.
  for (const auto wanted : {tessivar::ReportWanted::full, tessivar::ReportWanted::size_only}) {
    const tessivar::Conversion conversion = tessivar::convert_midi(data, size, cfg, wanted);
    check(tessivar::songfile::module_bytes(conversion.module) == bytes);
    if (wanted == tessivar::ReportWanted::size_only) continue;
    const tessivar::ConversionReport& report = conversion.report;
    check(report.notes + report.drum_hits == static_cast<std::int64_t>(notes.size()));
    for (std::size_t c = 0; c < 3; ++c) {
      std::int64_t cells = 0;
      for (const std::uint8_t note : song.grid[c]) cells += note != tessivar::songfile::EMPTY_NOTE;
      check(report.channels[c].kept == cells);
    }
  }
}

}  // namespace

// The arranged conversion of the same bytes, its options picked from the input's last two bytes.
// The reader refuses what it refuses for the plain conversion; the arrangement may refuse a file
// (no notes, too long), but a song it makes must be one the writer takes, and its report and
// warnings are text.
void check_arranged(const std::uint8_t* data, std::size_t size) {
  tessivar::ConversionSettings cfg;
  cfg.arrange = true;
  const std::uint8_t options = size > 0 ? data[size - 1] : 0;
  if ((options & 16) != 0) cfg.tempo = tessivar::TempoMode::steady;
  if ((options & 1) != 0) cfg.tempo = tessivar::TempoMode::timer;
  cfg.arpeggio = (options & 2) != 0;
  cfg.fit = (options & 4) != 0;
  cfg.once = (options & 8) != 0;
  if ((options & 32) != 0) cfg.engine = tessivar::Engine::gbstudio;
  // A map that sends the first parts to a pulse with its own duty, the wave an octave down with
  // its own shape, and the drum kit; the parts may or may not exist in the file.
  if ((options & 64) != 0) {
    cfg.part_map =
        tessivar::parse_part_map("1=pulse1:duty=25%,2=wave:shape=triangle:octave=-1,3=noise");
  }
  if ((options & 128) != 0) cfg.loop_start_bar = 2;
  if (cfg.once) cfg.loop_start_bar = 0;
  // The options the command line and the window add, from the byte before.
  const std::uint8_t more = size > 1 ? data[size - 2] : 0;
  if ((more & 1) != 0) cfg.voices = tessivar::VoiceMode::notes;
  if ((more & 2) != 0) cfg.sounds = tessivar::SoundMode::channel;
  cfg.normalise = (more & 4) == 0;
  if ((more & 8) != 0) cfg.until_bar = 1 + (more >> 5);
  const bool parts = (more & 16) != 0;
  tessivar::Conversion conversion;
  try {
    const tessivar::Performance performance = tessivar::read_performance(data, size);
    for (std::size_t i = 0; i < performance.notes.size(); ++i) {
      const tessivar::PerformedNote& n = performance.notes[i];
      check(n.end_tick > n.start_tick && n.start_tick >= 0 && n.velocity > 0 && n.pitch >= 0 &&
            n.channel >= 0 && n.track >= 0);
      check(performance.seconds(n.end_tick) >= performance.seconds(n.start_tick));
      if (i > 0) check(performance.notes[i - 1].start_tick <= n.start_tick);
    }
    conversion = tessivar::convert_midi(data, size, cfg);
    // What --parts lists; it arranges the file again with every part automatic.
    if (parts) {
      check(tessivar::file_parts(performance, cfg).size() ==
            tessivar::find_parts(performance).size());
    }
  } catch (const tessivar::Error&) {
    return;
  }
  // The report and the warnings, as --report and the window print them: text for any song.
  check(!tessivar::report_text(conversion.report).empty());
  for (const std::string& warning : tessivar::conversion_warnings(cfg, conversion.report)) {
    check(!warning.empty());
  }
  const tessivar::songfile::Module& m = conversion.module;
  check(m.ticks_per_row >= 1 && m.ticks_per_row <= 20);
  check(!m.patterns.empty() && m.orders[0].size() <= 1024);
  for (const auto& pattern : m.patterns) {
    for (const auto& cell : pattern) {
      if (cell.effect == tessivar::songfile::Effect::set_speed) check(cell.param > 0);
    }
  }
  for (const auto* bank : {&m.duty_instruments, &m.wave_instruments, &m.noise_instruments}) {
    for (const auto& instrument : *bank) {
      check(instrument.initial_volume >= 0 && instrument.initial_volume <= 15);
    }
  }
  // No arpeggio steps past the driver's note table, over the note its channel last played.
  for (std::size_t c = 0; c < 3; ++c) {
    int note = -1;
    for (const std::int64_t index : m.orders[c]) {
      for (const auto& cell : m.patterns[static_cast<std::size_t>(index - 1)]) {
        if (cell.note != tessivar::songfile::EMPTY_NOTE) note = cell.note;
        if (cell.effect == tessivar::songfile::Effect::arpeggio && cell.param != 0 && note >= 0) {
          check(note + std::max(cell.param >> 4, cell.param & 15) <= tessivar::songfile::LAST_NOTE);
        }
      }
    }
  }
  // Throws, and so aborts, for anything the song file cannot hold.
  const tessivar::songfile::Bytes bytes = tessivar::songfile::module_bytes(m);
  check(!bytes.empty());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_arranged(data, size);
  try {
    check_plain(data, size);
  } catch (const tessivar::Error&) {
  }
  return 0;
}
