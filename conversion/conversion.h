#pragma once

// The conversion in memory, for the window and its preview:
//
//   Conversion result = convert_midi(bytes.data(), bytes.size(), cfg);   // or convert_midi(path,
//   cfg) result.module   // exactly the song convert_file() writes for these settings: the plain
//   conversion,
//                   // or the arranged one when cfg.arrange (songfile::module_bytes gives its
//                   bytes)
//   result.report   // per channel what was kept, dropped, folded, delayed and cut; the tempo;
//                   // the drums (report.h: report_line() for one line, report_text() for all)
//
// The notes as the MIDI file performs them, in seconds through the tempo map, with pitch,
// velocity, MIDI channel (DRUM_CHANNEL for percussion) and track, come from read_performance()
// in performance.h.
//
// Every failure throws Error with a message for the user.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "midi/parts.h"
#include "midi/performance.h"
#include "report/report.h"
#include "settings/settings.h"
#include "songfile/module.h"
#include "songfile/targets.h"

namespace tessivar {

struct Conversion {
  songfile::Module module;
  ConversionReport report;
};

// What a conversion works out besides the song. The arranged conversion's report comes with the
// arrangement; the plain one is worked out from a second reading of the file, done only when asked
// for. Either way the song's size (what conversion_warnings needs), its patterns and orders are
// in the report.
enum class ReportWanted { full, size_only };

Conversion convert_midi(const std::uint8_t* data, std::size_t size, const ConversionSettings& cfg,
                        ReportWanted wanted = ReportWanted::full);
Conversion convert_midi(const std::filesystem::path& midi_path, const ConversionSettings& cfg,
                        ReportWanted wanted = ReportWanted::full);

// Converts `midi_path`, creates the folder of `uge_path` when needed and writes the song there.
// Returns the conversion, for its report, its size and its sound.
Conversion convert_file(const std::filesystem::path& midi_path,
                        const std::filesystem::path& uge_path, const ConversionSettings& cfg,
                        ReportWanted wanted = ReportWanted::full);

// One file of a batch, as both front ends convert it.
struct BatchFile {
  std::filesystem::path midi;
  std::filesystem::path song;
  std::optional<std::string> name;  // the song's; else the MIDI file's base name
  // Where the caller renders the song's sound, if it does: checked with the song.
  std::optional<std::filesystem::path> sound;
};

// The song of `file.midi`, named `file.name` or after the MIDI file ("untitled" when that leaves
// nothing), written to `file.song` (convert_file) once `targets` has checked that neither the
// song nor its sound replaces a file of the run; `targets` then knows the song. Throws Error
// first for an input that is missing or no file (a folder, a pipe), then for either, and as
// convert_file does.
Conversion convert_batch_file(const BatchFile& file, const ConversionSettings& cfg,
                              songfile::SongTargets& targets,
                              ReportWanted wanted = ReportWanted::full);

// What the user should know of a song written with these settings, one message each: values the
// tracker cannot hold (tracker_warnings), then a song a game's bank or the driver's order count
// does not take whole (songfile::export_warnings), then a song silent or playing under a tenth
// of the file's notes (heard_warning). The command line prints them on standard
// error, the window shows them.
std::vector<std::string> conversion_warnings(const ConversionSettings& cfg,
                                             const ConversionReport& report);

// A part of a MIDI file (parts.h), and where the automatic arrangement plays it.
struct FilePart : Part {
  // Its notes played on each channel (Pulse 1, Pulse 2, Wave, Noise) when every part is automatic.
  std::array<std::int64_t, songfile::CHANNEL_COUNT> automatic_kept{};
  // The channel that plays most of them; `off` when none does.
  PartChannel automatic = PartChannel::off;
  // Its role in the automatic arrangement: "melody", "bass", "harmony" or "drums".
  std::string role;
};

// The channels a part plays on, from its notes kept on each (Pulse 1, Pulse 2, Wave, Noise),
// most notes first, as --map names them: "wave", "wave+pulse2"; "off" when none.
std::string channels_played(const std::array<std::int64_t, songfile::CHANNEL_COUNT>& kept);

// The message refusing the bars cfg's loop start and end name (loop_start_bar, until_bar) when
// the arranged song of `performance` does not have them, or a loop start after the end: it gives
// the song's bar count (e.g. "--until 500: the song has 88 bars"). Empty when they exist. The
// arranged conversion throws Error with this message, before it writes anything.
std::string bars_refusal(const Performance& performance, const ConversionSettings& cfg);

// The parts of a MIDI file: what each track plays on each MIDI channel, from the notes the
// arranged conversion reads, with the channels the arranged conversion under `cfg` (its map
// left out) gives each. Throws Error as convert_midi does.
std::vector<FilePart> file_parts(const std::filesystem::path& midi_path,
                                 const ConversionSettings& cfg = {});
std::vector<FilePart> file_parts(const Performance& performance,
                                 const ConversionSettings& cfg = {});

}  // namespace tessivar
