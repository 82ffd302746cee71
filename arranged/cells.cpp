#include "arranged/cells.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "songfile/effect_column.h"
#include "songfile/note_code.h"

namespace tessivar {

namespace {

using songfile::Cell;
using songfile::Effect;

using songfile::has_effect;
using songfile::NOISE;
using songfile::WAVE;

constexpr std::uint8_t JUMP = 0xFF;  // 3FF: the whole way on the row's first effect tick

// Whether an onset at `on` driver ticks plays more than a tick from `seconds`.
bool moved(std::int64_t on, double seconds, const RowTiming& timing) {
  return std::abs(static_cast<double>(on) - seconds * timing.clock.hz) > 1.0;
}

// Each voice's note in its row, with its instrument and its delay or arpeggio.
void write_notes(std::size_t c, std::vector<Cell>& column, ChannelReport& ch,
                 const Performance& performance, const RowTiming& timing,
                 const std::vector<VoiceNote>& notes, const Instruments& instruments,
                 const std::vector<float>& loudness, const PitchedChannels& channels) {
  for (const VoiceNote& v : notes) {
    const PerformedNote& n = performance.notes[v.note];
    Cell& cell = column[v.row];
    // A part's own octave shifts its channel's range with it.
    const std::int64_t shift = channels.shifts[c] + v.octave;
    cell.note = static_cast<std::uint8_t>(songfile::midi_to_uge(n.pitch, shift));
    cell.instrument = instruments.pitched(c, v.part, loudness[v.note]);
    ++ch.kept;
    const int raised = 12 * v.octave;
    if (n.pitch < channels.ranges[c].low - raised || n.pitch > channels.ranges[c].high - raised) {
      ++ch.folded;
    }
    if (v.delay > 0) {
      cell.effect = Effect::note_delay;
      cell.param = static_cast<std::uint8_t>(v.delay);
      ++ch.delayed;
    } else if (v.arpeggio != 0) {
      cell.param = v.arpeggio;
    }
    // A held note taken up late is counted by its line, not as an onset moved.
    if (!v.late && moved(v.on, performance.seconds(n.start_tick), timing)) ++ch.moved;
  }
}

// An arpeggio carries on over the rows its chord sounds, up to the next note or effect. Returns
// the row after it.
std::size_t carry_arpeggio(const VoiceNote& v, std::size_t next_row, std::vector<Cell>& column,
                           const RowTiming& timing) {
  std::size_t r = v.row + 1;
  for (; r < next_row && timing.row_ticks[r] < std::min(v.arp_off, v.off); ++r) {
    Cell& cell = column[r];
    if (has_effect(cell)) break;
    cell.param = v.arpeggio;
  }
  return r;
}

// When the chord ends before its note, the arpeggio leaves the channel on whichever step it came
// to: the note's own pitch comes back on the row after it, when that row is free.
void end_arpeggio(std::size_t c, const VoiceNote& v, std::size_t row, std::size_t next_row,
                  std::vector<Cell>& column, const RowTiming& timing) {
  if (row >= next_row || timing.row_ticks[row] >= v.off) return;
  Cell& cell = column[row];
  if (cell.note != songfile::EMPTY_NOTE || cell.instrument != 0 || has_effect(cell)) return;
  move_without_trigger(cell, c, column[v.row].note);
}

// Cuts note `i` where it ends, when that is before the next note of its channel. The cut goes
// in the row the note ends in; when that cell holds the next note (a delayed one), on the last
// tick of the row before, if that is nearer than the delay. Returns whether it wrote one.
bool cut_note(std::size_t i, const std::vector<VoiceNote>& notes, std::int64_t next_on,
              std::vector<Cell>& column, const RowTiming& timing) {
  const VoiceNote& v = notes[i];
  if (v.off >= next_on) return false;
  const RowTiming::Place end = timing.place_tick(v.off, v.row);
  if (end.row >= column.size()) return false;
  std::size_t cut_row = end.row;
  std::int64_t at = end.delay;
  if (column[end.row].note != songfile::EMPTY_NOTE && end.row > v.row) {
    const std::int64_t late = notes[i + 1].delay - end.delay;
    if (end.delay + 1 >= late) return false;
    cut_row = end.row - 1;
    at = timing.speed(cut_row) - 1;
  }
  Cell& cell = column[cut_row];
  if (cut_row == v.row) {
    if (v.delay > 0 || v.arpeggio != 0) return false;  // the note's own cell holds its effect
    at = std::max<std::int64_t>(at, 1);
    if (at >= timing.speed(cut_row)) return false;
  } else if (cell.note != songfile::EMPTY_NOTE ||
             (has_effect(cell) && cell.effect != Effect::arpeggio)) {
    return false;
  }
  cell.effect = Effect::note_cut;
  cell.param = static_cast<std::uint8_t>(at);
  return true;
}

// Arpeggios carried on and notes cut, once every note of the channel is in its cell.
void write_note_ends(std::size_t c, std::vector<Cell>& column, ChannelReport& ch,
                     const std::vector<VoiceNote>& notes, const RowTiming& timing) {
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const bool last = i + 1 == notes.size();
    const std::int64_t next_on = last ? timing.row_ticks.back() + 1 : notes[i + 1].on;
    const std::size_t next_row = last ? column.size() : notes[i + 1].row;
    const VoiceNote& v = notes[i];
    const bool arpeggio = v.arpeggio != 0 && v.delay == 0;
    const std::size_t after = arpeggio ? carry_arpeggio(v, next_row, column, timing) : 0;
    if (cut_note(i, notes, next_on, column, timing)) ++ch.cut;
    if (arpeggio) end_arpeggio(c, v, after, next_row, column, timing);
  }
}

void write_drums(std::vector<Cell>& column, ChannelReport& ch, const DrumHits& drums,
                 const Instruments& instruments, const RowTiming& timing) {
  for (const DrumHit& hit : drums.hits) {
    Cell& cell = column[hit.row];
    cell.note = drum_note(hit.drum);
    cell.instrument = instruments.drum(hit);
    if (hit.delay > 0) {
      cell.effect = Effect::note_delay;
      cell.param = static_cast<std::uint8_t>(hit.delay);
      ++ch.delayed;
    }
    ++ch.kept;
    if (moved(timing.row_ticks[hit.row] + hit.delay, hit.time, timing)) ++ch.moved;
  }
}

}  // namespace

