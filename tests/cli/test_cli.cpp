// The command line in process: parse_job, then convert_files, as main() runs them. Files written,
// what it prints, exit statuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "cli/convert_files.h"
#include "cli/parse_job.h"
#include "conversion/conversion.h"
#include "player/tables.h"
#include "songfile/note_code.h"
#include "support/midi_builder.h"
#include "support/song_reader.h"
#include "support/temp_dir.h"
#include "support/utf8.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

using tessivar::songfile::testing_util::read_file;
using tessivar::songfile::testing_util::shortstr_at;
using tessivar::songfile::testing_util::u32_at;
using tessivar::songfile::testing_util::u8_at;
using tessivar::testing_util::valid_utf8;

// A relative path as the program prints it: with backslashes on Windows.
std::string native(std::string path) {
#ifdef _WIN32
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
#endif
  return path;
}

struct Result {
  int status;
  std::string out;
  std::string err;
};

// The working folder for as long as the object lives: relative paths, the default output/
// among them, resolve in the test's own folder.
class CurrentDir {
 public:
  explicit CurrentDir(const fs::path& dir) : previous_(fs::current_path()) {
    fs::current_path(dir);
  }
  ~CurrentDir() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
  }
  CurrentDir(const CurrentDir&) = delete;
  CurrentDir& operator=(const CurrentDir&) = delete;

 private:
  fs::path previous_;
};

class Cli : public testing::Test {
 protected:
  // A one-bar melody: notes on four rows, one per channel band.
  void write_song(const std::string& name) {
    const fs::path path = dir_ / fs::u8path(name);
    fs::create_directories(path.parent_path());
    midi::File f(96);
    f.track()
        .note_on(0, 70, 100)
        .note_off(24, 70)
        .note_on(0, 60, 100)
        .note_off(24, 60)
        .note_on(0, 40, 100)
        .note_off(24, 40);
    f.write(path);
  }

  // Runs the converter on `args` (without the program name) in the test's folder.
  static Result run(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    auto parsed = tessivar::cli::parse_job(args, out, err);
    const int* status = std::get_if<int>(&parsed);
    const int code =
        status ? *status
               : tessivar::cli::convert_files(std::get<tessivar::cli::Job>(parsed), out, err);
    return {code, out.str(), err.str()};
  }

  const tessivar::testing_util::TempDir temp_{"tessivar-cli"};
  const fs::path dir_ = temp_.path();
  const CurrentDir in_dir_{dir_};
};

