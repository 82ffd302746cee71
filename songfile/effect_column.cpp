/*
 * Chooses the channel whose effect column takes a song-wide effect, trying weaker and weaker
 * claims in turn.
 */
#include "songfile/effect_column.h"

#include "base/error.h"

namespace tessivar::songfile {

bool song_wide(Effect effect) {
  return effect == Effect::set_speed || effect == Effect::position_jump ||
         effect == Effect::pattern_break;
}

std::size_t effect_column(const std::array<Cell, CHANNEL_COUNT>& row) {
  static constexpr Channel PREFERENCE[] = {NOISE, WAVE, PULSE_2, PULSE_1};
  for (const Channel c : PREFERENCE) {
    if (!has_effect(row[c])) return c;
  }
  // For example, if no column is free and Wave holds a vibrato while Noise holds a note cut, Wave
  // is chosen, because vibrato is searched across every channel first.
  for (const Effect effect :
       {Effect::vibrato, Effect::note_delay, Effect::note_cut, Effect::arpeggio}) {
    for (const Channel c : PREFERENCE) {
      if (row[c].effect == effect) return c;
    }
  }
  for (const Channel c : PREFERENCE) {
    if (!song_wide(row[c].effect)) return c;
  }
  throw Error("every effect column of the row holds a speed, a jump or a break");
}

}  // namespace tessivar::songfile
