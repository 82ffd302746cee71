#include "midi/midi_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

#include "base/error.h"
#include "base/file_kind.h"

namespace tessivar {

namespace {

std::string display_name(const std::filesystem::path& path) {
  const auto text = path.u8string();
  return "\"" + std::string(text.begin(), text.end()) + "\"";
}

std::string hex(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
  return text;
}

std::string at_byte(std::size_t offset) {
  return " at byte " + std::to_string(offset);
}

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
         std::uint32_t{p[3]};
}

// A chunk type for a message: printable ASCII as is, anything else as \xNN.
std::string chunk_type_text(const std::uint8_t* type) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (type[i] >= 0x20 && type[i] < 0x7F && type[i] != '"' && type[i] != '\\') {
      text += static_cast<char>(type[i]);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(type[i]));
      text += escaped;
    }
  }
  return text;
}

constexpr std::size_t CHUNK_HEADER_SIZE = 8;
constexpr std::uintmax_t SIGNATURE_SIZE = 4;

// Every MIDI file opens with an MThd chunk.
void check_signature(const std::uint8_t* data, std::size_t size) {
  if (size == 0) throw Error("not a MIDI file (the file is empty)");
  if (size < SIGNATURE_SIZE || std::memcmp(data, "MThd", SIGNATURE_SIZE) != 0) {
    throw Error("not a MIDI file (no MThd header)");
  }
}
constexpr std::uint32_t MIN_HEADER_LENGTH = 6;

}  // namespace

std::string not_a_midi_file(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::file_type type = std::filesystem::status(path, ec).type();
  if (type == std::filesystem::file_type::not_found) return "no such file";
  if (const char* kind = file_kind(type)) return std::string("it is ") + kind + ", not a MIDI file";
  // A file, or what cannot be reached (a folder on the way denies access, say): the reading
  // says why.
  return type == std::filesystem::file_type::regular || !ec ? std::string() : ec.message();
}

void check_midi_file(const std::filesystem::path& path) {
  if (const std::string what = not_a_midi_file(path); !what.empty()) {
    throw Error("cannot read MIDI file " + display_name(path) + ": " + what);
  }
}

std::vector<std::uint8_t> read_midi_file(const std::filesystem::path& path) {
  const std::string name = display_name(path);
  check_midi_file(path);
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) throw Error("cannot read MIDI file " + name + ": " + ec.message());
  if (size > MAX_MIDI_FILE_SIZE) {
    throw Error("MIDI file " + name + " is too large (" + std::to_string(size) +
                " bytes; the limit is 256 MiB)");
  }

  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int error = errno;
    throw Error("cannot read MIDI file " + name + ": " +
                std::generic_category().message(error != 0 ? error : EIO));
  }
  const auto read_into = [&](std::uint8_t* into, std::size_t count) {
    in.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(in.gcount());
  };
  // The signature first: a large file that is not a MIDI file is refused before the rest of it
  // is read.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(size, SIGNATURE_SIZE)));
  std::size_t got = read_into(bytes.data(), bytes.size());
  if (got == bytes.size()) {
    check_signature(bytes.data(), got);
    bytes.resize(static_cast<std::size_t>(size));
    got += read_into(bytes.data() + got, bytes.size() - got);
  }
  if (got != size) {
    throw Error("cannot read MIDI file " + name + ": read " + std::to_string(got) + " of " +
                std::to_string(size) + " bytes");
  }
  return bytes;
}

namespace detail {

ByteCursor::ByteCursor(const std::uint8_t* data, std::size_t begin, std::size_t end,
                       const char* item, std::string where)
    : data_(data), pos_(begin), end_(end), mark_(begin), item_(item), where_(std::move(where)) {}

std::uint32_t ByteCursor::u16() {
  if (remaining() < 2) cut_off();
  const std::uint32_t value = std::uint32_t{data_[pos_]} << 8 | data_[pos_ + 1];
  pos_ += 2;
  return value;
}

std::uint32_t ByteCursor::u32() {
  if (remaining() < 4) cut_off();
  const std::uint32_t value = be32(data_ + pos_);
  pos_ += 4;
  return value;
}

std::uint32_t ByteCursor::long_vlq() {
  const std::size_t start = pos_;
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t b = u8();
    value = value << 7 | (b & 0x7Fu);
    if ((b & 0x80) == 0) return value;
  }
  fail("variable-length quantity longer than 4 bytes" + at_byte(start));
}

