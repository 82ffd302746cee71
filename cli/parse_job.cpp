/*
 * Builds the tessivar-convert command line with CLI11 and turns what it reads into a Job. Options
 * either write straight into the job's settings or collect raw text and flags in a Given, which
 * must outlive the parse because CLI11 keeps the addresses of its members. parse_job registers the
 * option groups, parses, and then reads the text into settings, the modes and the ignored-option
 * warnings, in that order. Any parse, usage or settings error ends the run with an exit status
 * instead of a job.
 */
#include "cli/parse_job.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "settings/choices.h"
#include "settings/fields.h"
#include "settings/part_map.h"
#include "settings/settings.h"
#include "tessivar/version.h"

namespace tessivar::cli {

namespace {

// Joins each entry's name with ", " for help text, e.g. names a, b, c give "a, b, c"; an empty
// table gives an empty string.
template <typename Table>
std::string names_of(const Table& table) {
  std::string names;
  for (const auto& entry : table) names += (names.empty() ? "" : ", ") + std::string(entry.name);
  return names;
}

// The names as a list, for CLI11's IsMember check.
template <typename Table>
std::vector<std::string> names_in(const Table& table) {
  std::vector<std::string> names;
  for (const auto& entry : table) names.emplace_back(entry.name);
  return names;
}

// Integers are read the way the window reads its fields, so they are taken as text. Arranged, an
// option either sets another field (the octaves shift from the written pitch) or is ignored
// with a warning, the arranged conversion finding for itself what it sets.
struct IntOption {
  // The plain setting that the option's parsed text is written to.
  const char* flag;
  const char* help;
  std::int64_t ConversionSettings::*field;
  // Set only for the three octave options; with --arrange the given value moves here.
  std::int64_t ConversionSettings::*arranged_field;
  // Set only for the options that --arrange ignores: the word ending the warning parse_job prints
  // when one is given.
  const char* arranged_finds;
  // Seeded with the default as decimal text, so the help shows it and an option left out reads
  // back as the same number.
  std::string text;
  // Null until add_channel_options registers the option; read_settings and parse_job call count()
  // on it, so that step must come first.
  CLI::Option* option = nullptr;
};

// What the command line gives as text or flags, read into the job's settings once it is parsed.
// CLI11 keeps the addresses of these members: the value stays where it was made.
struct Given {
  // An empty tempo, engine, output, voices or sounds means the option was not given, and the
  // setting keeps its default.
  std::string output, wav, name, tempo, engine, loop_start, until, voices, sounds, map;
  bool timer_tempo = false;
  bool keep_levels = false;
  // Kept so that later steps can ask count() whether the option was given; read_settings
  // dereferences loop_option and until_option without a null check.
  CLI::Option* wav_option = nullptr;
  CLI::Option* name_option = nullptr;
  CLI::Option* loop_option = nullptr;
  CLI::Option* until_option = nullptr;
  // Volumes have neither an arranged field nor a warning word, so they apply the same way in both
  // conversions.
  IntOption ints[8] = {
      {"--ticks-per-row", "Tracker speed, ticks per row", &ConversionSettings::ticks_per_row,
       nullptr, "speeds", ""},
      {"--p1-threshold", "Lowest MIDI note for Pulse 1", &ConversionSettings::p1_threshold, nullptr,
       "voices", ""},
      {"--p2-threshold", "Lowest MIDI note for Pulse 2; lower notes go to Wave",
       &ConversionSettings::p2_threshold, nullptr, "voices", ""},
      {"--p1-octave", "Octave shift of Pulse 1 (with --arrange: from the written pitch, default 0)",
       &ConversionSettings::p1_octave, &ConversionSettings::arranged_p1_octave, nullptr, ""},
      {"--p2-octave", "Octave shift of Pulse 2 (with --arrange: from the written pitch, default 0)",
       &ConversionSettings::p2_octave, &ConversionSettings::arranged_p2_octave, nullptr, ""},
      {"--wave-octave", "Octave shift of Wave (with --arrange: from the written pitch, default 0)",
       &ConversionSettings::wave_octave, &ConversionSettings::arranged_wave_octave, nullptr, ""},
      {"--p1-volume", "Initial volume of Pulse 1", &ConversionSettings::p1_volume, nullptr, nullptr,
       ""},
      {"--p2-volume", "Initial volume of Pulse 2", &ConversionSettings::p2_volume, nullptr, nullptr,
       ""},
  };
};

// The files, where the song goes and what it is called.
void add_file_options(CLI::App& app, Job& job, Given& given) {
  // Required: a command line without a MIDI file fails the parse and ends with status 2.
  app.add_option("MIDI_FILE", job.inputs, "MIDI files to convert")->required()->type_name("FILE");
  // Written to job.output only when non-empty, so the job keeps its own default otherwise.
  app.add_option("-o,--output", given.output,
                 "Song file to write (one input), or the folder that receives <name>.uge "
                 "(an existing folder, a path ending in /, or several inputs); default: output/")
      ->type_name("PATH");
  app.add_flag("-q,--quiet", job.quiet, "Print nothing but errors");
  given.wav_option = app.add_option("--wav", given.wav,
                                    "Also render the song as the Game Boy plays it to a WAV file")
                         ->type_name("FILE");
  // Checked by count() rather than by emptiness, so an explicitly empty --name still replaces the
  // default.
  given.name_option =
      app.add_option("--name", given.name, "Song name; default: the MIDI file's name");
  // capture_default_str shows the setting's current value as the default in the help.
  app.add_option("--artist", job.settings.artist, "Artist")->capture_default_str();
  app.add_option("--comment", job.settings.comment, "Comment")->capture_default_str();
}

// The plain conversion's grid, bands and channels.
void add_channel_options(CLI::App& app, Job& job, Given& given,
                         const ConversionSettings& defaults) {
  for (IntOption& option : given.ints) {
    // E.g. a default of N ticks per row becomes the text "N".
    option.text = std::to_string(defaults.*option.field);
    option.option = app.add_option(option.flag, option.text, option.help)
                        ->capture_default_str()
                        ->type_name("INT");
  }
  // These lists only fill the help; the names given are checked later by read_settings.
  const std::string duties = names_of(DUTIES);
  const std::string levels = names_of(LEVELS);
  const std::string waves = names_of(WAVEFORMS);
  app.add_option("--p1-duty", job.settings.p1_duty, "Pulse 1 duty: " + duties)
      ->capture_default_str();
  app.add_option("--p2-duty", job.settings.p2_duty, "Pulse 2 duty: " + duties)
      ->capture_default_str();
  app.add_option("--waveform", job.settings.waveform, "Wave shape: " + waves)
      ->capture_default_str();
  app.add_option("--wave-level", job.settings.wave_level, "Wave output level: " + levels)
      ->capture_default_str();
}

// The arranged song's clock and its ends.
void add_timing_options(CLI::App& app, Job& job, Given& given, CLI::Option* arrange) {
  // Without --arrange, needs() makes CLI11 refuse the option, and IsMember refuses any mode
  // outside TEMPO_MODES.
  auto* tempo_option =
      app.add_option("--tempo", given.tempo,
                     "With --arrange: exact (speeds that alternate to follow the tempo on the "
                     "vertical blank), steady (one whole speed per tempo) or timer (the timer's "
                     "ticks); default: exact")
          ->check(CLI::IsMember(names_in(TEMPO_MODES)))
          ->type_name("MODE")
          ->needs(arrange);
  // Exclusive with --tempo, so one command line cannot ask for two tempo modes.
  app.add_flag("--timer-tempo", given.timer_tempo, "With --arrange: the same as --tempo timer")
      ->needs(arrange)
      ->excludes(tempo_option);
  app.add_option("--engine", given.engine,
                 "With --arrange: hugedriver (the driver on the vertical blank) or gbstudio (a "
                 "64 Hz timer: timer-based tempo with divider 192); default: hugedriver")
      ->check(CLI::IsMember(names_in(ENGINES)))
      ->type_name("ENGINE")
      ->needs(arrange);
  // Kept for read_settings, which reads the bar only when the option was given.
  given.loop_option =
      app.add_option("--loop-start", given.loop_start,
                     "With --arrange: the bar (from 1) the song's end jumps back to; default: "
                     "where the file marks its loop, else the start")
          ->type_name("BAR")
          ->needs(arrange);
  // Cannot be combined with --loop-start: a song that ends on silence has no loop to begin.
  app.add_flag("--once", job.settings.once,
               "With --arrange: end on a silent pattern instead of looping, for a jingle")
      ->needs(arrange)
      ->excludes(given.loop_option);
  given.until_option =
      app.add_option("--until", given.until, "With --arrange: end the song with this bar (from 1)")
          ->type_name("BAR")
          ->needs(arrange);
  app.add_flag("--fit", job.settings.fit,
               "With --arrange: fit one 16 KiB bank and 127 orders for a game, trading the grid, "
               "the tempo mode and the variety of loudness as little as it can; --report says "
               "what it traded")
      ->needs(arrange);
}

// How the arranged song shares the parts out and what they sound like.
void add_voice_options(CLI::App& app, Job& job, Given& given, CLI::Option* arrange) {
  app.add_flag("--arpeggio", job.settings.arpeggio,
               "With --arrange: chord notes beyond three voices as 0xy arpeggios")
      ->needs(arrange);
  // read_modes tests only for "notes", so lines is what a missing value gives.
  app.add_option("--voices", given.voices,
                 "With --arrange: lines (each part's line keeps its channel, the melody and the "
                 "bass first) or notes (the most notes heard, each on whichever channel is "
                 "free); default: lines")
      ->check(CLI::IsMember({"lines", "notes"}))
      ->type_name("MODE")
      ->needs(arrange);
  // read_modes tests only for "channel"; a missing value gives program.
  app.add_option("--sounds", given.sounds,
                 "With --arrange: program (each part plays its General MIDI program's sound on "
                 "whichever channel it is) or channel (every part plays the channel's sound from "
                 "the duty and wave options); default: program")
      ->check(CLI::IsMember({"program", "channel"}))
      ->type_name("MODE")
      ->needs(arrange);
  app.add_flag("--no-normalise", given.keep_levels,
               "With --arrange: keep the file's absolute loudness rather than play its loudest "
               "note at the pulse volume")
      ->needs(arrange);
  // Kept as text and parsed by parse_part_map in read_settings, where its errors are prefixed with
  // --map.
  app.add_option(
         "--map", given.map,
         "With --arrange: which part plays on which channel, e.g. "
         "2=pulse1,3=pulse2:duty=25%,Bass=wave:shape=triangle:octave=-1,4=noise,5=off. "
         "Parts by number (see --parts) or track name; channels pulse1, pulse2, wave, "
         "noise, off, auto; parts left out stay auto and share the channels no part is "
         "mapped to. A mapped part plays its General MIDI program's sound (even with --sounds "
         "channel) unless duty= "
         "(pulse), shape= (wave) say otherwise; octave= shifts it. A pitched part on "
         "noise plays its keys as General MIDI drums")
      ->type_name("SPEC")
      ->needs(arrange);
}

// What is printed instead of, or beside, the songs.
void add_listing_options(CLI::App& app, Job& job) {
  // The flag's pointer is kept so that --json can require it.
  auto* parts_flag = app.add_flag(
      "--parts", job.parts,
      "List each file's parts (what a track plays on one MIDI channel): name, program, notes, "
      "range, the most notes at once, its role (melody, bass, harmony, drums) and the channels "
      "the automatic arrangement gives it; "
      "writes nothing");
  app.add_flag("--json", job.json, "With --parts: as JSON")->needs(parts_flag);
  app.add_flag("--report", job.report,
               "Print per channel the notes kept, dropped, folded and moved, the tempo, the "
               "drums and, arranged, each part's role and notes kept per channel and dropped, "
               "and by lines each line's role, channels, notes kept, dropped and borrowed");
}

// The numbers, bars and the map given as text; throws Error naming the option for a bad one.
void read_settings(Job& job, const Given& given, const ConversionSettings& defaults) {
  for (const IntOption& option : given.ints) {
    try {
      // A failing text is rethrown with the flag in front, e.g. a bad --p1-volume gives
      // "--p1-volume: " followed by read_int's message.
      job.settings.*option.field = read_int(option.text);
    } catch (const Error& e) {
      throw Error(std::string(option.flag) + ": " + e.what());
    }
  }
  // Each tuple is the option, its text and the setting it fills, so both bar options share one
  // check.
  for (auto [option, text, field] :
       {std::tuple{given.loop_option, &given.loop_start, &job.settings.loop_start_bar},
        std::tuple{given.until_option, &given.until, &job.settings.until_bar}}) {
    // Not given: the setting keeps its own value, whether that is its default or the file's loop
    // mark.
    if (option->count() == 0) continue;
    try {
      *field = read_int(*text);
    } catch (const Error& e) {
      throw Error(option->get_name() + ": " + e.what());
    }
    // E.g. "--until 0" is refused with the option's name and "bars count from 1".
    if (*field < 1) throw Error(option->get_name() + ": bars count from 1");
  }
  // Arranged, the octave options shift from the written pitch; unset, the channels sound it.
  if (job.settings.arrange) {
    for (const IntOption& o : given.ints) {
      if (o.arranged_field == nullptr) continue;
      // The plain octave is moved to the arranged field only when given. Otherwise the arranged
      // field keeps its value, e.g. "--arrange --p1-octave -1" gives arranged_p1_octave -1.
      if (o.option->count() > 0) job.settings.*o.arranged_field = job.settings.*o.field;
      // Reset whether given or not, so the plain octave fields stay at their defaults in an
      // arranged job.
      job.settings.*o.field = defaults.*o.field;
    }
  }
  try {
    // Parsed even when --map was not given, so the part map is always replaced by what the text
    // says.
    job.settings.part_map = parse_part_map(given.map);
  } catch (const Error& e) {
    throw Error(std::string("--map: ") + e.what());
  }
  // Thresholds matter only to the plain conversion; arranged, they are ignored with a warning
  // instead.
  if (!job.settings.arrange) check_thresholds(job.settings.p1_threshold, job.settings.p2_threshold);
  // Return values are discarded here; an Error thrown for a bad name reaches parse_job as a usage
  // error, reported once before any file is read.
  duty_code(job.settings.p1_duty);
  duty_code(job.settings.p2_duty);
  wave_shape(job.settings.waveform);
  level_code(job.settings.wave_level);
}

// The arranged conversion's modes, from the words given.
void read_modes(ConversionSettings& settings, const Given& given) {
  // Runs after read_settings, from text that IsMember has already limited to known names.
  if (!given.tempo.empty()) settings.tempo = tempo_mode(given.tempo);
  // Applied after --tempo; the two are exclusive, so at most one of them is set.
  if (given.timer_tempo) settings.tempo = TempoMode::timer;
  if (!given.engine.empty()) settings.engine = tessivar::engine(given.engine);
  // Normalising is the default and is turned off only by --no-normalise.
  settings.normalise = !given.keep_levels;
  settings.voices = given.voices == "notes" ? VoiceMode::notes : VoiceMode::lines;
  settings.sounds = given.sounds == "channel" ? SoundMode::channel : SoundMode::program;
}

}  // namespace

std::variant<Job, int> parse_job(const std::vector<std::string>& args, std::ostream& out,
                                 std::ostream& err) {
  // One default-built settings object, used both to seed the integer texts and to reset the plain
  // octaves of an arranged job.
  const ConversionSettings defaults;
  Job job;
  Given given;

  CLI::App app{
      "Converts Standard MIDI Files to hUGETracker (.uge) songs for Game Boy chiptune composition.",
      "tessivar-convert"};
  app.set_version_flag("--version", std::string(VERSION));
  app.get_formatter()->column_width(30);
  add_file_options(app, job, given);
  add_channel_options(app, job, given, defaults);
  // Created before the timing and voice options, which need its pointer for needs().
  auto* arrange = app.add_flag("--arrange", job.settings.arrange,
                               "Arrange: follow the tempo map, cut notes where they end, drums on "
                               "Noise, velocities as volumes, voices instead of pitch bands");
  add_timing_options(app, job, given, arrange);
  add_voice_options(app, job, given, arrange);
  add_listing_options(app, job);

  try {
    // CLI11 takes the arguments last first.
    app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
  } catch (const CLI::ParseError& e) {
    // app.exit prints help or version to out and errors to err; its 0 is kept and any other code
    // becomes 2.
    return app.exit(e, out, err) == 0 ? 0 : 2;
  }
  // Checked after the parse, since CLI11 cannot tie --wav to the number of positional inputs.
  if (given.wav_option->count() > 0 && job.inputs.size() > 1) {
    err << "tessivar-convert: --wav renders one song: give a single MIDI file\n";
    return 2;
  }
  // Settings apply to every input: a bad one is a usage error, reported once.
  try {
    read_settings(job, given, defaults);
  } catch (const Error& e) {
    err << "tessivar-convert: " << e.what() << "\n";
    return 2;
  }
  read_modes(job.settings, given);
  // Options the arranged conversion does without: said once, the conversion goes on.
  if (job.settings.arrange && !job.quiet) {
    for (const IntOption& o : given.ints) {
      // E.g. "--arrange --ticks-per-row 6" warns that the option is ignored and that the
      // conversion finds its own speeds.
      if (o.arranged_finds != nullptr && o.option->count() > 0) {
        err << "tessivar-convert: warning: " << o.flag
            << " is ignored by the arranged conversion, which finds its own " << o.arranged_finds
            << "\n";
      }
    }
  }
  if (!given.output.empty()) job.output = given.output;
  if (given.name_option->count() > 0) job.name = given.name;
  if (given.wav_option->count() > 0) job.wav = given.wav;
  // The job converts into the variant; main tells it apart from an exit status with get_if.
  return job;
}

}  // namespace tessivar::cli
