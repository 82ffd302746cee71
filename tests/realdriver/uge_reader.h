#pragma once

// Reads a version-6 song file back into the song model, as the tracker's own reader lays it out:
// for songs made elsewhere (the tracker, hand-made fixtures) that the player is to play.

#include <filesystem>

#include "songfile/module.h"

namespace realdriver {

// Throws tessivar::Error for a file that is not a version-6 song or ends early.
tessivar::songfile::Module read_uge(const std::filesystem::path& path);

}  // namespace realdriver
