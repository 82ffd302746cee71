// Plays songs with the player and with the tracker's real driver (render.sh: the driver run on an
// emulated Game Boy) and compares every note heard: onset within one frame, the same pitch
// register, end within one frame (an envelope's end up to 1/64 s sooner: the driver tool's note
// list counts it from the trigger, the hardware on its own clock).
//
//   driver_agreement [--realdriver DIR] [--work DIR] [--fixtures] [--convert TESSIVAR_CONVERT]
//                    [--options "OPTIONS"]... [--skip NAME]... [--random N] [--show N] INPUT...
//
// INPUT is a song (.uge) or a MIDI file; MIDI files are converted with TESSIVAR_CONVERT once per
// --options set ("" is the plain conversion). --fixtures adds the driver tools' own small songs
// (uge_fixture.py), each showing one driver behaviour; --skip leaves out the songs of that name.
// --random N adds N songs of random notes, instruments and effects (the same N songs each run).
// The driver tools are found in --realdriver
// or $TESSIVAR_REALDRIVER_DIR. Exit status: 0 when every note agrees, 1 when any does not or a
// song could not be played, 2 for a usage error, 77 when the driver tools (render.sh, fpc,
// gbsplay, python3) are missing.

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "player/play_notes.h"
#include "player/tables.h"
#include "realdriver/heard_json.h"
#include "realdriver/uge_reader.h"
#include "songfile/module.h"

namespace fs = std::filesystem;
using realdriver::DriverNote;
using tessivar::player::PlayedNote;

namespace {

constexpr double FRAME = 1.0 / tessivar::player::VBLANK_HZ;
// The driver's note list ends an envelope at exactly volume x pace / 64 s after the trigger,
// which lands a millisecond or two into the driver call; the hardware steps envelopes on its
// own 64 Hz clock, so the sound ends up to 1/64 s sooner than that.
constexpr double ENVELOPE_STEP = 1.0 / 64;
constexpr const char* CHANNELS[4] = {"Pulse 1", "Pulse 2", "Wave", "Noise"};
constexpr int SKIP = 77;

std::string quote(const std::string& s) {
  std::string out = "'";
  for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::error_code ec;
    if (!dir.empty() && fs::exists(fs::path(dir) / program, ec)) return true;
  }
  return false;
}

// The interpreter python3 stands for, put first on the PATH the driver tools see: a version
// manager's python3 is a script that takes seconds to start, and the tools start python a few
// times for every song.
void settle_python(const fs::path& work) {
  FILE* pipe = popen("python3 -c 'import sys; print(sys.executable)' 2> /dev/null", "r");
  if (pipe == nullptr) return;
  char buffer[4096] = {};
  const bool read = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
  pclose(pipe);
  std::string python = read ? buffer : "";
  while (!python.empty() && (python.back() == '\n' || python.back() == '\r')) python.pop_back();
  std::error_code ec;
  if (python.empty() || !fs::exists(python, ec)) return;
  const fs::path bin = work / "bin";
  fs::create_directories(bin, ec);
  fs::remove(bin / "python3", ec);
  fs::create_symlink(python, bin / "python3", ec);
  if (ec) return;
  const char* path = std::getenv("PATH");
  const std::string value = bin.string() + ":" + (path != nullptr ? path : "");
  setenv("PATH", value.c_str(), 1);
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return status == -1 ? -1 : WEXITSTATUS(status);
}

struct Tally {
  int driver_notes = 0, agree = 0, pitch = 0, end = 0, missing = 0, extra = 0;
  void add(const Tally& t) {
    driver_notes += t.driver_notes, agree += t.agree, pitch += t.pitch, end += t.end;
    missing += t.missing, extra += t.extra;
  }
  bool all_agree() const { return agree == driver_notes && extra == 0; }
};

std::string describe_period(int channel, int period) {
  if (channel == 3) return "poly " + std::to_string(period);
  const double hz = channel == 2 ? tessivar::player::wave_hz(static_cast<std::uint16_t>(period))
                                 : tessivar::player::pulse_hz(static_cast<std::uint16_t>(period));
  return "period " + std::to_string(period) + " (MIDI " +
         std::to_string(static_cast<int>(std::lround(69 + 12 * std::log2(hz / 440.0)))) + ")";
}

// The player's notes as the driver's note list counts them: on the noise channel a new pitch
// without a restart goes on as the same note.
std::array<std::vector<PlayedNote>, 4> player_notes(const tessivar::songfile::Module& module) {
  std::array<std::vector<PlayedNote>, 4> out;
  for (const PlayedNote& n : tessivar::player::play_notes(module)) {
    auto& list = out[static_cast<std::size_t>(n.channel)];
    if (n.channel == 3 && !n.triggered && !list.empty() && list.back().end == n.start) {
      list.back().end = n.end;
    } else {
      list.push_back(n);
    }
  }
  return out;
}

