#include "arranged/arrange.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "arranged/drums.h"
#include "arranged/instruments.h"
#include "arranged/row_timing.h"
#include "arranged/voices.h"
#include "base/error.h"
#include "settings/choices.h"
#include "songfile/note_code.h"

namespace tessivar {

namespace {

using songfile::Cell;
using songfile::Effect;
using songfile::Pattern;

constexpr std::size_t NOISE = 3;
constexpr std::size_t ROWS = songfile::ROWS_PER_PATTERN;
constexpr std::size_t MAX_ROWS = static_cast<std::size_t>(songfile::MAX_PATTERNS) * ROWS;

bool has_effect(const Cell& cell) {
  return cell.effect != Effect::arpeggio || cell.param != 0;
}

PitchRange range_for(std::int64_t octave_shift) {
  // midi_to_uge: code = midi - 24 + 12 * shift, within 0..71.
  const std::int64_t low = std::clamp<std::int64_t>(24 - 12 * octave_shift, -1000, 1000);
  return {static_cast<int>(low), static_cast<int>(low + 71)};
}

// Rows needed to hold every note's end, at `rpb` rows per beat.
std::size_t rows_for(const Performance& performance, int rpb, std::size_t limit) {
  const std::int64_t tpb = performance.tempo.ticks_per_beat();
  std::int64_t last_start = 0;
  std::int64_t last_end = 0;
  for (const PerformedNote& n : performance.notes) {
    last_start = std::max(last_start, n.start_tick);
    last_end = std::max(last_end, n.end_tick);
  }
  const auto row_of = [&](std::int64_t tick) {
    // Ticks reach 2^54 at most, rows per beat 12: no overflow.
    return static_cast<std::uint64_t>((tick * rpb + tpb - 1) / tpb);
  };
  if (row_of(last_start) >= limit) {
    throw Error("A note starts at row " + std::to_string(row_of(last_start)) +
                ", past the song's limit of " + std::to_string(songfile::MAX_PATTERNS) +
                " patterns (" + std::to_string(limit) + " rows).");
  }
  return static_cast<std::size_t>(std::min<std::uint64_t>(row_of(last_end) + 2, limit));
}

// Stores identical patterns once; every channel's order list names them.
void store_patterns(songfile::Module& module,
                    const std::array<std::vector<Cell>, songfile::CHANNEL_COUNT>& columns) {
  std::unordered_map<std::uint64_t, std::vector<std::int64_t>> seen;
  const std::size_t count = columns[0].size() / ROWS;
  for (std::size_t c = 0; c < songfile::CHANNEL_COUNT; ++c) {
    module.orders[c].reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
      Pattern pattern;
      std::copy_n(columns[c].begin() + static_cast<std::ptrdiff_t>(k * ROWS), ROWS,
                  pattern.begin());
      std::uint64_t hash = 0xcbf29ce484222325;
      for (const Cell& cell : pattern) {
        const std::uint64_t word = std::uint64_t{cell.note} | std::uint64_t{cell.instrument} << 8 |
                                   std::uint64_t(cell.effect) << 16 |
                                   std::uint64_t{cell.param} << 24;
        hash = (hash ^ word) * 0x100000001b3;
      }
      auto& candidates = seen[hash];
      std::int64_t index = 0;
      for (const std::int64_t i : candidates) {
        if (module.patterns[static_cast<std::size_t>(i - 1)] == pattern) {
          index = i;
          break;
        }
      }
      if (index == 0) {
        module.patterns.push_back(pattern);
        index = static_cast<std::int64_t>(module.patterns.size());
        candidates.push_back(index);
      }
      module.orders[c].push_back(index);
    }
  }
}

// Frees an effect slot in `row` for a speed change: an empty cell's first, else the least
// harmful effect gives way (a delay, then a cut, then an arpeggio). Returns the channel.
std::size_t slot_for_speed(std::array<std::vector<Cell>, songfile::CHANNEL_COUNT>& columns,
                           std::size_t row, ConversionReport& report) {
  static constexpr std::size_t PREFERENCE[] = {NOISE, 2, 1, 0};
  for (const std::size_t c : PREFERENCE) {
    if (!has_effect(columns[c][row])) return c;
  }
  for (const Effect effect : {Effect::note_delay, Effect::note_cut, Effect::arpeggio}) {
    for (const std::size_t c : PREFERENCE) {
      if (columns[c][row].effect == effect) {
        if (effect == Effect::note_delay) {
          ++report.channels[c].moved;
          --report.channels[c].delayed;
        }
        if (effect == Effect::note_cut) --report.channels[c].cut;
        return c;
      }
    }
  }
  return NOISE;
}

// A wave note loads its instrument on the row's first tick, which restores the output level a
// cut took away: the note cut before sounds again until the delayed note starts. So a delayed
// wave note after a cut moves to the nearest row when that is at most two ticks away; else,
// after a short rest, the note before rings on instead of being cut; else it moves all the same.
void settle_wave_delays(std::vector<VoiceNote>& notes, const RowTiming& timing) {
  for (std::size_t i = 1; i < notes.size(); ++i) {
    VoiceNote& v = notes[i];
    VoiceNote& before = notes[i - 1];
    if (v.delay == 0 || before.off >= v.on) continue;
    const std::int64_t speed = timing.speed(v.row);
    const bool next_row_free =
        v.row + 1 < timing.rows() && (i + 1 == notes.size() || notes[i + 1].row > v.row + 1);
    const bool later = 2 * v.delay > speed && next_row_free;
    const std::int64_t shift = later ? speed - v.delay : v.delay;
    if (shift > 2 && v.on - before.off <= speed) {
      before.off = v.on;
      continue;
    }
    if (later) ++v.row;
    v.delay = 0;
    v.on = timing.row_ticks[v.row];
    v.off = std::max(v.off, v.on + 1);
  }
}

}  // namespace

