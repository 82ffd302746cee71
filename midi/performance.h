#pragma once

// The MIDI file as it is performed: every note with its start and end (in ticks and in seconds,
// through the tempo map of all tracks), pitch, velocity, MIDI channel and track; the controller
// changes that shape how notes sound (volume, expression, pedals, modulation, the bend range), the
// pitch bends, the program changes and the tracks' names; and a count of every controller change by
// number. The
// arranged conversion and the window's preview read this; the plain conversion reads the file its
// own way (plain/extract_notes.h).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "midi/tempo.h"

namespace tessivar {

inline constexpr int DRUM_CHANNEL = 9;  // MIDI channel 10, counted from 0

// Sixteen bytes, as a million-note file makes a million of them; the times in seconds come
// from the tempo map (Performance::seconds, or timed_notes for the whole list).
struct PerformedNote {
  // A note may start up to here; later ones are refused (no song can reach them), ends clamp.
  static constexpr std::int64_t MAX_NOTE_TICK = (std::int64_t{1} << 46) - 1;
  static constexpr int MAX_TRACK = 255;  // later tracks share the last number

  std::int64_t start_tick : 47;
  std::int64_t pitch : 8;      // 0..127
  std::int64_t channel : 5;    // 0..15; DRUM_CHANNEL holds General MIDI percussion
  std::int64_t end_tick : 47;  // > start_tick
  std::int64_t velocity : 8;   // 1..127
  std::int64_t track : 9;      // 0-based MTrk chunk count, up to MAX_TRACK

  bool is_drum() const { return channel == DRUM_CHANNEL; }
};

// Controller numbers, as General MIDI assigns them.
namespace controller {
inline constexpr std::uint8_t MODULATION = 1;
inline constexpr std::uint8_t DATA_ENTRY = 6;  // the selected parameter's coarse value
inline constexpr std::uint8_t VOLUME = 7;
inline constexpr std::uint8_t PAN = 10;
inline constexpr std::uint8_t EXPRESSION = 11;
inline constexpr std::uint8_t DATA_ENTRY_FINE = 38;
inline constexpr std::uint8_t SUSTAIN = 64;
inline constexpr std::uint8_t SOSTENUTO = 66;
inline constexpr std::uint8_t NRPN_LSB = 98;  // non-registered parameter number
inline constexpr std::uint8_t NRPN_MSB = 99;
inline constexpr std::uint8_t RPN_LSB = 100;  // registered parameter number
inline constexpr std::uint8_t RPN_MSB = 101;
}  // namespace controller

// The controllers a conversion reads: modulation, data entry, volume, expression, the sustain
// and sostenuto pedals and the parameter numbers.
bool is_kept_controller(int number);

// Controller changes, bends and programs later than this are read at it: no song reaches it
// (the last row of the longest song comes billions of beats earlier), and the eight bytes each of
// them takes hold it.
inline constexpr std::int64_t MAX_EVENT_TICK = (std::int64_t{1} << 42) - 1;

// Eight bytes each, as a file may hold tens of millions of them; the same for PitchBend and
// ProgramChange.
struct ControlChange {
  std::int64_t tick : 43;       // up to MAX_EVENT_TICK
  std::int64_t channel : 5;     // 0..15
  std::int64_t controller : 8;  // one that is_kept_controller
  std::int64_t value : 8;       // 0..127
};

// A time signature from `tick` on: bars of numerator / denominator notes.
struct Meter {
  std::int64_t tick = 0;
  int numerator = 4;
  int denominator = 4;
};

// Controllers that mark a loop: 111 where it starts (as RPG Maker writes it), 116 and 117 where
// it begins and ends (as Final Fantasy's tools do).
inline constexpr int LOOP_START_CONTROLLER = 111;
inline constexpr int LOOP_BEGIN_CONTROLLER = 116;
inline constexpr int LOOP_END_CONTROLLER = 117;

struct PitchBend {
  std::int64_t tick : 43;    // up to MAX_EVENT_TICK
  std::int64_t channel : 5;  // 0..15
  std::int64_t value : 16;   // 0..16383, 8192 at rest
};

struct ProgramChange {
  std::int64_t tick : 43;     // up to MAX_EVENT_TICK
  std::int64_t channel : 5;   // 0..15
  std::int64_t program : 16;  // 0..127, General MIDI's 1..128
};

// Gives each channel's list in `lists` room at once for the items of `items` (changes of one
// channel each, in any order) on that channel that `holds` keeps: grown an item at a time, a file
// of little else would take three times their room while they were copied to a larger block.
template <class Lists, class Item, class Holds>
void reserve_by_channel(Lists& lists, const std::vector<Item>& items, Holds holds) {
  std::array<std::size_t, 16> count{};
  for (const Item& item : items) count[item.channel & 15] += holds(item) ? 1 : 0;
  for (std::size_t ch = 0; ch < 16; ++ch) lists[ch].reserve(count[ch]);
}

struct MidiEvent;

// A program change or a pitch bend event as read at `now`, past MAX_EVENT_TICK read at it: as the
// performance and the plain report keep them.
ProgramChange program_change_at(const MidiEvent& event, std::int64_t now);
PitchBend pitch_bend_at(const MidiEvent& event, std::int64_t now);

// A compiler that lays the bit-fields out differently (another ABI) would make floods of them
// twice as large.
static_assert(sizeof(ControlChange) == 8 && sizeof(PitchBend) == 8 && sizeof(ProgramChange) == 8,
              "controller changes, bends and programs take eight bytes each");

struct Performance {
  std::int64_t ticks_per_beat = 0;  // as the header gives it (time code converted at 120 BPM)
  TempoMap tempo;
  std::vector<PerformedNote> notes;  // sorted by start tick, then pitch
  std::vector<Meter> meters;         // time signatures, sorted by tick, one per tick
  // Where the file marks its loop (a marker or text "loopStart" / "loopEnd", or controllers 111,
  // 116 and 117): the first start and the first end, in ticks; -1 where none is marked.
  std::int64_t loop_start = -1;
  std::int64_t loop_end = -1;
  std::vector<ControlChange> controls;  // the kept controllers, sorted by tick (stable)
  std::vector<PitchBend> bends;         // sorted by tick (stable)
  std::vector<ProgramChange> programs;  // sorted by tick (stable)
  std::array<std::uint32_t, 128> controller_changes{};  // every controller change, by number
  // Each track's first name (meta event 03), by PerformedNote::track; empty when it has none.
  std::vector<std::string> track_names;

