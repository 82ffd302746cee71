/*
 * Writes pitch bends and modulation-wheel vibrato into the cells of each pitched channel's notes.
 * It goes row by row from each note's onset until its off tick or the next note on that channel. A
 * row past the onset whose bent pitch rounds to a different note code gets a move without a new
 * trigger. That move is a tone portamento when the bend changed more than once since the previous
 * row, and it is dropped when the cell is taken. Rows whose effect slot is empty get a vibrato
 * while the wheel is up, and PitchMoves counts what was written and dropped.
 */
#include "arranged/pitch_moves.h"

#include <algorithm>
#include <cmath>

#include "songfile/driver_clock.h"
#include "songfile/note_code.h"

namespace tessivar {

namespace {

using songfile::Cell;
using songfile::Effect;

constexpr std::uint8_t VIBRATO_RATE = 4;  // up for 4 ticks, back for 4: about 7.5 Hz

// Free means no note, no instrument, and effect 0 with param 0, which is how an empty effect slot
// is encoded.
bool free_cell(const Cell& cell) {
  return cell.note == songfile::EMPTY_NOTE && cell.instrument == 0 &&
         cell.effect == Effect::arpeggio && cell.param == 0;
}

bool is_wheel(const ControlChange& c) {
  return c.controller == controller::MODULATION;
}

// The modulation wheel (CC1) of each channel over time.
class Wheel {
 public:
  explicit Wheel(const std::vector<ControlChange>& controls) {
    reserve_by_channel(points_, controls, is_wheel);
    for (const ControlChange& c : controls) {
      if (is_wheel(c)) points_[c.channel & 15].push_back({c.tick, c.value});
    }
  }
  bool empty() const {
    for (const auto& p : points_) {
      for (const auto& [tick, value] : p) {
        if (value > 0) return false;
      }
    }
    return true;
  }
  // Returns the last wheel value at or before `tick`, or 0 before the first point. upper_bound
  // needs each channel's points in tick order.
  int at(int channel, std::int64_t tick) const {
    const auto& p = points_[channel & 15];
    auto it = std::upper_bound(p.begin(), p.end(), tick,
                               [](std::int64_t t, const auto& x) { return t < x.first; });
    return it == p.begin() ? 0 : std::prev(it)->second;
  }

 private:
  std::vector<std::pair<std::int64_t, int>> points_[16];
};

}  // namespace

PitchMoves write_pitch_moves(Columns& columns,
                             const std::array<std::vector<VoiceNote>, PITCHED_CHANNELS>& voices,
                             const Performance& performance,
                             const std::vector<PerformedNote>& notes, const RowTiming& timing,
                             const BendMap& bends,
                             const std::array<std::int64_t, PITCHED_CHANNELS>& shifts) {
  PitchMoves moves;
  const Wheel wheel(performance.controls);
  const bool wheel_used = !wheel.empty();
  if (bends.empty() && !wheel_used) return moves;
  const std::int64_t tpb = performance.tempo.ticks_per_beat();
  const std::int64_t rpb = timing.rows_per_beat;
  const auto midi_tick = [&](std::size_t row) {
    return static_cast<std::int64_t>(row) * tpb / rpb;
  };
  for (std::size_t c = 0; c < PITCHED_CHANNELS; ++c) {
    const auto& list = voices[c];
    for (std::size_t i = 0; i < list.size(); ++i) {
      const VoiceNote& v = list[i];
      const PerformedNote& n = notes[v.note];
      const std::size_t next_row = i + 1 < list.size() ? list[i + 1].row : timing.rows();
      int code = songfile::midi_to_uge(n.pitch, shifts[c] + v.octave);
      // For pitch 60 written as code 48, `written` is 12. A row whose bent pitch rounds to 62 then
      // targets code 50.
      const int written = static_cast<int>(n.pitch) - code;  // code + written: the MIDI pitch
      const double base = static_cast<double>(performance.notes[v.note].pitch);
      for (std::size_t r = v.row; r < next_row && timing.row_ticks[r] < v.off; ++r) {
        Cell& cell = columns[c][r];
        if (!bends.empty() && r > v.row) {
          const std::int64_t tick = midi_tick(r);
          const long bent = std::lround(base + bends.at(n.channel, tick));
          const int target = std::clamp(static_cast<int>(bent) - written, 0, 71);
          if (target != code) {
            if (!free_cell(cell)) {
              ++moves.bends_dropped;
              continue;
            }
            const bool glide = bends.changes(n.channel, midi_tick(r - 1), tick) > 1;
            move_without_trigger(cell, c, target);
            if (glide) {
              // The step is rounded up so the slide arrives within the row. A period gap of 100 at
              // speed 6 gives 5 ticks and param 20.
              const double distance = std::abs(static_cast<double>(songfile::note_period(target)) -
                                               static_cast<double>(songfile::note_period(code)));
              const double ticks =
                  static_cast<double>(std::max<std::int64_t>(1, timing.speed(r) - 1));
              cell.effect = Effect::tone_porta;
              cell.param =
                  static_cast<std::uint8_t>(std::clamp(std::ceil(distance / ticks), 1.0, 255.0));
            }
            // Later rows compare against the moved code, so a bend that holds steady is written
            // only once.
            code = target;
            ++moves.bends;
            continue;
          }
        }
        const bool effect_free = cell.effect == Effect::arpeggio && cell.param == 0;
        if (wheel_used && effect_free && (r == v.row || free_cell(cell))) {
          const int depth = wheel.at(n.channel, midi_tick(r));
          if (depth > 0) {
            cell.effect = Effect::vibrato;
            // The low nibble runs 1..5: depth 127 gives 1 + 4 = 5, and depth 31 gives 1 + 0 = 1.
            cell.param = static_cast<std::uint8_t>(VIBRATO_RATE << 4 | (1 + depth * 4 / 127));
            ++moves.vibrato_rows;
          }
        }
      }
    }
  }
  return moves;
}

}  // namespace tessivar
