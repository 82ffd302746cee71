#pragma once

// Pitch that moves during a note: pitch bends and the modulation wheel. A bend that carries a
// sounding note to another semitone moves the channel there without a new trigger: a glide (the
// bend changes several times over the row) as a tone portamento 3xx toward the nearest semitone,
// fast enough to arrive within the row; a jump (one change) as the new note alone on a pulse
// channel (no instrument: the driver changes the pitch without restarting the note) and as 3FF
// on the wave channel, where a note without an instrument would silence the channel. While the
// modulation wheel (CC1) is up, the note's free rows carry a vibrato 4xy, deeper as the wheel
// goes up. A row whose cell already holds a note or an effect keeps it: that move is dropped.

#include <array>
#include <cstdint>
#include <vector>

#include "arranged/cells.h"
#include "arranged/voices.h"
#include "midi/bends.h"

namespace tessivar {

struct PitchMoves {
  std::int64_t bends = 0;          // bend moves written
  std::int64_t bends_dropped = 0;  // bend moves whose row was taken
  std::int64_t vibrato_rows = 0;   // rows given a 4xy
};

// Written over the cells of the notes' rows after them, before the speeds. `performance` is the
// file as written, `notes` the notes as they sound (sounding_notes: bent at their onsets), in the
// same order; `shifts` each pitched channel's note-code shift.
PitchMoves write_pitch_moves(Columns& columns,
                             const std::array<std::vector<VoiceNote>, PITCHED_CHANNELS>& voices,
                             const Performance& performance,
                             const std::vector<PerformedNote>& notes, const RowTiming& timing,
                             const BendMap& bends,
                             const std::array<std::int64_t, PITCHED_CHANNELS>& shifts);

}  // namespace tessivar
