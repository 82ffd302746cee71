#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/part_map.h"

namespace tessivar {

// How the arranged song keeps time: speeds that alternate to follow the tempo exactly on the
// vertical blank; one whole speed per tempo (Fxx only where the tempo changes, so repeated bars
// are stored once; the song drifts by the rounding); or the timer's ticks, for an exact clock.
enum class TempoMode { exact, steady, timer };

// What plays the song: hUGEDriver on the vertical blank, or GB Studio, which calls the driver
// from a 64 Hz timer (timer-based tempo with divider 192), so that the tracker plays the song as
// the game does.
enum class Engine { hugedriver, gbstudio };

// How the arranged conversion shares the pitched notes out over the three channels: by lines
// (each part's line keeps its channel, the melody and the bass first) or note by note (the most
// onsets heard, each on whichever channel disturbs least).
enum class VoiceMode { lines, notes };

// Which sound an automatically arranged part plays: its General MIDI program's (duty and
// envelope on a pulse channel, a wave shape on Wave), or the channel's own from the settings.
enum class SoundMode { program, channel };

// What the window (or the command line) hands to the conversion. Texts are UTF-8; integers are
// 64-bit so that whatever the user typed reaches the conversion unchanged, and values that
// do not fit the song file fail there with a message.
struct ConversionSettings {
  std::string song_name = "My Song";
  std::string artist;
  std::string comment = "vorunel";
  std::int64_t ticks_per_row = 12;
  std::int64_t p1_threshold = 65;
  std::int64_t p2_threshold = 55;
  std::int64_t p1_octave = -1;
  std::int64_t p2_octave = -1;
  std::int64_t wave_octave = 1;
  std::string p1_duty = "50%";
  std::string p2_duty = "50%";
  std::int64_t p1_volume = 15;
  std::int64_t p2_volume = 15;
  std::string waveform = "Sine";
  std::string wave_level = "100%";
  // The arranged conversion (arrange.h) instead of the plain one; the plain one ignores the
  // fields after it.
  bool arrange = false;
  TempoMode tempo = TempoMode::exact;  // as asked; played_tempo() says what the song gets
  Engine engine = Engine::hugedriver;
  bool arpeggio = false;  // chord notes beyond three voices as 0xy arpeggios
  // Loops: by default the song goes back to its start, or where the file marks its loop.
  std::int64_t loop_start_bar = 0;  // from 1: the bar the loop goes back to; 0 as the file says
  bool once = false;                // end on silence instead, for a jingle
  std::int64_t until_bar = 0;       // from 1: the last bar kept; 0 keeps every bar
  // Fit one bank: the grid, the tempo mode and the variety of loudness chosen so that the song,
  // as the tracker exports it, fits one 16 KiB ROM bank and the 127 orders the driver plays,
  // keeping as much of the music as it can. The report says what it traded.
  bool fit = false;
  // Octaves from the written pitch, per pitched channel: the arranged conversion's octave shift
  // (it ignores p1_octave and its neighbours, which shift the plain conversion's note codes).
  std::int64_t arranged_p1_octave = 0;
  std::int64_t arranged_p2_octave = 0;
  std::int64_t arranged_wave_octave = 0;
  bool normalise = true;  // the loudest note at the pulse volume; else the file's own levels
  // Which part plays on which channel, with which sound (part_map.h); parts it leaves out, and
  // every part when it is empty, are arranged automatically.
  PartMap part_map;
  VoiceMode voices = VoiceMode::lines;
  SoundMode sounds = SoundMode::program;
};

// The tempo mode the arranged song is made with: GB Studio's clock is a timer of its own, so
// there the timer mode is the exact one.
TempoMode played_tempo(const ConversionSettings& cfg);

// The bands split at two thresholds: Pulse 1 from `p1_threshold` up, Pulse 2 from
// `p2_threshold` up to it, Wave below. Throws Error unless Pulse 2's is the lower one.
void check_thresholds(std::int64_t p1_threshold, std::int64_t p2_threshold);

// What the song file holds but the tracker cannot: ticks per row outside 1 to 20, a pulse volume
// above the Game Boy's 4 bits. The plain conversion still writes such values as given; these are
// the messages that say so, one per value, in the order of the fields.
std::vector<std::string> tracker_warnings(const ConversionSettings& cfg);

}  // namespace tessivar