void ByteCursor::skip(std::size_t count) {
  if (count > remaining()) cut_off();
  pos_ += count;
}

void ByteCursor::fail(const std::string& what) const {
  throw Error(where_.empty() ? what : where_ + ": " + what);
}

void ByteCursor::cut_off() const {
  fail(std::string(item_) + " cut off" + at_byte(mark_));
}

}  // namespace detail

MidiHeader read_midi_header(const std::uint8_t* data, std::size_t size) {
  check_signature(data, size);
  detail::ByteCursor header(data, 0, size, "MIDI header", "");
  header.skip(4);
  const std::uint32_t length = header.u32();
  if (length < MIN_HEADER_LENGTH) {
    header.fail("MIDI header length " + std::to_string(length) + at_byte(4) +
                " is shorter than 6 bytes");
  }
  if (length > header.remaining()) {
    header.fail("MIDI header cut off" + at_byte(0) + " (it claims " + std::to_string(length) +
                " bytes, " + std::to_string(header.remaining()) + " follow)");
  }

  MidiHeader result;
  result.format = static_cast<int>(header.u16());
  if (result.format > 2) {
    header.fail("unsupported MIDI file format " + std::to_string(result.format) + at_byte(8));
  }
  result.track_count = static_cast<int>(header.u16());

  const std::uint32_t division = header.u16();
  if ((division & 0x8000) == 0) {
    // Ticks per quarter note; 0 is passed on, the conversion never divides by it.
    result.ticks_per_beat = division;
  } else {
    // Time-code timing: frames per second (negated in the high byte) times ticks per frame
    // gives ticks per second; at the default 120 BPM a beat lasts half a second.
    int frames = -static_cast<int>(static_cast<std::int8_t>(division >> 8));
    const int ticks_per_frame = static_cast<int>(division & 0xFF);
    // 29 is 29.97 drop-frame, which still numbers 30 frames a second.
    if (frames == 29) frames = 30;
    if (frames != 24 && frames != 25 && frames != 30) {
      header.fail("unsupported time-code frame rate " + std::to_string(frames) + at_byte(12) +
                  " (24, 25, 29 or 30 expected)");
    }
    if (ticks_per_frame == 0) {
      header.fail("time-code division" + at_byte(12) + " has 0 ticks per frame");
    }
    result.ticks_per_beat = frames * ticks_per_frame / 2;
  }
  // A longer header may carry fields a later revision added; they are skipped.
  result.end = 8 + std::size_t{length};
  return result;
}

MidiReader::MidiReader(const std::uint8_t* data, std::size_t size)
    : data_(data), size_(size), header_(read_midi_header(data, size)), next_chunk_(header_.end) {}

bool MidiReader::next_track() {
  in_track_ = false;
  while (track_number_ < header_.track_count) {
    // Fewer bytes than a chunk header: the file ends after its last complete chunk.
    if (size_ - next_chunk_ < CHUNK_HEADER_SIZE) return false;
    const std::uint8_t* type = data_ + next_chunk_;
    const std::uint32_t length = be32(type + 4);
    const std::size_t body = next_chunk_ + CHUNK_HEADER_SIZE;
    const bool is_track = std::memcmp(type, "MTrk", 4) == 0;
    if (length > size_ - body) {
      const std::string chunk = is_track ? "track " + std::to_string(track_number_ + 1)
                                         : "chunk \"" + chunk_type_text(type) + "\"";
      throw Error(chunk + ": chunk length " + std::to_string(length) + at_byte(next_chunk_ + 4) +
                  " runs past the end of the file (" + std::to_string(size_ - body) +
                  " bytes left)");
    }
    next_chunk_ = body + length;
    // Chunk types other than MTrk are skipped, as the file format asks of readers.
    if (!is_track) continue;

    ++track_number_;
    track_ = detail::ByteCursor(data_, body, body + length, "event",
                                "track " + std::to_string(track_number_));
    running_status_ = 0;
    in_track_ = true;
    return true;
  }
  return false;
}

