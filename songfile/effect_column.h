#pragma once

// The column a song-wide effect goes in. A speed change (Fxx), a position jump (Bxx) and a
// pattern break (Dxx) act on the whole song whichever channel carries them, so they take a
// row's free effect column, or else the place of the effect whose loss harms the music least.

#include <array>
#include <cstddef>

#include "songfile/module.h"

namespace tessivar::songfile {

// Whether the effect acts on the whole song: what no other song-wide effect may displace.
bool song_wide(Effect effect);

// Of the row's cells, one per channel, the channel whose column takes a song-wide effect: an
// empty column first, Noise's before Wave's and the pulses' (the drums' delays matter least);
// else the first of: a vibrato (the note sounds steady for that row), a note delay (the note
// plays on the row's first tick), a note cut (the note rings on), an arpeggio (the chord's root
// sounds alone), then any other effect but a song-wide one. Throws Error when every column holds
// a song-wide effect.
std::size_t effect_column(const std::array<Cell, CHANNEL_COUNT>& row);

}  // namespace tessivar::songfile
