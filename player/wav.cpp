/*
 * Builds a RIFF WAVE file of 16-bit PCM in memory: a 44-byte header, then the samples. write_wav
 * hands these bytes to the song file's writer.
 */
#include "player/wav.h"

#include "base/error.h"
#include "songfile/write_file.h"

namespace tessivar::player {

namespace {

// Appends the low `bytes` bytes of value, least significant first.
void put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string wav_bytes(const std::vector<std::int16_t>& samples, int sample_rate, int channels) {
  const std::uint64_t data = samples.size() * 2;
  // The RIFF size field holds 36 + data in 32 bits, so data may be at most 0xFFFFFFFF - 36 bytes;
  // the check is done in 64 bits, before the casts below.
  if (data > 0xFFFFFFFFu - 36) throw Error("the sound is too long for a WAV file");
  const auto rate = static_cast<std::uint32_t>(sample_rate);
  const auto count = static_cast<std::uint32_t>(channels);
  std::string out;
  out.reserve(44 + data);
  out += "RIFF";
  put(out, static_cast<std::uint32_t>(36 + data), 4);
  out += "WAVEfmt ";
  put(out, 16, 4);
  put(out, 1, 2);  // PCM
  put(out, count, 2);
  put(out, rate, 4);
  put(out, rate * count * 2, 4);  // bytes per second
  put(out, count * 2, 2);         // bytes per frame
  put(out, 16, 2);
  out += "data";
  put(out, static_cast<std::uint32_t>(data), 4);
  // The cast to uint16 keeps the two's-complement bits, so -1 is written as FF FF and -32768 as 00
  // 80.
  for (const std::int16_t s : samples) put(out, static_cast<std::uint16_t>(s), 2);
  return out;
}

void write_wav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples,
               int sample_rate, int channels) {
  const std::string bytes = wav_bytes(samples, sample_rate, channels);
  songfile::detail::SystemFileOps ops;
  songfile::detail::write_file(path, bytes, ops);
}

}  // namespace tessivar::player
