#pragma once

// What the sound driver plays a song by, for every stage that times or tunes one: the tick rate
// (the vertical blank, or the timer the song may ask for) and the period it writes for each note
// code.

#include <cstdint>

namespace tessivar::songfile {

// The driver ticks once a frame unless the song asks for the timer, which ticks at
// TIMER_CLOCK_HZ / (256 - divider).
inline constexpr double VBLANK_HZ = 59.7275;
inline constexpr double TIMER_CLOCK_HZ = 4096.0;

// The 11-bit period the driver writes for a note code (a pulse channel plays 131072 /
// (2048 - period) Hz, the wave channel an octave lower). Past the last note (as an arpeggio step
// may go) it reads beyond its table: there the song's GBS export, as the tracker lays it out,
// holds zeros, so the period is 0 (a low C on a pulse channel); codes from 128 wrap to the
// table's start.
std::uint16_t note_period(int note);

}  // namespace tessivar::songfile
