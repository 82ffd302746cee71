#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A Standard MIDI File reader that yields what note extraction needs: the header and, track by
// track, every event's delta time and whether it is a note-on, a note-off, a control change, a
// program change, a tempo change or the track's name. Nothing is
// materialised: MidiReader walks the bytes in place, one bounded cursor per chunk, and every
// failure throws tessivar::Error saying what is wrong and where (a byte offset into the file).

namespace tessivar {

// Larger files are refused before anything is read.
inline constexpr std::uintmax_t MAX_MIDI_FILE_SIZE = std::uintmax_t{256} << 20;

// The last tick counted from a track's start that a reader accepts: 55 bits hold every tick a
// 256 MiB file can reach (each delta is below 2^28, each event at least six bytes).
inline constexpr std::int64_t MAX_TRACK_TICK = (std::int64_t{1} << 54) - 1;

// What `path` is when it is not a file that can be read as a MIDI file, in the user's words: "no
// such file", "it is a folder, not a MIDI file", "it is a named pipe, not a MIDI file"; empty
// for a file (or a link to one).
std::string not_a_midi_file(const std::filesystem::path& path);

// Throws Error "cannot read MIDI file "<path>": " and why, where not_a_midi_file says why.
void check_midi_file(const std::filesystem::path& path);

// The whole file in memory, read once. Throws Error naming the file when it is missing,
// unreadable or larger than MAX_MIDI_FILE_SIZE, and the header's "not a MIDI file" Error when
// its first bytes say so, before the rest is read.
std::vector<std::uint8_t> read_midi_file(const std::filesystem::path& path);

struct MidiHeader {
  int format = 0;                   // 0, 1 or 2
  int track_count = 0;              // as declared; the file may hold fewer
  std::int64_t ticks_per_beat = 0;  // time-code divisions are converted at 120 BPM
  std::size_t end = 0;              // file offset just past the MThd chunk
};

// Validates the MThd chunk that must open the file.
MidiHeader read_midi_header(const std::uint8_t* data, std::size_t size);

// Note events come first: `kind <= note_on` and `kind != other` tells a note event.
enum class MidiEventKind : std::uint8_t {
  other,
  note_off,
  note_on,
  control,
  tempo,
  meter,       // a time signature
  loop,        // a marker or text event "loopStart" or "loopEnd", in any case
  program,     // `note` holds the program number
  pitch_bend,  // `note` the low seven bits, `velocity` the high seven (centre 0x40 0x00)
  track_name,  // meta event 03: the text is `text_size` bytes at `text`
};

inline bool is_note_event(MidiEventKind kind) {
  return kind == MidiEventKind::note_off || kind == MidiEventKind::note_on;
}

struct MidiEvent {
  std::uint32_t delta = 0;  // ticks since the previous event of the same track
  MidiEventKind kind = MidiEventKind::other;
  std::uint8_t channel = 0;   // channel messages, 0..15
  std::uint8_t note = 0;      // note events 0..127; a control event's controller number
  std::uint8_t velocity = 0;  // note events 0..127 (a note-on may carry 0); a control's value
  std::uint32_t tempo = 0;    // tempo events: microseconds per quarter note
  // Meter events: `note` is the numerator, `velocity` the denominator's power of two. Loop
  // events: `note` is 0 where the loop starts, 1 where it ends.
  // Track names: the bytes in the file (which must outlive the event), as written.
  const std::uint8_t* text = nullptr;
  std::uint32_t text_size = 0;
};

namespace detail {

// Reads big-endian fields and variable-length quantities from data[pos, end), where positions
// are file offsets. Every read past `end` throws "<where>: <item> cut off at byte <mark>".
class ByteCursor {
 public:
  ByteCursor() = default;
  ByteCursor(const std::uint8_t* data, std::size_t begin, std::size_t end, const char* item,
             std::string where);

  std::size_t pos() const { return pos_; }
  std::size_t remaining() const { return end_ - pos_; }
  bool at_end() const { return pos_ == end_; }
  // The start of the item a short read reports.
  void mark() { mark_ = pos_; }

  std::uint8_t u8() {
    if (pos_ == end_) cut_off();
    return data_[pos_++];
  }
  std::uint32_t u16();
  std::uint32_t u32();
  // At most 4 bytes, as the MIDI file format allows. Most are one byte: read here, the rest
  // out of line.
  std::uint32_t vlq() {
    if (pos_ != end_ && data_[pos_] < 0x80) return data_[pos_++];
    return long_vlq();
  }
  void skip(std::size_t count);
  // The next `count` bytes when there are as many, else nullptr; `advance` steps over them.
  const std::uint8_t* peek(std::size_t count) const {
    return remaining() >= count ? data_ + pos_ : nullptr;
  }
  void advance(std::size_t count) { pos_ += count; }

  // Throws "<where>: <what>".
  [[noreturn]] void fail(const std::string& what) const;

 private:
  [[noreturn]] void cut_off() const;
  std::uint32_t long_vlq();

  const std::uint8_t* data_ = nullptr;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::size_t mark_ = 0;
  const char* item_ = "";
  std::string where_;
};

}  // namespace detail

// Pull-style reader over bytes that outlive it:
//   MidiReader r(data, size);
//   while (r.next_track()) { MidiEvent e; while (r.next_event(e)) { ... } }
class MidiReader {
 public:
  MidiReader(const std::uint8_t* data, std::size_t size);

  const MidiHeader& header() const { return header_; }