void MidiReader::not_a_data_byte(std::uint8_t b) const {
  track_.fail("byte " + hex(b) + at_byte(track_.pos() - 1) + " should be a data byte (below 0x80)");
}

// A meta event, after its FF status byte.
void MidiReader::meta_event(MidiEvent& event) {
  const std::uint8_t type = track_.u8();
  const std::uint32_t length = track_.vlq();
  // Set Tempo: three bytes of microseconds per quarter note; a shorter one is skipped.
  if (type == 0x51 && length >= 3 && track_.remaining() >= 3) {
    const std::uint32_t high = track_.u8();
    const std::uint32_t middle = track_.u8();
    const std::uint32_t low = track_.u8();
    event.kind = MidiEventKind::tempo;
    event.tempo = high << 16 | middle << 8 | low;
    track_.skip(length - 3);
    return;
  }
  // Time Signature: the numerator, the denominator as a power of two, then clocks.
  if (type == 0x58 && length >= 2 && track_.remaining() >= 2) {
    event.kind = MidiEventKind::meter;
    event.note = track_.u8();
    event.velocity = track_.u8();
    track_.skip(length - 2);
    return;
  }
  // Text (01) or marker (06) events naming a loop point, as game music tools write them.
  if ((type == 0x01 || type == 0x06) && (length == 7 || length == 9) &&
      track_.remaining() >= length) {
    std::string text;
    for (std::uint32_t i = 0; i < length; ++i) {
      text += static_cast<char>(std::tolower(track_.u8()));
    }
    if (text == "loopstart" || text == "loopend") {
      event.kind = MidiEventKind::loop;
      event.note = text == "loopend" ? 1 : 0;
    }
    return;
  }
  if (type == 0x03 && length <= track_.remaining()) {
    event.kind = MidiEventKind::track_name;
    event.text = data_ + track_.pos();
    event.text_size = length;
  }
  track_.skip(length);
  // End of Track: whatever follows in the chunk is ignored.
  if (type == 0x2F) in_track_ = false;
}

// A meta, system-exclusive or system message, after its status byte.
void MidiReader::system_event(std::uint8_t status, MidiEvent& event) {
  switch (status) {
    case 0xFF:
      meta_event(event);
      break;
    case 0xF0:
    case 0xF7:
      track_.skip(track_.vlq());
      break;
    // System common and real-time messages do not belong in a file, but some writers leave
    // them in; they are stepped over with their MIDI wire lengths. The undefined F4, F5, F9
    // and FD carry no data.
    case 0xF1:
    case 0xF3:
      data_byte();
      break;
    case 0xF2:
      data_byte();
      data_byte();
      break;
    default:
      break;
  }
}

bool MidiReader::any_event(MidiEvent& event) {
  // A chunk that ends without End of Track ends the track all the same.
  if (!in_track_ || track_.at_end()) {
    in_track_ = false;
    return false;
  }
  track_.mark();
  event.delta = track_.vlq();
  event.kind = MidiEventKind::other;

  std::uint8_t status = track_.u8();
  std::uint8_t first = 0;
  bool have_first = false;
  if (status < 0x80) {
    // Running status: a data byte here reuses the last channel status. Meta, system-exclusive
    // and system messages leave it in place.
    if (running_status_ == 0) {
      track_.fail("data byte " + hex(status) + at_byte(track_.pos() - 1) +
                  " with no running status");
    }
    first = status;
    have_first = true;
    status = running_status_;
  }

  if (status < 0xF0) {
    running_status_ = status;
    const std::uint8_t data1 = have_first ? first : data_byte();
    const unsigned type = status & 0xF0u;
    // Program change and channel pressure carry one data byte, the others two.
    const std::uint8_t data2 = (type == 0xC0 || type == 0xD0) ? 0 : data_byte();
    event.kind = channel_kind(type);
    if (event.kind != MidiEventKind::other) {
      event.channel = static_cast<std::uint8_t>(status & 0x0F);
      event.note = data1;
      event.velocity = data2;
    }
    return true;
  }

  system_event(status, event);
  return true;
}

}  // namespace tessivar
