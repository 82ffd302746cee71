#pragma once

// The sound driver's sequencer, tick by tick, writing the sound registers as hUGEDriver does:
// on a row's first tick each channel reads its cell (note, instrument, effect) and triggers its
// note; on the other ticks only the effects run. It plays the order list once: it stops where
// the order would wrap to the start or a jump would go back.
//
// Effects played: 0xy arpeggio (on the global tick counter, on the rows it is written on), 5xx
// master volume, 7xx note delay, 8xx panning, 9xx duty (or the wave on the wave channel), Axy
// volume slide, Bxx position jump, Cxx volume, Dxx pattern break, Exx note cut and Fxx speed.
// The slides and vibrato (1xx to 4xx), routine calls and instrument sub-patterns are not.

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

  // The note code whose pitch the channel was last given (arpeggio steps included), and the
  // instrument (1..15) last loaded on it, 0 before any.
  int note(std::size_t c) const { return heard_[c]; }
  int instrument(std::size_t c) const { return instrument_[c]; }
  // Where the sequencer stands: the order index, row and tick about to be played.
  std::size_t order() const { return order_; }
  int row() const { return row_; }
  int tick_in_row() const { return tick_; }

 private:
  const songfile::Cell& cell(std::size_t c) const;
  void start_row(Apu& apu, std::size_t c);
  // False when the effect holds the note back (a note delay on its first tick).
  bool effect(Apu& apu, std::size_t c, const songfile::Cell& cell);
  void play(Apu& apu, std::size_t c);
  void set_pitch(Apu& apu, std::size_t c, int note);
  void load_wave(Apu& apu, int wave);
  void cut(Apu& apu, std::size_t c);
  void next_row();

  const songfile::Module& module_;
  std::size_t order_ = 0;
  int row_ = 0;
  std::uint8_t tick_ = 0;
  std::uint8_t counter_ = 0;
  std::uint8_t ticks_per_row_ = 0;  // 0 is 256
  int row_break_ = 0;               // row + 1, 0 for none
  int next_order_ = 0;              // order index + 1, 0 for the next one
  bool finished_ = false;
  int current_wave_ = -1;

  std::array<std::uint16_t, 3> period_{};
  std::array<std::uint8_t, 4> note_{};
  std::array<int, 4> pitch_{};  // the note code of period_ (and of the noise counter)
  std::array<std::uint8_t, 4> highmask_{};
  std::uint8_t noise_poly_ = 0;
  std::uint8_t noise_width_ = 0;
  std::array<int, 4> heard_{};
  std::array<int, 4> instrument_{};
};

}  // namespace tessivar::player
