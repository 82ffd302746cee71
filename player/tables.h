#pragma once

// The sound driver's fixed tables as the player reads them: the tick rate of a song, the note
// codes' periods (songfile/driver_clock.h) and the noise channel's polynomial counter for each
// note code.

#include <cstdint>

#include "songfile/driver_clock.h"
#include "songfile/module.h"

namespace tessivar::player {

using songfile::note_period;
using songfile::TIMER_CLOCK_HZ;
using songfile::VBLANK_HZ;

// Ticks per second: the frame rate, or 4096 / (256 - divider) on the timer. Throws Error for a
// divider outside 0..255.
double tick_rate(const songfile::Module& module);

// The note code nearest in pitch to a period (on a pulse channel code 0 is C-3, 65.4 Hz; the
// wave channel plays the same code an octave lower).
int note_of_period(std::uint16_t period);

// The tone in Hz of a period: a pulse channel plays 131072 / (2048 - period), the wave channel
// one octave lower.
double pulse_hz(std::uint16_t period);
double wave_hz(std::uint16_t period);

// The driver's note code to polynomial counter (NR43) mapping, without the 7-bit flag.
std::uint8_t noise_poly(int note);

// How often the noise channel's shift register is clocked for a polynomial counter value: 0
// for shifts 14 and 15, which stop it.
double noise_clock_hz(std::uint8_t poly);

}  // namespace tessivar::player
