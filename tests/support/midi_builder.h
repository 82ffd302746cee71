#pragma once

// Assembles Standard MIDI File bytes for tests, benchmarks and the fuzz seed corpus:
//
//   midi::File f(96);                       // format 1, 96 ticks per quarter note
//   auto& t = f.track();
//   t.note_on(0, 60, 100).note_off(96, 60);  // End of Track is appended unless end() is called
//   std::string bytes = f.bytes();
//   f.write("song.mid");
//
// Everything can also be written wrong on purpose: raw bytes, running status, a declared track
// count or chunk length that does not match, unknown chunks, extra header bytes.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace midi {

// A variable-length quantity; values above 0x0FFFFFFF take five bytes (not valid in a file,
// useful to test the reader's limit).
inline std::string vlq(std::uint32_t value) {
  std::string out(1, static_cast<char>(value & 0x7F));
  while ((value >>= 7) != 0) out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  return out;
}

// Big-endian, `width` 1 to 4 bytes.
inline std::string be(std::uint32_t value, int width) {
  std::string out;
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
    out += static_cast<char>((value >> shift) & 0xFF);
  }
  return out;
}

inline std::string bytes_of(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v & 0xFF);
  return out;
}

// One chunk: an MTrk track by default. Each event method takes the delta time first.
class Track {
 public:
  explicit Track(std::string type = "MTrk") : type_(std::move(type)) {}

  // A channel message with a status byte; `data` is one or two data bytes.
  Track& message(std::uint32_t delta, int status, std::initializer_list<int> data) {
    body_ += vlq(delta) + bytes_of({status}) + bytes_of(data);
    return *this;
  }
  Track& note_on(std::uint32_t delta, int note, int velocity, int channel = 0) {
    return message(delta, 0x90 | channel, {note, velocity});
  }
  Track& note_off(std::uint32_t delta, int note, int velocity = 64, int channel = 0) {
    return message(delta, 0x80 | channel, {note, velocity});
  }
  Track& program(std::uint32_t delta, int program, int channel = 0) {
    return message(delta, 0xC0 | channel, {program});
  }
  Track& control(std::uint32_t delta, int controller, int value, int channel = 0) {
    return message(delta, 0xB0 | channel, {controller, value});
  }
  // The track's name (meta event 03).
  Track& name(std::uint32_t delta, const std::string& text) { return meta(delta, 0x03, text); }
  // Data bytes only: the reader must reuse the previous status.
  Track& running(std::uint32_t delta, std::initializer_list<int> data) {
    body_ += vlq(delta) + bytes_of(data);
    return *this;
  }
  Track& meta(std::uint32_t delta, int type, const std::string& data) {
    body_ +=
        vlq(delta) + bytes_of({0xFF, type}) + vlq(static_cast<std::uint32_t>(data.size())) + data;
    return *this;
  }
  Track& tempo(std::uint32_t delta, std::uint32_t microseconds_per_beat) {
    return meta(delta, 0x51, be(microseconds_per_beat, 3));
  }
  // F0 (or F7) with its length as a variable-length quantity, then `data` as given.
  Track& sysex(std::uint32_t delta, const std::string& data, int status = 0xF0) {
    body_ += vlq(delta) + bytes_of({status}) + vlq(static_cast<std::uint32_t>(data.size())) + data;
    return *this;
  }
  // End of Track; without it, bytes() appends one with delta 0.
  Track& end(std::uint32_t delta = 0) {
    meta(delta, 0x2F, "");
    ended_ = true;
    return *this;
  }
  // Leaves the track without End of Track.
  Track& no_end() {
    ended_ = true;
    return *this;
  }
  Track& raw(const std::string& bytes) {
    body_ += bytes;
    return *this;
  }
  Track& raw(std::initializer_list<int> bytes) { return raw(bytes_of(bytes)); }
  // Declares a chunk length other than the true one.
  Track& declared_length(std::uint32_t length) {
    declared_length_ = length;
    return *this;
  }

  const std::string& type() const { return type_; }
  std::string body() const {
    return type_ == "MTrk" && !ended_ ? body_ + bytes_of({0x00, 0xFF, 0x2F, 0x00}) : body_;
  }
  std::string bytes() const {
    const std::string b = body();
    return type_ + be(declared_length_.value_or(static_cast<std::uint32_t>(b.size())), 4) + b;
  }

 private:
  std::string type_;
  std::string body_;
  bool ended_ = false;
  std::optional<std::uint32_t> declared_length_;
};

class File {
 public:
  // `division` is written as is: ticks per quarter note, or a time-code value such as 0xE728.
  explicit File(int division = 96, int format = 1) : division_(division), format_(format) {}

  // Appends a chunk; references stay valid as more are added.
  Track& track() { return chunk("MTrk"); }
  Track& chunk(const std::string& type) {
    chunks_.emplace_back(type);
    return chunks_.back();
  }

