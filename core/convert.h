#pragma once

#include <cstdint>
#include <filesystem>

#include "core/extract_notes.h"
#include "core/settings.h"
#include "songfile/song.h"

namespace tessivar {

// The song holds at most 1024 patterns per channel: notes from row 65536 on are refused.
inline constexpr std::int64_t MAX_PATTERNS = 1024;

// A tracker note code 0..71 for a MIDI note shifted by whole octaves; octaves beyond the
// tracker's six fold back, keeping the pitch class. Exact for every 64-bit input.
int midi_to_uge(std::int64_t midi_note, std::int64_t octave_shift);

// Quantises, splits and resolves the choices: the song the writer needs, without touching disk.
// Throws Error for an empty note list, a note past the pattern limit or an unknown choice name.
songfile::Song build_song(const NoteList& notes, const ConversionSettings& cfg);

// Reads `midi_path`, converts it (arranged when cfg.arrange) and writes the song file to
// `uge_path`.
void convert(const std::filesystem::path& midi_path, const std::filesystem::path& uge_path,
             const ConversionSettings& cfg);

}  // namespace tessivar
