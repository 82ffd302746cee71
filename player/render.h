#pragma once

// The song as sound: the driver played once over the sound model, sampled to 16-bit PCM.

#include <cstdint>
#include <vector>

#include "songfile/module.h"

namespace tessivar::player {

struct RenderOptions {
  int sample_rate = 44100;
  unsigned channels = 0xF;  // bit c lets channel c through (0 Pulse 1 .. 3 Noise)
};

// The longest song rendered to sound: an hour, 318 MB of 16-bit samples at 44.1 kHz.
inline constexpr double MAX_RENDER_SECONDS = 3600.0;

// How long the song plays once through, in seconds: the driver run without the sound.
double song_seconds(const songfile::Module& module);

// Mono, as long as the song. Throws Error as perform() does, or for a sample rate below 1.
std::vector<std::int16_t> render(const songfile::Module& module, const RenderOptions& options = {});

}  // namespace tessivar::player