Tally compare(const tessivar::songfile::Module& module, const realdriver::DriverPlay& driver,
              int show, std::ostream& log) {
  Tally t;
  const auto ours = player_notes(module);
  int shown = 0;
  auto report = [&](const std::string& line) {
    if (shown++ < show) log << "    " << line << "\n";
  };
  for (std::size_t c = 0; c < 4; ++c) {
    const auto& theirs = driver.channels[c];
    const auto& mine = ours[c];
    std::vector<bool> used(mine.size(), false);
    std::size_t from = 0;
    for (const DriverNote& d : theirs) {
      ++t.driver_notes;
      while (from < mine.size() && mine[from].start < d.start - FRAME) ++from;
      std::size_t best = mine.size();
      for (std::size_t j = from; j < mine.size() && mine[j].start <= d.start + FRAME; ++j) {
        if (used[j]) continue;
        const bool better =
            best == mine.size() || (mine[j].period == d.period && mine[best].period != d.period) ||
            ((mine[j].period == d.period) == (mine[best].period == d.period) &&
             std::abs(mine[j].start - d.start) < std::abs(mine[best].start - d.start));
        if (better) best = j;
      }
      std::ostringstream where;
      where << CHANNELS[c] << " at " << d.start << " s (order " << d.pos[0] << " row " << d.pos[1]
            << " tick " << d.pos[2] << "): ";
      if (best == mine.size()) {
        ++t.missing;
        report(where.str() + "the driver plays " + describe_period(static_cast<int>(c), d.period) +
               " to " + std::to_string(d.end) + " s, the player nothing");
        continue;
      }
      used[best] = true;
      const PlayedNote& m = mine[best];
      if (m.period != d.period) {
        ++t.pitch;
        report(where.str() + "the driver plays " + describe_period(static_cast<int>(c), d.period) +
               ", the player " + describe_period(static_cast<int>(c), m.period));
      } else if (m.end > d.end + FRAME ||
                 m.end < d.end - (d.ended_by == "envelope"
                                      ? ENVELOPE_STEP + std::max(0.0, d.start - m.start) + 1e-4
                                      : FRAME)) {
        ++t.end;
        report(where.str() + "ends at " + std::to_string(d.end) + " s with the driver, " +
               std::to_string(m.end) + " s with the player");
      } else {
        ++t.agree;
      }
    }
    for (std::size_t j = 0; j < mine.size(); ++j) {
      if (used[j]) continue;
      ++t.extra;
      std::ostringstream line;
      line << CHANNELS[c] << " at " << mine[j].start << " s: the player plays "
           << describe_period(static_cast<int>(c), mine[j].period) << " to " << mine[j].end
           << " s, the driver nothing";
      report(line.str());
    }
  }
  if (shown > show) log << "    (" << shown - show << " more)\n";
  return t;
}

// The tracker's export stores patterns of equal content once and counts a pattern's instruments
// for the first channel whose order list names it, so a pattern with instruments that a pulse
// channel shares with the wave or noise channel (or the wave with the noise) leaves the later
// bank short in the game.
std::string shared_across_banks(const tessivar::songfile::Module& module) {
  constexpr int BANK[4] = {0, 0, 1, 2};
  std::map<std::string, int> first;  // a pattern's content, the bank that named it first
  for (std::size_t c = 0; c < 4; ++c) {
    for (const std::int64_t index : module.orders[c]) {
      if (index < 1 || static_cast<std::size_t>(index) > module.patterns.size()) continue;
      const auto& cells = module.patterns[static_cast<std::size_t>(index - 1)];
      std::string key;
      bool instruments = false;
      for (const auto& cell : cells) {
        key += {static_cast<char>(cell.note), static_cast<char>(cell.instrument),
                static_cast<char>(cell.effect), static_cast<char>(cell.param)};
        instruments = instruments || cell.instrument != 0;
      }
      const auto [at, added] = first.emplace(key, BANK[c]);
      if (!added && at->second != BANK[c] && instruments) {
        return "pattern " + std::to_string(index) + " of " + CHANNELS[c] +
               " holds instruments and is equal to one of a channel of another kind";
      }
    }
  }
  return {};
}

