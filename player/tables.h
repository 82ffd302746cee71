#pragma once

// The sound driver's fixed tables: the tick rate, the period of each note code and the noise
// channel's polynomial counter for each note code.

#include <cstdint>

#include "songfile/module.h"

namespace tessivar::player {

// The driver ticks once a frame unless the song asks for the timer.
inline constexpr double VBLANK_HZ = 59.7275;
inline constexpr double TIMER_CLOCK_HZ = 4096.0;

// Ticks per second: the frame rate, or 4096 / (256 - divider) on the timer. Throws Error for a
// divider outside 0..255.
double tick_rate(const songfile::Module& module);

// The 11-bit period the driver writes for a note code. Past the last note (as an arpeggio step
// may go) it reads beyond its table: there the song's GBS export, as the tracker lays it out,
// holds zeros, so the period is 0 (a low C on a pulse channel); codes from 128 wrap to the
// table's start.
std::uint16_t note_period(int note);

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
