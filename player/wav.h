#pragma once

// 16-bit PCM in a RIFF WAVE file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tessivar::player {

// The whole file: a 44-byte header, then the samples little-endian.
std::string wav_bytes(const std::vector<std::int16_t>& samples, int sample_rate, int channels = 1);

// Written as the song file is: to a temporary file beside `path`, then renamed over it.
void write_wav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples,
               int sample_rate, int channels = 1);

}  // namespace tessivar::player