// A pattern per channel of random cells over a few instruments of each kind: every effect but
// routine calls, jumps and breaks, with parameters the driver plays within a row.
tessivar::songfile::Module random_song(unsigned seed) {
  using namespace tessivar::songfile;
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  Module m;
  m.name = "random " + std::to_string(seed);
  m.ticks_per_row = 3 + pick(5);
  m.duty_instruments[1].length_enabled = true;
  m.duty_instruments[1].length = 32;
  m.duty_instruments[2].initial_volume = 8;
  m.duty_instruments[2].volume_sweep_direction = 1;
  m.duty_instruments[2].volume_sweep_change = 2;
  m.duty_instruments[3].initial_volume = 0;
  m.duty_instruments[3].volume_sweep_change = 3;  // rising from silence
  for (Instrument& w : m.wave_instruments) w.wave_output_level = 1;
  m.wave_instruments[1].wave_index = 1;
  m.noise_instruments[0].volume_sweep_direction = 1;
  m.noise_instruments[0].volume_sweep_change = 1;
  m.noise_instruments[1].noise_counter_step = 1;
  m.noise_instruments[1].length_enabled = true;
  m.noise_instruments[1].length = 58;
  for (std::size_t i = 0; i < 32; ++i) {
    m.waves[0][i] = i < 16 ? 15 : 0;
    m.waves[1][i] = static_cast<std::uint8_t>(i / 2);
  }
  constexpr int EFFECTS[] = {0x0, 0x0, 0x1, 0x2, 0x3, 0x4, 0x5, 0x7, 0x8, 0x9, 0xA, 0xC, 0xE, 0xF};
  for (std::size_t c = 0; c < 4; ++c) {
    Pattern& p = m.patterns.emplace_back();
    m.orders[c].push_back(static_cast<std::int64_t>(c + 1));
    for (Cell& cell : p) {
      if (pick(100) < 45) continue;
      if (pick(100) < 60) {
        cell.note = static_cast<std::uint8_t>(pick(72));
        cell.instrument = static_cast<std::uint8_t>(c < 2 ? pick(5) : pick(3));
      }
      const int e = EFFECTS[pick(static_cast<int>(std::size(EFFECTS)))];
      cell.effect = static_cast<Effect>(e);
      int param = pick(256);
      if (e == 0xF) param = 1 + pick(8);
      if (e == 0x5) param = pick(2) != 0 ? 0x77 : 0x33;
      if (e == 0x8) param = pick(2) != 0 ? 0xFF : 0xF0;
      if (e == 0x9 && c == 2) param = pick(2);
      if (e == 0x7 || e == 0xE) param = pick(8);
      if (e == 0xA) param = pick(2) != 0 ? 0x01 + pick(5) : 0x10 * (1 + pick(3));
      cell.param = static_cast<std::uint8_t>(param);
    }
  }
  return m;
}

struct Options {
  fs::path realdriver;
  fs::path work;
  fs::path convert;
  std::vector<std::string> option_sets;
  std::vector<fs::path> inputs;
  std::vector<std::string> skip;
  bool fixtures = false;
  int random = 0;
  int show = 5;
};