Arrangement arrange(const Performance& performance, const ConversionSettings& cfg) {
  if (performance.notes.empty()) throw Error("No notes found in MIDI file.");
  // Choices first: an unknown name fails before any work.
  const WaveShape& wave = wave_shape(cfg.waveform);
  const std::int64_t wave_level = level_code(cfg.wave_level);
  const std::int64_t duty1 = duty_code(cfg.p1_duty);
  const std::int64_t duty2 = duty_code(cfg.p2_duty);

  Arrangement result;
  ConversionReport& report = result.report;
  report.arranged = true;
  songfile::Module& module = result.module;
  module.name = cfg.song_name;
  module.artist = cfg.artist;
  module.comment = cfg.comment;
  module.waves[0] = wave;

  // Rows and their timing.
  const int rpb = choose_rows_per_beat(performance, VBLANK_HZ, MAX_ROWS);
  const std::size_t rows = rows_for(performance, rpb, MAX_ROWS);
  const std::size_t padded = (rows + ROWS - 1) / ROWS * ROWS;
  DriverClock clock;
  if (cfg.timer_tempo) {
    const double tpb = static_cast<double>(performance.tempo.ticks_per_beat());
    const double seconds = performance.tempo.seconds(static_cast<double>(rows) * tpb / rpb);
    clock = timer_clock_for(seconds / static_cast<double>(rows));
  }
  const RowTiming timing = plan_rows(performance.tempo, rpb, padded, clock);

  std::array<std::vector<Cell>, songfile::CHANNEL_COUNT> columns;
  for (auto& column : columns) column.assign(padded, Cell{});

  // Pitched notes by voice.
  const std::array<std::int64_t, PITCHED_CHANNELS> shifts = {cfg.p1_octave, cfg.p2_octave,
                                                             cfg.wave_octave};
  const std::array<PitchRange, PITCHED_CHANNELS> ranges = {
      range_for(shifts[0]), range_for(shifts[1]), range_for(shifts[2])};
  Voices voices = assign_voices(performance, timing, ranges, cfg.arpeggio);
  settle_wave_delays(voices.channels[2], timing);
  report.dropped_voices = voices.dropped - voices.arpeggios;
  report.arpeggios = voices.arpeggios;

  // Loudness per note, in start order (channel volume and expression change over time).
  std::vector<float> loudness(performance.notes.size());
  {
    ChannelLevels levels(performance.controls);
    for (std::size_t i = 0; i < performance.notes.size(); ++i) {
      const PerformedNote& n = performance.notes[i];
      loudness[i] = static_cast<float>(n.velocity / 127.0 * levels.level(n.channel, n.start_tick));
    }
  }
  DutyBank duty_bank(duty1, duty2);
  const std::int64_t loudest[2] = {cfg.p1_volume, cfg.p2_volume};
  for (std::size_t c = 0; c < 2; ++c) {
    for (const VoiceNote& v : voices.channels[c]) {
      duty_bank.use(c, note_volume(loudness[v.note], loudest[c]));
    }
  }
  duty_bank.build(module.duty_instruments);
  build_wave_bank(module.wave_instruments);

  for (std::size_t c = 0; c < PITCHED_CHANNELS; ++c) {
    ChannelReport& ch = report.channels[c];
    const auto& notes = voices.channels[c];
    for (std::size_t i = 0; i < notes.size(); ++i) {
      const VoiceNote& v = notes[i];
      const PerformedNote& n = performance.notes[v.note];
      Cell& cell = columns[c][v.row];
      cell.note = static_cast<std::uint8_t>(songfile::midi_to_uge(n.pitch, shifts[c]));
      cell.instrument = c < 2 ? duty_bank.instrument(c, note_volume(loudness[v.note], loudest[c]))
                              : wave_instrument(wave_level_for(loudness[v.note], wave_level));
      ++ch.kept;
      if (n.pitch < ranges[c].low || n.pitch > ranges[c].high) ++ch.folded;
      if (v.delay > 0) {
        cell.effect = Effect::note_delay;
        cell.param = static_cast<std::uint8_t>(v.delay);
        ++ch.delayed;
      } else if (v.arpeggio != 0) {
        cell.param = v.arpeggio;
      }
      if (std::abs(static_cast<double>(v.on) -
                   performance.seconds(n.start_tick) * timing.clock.hz) > 1.0) {
        ++ch.moved;
      }
    }
    // Arpeggios carry on over the rows the chord sounds; cuts end notes before the next one.
    for (std::size_t i = 0; i < notes.size(); ++i) {
      const VoiceNote& v = notes[i];
      const std::int64_t next_on =
          i + 1 < notes.size() ? notes[i + 1].on : timing.row_ticks.back() + 1;
      const std::size_t next_row = i + 1 < notes.size() ? notes[i + 1].row : padded;
      if (v.arpeggio != 0 && v.delay == 0) {
        for (std::size_t r = v.row + 1;
             r < next_row && timing.row_ticks[r] < std::min(v.arp_off, v.off); ++r) {
          Cell& cell = columns[c][r];
          if (has_effect(cell)) break;
          cell.param = v.arpeggio;
        }
      }
      if (v.off >= next_on) continue;
      const RowTiming::Place end =
          timing.place(static_cast<double>(v.off) / timing.clock.hz, v.row);
      if (end.row >= padded) continue;
      // The cut goes in the row the note ends in; when that cell holds the next note (a
      // delayed one), on the last tick of the row before, if that is nearer than the delay.
      std::size_t cut_row = end.row;
      std::int64_t at = end.delay;
      if (columns[c][end.row].note != songfile::EMPTY_NOTE && end.row > v.row) {
        const std::int64_t late = notes[i + 1].delay - end.delay;
        if (end.delay + 1 >= late) continue;
        cut_row = end.row - 1;
        at = timing.speed(cut_row) - 1;
      }
      Cell& cell = columns[c][cut_row];
      if (cut_row == v.row) {
        if (v.delay > 0 || v.arpeggio != 0) continue;  // the note's own cell holds its effect
        at = std::max<std::int64_t>(at, 1);
        if (at >= timing.speed(cut_row)) continue;
      } else if (cell.note != songfile::EMPTY_NOTE ||
                 (has_effect(cell) && cell.effect != Effect::arpeggio)) {
        continue;
      }
      cell.effect = Effect::note_cut;
      cell.param = static_cast<std::uint8_t>(at);
      ++ch.cut;
    }
  }

  // Drums: the most important hit of each row on the noise channel.
  {
    std::int64_t drum_counts[DRUM_COUNT] = {};
    struct Hit {
      std::size_t row = 0;
      std::int64_t delay = 0;
      Drum drum = Drum::kick;
      bool soft = false;
      double time = 0;
    };
    std::vector<Hit> hits;
    ChannelReport& ch = report.channels[NOISE];
    for (std::size_t i = 0; i < performance.notes.size(); ++i) {
      const PerformedNote& n = performance.notes[i];
      if (!n.is_drum()) continue;
      ++report.drum_hits;
      const double start = performance.seconds(n.start_tick);
      const RowTiming::Place place = timing.place(start, hits.empty() ? 0 : hits.back().row);
      Hit hit{place.row, place.delay, drum_for(static_cast<int>(n.pitch)), loudness[i] < 0.5f,
              start};
      if (!hits.empty() && hits.back().row == hit.row) {
        ++ch.dropped_row;
        if (drum_priority(hit.drum) > drum_priority(hits.back().drum)) hits.back() = hit;
        continue;
      }
      hits.push_back(hit);
    }
    DrumBank bank;
    for (const Hit& hit : hits) bank.use(hit.drum, hit.soft);
    bank.build(module.noise_instruments);
    for (const Hit& hit : hits) {
      Cell& cell = columns[NOISE][hit.row];
      cell.note = drum_note(hit.drum);
      cell.instrument = bank.instrument(hit.drum, hit.soft);
      if (hit.delay > 0) {
        cell.effect = Effect::note_delay;
        cell.param = static_cast<std::uint8_t>(hit.delay);
        ++ch.delayed;
      }
      ++ch.kept;
      ++drum_counts[static_cast<std::size_t>(hit.drum)];
      const std::int64_t on = timing.row_ticks[hit.row] + hit.delay;
      if (std::abs(static_cast<double>(on) - hit.time * timing.clock.hz) > 1.0) ++ch.moved;
    }
    for (std::size_t d = 0; d < DRUM_COUNT; ++d) {
      if (drum_counts[d] > 0) {
        report.drums.emplace_back(std::string(drum_name(static_cast<Drum>(d))), drum_counts[d]);
      }
    }
  }

  // Speeds: the first row's in the header when it fits, every change as Fxx on its row.
  module.timer_tempo = timing.clock.timer;
  module.timer_divider = timing.clock.timer ? timing.clock.divider : 1;
  std::int64_t current = std::min(timing.speed(0), MAX_START_SPEED);
  module.ticks_per_row = current;
  for (std::size_t r = 0; r < padded; ++r) {
    const std::int64_t speed = timing.speed(r);
    if (speed == current) continue;
    const std::size_t c = slot_for_speed(columns, r, report);
    columns[c][r].effect = Effect::set_speed;
    columns[c][r].param = static_cast<std::uint8_t>(speed);
    current = speed;
    ++report.speed_changes;
  }

  store_patterns(module, columns);

  // The report's tempo figures.
  {
    std::int64_t pitched = 0;
    for (const PerformedNote& n : performance.notes) pitched += n.is_drum() ? 0 : 1;
    report.notes = pitched;
    const double tpb = static_cast<double>(performance.tempo.ticks_per_beat());
    const double beats = static_cast<double>(rows) / rpb;
    const double midi_seconds = performance.tempo.seconds(beats * tpb);
    const double song_seconds = static_cast<double>(timing.row_ticks[rows]) / timing.clock.hz;
    report.midi_bpm = beats * 60.0 / midi_seconds;
    report.song_bpm = beats * 60.0 / song_seconds;
    report.tempo_error_percent = (report.song_bpm / report.midi_bpm - 1.0) * 100.0;
    double drift = 0;
    for (std::size_t r = 0; r <= rows; ++r) {
      const double ideal =
          performance.tempo.seconds(static_cast<double>(r) * tpb / rpb) * timing.clock.hz;
      drift = std::max(drift, std::abs(static_cast<double>(timing.row_ticks[r]) - ideal));
    }
    report.max_drift_ticks = drift;
    report.rows_per_beat = rpb;
    report.ticks_per_row = module.ticks_per_row;
    report.timer_tempo = timing.clock.timer;
    report.timer_divider = timing.clock.divider;
    report.clock_hz = timing.clock.hz;
    report.patterns = module.patterns.size();
    report.orders = module.orders[0].size();
  }
  return result;
}

}  // namespace tessivar