  double seconds(std::int64_t tick) const { return tempo.seconds(static_cast<double>(tick)); }
};

// The latest end of a note of `performance`, 0 when it has none: a pass over every note, so a
// caller that needs it for several stages finds it once and hands it on.
std::int64_t latest_end(const Performance& performance);

// A note with its times in seconds, for a preview or a piano roll.
struct TimedNote {
  double start = 0;
  double end = 0;
  int pitch = 0;
  int velocity = 0;
  int channel = 0;
  int track = 0;
};

// The notes of `performance` in its order, timed through its tempo map.
std::vector<TimedNote> timed_notes(const Performance& performance);

// Reads a Standard MIDI File. A note that starts past PerformedNote::MAX_NOTE_TICK throws Error. A
// note ends at the next note-off (or note-on with velocity 0) of the same channel and pitch in its
// track, or when the same pitch starts again on that channel. A pitched note that never ends is
// dropped, as in extract_notes; a drum note that never ends lasts a sixteenth. Reader failures
// throw Error with the reader's message.
Performance read_performance(const std::uint8_t* data, std::size_t size);
Performance read_performance(const std::filesystem::path& midi_path);

// The level 0..1 that channel volume and expression give a note of `channel` at `tick`
// (127/127 at the start, as General MIDI devices reset to 100 and 127: the file's own values win).
// A note a time is asked for, so each channel's level is worked out when a change sets it, not
// for every note.
class ChannelLevels {
 public:
  explicit ChannelLevels(const std::vector<ControlChange>& controls) : controls_(controls) {
    std::fill(std::begin(level_), std::end(level_), 1.0);
    if (!controls.empty()) next_tick_ = controls.front().tick;
  }
  // Ticks must not decrease from call to call.
  double level(int channel, std::int64_t tick) {
    if (tick >= next_tick_) read_until(tick);
    return level_[channel & 15];
  }

 private:
  void read_until(std::int64_t tick);

  const std::vector<ControlChange>& controls_;
  std::size_t next_ = 0;
  // The tick of controls_[next_], or past every tick when all are read: one test a call.
  std::int64_t next_tick_ = std::numeric_limits<std::int64_t>::max();
  std::uint8_t volume_[16] = {127, 127, 127, 127, 127, 127, 127, 127,
                              127, 127, 127, 127, 127, 127, 127, 127};
  std::uint8_t expression_[16] = {127, 127, 127, 127, 127, 127, 127, 127,
                                  127, 127, 127, 127, 127, 127, 127, 127};
  double level_[16];  // volume / 127 times expression / 127, as they stand
};

}  // namespace tessivar
