#pragma once

// Pitched notes onto Pulse 1, Pulse 2 and Wave by voice rather than by pitch band. Row by row,
// the onsets of a row keep the top line and the bottom line and, of the rest, the most salient
// (loudest, then longest); they go to the channels that disturb least: a channel still holding a
// note (a held tail too) is taken only when none is free, first one whose note is heard to end
// about then anyway, else the one whose note would sound longest; a note stays in its channel's
// range rather than fold, the higher line goes above the lower (Pulse 1 over Pulse 2 over
// Wave), and a track's line stays on its channel.

#include <array>
#include <cstdint>
#include <vector>

#include "arranged/parts.h"
#include "arranged/row_timing.h"
#include "midi/performance.h"
#include "settings/settings.h"

namespace tessivar {

inline constexpr std::size_t PITCHED_CHANNELS = 3;

// A note as one channel plays it: the MIDI note and where it starts and ends in driver ticks.
struct VoiceNote {
  std::uint32_t note = 0;  // index into Performance::notes
  std::uint32_t row = 0;
  std::int64_t delay = 0;  // ticks into the row
  std::int64_t on = 0;     // driver ticks
  std::int64_t off = 0;
  // Chord notes that did not fit, as a 0xy arpeggio over this one (0: none), until `arp_off`.
  std::uint8_t arpeggio = 0;
  std::int64_t arp_off = 0;
  std::uint16_t part = 0;  // its part's index in Parts::list
  std::int8_t octave = 0;  // octaves its part's map adds on this channel
  // A held note taken up after its onset, where a channel fell silent while it still sounds.
  bool late = false;
};

// A pitched note on the song's grid, before it takes a channel.
struct PlacedNote {
  std::uint32_t note = 0;  // index into Performance::notes
  int pitch = 0;
  RowTiming::Place place;
  std::int64_t on = 0;  // driver ticks
  std::int64_t off = 0;
  int velocity = 0;
  int track = 0;
  std::int8_t route = PitchedRoutes::AUTOMATIC;  // or the channel its part is mapped to
  std::uint16_t part = 0;
  std::int8_t octave = 0;  // octaves its part's map adds

  VoiceNote voice() const {
    VoiceNote v;
    v.note = note;
    v.row = static_cast<std::uint32_t>(place.row);
    v.delay = place.delay;
    v.on = on;
    v.off = off;
    v.part = part;
    v.octave = octave;
    return v;
  }
};

// What became of one line's notes (lines.h) when the voices go by lines.
struct LineTally {
  std::array<std::int64_t, 3> kept{};  // per pitched channel, in arpeggios too
  std::int64_t borrowed = 0;           // of those, on another line's channel while it rested
  std::int64_t late = 0;               // of those, held notes taken up after their onset
};

struct Voices {
  std::array<std::vector<VoiceNote>, PITCHED_CHANNELS> channels;  // each in row order
  std::int64_t dropped = 0;      // onsets beyond three distinct pitches in a row
  std::int64_t arpeggios = 0;    // of those, played in an arpeggio
  std::vector<LineTally> lines;  // per line, when the voices go by lines; else empty
};

// The MIDI notes each channel plays without folding, per channel (from its octave shift).
struct PitchRange {
  int low = 0;
  int high = 127;
  bool holds(int pitch) const { return pitch >= low && pitch <= high; }
};

// Each pitched channel's octave shift and the MIDI notes it plays without folding.
struct PitchedChannels {
  std::array<std::int64_t, PITCHED_CHANNELS> shifts{};
  std::array<PitchRange, PITCHED_CHANNELS> ranges{};
};

// Every channel at the written pitch, shifted by the settings' arranged octaves.
PitchedChannels pitched_channels(const ConversionSettings& cfg);

// The parts' pitched notes on the grid, in the order of Parts::pitched; those from `end_row` on,
// after the song's end, never play and are left out.
std::vector<PlacedNote> place_notes(const Performance& performance, const Parts& parts,
                                    const RowTiming& timing, std::size_t end_row);

// How close to its end, in driver ticks, a note may be cut and still be heard to end in time.
std::int64_t near_end_ticks(const RowTiming& timing);

// The placed notes shared out over the channels, row by row. A note whose part is mapped to a
// channel plays there (the highest of a row when several are; the rest count as dropped); the
// automatic notes share out the channels no part is mapped to. With `arpeggio`, no step goes
// past the last note code.
Voices assign_voices(const std::vector<PlacedNote>& placed, const Parts& parts,
                     const RowTiming& timing, const PitchedChannels& channels, bool arpeggio);

// A wave note loads its instrument on the row's first tick, which restores the output level a
// cut took away: the note cut before sounds again until the delayed note starts. So a delayed
// wave note after a cut moves to the nearest row when that is at most two ticks away; else,
// after a short rest, the note before rings on instead of being cut; else it moves all the same.
void settle_wave_delays(std::vector<VoiceNote>& notes, const RowTiming& timing);

// The arranged conversion's voice stage, note by note: the voices of each row on their channels,
// as they will play (assign_voices, then settle_wave_delays on the wave channel).
Voices place_voices(const std::vector<PlacedNote>& placed, const Parts& parts,
                    const RowTiming& timing, const PitchedChannels& channels, bool arpeggio);

}  // namespace tessivar
