#include "quality/heard.h"

#include <array>

namespace quality {

using tessivar::songfile::Cell;
using tessivar::songfile::Effect;

std::vector<HeardNote> play(const tessivar::songfile::Module& module) {
  const double hz =
      module.timer_tempo ? 4096.0 / (256.0 - static_cast<double>(module.timer_divider)) : 59.7275;
  std::vector<HeardNote> heard;
  std::array<long, 4> sounding{-1, -1, -1, -1};  // index into heard
  std::array<bool, 4> silenced{};                // after a cut, until an instrument is given
  std::int64_t speed = module.ticks_per_row;
  std::int64_t tick = 0;
  const auto stop = [&](int c, double at) {
    if (sounding[c] >= 0) {
      heard[static_cast<std::size_t>(sounding[c])].end = at;
      sounding[c] = -1;
    }
  };
  for (std::size_t k = 0; k < module.orders[0].size(); ++k) {
    for (std::size_t row = 0; row < tessivar::songfile::ROWS_PER_PATTERN; ++row) {
      std::array<const Cell*, 4> cells;
      for (std::size_t c = 0; c < 4; ++c) {
        cells[c] = &module.patterns[static_cast<std::size_t>(module.orders[c][k] - 1)][row];
        if (cells[c]->effect == Effect::set_speed && cells[c]->param != 0) speed = cells[c]->param;
      }
      for (int c = 0; c < 4; ++c) {
        const Cell& cell = *cells[static_cast<std::size_t>(c)];
        std::int64_t at = 0;
        bool plays = cell.note <= tessivar::songfile::LAST_NOTE;
        if (plays && cell.effect == Effect::note_delay) {
          if (cell.param > 0 && cell.param < speed) {
            at = cell.param;
          } else {
            plays = false;
          }
        }
        if (plays) {
          if (cell.instrument != 0) silenced[static_cast<std::size_t>(c)] = false;
          stop(c, static_cast<double>(tick + at) / hz);
          if (!silenced[static_cast<std::size_t>(c)]) {
            sounding[static_cast<std::size_t>(c)] = static_cast<long>(heard.size());
            const double t = static_cast<double>(tick + at) / hz;
            heard.push_back({c, cell.note, t, t});
          }
        }
        if (cell.effect == Effect::note_cut && cell.param < speed) {
          stop(c, static_cast<double>(tick + cell.param) / hz);
          silenced[static_cast<std::size_t>(c)] = true;
        }
      }
      tick += speed;
    }
  }
  for (int c = 0; c < 4; ++c) stop(c, static_cast<double>(tick) / hz);
  // A note cut on the tick it starts is never heard.
  std::vector<HeardNote> result;
  for (const HeardNote& n : heard) {
    if (n.end > n.start) result.push_back(n);
  }
  return result;
}

}  // namespace quality