TEST_F(Cli, ConvertsIntoOutputFolderWithDefaults) {
  write_song("My Tune.mid");
  const Result r = run({"My Tune.mid"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "My Tune.mid \u2192 " + native("output/My Tune.uge") + "\n");
  EXPECT_EQ(r.err, "");
  const std::string song = read_file(dir_ / "output" / "My Tune.uge");
  ASSERT_EQ(song.size(), 68102u);
  EXPECT_EQ(u32_at(song, 0), 6u);
  EXPECT_EQ(shortstr_at(song, 4), "My Tune");
  EXPECT_EQ(shortstr_at(song, 260), "");
  EXPECT_EQ(shortstr_at(song, 516), "vorunel");
  EXPECT_EQ(u32_at(song, 63609), 12u);
}

TEST_F(Cli, OptionsReachTheSong) {
  write_song("in.mid");
  const Result r = run({"in.mid",     "-o",
                        "custom.uge", "--name",
                        "Café",       "--artist",
                        "Me",         "--comment",
                        "",           "--ticks-per-row",
                        " 300.7 ",    "--p1-threshold",
                        "61",         "--p2-threshold",
                        "50",         "--p1-octave",
                        "-2",         "--p1-duty",
                        "12.5%",      "--p2-duty",
                        "75%",        "--p1-volume",
                        "3",          "--p2-volume",
                        "200",        "--waveform",
                        "Square 50%", "--wave-level",
                        "25%"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "in.mid \u2192 custom.uge\n");
  // Written as given all the same.
  EXPECT_EQ(r.err,
            "in.mid: warning: ticks per row 300 is outside the tracker's 1 to 20\n"
            "in.mid: warning: Pulse 2 volume 200 is above 15, the Game Boy plays volume 8\n");
  const std::string song = read_file(dir_ / "custom.uge");
  ASSERT_EQ(song.size(), 68102u);
  EXPECT_EQ(shortstr_at(song, 4), "Caf?");
  EXPECT_EQ(shortstr_at(song, 260), "Me");
  EXPECT_EQ(std::string(256, '\0'), song.substr(516, 256));
  EXPECT_EQ(u32_at(song, 63609), 300u);
  const std::size_t pulse1 = 772, pulse2 = 772 + 1385, bass = 21547;
  EXPECT_EQ(u8_at(song, pulse1 + 265), 3);  // volume
  EXPECT_EQ(u8_at(song, pulse1 + 283), 0);  // duty 12.5%
  EXPECT_EQ(u8_at(song, pulse2 + 265), 200);
  EXPECT_EQ(u8_at(song, pulse2 + 283), 3);  // duty 75%
  EXPECT_EQ(u32_at(song, bass + 284), 3u);  // level 25%
  EXPECT_EQ(u8_at(song, 63097), 15);        // square wave
  EXPECT_EQ(u8_at(song, 63097 + 16), 0);
  // First cell of each channel's first pattern: with thresholds 61 and 50, the 70 goes to
  // Pulse 1 two octaves down, 60 to Pulse 2, 40 to Wave.
  const std::size_t patterns = 63622, pattern = 1092;
  EXPECT_EQ(u32_at(song, patterns + 4), 70u - 24 - 24);
  EXPECT_EQ(u32_at(song, patterns + pattern + 4 + 17), 60u - 24 - 12);
  EXPECT_EQ(u32_at(song, patterns + 2 * pattern + 4 + 34), 40u - 24 + 12);
}

TEST_F(Cli, OutputFolders) {
  write_song("a.mid");
  write_song("b.mid");
  fs::create_directories(dir_ / "existing");

  EXPECT_EQ(run({"a.mid", "-o", "existing"}).status, 0);
  EXPECT_TRUE(fs::exists(dir_ / "existing" / "a.uge"));

  EXPECT_EQ(run({"a.mid", "-o", "new/"}).status, 0);
  EXPECT_TRUE(fs::exists(dir_ / "new" / "a.uge"));

  const Result r = run({"-q", "a.mid", "b.mid", "-o", "several"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(fs::exists(dir_ / "several" / "a.uge"));
  EXPECT_TRUE(fs::exists(dir_ / "several" / "b.uge"));
}

TEST_F(Cli, AFailureDoesNotStopTheBatch) {
  write_song("good.mid");
  std::ofstream(dir_ / "bad.mid") << "not a midi file at all";
  midi::File unended(96);
  unended.track().note_on(0, 60, 100);
  unended.write(dir_ / "silent.mid");

  const Result r = run({"bad.mid", "missing.mid", "silent.mid", "good.mid"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "good.mid \u2192 " + native("output/good.uge") + "\n");
  EXPECT_THAT(r.err, HasSubstr("bad.mid: "));
  EXPECT_THAT(r.err, HasSubstr("missing.mid: "));
  EXPECT_THAT(r.err, HasSubstr("silent.mid: No notes found in MIDI file.\n"));
  EXPECT_TRUE(fs::exists(dir_ / "output" / "good.uge"));
  EXPECT_FALSE(fs::exists(dir_ / "output" / "bad.uge"));
  EXPECT_FALSE(fs::exists(dir_ / "output" / "silent.uge"));
}

// Names are UTF-8 whatever the system: on Windows they reach the file system as UTF-16, and a
// name that is not UTF-8 fails its own conversion without stopping the batch.
TEST_F(Cli, NamesBeyondAsciiAndNamesThatAreNotUtf8) {
  write_song("My Songs/Café.mid");
  const Result r = run({"bad\xff.mid", "My Songs/Café.mid", "-o", "Out Folder/"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "My Songs/Café.mid \u2192 " + native("Out Folder/Café.uge") + "\n");
  EXPECT_THAT(r.err, testing::StartsWith("bad\xff.mid: "));
  EXPECT_EQ(shortstr_at(read_file(dir_ / fs::u8path("Out Folder/Café.uge")), 4), "Caf?");
}

// A file's name is printed on its own line, however it is made: one that holds a terminal's
// commands or a line break shows them escaped, in the line of its song and in its error.
TEST_F(Cli, NamesThatHoldControlsPrintEscaped) {
  const Result missing = run({"\x1b[2Jgone\n.mid"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(
      missing.err,
      "\\x1b[2Jgone\\x0a.mid: cannot read MIDI file \"\\x1b[2Jgone\\x0a.mid\": no such file\n");
#ifndef _WIN32
  write_song("two\nlines.mid");
  const Result r = run({"two\nlines.mid"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "two\\x0alines.mid \u2192 output/two\\x0alines.uge\n");
  EXPECT_TRUE(fs::exists(dir_ / "output" / "two\nlines.uge"));
#endif
}

TEST_F(Cli, RefusesToOverwriteWhatItWroteOrReadsFrom) {
  write_song("a.mid");
  write_song("sub/a.mid");
  const Result r = run({"a.mid", "sub/a.mid"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("sub/a.mid: would overwrite " + native("output/a.uge")));
}

// No output of a run replaces one of its inputs or its other output, by any path or link: the
// refusal names the file, nothing is written, and every input keeps its bytes.
TEST_F(Cli, NoOutputReplacesAnInputOrTheOtherOutput) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string refused;  // the whole of standard error
    const char* not_written;
  };
  const Case cases[] = {
      {"song onto its input",
       {"a.mid", "-o", "a.mid"},
       "a.mid: the output would overwrite the input\n",
       nullptr},
      {"sound onto its input",
       {"--wav", "a.mid", "a.mid"},
       "a.mid: the WAV file would overwrite the input\n",
       "output/a.uge"},
      {"sound onto the song",
       {"a.mid", "-o", "s.uge", "--wav", "s.uge"},
       "a.mid: the WAV file would overwrite the song s.uge\n",
       "s.uge"},
      {"sound through a link to the input",
       {"a.mid", "-o", "s.uge", "--wav", "to-a.wav"},
       "a.mid: the WAV file would overwrite the input\n",
       "s.uge"},
      {"song onto a hard link of the input",
       {"a.mid", "-o", "hard.uge"},
       "a.mid: the output would overwrite the input\n",
       nullptr},
      {"sound onto the song through a folder link, neither there yet",
       {"a.mid", "-o", "here/s.wav", "--wav", "s.wav"},
       "a.mid: the WAV file would overwrite the song " + native("here/s.wav") + "\n",
       "s.wav"},
      {"song into a folder, onto its input",
       {"tune.uge", "-o", "."},
       "tune.uge: the output would overwrite the input\n",
       nullptr},
      {"song onto a later input",
       {"b.mid", "output/b.uge"},
       "b.mid: the output would overwrite the input " + native("output/b.uge") +
           "\noutput/b.uge: the output would overwrite the input\n",
       nullptr},
  };
  write_song("a.mid");
  write_song("tune.uge");
  write_song("b.mid");
  write_song("output/b.uge");
  const std::string midi = read_file(dir_ / "a.mid");
  try {
    fs::create_symlink("a.mid", dir_ / "to-a.wav");
    fs::create_hard_link(dir_ / "a.mid", dir_ / "hard.uge");
    fs::create_directory_symlink(".", dir_ / "here");
  } catch (const fs::filesystem_error& e) {
    GTEST_SKIP() << "no links here: " << e.what();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.refused);
    for (const char* input : {"a.mid", "b.mid", "tune.uge", "output/b.uge"}) {
      EXPECT_EQ(read_file(dir_ / input), midi) << input;
    }
    if (c.not_written != nullptr) {
      EXPECT_FALSE(fs::exists(dir_ / c.not_written));
    }
  }
}

// The song goes where a link points, so the check follows links the same way: it refuses a
// second input that would land on the first one's song, and only that.
TEST_F(Cli, RefusesToOverwriteThroughALink) {
  write_song("a.mid");
  write_song("b.mid");
  write_song("x.mid");
  fs::create_directories(dir_ / "out");
  struct Case {
    const char* name;
    const char* link_text;  // out/a.uge points there
    std::vector<std::string> args;
    std::string refused;
  };
  const Case cases[] = {
      {"link to the other song",
       "b.uge",
       {"a.mid", "b.mid", "-o", "out/"},
       "b.mid: would overwrite out/b.uge"},
      {"link to no file yet",
       "x.uge",
       {"a.mid", "x.mid", "-o", "out/"},
       "x.mid: would overwrite out/x.uge"},
      {"link elsewhere", "../kept.uge", {"a.mid", "b.mid", "-o", "out/"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"a.uge", "b.uge", "x.uge"}) fs::remove(dir_ / "out" / name);
    try {
      fs::create_symlink(c.link_text, dir_ / "out" / "a.uge");
    } catch (const fs::filesystem_error& e) {
      GTEST_SKIP() << "no symbolic links here: " << e.what();
    }
    const Result r = run(c.args);
    EXPECT_TRUE(fs::is_symlink(dir_ / "out" / "a.uge"));
    const std::string a_song = read_file(dir_ / "out" / c.link_text);
    EXPECT_EQ(shortstr_at(a_song, 4), "a") << "the first song went where the link points";
    if (c.refused.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(shortstr_at(read_file(dir_ / "out" / "b.uge"), 4), "b");
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_THAT(r.err, HasSubstr(c.refused + ", written for an earlier input"));
    }
  }
}

// An input that cannot be read says what it is, before anything about where its song would go.
TEST_F(Cli, AnInputThatIsNoMidiFileSaysWhatItIs) {
  write_song("a.mid");
  fs::create_directories(dir_ / "songs.mid");
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  std::vector<Case> cases = {
      // Both would go to output/a.uge: the second is missing, which is what matters.
      {{"a.mid", "sub/a.mid"}, "sub/a.mid: cannot read MIDI file \"sub/a.mid\": no such file\n"},
      {{"songs.mid", "-o", "x.uge"},
       "songs.mid: cannot read MIDI file \"songs.mid\": it is a folder, not a MIDI file\n"},
      {{"songs.mid", "--parts"},
       "songs.mid: cannot read MIDI file \"songs.mid\": it is a folder, not a MIDI file\n"},
  };
#ifndef _WIN32
  ASSERT_EQ(::mkfifo((dir_ / "pipe.mid").c_str(), 0600), 0);
  cases.push_back({{"pipe.mid", "-o", "x.uge"},
                   "pipe.mid: cannot read MIDI file \"pipe.mid\": it is a named pipe, not a MIDI "
                   "file\n"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    const Result r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.said);  // the input's path as it was given, on Windows too
  }
}

// A song that plays nothing of the file, or under a tenth of it, is written with a warning.
TEST_F(Cli, WarnsWhenTheSongIsSilentOrPlaysUnderATenthOfTheNotes) {
  midi::File fast(96);
  auto& t = fast.track().tempo(0, 1);  // a microsecond per quarter note
  for (int i = 0; i < 32; ++i) t.note_on(0, 60 + i % 12, 100).note_off(96, 60 + i % 12);
  fast.write(dir_ / "fast.mid");
  midi::four_parts().write(dir_ / "four.mid");
  const struct {
    std::vector<std::string> args;
    const char* warning;  // nullptr: none
  } cases[] = {
      {{"fast.mid", "--arrange"},
       "fast.mid: warning: the song plays only 3 of the file's 32 notes, under a tenth\n"},
      {{"four.mid", "--arrange", "--map", "1=off,2=off,3=off,4=off"},
       "four.mid: warning: the song is silent: it plays none of the file's 88 notes (the map turns "
       "every part off)\n"},
      {{"four.mid", "--arrange", "--map", "1=off,2=off,3=off"}, nullptr},
      {{"fast.mid", "--report"}, nullptr},  // the plain conversion keeps a note per row: all 32
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", "song.uge"});
    const Result r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists(dir_ / "song.uge"));
    EXPECT_EQ(r.err, c.warning ? c.warning : "");
    fs::remove(dir_ / "song.uge");
  }
}

TEST_F(Cli, NamesDefaultToTheFileAndEmptyIsUntitled) {
  write_song("archive.mid.bak");
  ASSERT_EQ(run({"archive.mid.bak"}).status, 0);
  EXPECT_EQ(shortstr_at(read_file(dir_ / "output" / "archive.mid.uge"), 4), "archive.mid");
  ASSERT_EQ(run({"archive.mid.bak", "--name", ""}).status, 0);
  EXPECT_EQ(shortstr_at(read_file(dir_ / "output" / "archive.mid.uge"), 4), "untitled");
}

TEST_F(Cli, ValuesThatDoNotFitFailTheConversion) {
  write_song("a.mid");
  const Result r = run({"a.mid", "--p1-volume", "300"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("a.mid: "));
  EXPECT_THAT(r.err, HasSubstr("300"));
  EXPECT_FALSE(fs::exists(dir_ / "output" / "a.uge"));
}

TEST_F(Cli, UsageErrors) {
  write_song("a.mid");
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "MIDI_FILE"},
      {{"a.mid", "--bogus"}, "bogus"},
      {{"a.mid", "--p1-threshold", "55"},
       "Pulse 2 threshold must be lower than Pulse 1 threshold."},
      {{"a.mid", "--ticks-per-row", "abc"}, "--ticks-per-row: \"abc\" is not a whole number"},
      {{"a.mid", "--p1-octave", ""}, "--p1-octave: "},
      {{"a.mid", "--wave-octave", "1e30"}, "too large"},
      {{"a.mid", "--p2-duty", "60%"}, "\"12.5%\", \"25%\", \"50%\", \"75%\""},
      {{"a.mid", "--waveform", "Noise"}, "\"Sine\", \"Triangle\""},
      {{"a.mid", "--wave-level", "0%"}, "\"100%\", \"50%\", \"25%\""},
      {{"a.mid", "--timer-tempo"}, "--timer-tempo requires --arrange"},
      {{"a.mid", "--arpeggio"}, "--arpeggio requires --arrange"},
      {{"a.mid", "--fit"}, "--fit requires --arrange"},
      {{"a.mid", "--json"}, "--json requires --parts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Result r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_FALSE(fs::exists(dir_ / "output"));
  }
}

// The samples of a 16-bit mono WAV file, and its rate.
std::vector<std::int16_t> wav_samples(const std::string& bytes, std::uint32_t* rate) {
  *rate = u32_at(bytes, 24);
  std::vector<std::int16_t> out;
  for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
    out.push_back(static_cast<std::int16_t>(u8_at(bytes, i) | u8_at(bytes, i + 1) << 8));
  }
  return out;
}

// Upward zero crossings per second between `from` and `to` seconds.
double measured_hz(const std::vector<std::int16_t>& pcm, std::uint32_t rate, double from,
                   double to) {
  std::vector<double> crossings;
  for (auto i = static_cast<std::size_t>(from * rate) + 1;
       i < static_cast<std::size_t>(to * rate) && i < pcm.size(); ++i) {
    if (pcm[i - 1] < 0 && pcm[i] >= 0) {
      crossings.push_back(static_cast<double>(i - 1) -
                          pcm[i - 1] / static_cast<double>(pcm[i] - pcm[i - 1]));
    }
  }
  if (crossings.size() < 2) return 0.0;
  return static_cast<double>(crossings.size() - 1) * rate / (crossings.back() - crossings.front());
}

TEST_F(Cli, WavIsTheSongAsTheGameBoyPlaysIt) {
  const struct {
    const char* name;
    int midi_note;
    double hz;
  } cases[] = {
      {"Pulse 1", 69,
       tessivar::player::pulse_hz(
           tessivar::player::note_period(tessivar::songfile::midi_to_uge(69, -1)))},
      {"Wave", 40,
       tessivar::player::wave_hz(
           tessivar::player::note_period(tessivar::songfile::midi_to_uge(40, 1)))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    midi::File f(96);
    f.track().note_on(0, c.midi_note, 100).note_off(96, c.midi_note);
    f.write(dir_ / "one.mid");
    const Result r = run({"one.mid", "--wav", "one.wav", "-o", "one.uge"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "one.mid \u2192 one.uge\none.mid \u2192 one.wav\n");
    std::uint32_t rate = 0;
    const std::vector<std::int16_t> pcm = wav_samples(read_file(dir_ / "one.wav"), &rate);
    ASSERT_EQ(rate, 44100u);
    // One pattern of 64 rows at 12 ticks a row, each tick a frame.
    const double row = 12 / tessivar::player::VBLANK_HZ;
    const double seconds = static_cast<double>(pcm.size()) / rate;
    EXPECT_NEAR(seconds, 64 * row, row);
    EXPECT_NEAR(measured_hz(pcm, rate, 0.2, seconds - 0.1), c.hz, c.hz * 0.01);
  }
}

TEST_F(Cli, WavTakesOneInput) {
  write_song("a.mid");
  write_song("b.mid");
  const Result r = run({"a.mid", "b.mid", "--wav", "x.wav"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("--wav renders one song: give a single MIDI file"));
  EXPECT_FALSE(fs::exists(dir_ / "x.wav"));
  EXPECT_FALSE(fs::exists(dir_ / "output"));
}

// A tiny file can make a song of hours at the slowest tempo (16.8 s a quarter): more than an
// hour of sound is refused before it is rendered, and the song itself is still written.
TEST_F(Cli, WavRefusesASongOfMoreThanAnHour) {
  midi::File f(96);
  f.track()
      .tempo(0, 0xFFFFFF)
      .note_on(0, 60, 100)
      .note_off(96, 60)
      .note_on(96 * 230, 64, 100)
      .note_off(96, 64);
  f.write(dir_ / "slow.mid");
  const Result r = run({"slow.mid", "--arrange", "-o", "slow.uge", "--wav", "slow.wav"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "slow.mid \u2192 slow.uge\n");
  EXPECT_EQ(r.err,
            "slow.mid: the song plays for 1 h 4 min: --wav renders at most one hour, so no WAV "
            "file was written\n");
  EXPECT_TRUE(fs::exists(dir_ / "slow.uge"));
  EXPECT_FALSE(fs::exists(dir_ / "slow.wav"));
}

TEST_F(Cli, ArrangeWritesTheArrangedSongAndReportPrintsWhatWasKept) {
  write_song("a.mid");
  const Result plain = run({"a.mid", "-o", "plain.uge", "--report"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_THAT(plain.out, HasSubstr("plain: 3 of 3 notes kept"));
  EXPECT_THAT(plain.out, HasSubstr("  Pulse 1: 1 kept"));
  // The report changes nothing in the song.
  const Result quiet = run({"a.mid", "-o", "quiet.uge"});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(read_file(dir_ / "plain.uge"), read_file(dir_ / "quiet.uge"));

  const Result arranged =
      run({"a.mid", "-o", "arranged.uge", "--arrange", "--timer-tempo", "--arpeggio", "--report"});
  ASSERT_EQ(arranged.status, 0) << arranged.err;
  EXPECT_THAT(arranged.out, HasSubstr("arranged: 3 of 3 notes kept"));
  EXPECT_THAT(arranged.out, HasSubstr("(timer, divider"));
  const std::string song = read_file(dir_ / "arranged.uge");
  EXPECT_NE(song, read_file(dir_ / "plain.uge"));
  EXPECT_EQ(u32_at(song, 0), 6u);
}

// Arranged, the options it does without are said on standard error and the song is written all
// the same; the octave options shift from the written pitch; --no-normalise needs --arrange.
TEST_F(Cli, ArrangedWarnsOfTheOptionsItIgnoresAndShiftsOctavesFromTheWrittenPitch) {
  write_song("a.mid");
  const Result warned = run({"a.mid", "-o", "warned.uge", "--arrange", "--ticks-per-row", "6",
                             "--p2-threshold", "90", "--report"});
  EXPECT_EQ(warned.status, 0) << warned.err;
  EXPECT_EQ(warned.err,
            "tessivar-convert: warning: --ticks-per-row is ignored by the arranged conversion, "
            "which finds its own speeds\n"
            "tessivar-convert: warning: --p2-threshold is ignored by the arranged conversion, "
            "which finds its own voices\n");
  EXPECT_THAT(warned.out, HasSubstr("controllers ignored: 0 pan"));
  const Result written = run({"a.mid", "-o", "written.uge", "--arrange", "-q"});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.err, "");
  EXPECT_EQ(read_file(dir_ / "warned.uge"), read_file(dir_ / "written.uge"));
  const Result zero = run({"a.mid", "-o", "zero.uge", "--arrange", "--p1-octave", "0",
                           "--p2-octave", "0", "--wave-octave", "0"});
  ASSERT_EQ(zero.status, 0) << zero.err;
  EXPECT_EQ(read_file(dir_ / "zero.uge"), read_file(dir_ / "written.uge"));
  const Result up = run({"a.mid", "-o", "up.uge", "--arrange", "--p1-octave", "1"});
  ASSERT_EQ(up.status, 0) << up.err;
  EXPECT_NE(read_file(dir_ / "up.uge"), read_file(dir_ / "written.uge"));
  const Result quiet_file = run({"a.mid", "-o", "levels.uge", "--arrange", "--no-normalise"});
  EXPECT_EQ(quiet_file.status, 0) << quiet_file.err;
  EXPECT_EQ(run({"a.mid", "--no-normalise"}).status, 2);
}

TEST_F(Cli, WarnsWhenTheSongPassesOneBankOrTheDriversOrderCount) {
  // A row a tick, 130 patterns: in each, Pulse 1 (a track of its own) and Pulse 2 play a note on
  // a row that moves from pattern to pattern, so the song holds 126 distinct patterns.
  midi::File f(4);
  const std::pair<int, std::uint32_t> lines[] = {{70, 63}, {60, 62}};  // pitch, rows it cycles
  for (const auto& [pitch, cycle] : lines) {
    auto& track = f.track();
    std::uint32_t now = 0;
    for (std::uint32_t k = 0; k < 130; ++k) {
      const std::uint32_t start = 64 * k + k % cycle;
      track.note_on(start - now, pitch, 100).note_off(1, pitch);
      now = start + 1;
    }
  }
  f.write(dir_ / "long.mid");
  const Result r = run({"long.mid", "-o", "long.uge", "--report"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("long.mid: warning: 130 orders: the driver plays only 2 of them"));
  // 126 patterns of 192 bytes, 130 orders of 4 channels, 2 duty instruments, the descriptor.
  EXPECT_THAT(r.err, HasSubstr("long.mid: warning: the song takes 25282 bytes"));
  EXPECT_THAT(r.out,
              HasSubstr("size: 25282 bytes as exported, passes one 16 KiB bank; 130 orders"));
  // Without --report the plain conversion works out no report, but the warnings are the same.
  const Result unreported = run({"long.mid", "-o", "unreported.uge"});
  EXPECT_EQ(unreported.err, r.err);
  EXPECT_EQ(unreported.out, "long.mid \u2192 unreported.uge\n");
  // The warnings change nothing in the song, and -q leaves them out.
  const Result quiet = run({"long.mid", "-o", "quiet.uge", "-q"});
  EXPECT_EQ(quiet.err, "");
  tessivar::ConversionSettings settings;
  settings.song_name = "long";
  const std::string song = read_file(dir_ / "long.uge");
  EXPECT_TRUE(song == read_file(dir_ / "quiet.uge"));
  EXPECT_TRUE(song == tessivar::songfile::module_bytes(
                          tessivar::convert_midi(dir_ / "long.mid", settings).module));
}

TEST_F(Cli, PartsListsEachPartAndWritesNothing) {
  midi::four_parts().write(dir_ / "four.mid");
  Result r = run({"four.mid", "--parts"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The automatic channels follow the voices' choices: the cell names, most notes first, the
  // channels the core gives each part.
  const std::vector<tessivar::FilePart> parts = tessivar::file_parts(dir_ / "four.mid");
  const std::string rows[] = {
      "part  track  name    channel  program                 notes  range   at once  role     auto",
      "   1      1  Melody        1  Flute                      16  C5-A5         1  melody   ",
      "   2      2  Chords        2  Acoustic Grand Piano       24  A3-G4         3  harmony  ",
      "   3      3  Bass          3  Electric Bass (finger)     16  F1-G2         1  bass     ",
      "   4      4  Drums         4  Acoustic Grand Piano       32  C2-F#2        1  harmony  ",
  };
  std::istringstream lines(r.out);
  std::string line;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    ASSERT_TRUE(std::getline(lines, line));
    if (i == 0) {
      EXPECT_EQ(line, rows[0]);
      continue;
    }
    ASSERT_EQ(line.substr(0, rows[i].size()), rows[i]);
    const tessivar::FilePart& part = parts[i - 1];
    const std::string cell = line.substr(rows[i].size());
    EXPECT_EQ(cell.substr(0, cell.find('+')), tessivar::part_channel_name(part.automatic));
    int channels = 0;
    for (const std::int64_t kept : part.automatic_kept) channels += kept > 0 ? 1 : 0;
    EXPECT_EQ(std::count(cell.begin(), cell.end(), '+'), std::max(0, channels - 1)) << cell;
  }
  EXPECT_FALSE(std::getline(lines, line));
  r = run({"four.mid", "--parts", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("{\"file\": \"four.mid\", \"parts\": [{\"number\": 1, \"track\": 1, "
                               "\"name\": \"Melody\", \"channel\": 1, \"program\": 73, "
                               "\"program_name\": \"Flute\", \"notes\": 16, \"low\": 72, "
                               "\"high\": 81, \"most_at_once\": 1, \"role\": \"melody\", "
                               "\"auto_channel\": \"pulse1\", "
                               "\"auto_notes\": {\"pulse1\": 16, \"pulse2\": 0, \"wave\": 0, "
                               "\"noise\": 0}}, "));
  EXPECT_FALSE(fs::exists(dir_ / "output"));
  r = run({"missing.mid", "--parts"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("missing.mid: "));
}

// A map the spelling refuses is a usage error; one the file does not fit fails that file. Either
// way nothing is written, and the message names the part or the channel at fault.
TEST_F(Cli, BarsTheSongDoesNotHaveAreRefusedAndNothingIsWritten) {
  write_song("one.mid");  // one bar
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--loop-start", "500"}, "one.mid: --loop-start 500: the song has 1 bar."},
      {{"--until", "2"}, "one.mid: --until 2: the song has 1 bar."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"one.mid", "--arrange", "-o", "one.uge"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_FALSE(fs::exists(dir_ / "one.uge"));
  }
  EXPECT_EQ(run({"one.mid", "--arrange", "--until", "1", "-o", "one.uge"}).status, 0);
  EXPECT_TRUE(fs::exists(dir_ / "one.uge"));
}

TEST_F(Cli, MapRefusedWritesNothing) {
  midi::four_parts().write(dir_ / "four.mid");
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"--map", "2=pulse3"}, 2, "--map: part \"2\": unknown channel \"pulse3\""},
      {{"--map", "Bass=wave:duty=25%"}, 2, "part \"Bass\": a duty needs pulse1 or pulse2"},
      {{"--map", "2=wave:octave=12"}, 2, "part \"2\": octave \"12\" is not a whole number"},
      {{"--map", "2=wave:octave=-1.5"}, 2, "part \"2\": octave \"-1.5\" is not a whole number"},
      {{"--map", "2=pulse1:octave=1e0"}, 2, "part \"2\": octave \"1e0\" is not a whole number"},
      {{"--map", "Bass=wave,bass=noise"}, 2, "part \"bass\" is mapped twice"},
      {{"--map", "Organ=pulse1"}, 1, "four.mid: no part \"Organ\" in this file (its parts: 1"},
      {{"--map", "3=pulse1,Bass=wave"}, 1, "part 3 is mapped twice, as \"3\" and as \"Bass\""},
      {{"--map", "1.9=off"}, 1, "four.mid: part \"1.9\" is not a part number (a whole number"},
      {{"--map", "+1=off"}, 1, "four.mid: part \"+1\" is not a part number (a whole number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"four.mid", "--arrange", "-o", "four.uge"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = run(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_FALSE(fs::exists(dir_ / "four.uge"));
  }
  const Result plain = run({"four.mid", "--map", "1=pulse1"});
  EXPECT_EQ(plain.status, 2);
  EXPECT_THAT(plain.err, HasSubstr("--map requires --arrange"));
}

// Track names as real files spell them: padded with a NUL or blanks, in Latin-1, with a
// terminal's escape sequence, a mebibyte long. Each names the part the user types and prints as
// text a terminal shows.
TEST_F(Cli, OddTrackNamesCanBeMappedAndPrintAsText) {
  using namespace std::string_literals;
  const std::string names[] = {"Concerto\0"s, "Spring   ", "M\xE9lodie", "\x1b[2JRed",
                               std::string(1 << 20, 'y')};
  midi::File f(96);
  for (std::size_t i = 0; i < std::size(names); ++i) {
    const int key = 60 + static_cast<int>(i);
    f.track()
        .name(0, names[i])
        .note_on(0, key, 100, static_cast<int>(i))
        .note_off(96, key, 0, static_cast<int>(i));
  }
  f.write(dir_ / "odd.mid");

  const struct {
    const char* map;
    const char* kept;  // the report's line for the part the map turns off
  } maps[] = {
      {"Concerto=off", "part 1 Concerto (off)"},
      {"SPRING=off", "part 2 Spring (off)"},
      {"MÉLODIE=off", "part 3 Mélodie (off)"},
      {"\x1b[2jred=off", "part 4 \\x1b[2JRed (off)"},
  };
  for (const auto& m : maps) {
    SCOPED_TRACE(m.map);
    const Result r = run({"odd.mid", "--arrange", "--report", "--map", m.map, "-o", "odd.uge"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr(m.kept));
    EXPECT_TRUE(valid_utf8(r.out));
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_LT(r.out.size(), 20000u);
  }

  // The message lists every part, past the NUL, each name as text.
  Result r = run({"odd.mid", "--arrange", "--map", "Organ=off", "-o", "odd.uge"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("(its parts: 1 \"Concerto\", 2 \"Spring\", 3 \"Mélodie\", 4 "
                               "\"\\x1b[2JRed\", 5 \"" +
                               std::string(199, 'y') + "…\")"));
  EXPECT_TRUE(valid_utf8(r.err));

  r = run({"odd.mid", "--parts"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(valid_utf8(r.out));
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_THAT(r.out, HasSubstr("  Mélodie  "));
  EXPECT_LT(r.out.size(), 2000u);  // the long name at 200 characters, not 1 MiB
  r = run({"odd.mid", "--parts", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(valid_utf8(r.out));
  EXPECT_THAT(r.out, HasSubstr("\"name\": \"Concerto\\u0000\""));
  EXPECT_THAT(r.out, HasSubstr("\"name\": \"Mélodie\""));
  EXPECT_THAT(r.out, HasSubstr("\"name\": \"\\u001b[2JRed\""));
  EXPECT_THAT(r.out, HasSubstr("\"name\": \"" + names[4] + "\""));  // JSON keeps it whole
}

TEST_F(Cli, OneTrackOnTwoChannelsIsTwoPartsAndProgramsFollowTheirChannel) {
  midi::File f(96);
  // The program of channel 2 is set in another track, before the note: it applies all the same.
  f.track().name(0, "Setup").program(0, 40, 1).program(0, 24, 0);
  f.track()
      .note_on(0, 60, 100, 0)
      .note_off(96, 60, 64, 0)
      .note_on(0, 38, 100, 9)
      .note_off(24, 38, 64, 9)
      .note_on(0, 67, 100, 1)
      .program(48, 19, 1)  // a later change does not rename the part
      .note_off(48, 67, 64, 1);
  f.write(dir_ / "two.mid");
  const std::vector<tessivar::FilePart> parts = tessivar::file_parts(dir_ / "two.mid");
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(tessivar::part_title(parts[0]), "Track 2");
  EXPECT_EQ(parts[0].program_name, "Acoustic Guitar (nylon)");
  EXPECT_EQ(parts[1].program_name, "Violin");
  EXPECT_EQ(parts[2].channel, tessivar::DRUM_CHANNEL);
  EXPECT_EQ(parts[2].program_name, "Drums");
}

// Every real file: the parts hold every note the conversion reads, one part per track and channel.
TEST_F(Cli, PartsCountTheNotesTheConversionReadsInEveryRealFile) {
  const char* dir = std::getenv("TESSIVAR_MIDI_DIR");
  if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "TESSIVAR_MIDI_DIR is not set";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".mid") continue;
    SCOPED_TRACE(entry.path().filename().string());
    tessivar::Performance performance;
    std::vector<tessivar::FilePart> parts;
    try {
      performance = tessivar::read_performance(entry.path());
      parts = tessivar::file_parts(entry.path());
    } catch (const std::exception&) {
      continue;  // refused files are the reader's tests
    }
    ++files;
    std::vector<std::int64_t> by_part(parts.size(), 0);
    const tessivar::PartIndex index(std::vector<tessivar::Part>(parts.begin(), parts.end()));
    for (const tessivar::PerformedNote& n : performance.notes) {
      const tessivar::Part& p = parts[index.of(n)];
      EXPECT_EQ(p.track, n.track);
      EXPECT_EQ(p.channel, n.channel);
      ++by_part[index.of(n)];
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i].notes, by_part[i]) << "part " << i + 1;
      EXPECT_LE(parts[i].low, parts[i].high);
      EXPECT_GE(parts[i].most_at_once, 1);
      // The automatic arrangement plays at most every note, on the channel named for it.
      std::int64_t played = 0;
      for (const std::int64_t k : parts[i].automatic_kept) played += k;
      EXPECT_LE(played, parts[i].notes);
      if (played > 0) {
        const auto c = static_cast<std::size_t>(parts[i].automatic) - 1;
        ASSERT_LT(c, parts[i].automatic_kept.size());
        EXPECT_EQ(*std::max_element(parts[i].automatic_kept.begin(), parts[i].automatic_kept.end()),
                  parts[i].automatic_kept[c]);
      }
    }
  }
  EXPECT_GT(files, 0);
}

TEST_F(Cli, VersionAndHelp) {
  Result r = run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1.0.1\n");
  r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("--ticks-per-row"));
  EXPECT_THAT(r.out, HasSubstr("--wave-level"));
}

}  // namespace
