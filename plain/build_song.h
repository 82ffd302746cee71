#pragma once

#include <cstdint>

#include "plain/extract_notes.h"
#include "settings/settings.h"
#include "songfile/song.h"

namespace tessivar {

// Quantises, splits and resolves the choices: the song the writer needs, without touching disk.
// Throws Error for an empty note list, a note past the pattern limit or an unknown choice name.
songfile::Song build_song(const NoteList& notes, const ConversionSettings& cfg);

}  // namespace tessivar
