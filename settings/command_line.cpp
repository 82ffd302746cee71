#include "settings/command_line.h"

#include <cstdint>

#include "settings/choices.h"
#include "settings/part_map.h"

namespace tessivar {

namespace {

class Options {
 public:
  // A value that begins with a dash would read as an option of its own: `--flag=value` keeps it
  // a value.
  void add(const char* flag, const std::string& value) {
    if (!value.empty() && value.front() == '-') {
      words_.push_back(std::string(flag) + "=" + value);
    } else {
      words_.insert(words_.end(), {flag, value});
    }
  }
  void add(const char* flag, std::int64_t value) { add(flag, std::to_string(value)); }
  template <typename T>
  void differing(const char* flag, const T& value, const T& fallback) {
    if (value != fallback) add(flag, value);
  }
  void flag(const char* name, bool on) {
    if (on) words_.emplace_back(name);
  }
  std::vector<std::string> words() && { return std::move(words_); }

 private:
  std::vector<std::string> words_;
};

}  // namespace

std::vector<std::string> convert_options(const ConversionSettings& cfg) {
  const ConversionSettings defaults;
  Options o;
  o.add("--name", cfg.song_name);
  o.differing("--artist", cfg.artist, defaults.artist);
  o.differing("--comment", cfg.comment, defaults.comment);
  if (cfg.arrange) {
    o.flag("--arrange", true);
    // Under GB Studio's clock the timer's own choice does not count; a steady tempo does.
    o.differing("--tempo", std::string(name_of(played_tempo(cfg))),
                std::string(name_of(defaults.tempo)));
    o.differing("--engine", std::string(name_of(cfg.engine)),
                std::string(name_of(defaults.engine)));
    // A song played once has no loop to start.
    o.flag("--once", cfg.once);
    if (!cfg.once) o.differing("--loop-start", cfg.loop_start_bar, defaults.loop_start_bar);
    o.differing("--until", cfg.until_bar, defaults.until_bar);
    o.flag("--fit", cfg.fit);
    o.flag("--arpeggio", cfg.arpeggio);
    if (cfg.voices == VoiceMode::notes) o.add("--voices", std::string("notes"));
    if (cfg.sounds == SoundMode::channel) o.add("--sounds", std::string("channel"));
    o.flag("--no-normalise", !cfg.normalise);
    o.differing("--map", format_part_map(cfg.part_map), std::string());
    // Arranged, the octave options shift from the written pitch.
    o.differing("--p1-octave", cfg.arranged_p1_octave, defaults.arranged_p1_octave);
    o.differing("--p2-octave", cfg.arranged_p2_octave, defaults.arranged_p2_octave);
    o.differing("--wave-octave", cfg.arranged_wave_octave, defaults.arranged_wave_octave);
  } else {
    o.differing("--ticks-per-row", cfg.ticks_per_row, defaults.ticks_per_row);
    o.differing("--p1-threshold", cfg.p1_threshold, defaults.p1_threshold);
    o.differing("--p2-threshold", cfg.p2_threshold, defaults.p2_threshold);
    o.differing("--p1-octave", cfg.p1_octave, defaults.p1_octave);
    o.differing("--p2-octave", cfg.p2_octave, defaults.p2_octave);
    o.differing("--wave-octave", cfg.wave_octave, defaults.wave_octave);
  }
  o.differing("--p1-duty", cfg.p1_duty, defaults.p1_duty);
  o.differing("--p2-duty", cfg.p2_duty, defaults.p2_duty);
  o.differing("--p1-volume", cfg.p1_volume, defaults.p1_volume);
  o.differing("--p2-volume", cfg.p2_volume, defaults.p2_volume);
  o.differing("--waveform", cfg.waveform, defaults.waveform);
  o.differing("--wave-level", cfg.wave_level, defaults.wave_level);
  return std::move(o).words();
}

std::string shell_quoted(std::string_view word) {
  // Characters no POSIX shell gives a meaning to in the middle of a word.
  constexpr std::string_view SAFE_PUNCTUATION = "-_./=,:%+@";
  bool safe = !word.empty();
  for (const char c : word) {
    safe = safe && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    SAFE_PUNCTUATION.find(c) != std::string_view::npos);
  }
  if (safe) return std::string(word);
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string convert_command(const ConversionSettings& cfg, const std::string& midi_path) {
  std::vector<std::string> words = convert_options(cfg);
  // "--" ends the options: a file whose name begins with a dash stays a file.
  words.insert(words.end(), {"--", midi_path});
  std::string line = "tessivar-convert";
  for (const std::string& word : words) line += " " + shell_quoted(word);
  return line;
}

}  // namespace tessivar
