// The command the window copies: convert_options read back by the command line gives the
// settings it was made from, for every setting of either conversion.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/convert_files.h"
#include "cli/parse_job.h"
#include "settings/choices.h"
#include "settings/command_line.h"
#include "settings/part_map.h"
#include "settings/settings.h"

namespace tessivar {
namespace {

// Every field, one per line, so that a difference reads as the field that differs.
std::string describe(const ConversionSettings& s) {
  std::ostringstream o;
  // Enums go through name_of so that a difference prints as a word. The map is printed with its
  // item count, so a dropped item still shows even where the formatted text would look the same.
  o << "name " << s.song_name << "\nartist " << s.artist << "\ncomment " << s.comment << "\nticks "
    << s.ticks_per_row << "\nthresholds " << s.p1_threshold << " " << s.p2_threshold << "\noctaves "
    << s.p1_octave << " " << s.p2_octave << " " << s.wave_octave << "\nduties " << s.p1_duty << " "
    << s.p2_duty << "\nvolumes " << s.p1_volume << " " << s.p2_volume << "\nwave " << s.waveform
    << " " << s.wave_level << "\narrange " << s.arrange << "\ntempo " << name_of(s.tempo)
    << "\narpeggio " << s.arpeggio << "\nengine " << name_of(s.engine) << "\nloop "
    << s.loop_start_bar << "\nonce " << s.once << "\nuntil " << s.until_bar << "\narranged octaves "
    << s.arranged_p1_octave << " " << s.arranged_p2_octave << " " << s.arranged_wave_octave
    << "\nnormalise " << s.normalise << "\nfit " << s.fit << "\nmap " << format_part_map(s.part_map)
    << " (" << s.part_map.size() << " items)\n";
  return o.str();
}

// set moves a default-built ConversionSettings to the case's values. read_back, when given, edits
// a copy of those values into what the parsed command should yield.
struct Case {
  const char* name;
  std::function<void(ConversionSettings&)> set;
  // What the command line reads back, where a setting has no effect and the command leaves it
  // out; the settings as set when empty.
  std::function<void(ConversionSettings&)> read_back;
};

// Round trip: settings are turned into arguments by convert_options, read by cli::parse_job as a
// real command line would be, and compared with the settings they came from.
TEST(CommandLine, TheCommandLineReadsTheOptionsBackToTheSameSettings) {
  const Case cases[] = {
      {"defaults", [](ConversionSettings&) {}, {}},
      {"every plain setting",
       [](ConversionSettings& s) {
         // Values starting with a dash or holding a quote must stay values and not be read as
         // options.
         s.song_name = "It's -mine";
         s.artist = "-dash";
         // An empty comment must still come back empty.
         s.comment = "";
         s.ticks_per_row = 30;
         s.p1_threshold = 70;
         s.p2_threshold = 40;
         s.p1_octave = 0;
         s.p2_octave = 2;
         // A negative value must not be taken for an option; convert_command writes such values in
         // the "--wave-octave=-1" form.
         s.wave_octave = -3;
         s.p1_duty = "12.5%";
         s.p2_duty = "75%";
         s.p1_volume = 3;
         s.p2_volume = 200;
         s.waveform = "Square 50%";
         s.wave_level = "25%";
       },
       {}},
      {"names beyond ASCII, quotes and white space",
       [](ConversionSettings& s) {
         // Leading and trailing spaces, non-ASCII text and characters a shell would expand or
         // strip must all come back unchanged.
         s.song_name = "  Café \"Ω\" $HOME `x` \\ ";
         s.artist = "a'b";
         // A value spelled exactly like an option must stay the comment.
         s.comment = "--arrange";
       },
       {}},
      {"arranged defaults", [](ConversionSettings& s) { s.arrange = true; }, {}},
      {"every arranged setting",
       [](ConversionSettings& s) {
         s.arrange = true;
         s.tempo = TempoMode::timer;
         s.arpeggio = true;
         s.normalise = false;
         s.loop_start_bar = 3;
         s.until_bar = 9;
         s.fit = true;
         s.arranged_p1_octave = 1;
         s.arranged_p2_octave = -1;
         s.arranged_wave_octave = -2;
         s.p1_duty = "25%";
         s.p2_volume = 7;
         s.waveform = "Organ";
         s.wave_level = "50%";
       },
       {}},
      // The map's items that choose nothing are left out.
      {"a map of parts",
       [](ConversionSettings& s) {
         s.arrange = true;
         // Items with a dash-led name, and an off item, survive the round trip. Only the automatic
         // item that sets nothing else is expected to vanish, which read_back removes as the
         // second element.
         s.part_map = {{"Lead voice", PartChannel::pulse1, "12.5%", "", 1},
                       {"2", PartChannel::automatic, "", "", 0},
                       {"3", PartChannel::wave, "", "Sawtooth Dn", -2},
                       {"-4", PartChannel::noise, "", "", 0},
                       {"5", PartChannel::off, "", "", 0}};
       },
       [](ConversionSettings& s) { s.part_map.erase(s.part_map.begin() + 1); }},
      {"steady tempo for GB Studio, played once",
       [](ConversionSettings& s) {
         s.arrange = true;
         s.tempo = TempoMode::steady;
         s.engine = Engine::gbstudio;
         s.once = true;
       },
       {}},
      // GB Studio's clock replaces the timer's, and a song played once does not loop.
      {"what has no effect is left out",
       [](ConversionSettings& s) {
         s.arrange = true;
         s.engine = Engine::gbstudio;
         s.tempo = TempoMode::timer;
         s.once = true;
         s.loop_start_bar = 2;
       },
       [](ConversionSettings& s) {
         // With the timer tempo and the loop start left out of the command, the parsed job holds
         // exact and 0 for them.
         s.tempo = TempoMode::exact;
         s.loop_start_bar = 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionSettings set;
    c.set(set);
    std::vector<std::string> args = convert_options(set);
    // The "--" ends the options, so an input whose name starts with a dash is read as a file.
    args.insert(args.end(), {"--", "-song.mid"});
    std::ostringstream out;
    std::ostringstream err;
    // parse_job returns a variant; if it holds no Job, err explains why, and the assertion prints
    // that.
    auto parsed = cli::parse_job(args, out, err);
    const auto* job = std::get_if<cli::Job>(&parsed);
    ASSERT_NE(job, nullptr) << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(job->inputs, std::vector<std::string>{"-song.mid"});
    ASSERT_TRUE(job->name.has_value());
    // The Job keeps the name apart from its settings, so it is copied in before comparing.
    ConversionSettings read = job->settings;
    read.song_name = *job->name;
    ConversionSettings expected = set;
    if (c.read_back) c.read_back(expected);
    // Comparing descriptions rather than structs makes a failure name the differing field.
    EXPECT_EQ(describe(read), describe(expected));
  }
}

TEST(CommandLine, OnlyTheNameAndWhatDiffersFromTheDefaults) {
  ConversionSettings cfg;
  // With default settings only the name and the input are written; a path holding a space is
  // single-quoted.
  EXPECT_EQ(convert_command(cfg, "/music/a b.mid"),
            "tessivar-convert --name 'My Song' -- '/music/a b.mid'");
  // Once arranged, the plain conversion's p1_octave and ticks_per_row are left out, while the
  // arranged wave octave appears.
  cfg.arrange = true;
  cfg.arranged_wave_octave = -1;
  cfg.p1_octave = 2;  // the plain conversion's, unread when arranged
  cfg.ticks_per_row = 3;
  EXPECT_EQ(convert_command(cfg, "/m/x.mid"),
            "tessivar-convert --name 'My Song' --arrange --wave-octave=-1 -- /m/x.mid");
}

}  // namespace
}  // namespace tessivar