std::string label_of(const std::string& options) {
  if (options.empty()) return "plain";
  std::string out;
  for (const char c : options) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      out += c;
    else if (!out.empty() && out.back() != '-')
      out += '-';
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const char* dir = std::getenv("TESSIVAR_REALDRIVER_DIR"); dir != nullptr && *dir != '\0') {
    o.realdriver = dir;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "driver_agreement: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--realdriver") {
      const std::string dir = value();
      if (o.realdriver.empty()) o.realdriver = dir;
    } else if (a == "--work") {
      o.work = value();
    } else if (a == "--convert") {
      o.convert = value();
    } else if (a == "--options") {
      o.option_sets.push_back(value());
    } else if (a == "--skip") {
      o.skip.push_back(value());
    } else if (a == "--random") {
      o.random = std::atoi(value().c_str());
    } else if (a == "--show") {
      o.show = std::atoi(value().c_str());
    } else if (a == "--fixtures") {
      o.fixtures = true;
    } else if (!a.empty() && a[0] == '-') {
      std::cerr << "driver_agreement: unknown option " << a << "\n";
      return 2;
    } else {
      o.inputs.emplace_back(a);
    }
  }
  if (o.option_sets.empty()) o.option_sets.emplace_back();

  std::string missing;
  if (o.realdriver.empty() || !fs::exists(o.realdriver / "render.sh")) {
    missing += " the driver tools (" +
               (o.realdriver.empty() ? std::string("no folder given") : o.realdriver.string()) +
               ")";
  }
  for (const char* program : {"fpc", "gbsplay", "python3"}) {
    if (!on_path(program)) missing += std::string(" ") + program;
  }
  if (!missing.empty()) {
    std::cout << "SKIP: the real driver cannot be run here; missing:" << missing << "\n";
    return SKIP;
  }
  if (o.work.empty()) o.work = fs::temp_directory_path() / "driver_agreement";
  fs::create_directories(o.work);
  settle_python(o.work);

  // Every song to play: (name, file).
  std::vector<std::pair<std::string, fs::path>> songs;
  bool failed = false;
  if (o.fixtures) {
    const fs::path dir = o.work / "fixtures";
    if (run("python3 " + quote((o.realdriver / "uge_fixture.py").string()) + " " +
            quote(dir.string()) + " > /dev/null") != 0) {
      std::cerr << "driver_agreement: uge_fixture.py failed\n";
      return 1;
    }
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().extension() == ".uge") found.push_back(e.path());
    }
    std::sort(found.begin(), found.end());
    for (const fs::path& p : found) {
      if (std::find(o.skip.begin(), o.skip.end(), p.stem().string()) == o.skip.end()) {
        songs.emplace_back(p.stem().string(), p);
      }
    }
  }
  for (int k = 0; k < o.random; ++k) {
    const fs::path song = o.work / "random" / ("random_" + std::to_string(k) + ".uge");
    fs::create_directories(song.parent_path());
    tessivar::songfile::write_module(song, random_song(static_cast<unsigned>(1000 + k)));
    songs.emplace_back(song.stem().string(), song);
  }
  for (const fs::path& input : o.inputs) {
    if (input.extension() == ".uge") {
      songs.emplace_back(input.stem().string(), input);
      continue;
    }
    if (o.convert.empty()) {
      std::cerr << "driver_agreement: " << input << " needs --convert\n";
      return 2;
    }
    for (const std::string& set : o.option_sets) {
      const std::string label = label_of(set);
      const fs::path out = o.work / label / (input.stem().string() + ".uge");
      fs::create_directories(out.parent_path());
      if (run(quote(o.convert.string()) + " -q " + set + " -o " + quote(out.string()) + " " +
              quote(input.string()) + " 2> /dev/null") != 0) {
        std::cout << label << "/" << input.stem().string() << ": not converted\n";
        continue;
      }
      songs.emplace_back(label + "/" + input.stem().string(), out);
    }
  }

  Tally total;
  int agreeing = 0;
  for (const auto& [name, song] : songs) {
    const fs::path render = o.work / "render" / name;
    fs::create_directories(render);
    const fs::path log = render / "render.log";
    // The driver plays a song the same way every time: a render of these very bytes is kept.
    const fs::path played = render / "played.uge";
    const bool rendered = fs::exists(render / "notes.json") && fs::exists(played) &&
                          read_bytes(played) == read_bytes(song);
    if (!rendered) {
      fs::remove(played);
      if (run("NO_WAV=1 bash " + quote((o.realdriver / "render.sh").string()) + " " +
              quote(song.string()) + " " + quote(render.string()) + " > " + quote(log.string()) +
              " 2>&1") != 0) {
        std::cout << name << ": the real driver did not play it (see " << log.string() << ")\n";
        failed = true;
        continue;
      }
      fs::copy_file(song, played, fs::copy_options::overwrite_existing);
    }
    try {
      const tessivar::songfile::Module module = realdriver::read_uge(song);
      realdriver::DriverPlay driver = realdriver::read_notes_json(render / "notes.json");
      realdriver::settle_noise_pitch(driver, render / "trace.txt");
      std::ostringstream details;
      const Tally t = compare(module, driver, o.show, details);
      total.add(t);
      agreeing += t.all_agree() ? 1 : 0;
      failed = failed || !t.all_agree();
      std::cout << name << ": " << t.agree << " of " << t.driver_notes << " notes agree";
      if (!t.all_agree()) {
        std::cout << "; pitch " << t.pitch << ", end " << t.end << ", missing " << t.missing
                  << ", extra " << t.extra;
      }
      std::cout << "\n" << details.str();
      if (const std::string shared = shared_across_banks(module); !shared.empty()) {
        std::cout << "    the tracker's export leaves its instruments out: " << shared << "\n";
      }
      std::cout << std::flush;
    } catch (const tessivar::Error& e) {
      std::cout << name << ": " << e.what() << "\n";
      failed = true;
    }
  }
  std::cout << "total: " << agreeing << " of " << songs.size() << " songs agree on every note; "
            << total.agree << " of " << total.driver_notes << " notes agree (pitch " << total.pitch
            << ", end " << total.end << ", missing " << total.missing << ", extra " << total.extra
            << ")\n";
  return failed ? 1 : 0;
}