  File& format(int format) {
    format_ = format;
    return *this;
  }
  // The header's track count; by default the number of MTrk chunks.
  File& declared_tracks(int count) {
    declared_tracks_ = count;
    return *this;
  }
  // Bytes after the six standard header fields (the header length grows to match).
  File& header_extra(const std::string& bytes) {
    header_extra_ = bytes;
    return *this;
  }
  // Bytes after the last chunk.
  File& trailing(const std::string& bytes) {
    trailing_ = bytes;
    return *this;
  }

  std::string bytes() const {
    int tracks = 0;
    for (const Track& c : chunks_) tracks += c.type() == "MTrk" ? 1 : 0;
    std::string out = "MThd" + be(static_cast<std::uint32_t>(6 + header_extra_.size()), 4) +
                      be(static_cast<std::uint32_t>(format_), 2) +
                      be(static_cast<std::uint32_t>(declared_tracks_.value_or(tracks)), 2) +
                      be(static_cast<std::uint32_t>(division_), 2) + header_extra_;
    for (const Track& c : chunks_) out += c.bytes();
    return out + trailing_;
  }

  void write(const std::filesystem::path& path) const {
    const std::string b = bytes();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }

 private:
  int division_;
  int format_;
  std::optional<int> declared_tracks_;
  std::string header_extra_;
  std::string trailing_;
  std::deque<Track> chunks_;
};

// A note by absolute tick, for write_notes.
struct TimedNote {
  std::uint32_t start, end;
  int pitch;
};

// Writes `notes` on `channel` of `t` in time order, a note-off before a note-on at the same tick.
inline Track& write_notes(Track& t, int channel, const std::vector<TimedNote>& notes) {
  struct Event {
    std::uint32_t tick;
    bool on;
    int pitch;
  };
  std::vector<Event> events;
  for (const TimedNote& n : notes) {
    events.push_back({n.start, true, n.pitch});
    events.push_back({n.end, false, n.pitch});
  }
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.tick != b.tick ? a.tick < b.tick : !a.on && b.on;
  });
  std::uint32_t now = 0;
  for (const Event& e : events) {
    if (e.on) {
      t.note_on(e.tick - now, e.pitch, 100, channel);
    } else {
      t.note_off(e.tick - now, e.pitch, 64, channel);
    }
    now = e.tick;
  }
  return t;
}

// A four-bar song of four parts, one track each, at 96 ticks per beat and 120 BPM:
//   1 "Melody" (MIDI channel 1, Flute): 16 quarter notes, one at a time, 72..81;
//   2 "Chords" (channel 2, Acoustic Grand Piano): 24 chord tones struck an eighth apart and held
//     to the half bar, up to three at once, 57..67;
//   3 "Bass" (channel 3, Electric Bass (finger)): 16 quarter notes, 29..43;
//   4 "Drums" (channel 4, as trackers write them, not 10): 32 eighth-note hits, kick 36 and
//     snare 38 on the beats, closed hi-hat 42 between them.
// No two notes of a part start together, so a part mapped to a channel of its own plays every note.
inline File four_parts() {
  constexpr std::uint32_t BEAT = 96;
  File f(96);

  std::vector<TimedNote> melody;
  static const int tune[16] = {72, 76, 79, 76, 77, 81, 77, 74, 79, 76, 74, 72, 74, 79, 76, 72};
  for (std::uint32_t i = 0; i < 16; ++i) melody.push_back({i * BEAT, i * BEAT + 90, tune[i]});
  write_notes(f.track().name(0, "Melody").tempo(0, 500000).program(0, 73, 0), 0, melody);

  std::vector<TimedNote> chords;
  static const int triads[4][3] = {{60, 64, 67}, {60, 65, 57}, {59, 62, 67}, {60, 64, 67}};
  for (std::uint32_t half = 0; half < 8; ++half) {
    for (std::uint32_t k = 0; k < 3; ++k) {
      chords.push_back(
          {half * 2 * BEAT + k * BEAT / 2, (half + 1) * 2 * BEAT, triads[half / 2][k]});
    }
  }
  write_notes(f.track().name(0, "Chords").program(0, 0, 1), 1, chords);

  std::vector<TimedNote> bass;
  static const int roots[4][2] = {{36, 43}, {29, 36}, {31, 38}, {36, 43}};
  for (std::uint32_t i = 0; i < 16; ++i) {
    bass.push_back({i * BEAT, i * BEAT + 90, roots[i / 4][i % 2]});
  }
  write_notes(f.track().name(0, "Bass").program(0, 33, 2), 2, bass);

  std::vector<TimedNote> drums;
  for (std::uint32_t i = 0; i < 32; ++i) {
    const int key = i % 2 == 1 ? 42 : i % 4 == 0 ? 36 : 38;
    drums.push_back({i * BEAT / 2, i * BEAT / 2 + 24, key});
  }
  write_notes(f.track().name(0, "Drums"), 3, drums);
  return f;
}

// The bytes as unsigned, for APIs that take a pointer and a size.
inline const std::uint8_t* data(const std::string& bytes) {
  return reinterpret_cast<const std::uint8_t*>(bytes.data());
}

}  // namespace midi
