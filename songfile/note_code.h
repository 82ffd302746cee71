#pragma once

#include <cstdint>

namespace tessivar::songfile {

// The song holds at most 1024 patterns per channel: notes from row 65536 on are refused.
inline constexpr std::int64_t MAX_PATTERNS = 1024;

// A tracker note code 0..71 for a MIDI note shifted by whole octaves; octaves beyond the
// tracker's six fold back, keeping the pitch class. Exact for every 64-bit input.
int midi_to_uge(std::int64_t midi_note, std::int64_t octave_shift);

}  // namespace tessivar::songfile