void GaveWay::add(const GaveWay& other) {
  for (std::size_t c = 0; c < songfile::CHANNEL_COUNT; ++c) {
    delays[c] += other.delays[c];
    cuts[c] += other.cuts[c];
  }
  vibrato_rows += other.vibrato_rows;
  bend_moves += other.bend_moves;
}

void GaveWay::correct(ConversionReport& report) const {
  for (std::size_t c = 0; c < songfile::CHANNEL_COUNT; ++c) {
    report.channels[c].delayed -= delays[c];
    report.channels[c].moved += delays[c];
    report.channels[c].cut -= cuts[c];
  }
  report.vibrato_rows -= vibrato_rows;
  report.bend_moves -= bend_moves;
  report.bends_dropped += bend_moves;
}

Cell& song_wide_cell(Columns& columns, std::size_t row, GaveWay& gave_way) {
  std::array<Cell, songfile::CHANNEL_COUNT> cells;
  for (std::size_t c = 0; c < songfile::CHANNEL_COUNT; ++c) cells[c] = columns[c][row];
  const std::size_t c = songfile::effect_column(cells);
  Cell& cell = columns[c][row];
  switch (cell.effect) {
    case Effect::note_delay:
      ++gave_way.delays[c];
      break;
    case Effect::note_cut:
      ++gave_way.cuts[c];
      break;
    case Effect::vibrato:
      ++gave_way.vibrato_rows;
      break;
    case Effect::porta_up:
    case Effect::porta_down:
    case Effect::tone_porta:
      ++gave_way.bend_moves;
      break;
    default:
      break;
  }
  return cell;
}

void move_without_trigger(Cell& cell, std::size_t channel, int code) {
  cell.note = static_cast<std::uint8_t>(code);
  if (channel == WAVE) {
    cell.effect = Effect::tone_porta;
    cell.param = JUMP;
  }
}

Cells write_cells(const Performance& performance, const RowTiming& timing, const Voices& voices,
                  const DrumHits& drums, const Instruments& instruments,
                  const std::vector<float>& loudness, const PitchedChannels& channels) {
  Cells cells;
  for (auto& column : cells.columns) column.assign(timing.rows(), Cell{});
  for (std::size_t c = 0; c < PITCHED_CHANNELS; ++c) {
    write_notes(c, cells.columns[c], cells.channels[c], performance, timing, voices.channels[c],
                instruments, loudness, channels);
    write_note_ends(c, cells.columns[c], cells.channels[c], voices.channels[c], timing);
  }
  write_drums(cells.columns[NOISE], cells.channels[NOISE], drums, instruments, timing);
  return cells;
}

Cells write_speeds(Cells cells, const RowTiming& timing) {
  std::int64_t current = std::min(timing.speed(0), MAX_START_SPEED);
  cells.start_speed = current;
  for (std::size_t r = 0; r < timing.rows(); ++r) {
    const std::int64_t speed = timing.speed(r);
    if (speed == current) continue;
    Cell& cell = song_wide_cell(cells.columns, r, cells.gave_way);
    cell.effect = Effect::set_speed;
    cell.param = static_cast<std::uint8_t>(speed);
    current = speed;
    ++cells.speed_changes;
  }
  return cells;
}

OnsetErrors onset_errors(const Performance& performance, const RowTiming& timing,
                         const Voices& voices, const DrumHits& drums, const Columns& song,
                         std::size_t start_row, double start_seconds) {
  std::vector<double> errors;
  const auto heard = [&](std::size_t channel, std::size_t row, double seconds) {
    if (row < start_row || row - start_row >= song[channel].size()) return;
    const Cell& cell = song[channel][row - start_row];
    const std::int64_t delay = cell.effect == Effect::note_delay ? cell.param : 0;
    const double played =
        static_cast<double>(timing.row_ticks[row] + delay - timing.row_ticks[start_row]) /
        timing.clock.hz;
    errors.push_back(std::abs(played - (seconds - start_seconds)) * 1000.0);
  };
  for (std::size_t c = 0; c < PITCHED_CHANNELS; ++c) {
    for (const VoiceNote& v : voices.channels[c]) {
      if (v.late) continue;  // not an onset: a held note taken up where a channel fell silent
      heard(c, v.row, performance.seconds(performance.notes[v.note].start_tick));
    }
  }
  for (const DrumHit& hit : drums.hits) heard(songfile::NOISE, hit.row, hit.time);
  OnsetErrors result;
  if (errors.empty()) return result;
  const auto middle = errors.begin() + static_cast<std::ptrdiff_t>(errors.size() / 2);
  std::nth_element(errors.begin(), middle, errors.end());
  result.median_ms = *middle;
  result.largest_ms = *std::max_element(errors.begin(), errors.end());
  return result;
}

}  // namespace tessivar
