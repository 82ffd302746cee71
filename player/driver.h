#pragma once

// The sound driver's sequencer, tick by tick, writing the sound registers as hUGEDriver does:
// on a row's first tick each channel reads its cell (note, instrument, effect) and triggers its
// note; on the other ticks only the effects run. It plays the order list once: it stops where
// the order would wrap to the start or a jump would go back. As the exported song counts its
// orders in a byte holding twice the count, past 127 orders only ((2 x orders) mod 256) / 2 of
// them are played (128 where that is 0).
//
// Effects played: 0xy arpeggio (on the global tick counter, on the rows it is written on), 1xx
// and 2xx slides, 3xx tone portamento, 4xy vibrato, 5xx master volume, 7xx note delay, 8xx
// panning, 9xx duty (or the wave on the wave channel), Axy volume slide, Bxx position jump, Cxx
// volume, Dxx pattern break, Exx note cut and Fxx speed. Routine calls and instrument
// sub-patterns are not.

#include <array>
#include <cstddef>
#include <cstdint>

#include "player/apu.h"
#include "songfile/module.h"

namespace tessivar::player {

class Driver {
 public:
  // Throws Error for uneven order lists or one that names a pattern the song does not have.
  explicit Driver(const songfile::Module& module);

  // Runs one tick; false once the song has ended (nothing is written then).
  bool tick(Apu& apu);
  bool finished() const { return finished_; }

  // The note code nearest to the pitch the channel was last given (arpeggio steps and slides
  // included; for the noise channel the code itself), and the
  // instrument (1..15) last loaded on it, 0 before any.
  int note(std::size_t c) const { return heard_[c]; }
  // What the channel's pitch register holds: the period, or the noise channel's polynomial
  // counter.
  int period(std::size_t c) const { return c == 3 ? noise_now_ : period_[c] & 0x7FF; }
  int instrument(std::size_t c) const { return instrument_[c]; }
  // Where the sequencer stands: the order index, row and tick about to be played.
  std::size_t order() const { return order_; }
  int row() const { return row_; }
  int tick_in_row() const { return tick_; }

 private:
  const songfile::Cell& cell(std::size_t c) const;
  void start_row(Apu& apu, std::size_t c);
  // False when the effect holds the note back (a note delay on its first tick).
  bool effect(Apu& apu, std::size_t c, const songfile::Cell& x);
  void play(Apu& apu, std::size_t c);
  // Writes a new period (for the noise channel a note code in its low byte) with the restart
  // and length bits of `mask`, as the pitch effects do.
  void set_period(Apu& apu, std::size_t c, std::uint16_t period, std::uint8_t mask);
  void load_wave(Apu& apu, int wave);
  void cut(Apu& apu, std::size_t c);
  void next_row();

  const songfile::Module& module_;
  std::size_t order_ = 0;
  std::size_t orders_ = 0;  // the orders the driver plays before it wraps
  int row_ = 0;
  std::uint8_t tick_ = 0;
  std::uint8_t counter_ = 0;
  std::uint8_t ticks_per_row_ = 0;  // 0 is 256
  int row_break_ = 0;               // row + 1, 0 for none
  int next_order_ = 0;              // order index + 1, 0 for the next one
  bool finished_ = false;
  int current_wave_ = -1;

  // The period of each channel; the noise channel's holds in its low byte the polynomial
  // counter its notes play, which its slides start from.
  std::array<std::uint16_t, 4> period_{};
  std::array<std::uint16_t, 4> target_{};  // where a tone portamento goes
  std::array<std::uint8_t, 4> note_{};
  std::array<std::uint8_t, 4> highmask_{};
  std::uint8_t noise_width_ = 0;
  std::uint8_t noise_now_ = 0;  // the polynomial counter last written
  std::array<int, 4> heard_{};
  std::array<int, 4> instrument_{};
};

}  // namespace tessivar::player
