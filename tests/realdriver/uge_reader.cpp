/*
 * Reads a version-6 song file into a songfile Module by walking the bytes once, from the front,
 * with a Reader cursor. read_uge checks the version, then reads the header strings, the duty, wave
 * and noise instrument banks, the wave samples, the tempo fields, the patterns and the order lists
 * in exactly the sequence the file stores them. Any read past the end throws Error naming the byte
 * offset. Pattern indices stored in the file are remapped to 1-based positions in m.patterns, so
 * the order entries point at the loaded patterns.
 */
#include "realdriver/uge_reader.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "base/error.h"

namespace realdriver {

namespace {

using tessivar::Error;
using namespace tessivar::songfile;

// A cursor over the whole file held in memory; at_ only moves forward, and every read checks
// bounds through need before touching bytes_.
class Reader {
 public:
  explicit Reader(std::string bytes) : bytes_(std::move(bytes)) {}

  std::uint8_t u8() {
    need(1);
    return static_cast<std::uint8_t>(bytes_[at_++]);
  }
  // Little-endian: byte i is shifted left by 8*i, so the bytes 78 56 34 12 give 0x12345678.
  std::uint32_t u32() {
    need(4);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(u8()) << (8 * i);
    return v;
  }
  // A fixed 256-byte field: a length byte, then up to 255 bytes of text. All 256 bytes are
  // consumed whatever the length, so the next field starts right after. need(256) also keeps
  // substr inside the buffer.
  std::string shortstr() {
    need(256);
    const std::size_t length = static_cast<std::uint8_t>(bytes_[at_]);
    std::string s = bytes_.substr(at_ + 1, length);
    at_ += 256;
    return s;
  }
  // 17 bytes: four u32 then one u8. Note and instrument keep only their low 8 bits, and the effect
  // keeps only its low 4 bits.
  Cell cell() {
    Cell c;
    c.note = static_cast<std::uint8_t>(u32());
    c.instrument = static_cast<std::uint8_t>(u32());
    u32();  // the volume column the tracker no longer uses
    c.effect = static_cast<Effect>(u32() & 0xF);
    c.param = u8();
    return c;
  }

 private:
  void need(std::size_t n) const {
    if (at_ + n > bytes_.size()) throw Error("song file ends early at byte " + std::to_string(at_));
  }
  std::string bytes_;
  std::size_t at_ = 0;
};

// Fills every instrument of the bank in turn; each field's width must match the file, because one
// wrong width shifts every later read.
void read_bank(Reader& in, InstrumentBank& bank) {
  for (Instrument& i : bank) {
    in.u32();  // the kind
    i.name = in.shortstr();
    i.length = in.u32();
    i.length_enabled = in.u8() != 0;
    i.initial_volume = in.u8();
    i.volume_sweep_direction = in.u32();
    i.volume_sweep_change = in.u8();
    i.frequency_sweep_time = in.u32();
    i.frequency_sweep_direction = in.u32();
    i.frequency_sweep_shift = in.u32();
    i.duty = in.u8();
    i.wave_output_level = in.u32();
    i.wave_index = in.u32();
    i.noise_counter_step = in.u32();
    i.subpattern_enabled = in.u8() != 0;
    // Sub-pattern cells use the same 17-byte layout as pattern cells.
    for (Cell& c : i.subpattern) c = in.cell();
  }
}

}  // namespace

Module read_uge(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw Error("cannot read " + path.string());
  // The whole file is read before parsing, so an empty file fails at the first u32 with the
  // early-end error.
  Reader in(std::string(std::istreambuf_iterator<char>(file), {}));
  if (const std::uint32_t version = in.u32(); version != 6) {
    throw Error(path.string() + ": song file version " + std::to_string(version) + ", not 6");
  }
  Module m;
  m.name = in.shortstr();
  m.artist = in.shortstr();
  m.comment = in.shortstr();
  read_bank(in, m.duty_instruments);
  read_bank(in, m.wave_instruments);
  read_bank(in, m.noise_instruments);
  for (auto& wave : m.waves) {
    for (std::uint8_t& sample : wave) sample = in.u8();
  }
  m.ticks_per_row = in.u32();
  m.timer_tempo = in.u8() != 0;
  m.timer_divider = in.u32();
  // Patterns carry their own index; the order lists name them by it.
  std::map<std::uint32_t, std::int64_t> position;
  const std::uint32_t patterns = in.u32();
  for (std::uint32_t p = 0; p < patterns; ++p) {
    // The position is taken before emplace_back, so the first pattern read maps to 1. For example,
    // indices 7 then 3 map 7 to 1 and 3 to 2; a repeated index keeps the later pattern's position.
    position[in.u32()] = static_cast<std::int64_t>(m.patterns.size()) + 1;
    Pattern& pattern = m.patterns.emplace_back();
    for (Cell& c : pattern) c = in.cell();
  }
  for (auto& list : m.orders) {
    const std::uint32_t stored = in.u32();  // one more than the orders: a filler entry ends it
    for (std::uint32_t k = 0; k < stored; ++k) {
      const std::uint32_t index = in.u32();
      // The last stored entry is read, so the cursor passes it, but it is not kept; a count of 3
      // keeps two orders.
      if (k + 1 == stored) break;
      const auto found = position.find(index);
      // An order naming no loaded pattern becomes 0.
      list.push_back(found == position.end() ? 0 : found->second);
    }
  }
  return m;
}

}  // namespace realdriver