  // Moves to the next MTrk chunk, skipping chunks of other types. False once the declared
  // number of tracks has been read, or when the file ends before another chunk header.
  bool next_track();

  // The next event of the current track, running status resolved; false at End of Track or
  // at the end of the chunk.
  bool next_event(MidiEvent& event) {
    return in_track_ && quick_event(event) ? true : any_event(event);
  }

  // Hands `f(delta, status, data1, data2)` the events that follow while each is one next_event
  // reads quickest (a note, a controller or a bend with a one-byte delta, under running status or
  // with its status byte, in bounds), and stops before the first that is not, for next_event.
  // For a reader that wants notes at speed: no event is filled in and nothing else is looked at.
  template <class F>
  void quick_events(F&& f) {
    if (!in_track_) return;
    const std::uint8_t* const first = track_.peek(0);
    const std::uint8_t* const end = first + track_.remaining();
    const std::uint8_t* b = first;
    std::uint8_t status = running_status_;  // kept here: what `f` writes cannot change it
    bool quick_status = is_quick_status(status);
    while (end - b >= 4 && (b[0] | b[2]) < 0x80) {
      if (b[1] < 0x80) {
        // Running status, whose kind was checked when it was set.
        if (!quick_status) break;
        f(b[0], status, b[1], b[2]);
        b += 3;
        continue;
      }
      if (b[3] >= 0x80 || !is_quick_status(b[1])) break;
      status = b[1];
      quick_status = true;
      f(b[0], status, b[2], b[3]);
      b += 4;
    }
    running_status_ = status;
    track_.advance(static_cast<std::size_t>(b - first));
  }

  // The event next_event would give for what quick_events hands over.
  static MidiEvent quick_event_of(std::uint8_t delta, std::uint8_t status, std::uint8_t data1,
                                  std::uint8_t data2) {
    MidiEvent event;
    event.delta = delta;
    event.kind = channel_kind(status & 0xF0u);
    event.channel = static_cast<std::uint8_t>(status & 0x0F);
    event.note = data1;
    event.velocity = data2;
    return event;
  }

  int track_number() const { return track_number_; }  // 1-based count of MTrk chunks
  // Bytes of the file after the current event: no more events than these can follow.
  std::size_t bytes_left() const { return size_ - (in_track_ ? track_.pos() : next_chunk_); }

 private:
  // Most events of a large file are a note, a controller or a bend with a one-byte delta, under
  // running status or with their status byte: read here when the event is one of those, in
  // bounds, else left to any_event, which reads every event.
  bool quick_event(MidiEvent& event) {
    const std::uint8_t* b = track_.peek(4);
    if (b == nullptr || (b[0] | b[2]) >= 0x80) return false;
    std::uint8_t status = running_status_;
    std::size_t length = 3;
    if (b[1] >= 0x80) {
      status = b[1];
      length = 4;
      if (b[3] >= 0x80) return false;
    }
    if (!is_quick_status(status)) return false;
    const unsigned type = status & 0xF0u;
    running_status_ = status;
    event.delta = b[0];
    event.kind = channel_kind(type);
    event.channel = static_cast<std::uint8_t>(status & 0x0F);
    event.note = b[length - 2];
    event.velocity = b[length - 1];
    track_.advance(length);
    return true;
  }
  // A channel message's kind by its status's high nibble: `other` for the pressures, which no
  // conversion reads.
  static MidiEventKind channel_kind(unsigned type) {
    switch (type) {
      case 0x80:
        return MidiEventKind::note_off;
      case 0x90:
        return MidiEventKind::note_on;
      case 0xB0:
        return MidiEventKind::control;
      case 0xC0:
        return MidiEventKind::program;
      case 0xE0:
        return MidiEventKind::pitch_bend;
      default:
        return MidiEventKind::other;
    }
  }
  // A note, controller or bend status: the messages quick_event and quick_events read.
  static bool is_quick_status(std::uint8_t status) {
    const unsigned type = status & 0xF0u;
    return type == 0x80 || type == 0x90 || type == 0xB0 || type == 0xE0;
  }
  bool any_event(MidiEvent& event);
  std::uint8_t data_byte() {
    const std::uint8_t b = track_.u8();
    if (b >= 0x80) not_a_data_byte(b);
    return b;
  }
  [[noreturn]] void not_a_data_byte(std::uint8_t b) const;
  void meta_event(MidiEvent& event);
  void system_event(std::uint8_t status, MidiEvent& event);

  const std::uint8_t* data_;
  std::size_t size_;
  MidiHeader header_;
  std::size_t next_chunk_ = 0;  // file offset of the next chunk header
  int track_number_ = 0;

  detail::ByteCursor track_;  // the current MTrk chunk
  std::uint8_t running_status_ = 0;
  bool in_track_ = false;
};

// The fewest bytes a channel message of two data bytes takes with its delta, under running
// status; a program change takes one less.
inline constexpr std::size_t CHANNEL_MESSAGE_BYTES = 3;
inline constexpr std::size_t PROGRAM_BYTES = 2;

// Adds `item` to a list read from the reader's file. When the list is full it makes room at once
// for as many items as the rest of the file can hold, each taking at least `item_bytes`: the list
// then never moves (a move holds the old and the new list at once), and pages never written stay
// unused.
template <class T>
void add_read(std::vector<T>& list, const T& item, const MidiReader& reader,
              std::size_t item_bytes) {
  if (list.size() == list.capacity()) {
    list.reserve(list.size() + reader.bytes_left() / item_bytes + 1);
  }
  list.push_back(item);
}

}  // namespace tessivar
