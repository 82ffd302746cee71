// Plays arranged songs as the driver plays them and scores them against their MIDI files: the
// generated pieces, and every file in TESSIVAR_MIDI_DIR (or the folder given) that converts.
//
//   arrangement_quality [--check] [--plain] [--timer-tempo] [--arpeggio] [--fit] [--verbose]
//                       [--voices notes] [--sounds channel] [--write-pieces DIR] [folder]
//
// --timer-tempo, --arpeggio and --fit arrange with those options; --fit also gives each song's
// size as exported and its orders, and counts the songs that fit one bank with at most 127
// orders while keeping 0.90 of the onset limit (--check: three in four must). --verbose says why
// note ends miss and lists heard notes the file does not have. A song of more orders than the
// driver plays is scored over the part it plays, the notes sounding at its end taken to end
// there. --check fails (exit 1) when the median or worst file falls below the figures the
// arranged conversion is held to; --plain scores the plain conversion instead, for comparison.
// --write-pieces saves the generated pieces as MIDI files in DIR (to play them elsewhere).
// --voices and --sounds arrange with those choices. Lines: of the parts that never sound more
// than two notes at once and have 20 notes heard, the share of heard notes their most used
// channel plays (line_channels.h), and for parts named as the melody, the notes heard and on one
// channel; --check holds lines (the default voices) to them.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "arranged/parts.h"
#include "base/error.h"
#include "conversion/conversion.h"
#include "midi/midi_file.h"
#include "player/driver.h"
#include "player/play_notes.h"
#include "quality/heard.h"
#include "quality/line_channels.h"
#include "quality/pieces.h"
#include "quality/score.h"
#include "songfile/export_size.h"

namespace {

namespace fs = std::filesystem;

double median(std::vector<double> v) {
  if (v.empty()) return 1;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double worst(const std::vector<double>& v) {
  return v.empty() ? 1 : *std::min_element(v.begin(), v.end());
}

}  // namespace

int main(int argc, char** argv) {
  bool check = false;
  bool plain = false;
  bool verbose = false;
  bool timer = false;
  bool arpeggio = false;
  bool fit = false;
  bool by_notes = false;
  bool channel_sounds = false;
  std::string folder;
  if (const char* dir = std::getenv("TESSIVAR_MIDI_DIR")) folder = dir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check") == 0) {
      check = true;
    } else if (std::strcmp(argv[i], "--plain") == 0) {
      plain = true;
    } else if (std::strcmp(argv[i], "--verbose") == 0) {
      verbose = true;
    } else if (std::strcmp(argv[i], "--timer-tempo") == 0) {
      timer = true;
    } else if (std::strcmp(argv[i], "--arpeggio") == 0) {
      arpeggio = true;
    } else if (std::strcmp(argv[i], "--fit") == 0) {
      fit = true;
    } else if (std::strcmp(argv[i], "--voices") == 0 && i + 1 < argc) {
      by_notes = std::strcmp(argv[++i], "notes") == 0;
    } else if (std::strcmp(argv[i], "--sounds") == 0 && i + 1 < argc) {
      channel_sounds = std::strcmp(argv[++i], "channel") == 0;
    } else if (std::strcmp(argv[i], "--write-pieces") == 0 && i + 1 < argc) {
      const fs::path dir = argv[++i];
      fs::create_directories(dir);
      for (const auto& [name, bytes] : quality::generated_pieces()) {
        std::ofstream(dir / (name + ".mid"), std::ios::binary) << bytes;
      }
    } else {
      folder = argv[i];
    }
  }

  std::vector<std::pair<std::string, std::string>> inputs = quality::generated_pieces();
  if (!folder.empty()) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".mid") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      try {
        const auto bytes = tessivar::read_midi_file(file);
        inputs.emplace_back(file.filename().string(), std::string(bytes.begin(), bytes.end()));
      } catch (const tessivar::Error& e) {
        std::printf("%-44s refused: %s\n", file.filename().string().c_str(), e.what());
      }
    }
  }

  tessivar::ConversionSettings cfg;
  cfg.arrange = !plain;
  if (timer) cfg.tempo = tessivar::TempoMode::timer;
  cfg.arpeggio = arpeggio;
  cfg.fit = fit;
  cfg.voices = by_notes ? tessivar::VoiceMode::notes : tessivar::VoiceMode::lines;
  cfg.sounds = channel_sounds ? tessivar::SoundMode::channel : tessivar::SoundMode::program;
  // Lines: per part of at most two notes at once and 20 heard, the share on its one channel; per
  // part named as the melody, its notes heard and on one channel.
  std::vector<double> line_one, melody_kept, melody_one;
  std::vector<double> line_alone;     // the same lines, over their notes no other part doubles
  std::size_t songs = 0, fitted = 0;  // with --fit: songs scored, and those that fit and keep 0.90
  std::vector<double> onset_ratio, precision, whole_ratio, drum_recall;
  std::vector<double> pedal_whole;  // onset-and-offset figure of the files with held notes
  // The same over pieces of at least 100 notes: the short test files say little about music.
  std::vector<double> long_onset, long_precision, long_whole;
  std::int64_t drums_on_pitched = 0;
  std::size_t most_kit_pieces = 0;
  std::printf("%-44s %6s %6s %6s %6s %6s %6s %6s %5s %5s %4s %4s\n", "file", "notes", "recall",
              "limit", "ratio", "prec", "whole", "drums", "rpb", "held", "loud", "kit");
  for (const auto& [name, bytes] : inputs) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    tessivar::Conversion conversion;
    tessivar::Performance performance;
    try {
      conversion = tessivar::convert_midi(data, bytes.size(), cfg);
      performance = tessivar::read_performance(data, bytes.size());
    } catch (const tessivar::Error& e) {
      std::printf("%-44s refused: %s\n", name.c_str(), e.what());
      continue;
    }
    const tessivar::SoundingNotes sounding =
        tessivar::sounding_notes(performance, tessivar::BendMap(performance));
    const std::int64_t held = sounding.pedal_holds;
    if (sounding.changed) performance = *sounding.changed;
    // A song past 127 orders is cut short by the driver (the size warning says so), and an
    // arranged song that would pass them ends at the last bar that fits (its warning says so):
    // it is scored over the part the driver plays. An arranged song starts with the bar of its
    // first note, at the file's report.start_seconds.
    const std::size_t stored = conversion.module.orders[0].size();
    const std::size_t plays = tessivar::songfile::orders_played(stored);
    const double start = conversion.report.start_seconds;
    bool ends_early = false;
    for (const std::string& w : conversion.report.warnings) {
      ends_early |= w.find("orders the driver plays: it ends with bar") != std::string::npos;
    }
    if (plays < stored || ends_early) {
      const double cut = start + tessivar::player::perform(conversion.module).duration;
      auto& notes = performance.notes;
      notes.erase(
          std::remove_if(notes.begin(), notes.end(),
                         [&](const auto& n) { return performance.seconds(n.start_tick) >= cut; }),
          notes.end());
      // A note sounding at the cut is heard to end there.
      std::int64_t low = 0, high = 0;
      for (const auto& n : notes) high = std::max<std::int64_t>(high, n.end_tick);
      while (low < high) {
        const std::int64_t mid = low + (high - low) / 2;
        if (performance.seconds(mid) < cut) {
          low = mid + 1;
        } else {
          high = mid;
        }
      }
      for (auto& n : notes) n.end_tick = std::min<std::int64_t>(n.end_tick, low) & n.MAX_NOTE_TICK;
      std::printf("%-44s the driver plays %zu of %zu orders: scored to %.1f s\n", name.c_str(),
                  plays, stored, cut);
    }
    std::vector<quality::HeardNote> heard = quality::play(conversion.module);
    for (auto& h : heard) {
      h.start += start;
      h.end += start;
    }
    const quality::Score s = quality::score(performance, heard);
    int loudest = 0;    // of the pulse channels
    std::set<int> kit;  // noise notes: each kit piece has its own
    for (const auto& h : heard) {
      if (h.channel < 2) loudest = std::max(loudest, h.volume);
      if (h.channel == 3) kit.insert(h.code);
    }
    most_kit_pieces = std::max(most_kit_pieces, kit.size());
    if (held > 0 && s.notes > 0) pedal_whole.push_back(s.whole_ratio());
    if (s.notes > 0) {
      onset_ratio.push_back(s.onset_ratio());
      precision.push_back(s.onset_precision());
      whole_ratio.push_back(s.whole_ratio());
    }
    if (s.notes >= 100) {
      long_onset.push_back(s.onset_ratio());
      long_precision.push_back(s.onset_precision());
      long_whole.push_back(s.whole_ratio());
    }
    if (s.drums > 0) drum_recall.push_back(s.drum_recall());
    for (const quality::PartChannels& part : quality::part_channels(performance, heard)) {
      if (part.most_at_once <= 2 && part.heard >= 20) {
        line_one.push_back(part.one_channel());
        line_alone.push_back(part.alone_one_channel());
      }
      if (part.named_melody) {
        melody_kept.push_back(part.kept());
        melody_one.push_back(part.one_channel());
      }
      if (verbose) {
        std::printf(
            "    part %d %s: %lld notes at most %d at once, %lld heard (P1 %lld, P2 %lld, "
            "W %lld), %.3f on one channel; not doubled %lld heard, %.3f on one channel\n",
            part.number, part.name.c_str(), static_cast<long long>(part.notes), part.most_at_once,
            static_cast<long long>(part.heard), static_cast<long long>(part.on[0]),
            static_cast<long long>(part.on[1]), static_cast<long long>(part.on[2]),
            part.one_channel(), static_cast<long long>(part.alone_heard), part.alone_one_channel());
      }
    }
    drums_on_pitched += s.drums_on_pitched;
    std::printf("%-44s %6lld %6.3f %6.3f %6.3f %6.3f %6.3f %6.3f %5d %5lld %4d %4zu\n",
                name.c_str(), static_cast<long long>(s.notes), s.onset_recall(),
                s.notes ? s.onset_limit / static_cast<double>(s.notes) : 1.0, s.onset_ratio(),
                s.onset_precision(), s.whole_ratio(), s.drum_recall(),
                conversion.report.rows_per_beat, static_cast<long long>(held), loudest, kit.size());
    if (fit) {
      const tessivar::songfile::ExportSize size =
          tessivar::songfile::export_size(conversion.module);
      const bool fits = size.fits_one_bank() && size.orders_fit();
      ++songs;
      if (fits && s.onset_ratio() >= 0.90) ++fitted;
      std::printf("    %zu bytes, %zu orders: %s, onsets %.3f of the limit\n", size.bytes,
                  size.orders, fits ? "fits one bank" : "does not fit", s.onset_ratio());
      for (const std::string& trade : conversion.report.fit) {
        std::printf("    fit: %s\n", trade.c_str());
      }
    }
    if (verbose) {
      std::printf("    ends missed: %lld cut for a new onset, %lld short, %lld long\n",
                  static_cast<long long>(s.ends_taken), static_cast<long long>(s.ends_short),
                  static_cast<long long>(s.ends_long));
      for (std::size_t i = 0; i < s.unmatched.size() && i < 12; ++i) {
        const auto& u = s.unmatched[i];
        std::printf("    heard, not in the file: pitch %d at %.3f-%.3f s\n", u.code, u.start,
                    u.end);
      }
    }
  }
  const double med_onset = median(onset_ratio), worst_onset = worst(onset_ratio);
  const double med_precision = median(precision), med_whole = median(whole_ratio);
  const double med_drums = median(drum_recall), worst_drums = worst(drum_recall);
  std::printf(
      "\nonset recall / limit: median %.3f, worst %.3f\nonset precision: median %.3f\n"
      "onset-and-offset recall / limit: median %.3f\npercussion recall: median %.3f, worst "
      "%.3f\ndrum hits on pitched channels: %lld\n",
      med_onset, worst_onset, med_precision, med_whole, med_drums, worst_drums,
      static_cast<long long>(drums_on_pitched));
  std::printf(
      "pieces of 100 notes or more (%zu): onset recall / limit median %.3f, worst %.3f; "
      "precision median %.3f; onset-and-offset / limit median %.3f, worst %.3f\n",
      long_onset.size(), median(long_onset), worst(long_onset), median(long_precision),
      median(long_whole), worst(long_whole));
  std::printf(
      "files with pedal-held notes (%zu): onset-and-offset recall / limit median %.3f, worst "
      "%.3f\nmost distinct kit pieces (noise notes) in one song: %zu\n",
      pedal_whole.size(), median(pedal_whole), worst(pedal_whole), most_kit_pieces);
  const auto whole_lines = static_cast<std::size_t>(
      std::count_if(line_one.begin(), line_one.end(), [](double r) { return r >= 0.95; }));
  const auto whole_alone = static_cast<std::size_t>(
      std::count_if(line_alone.begin(), line_alone.end(), [](double r) { return r >= 0.95; }));
  std::printf(
      "lines (parts of at most two notes at once, 20 heard): %zu of %zu keep 0.95 of their "
      "notes on one channel, median %.3f, worst %.3f\n  counting only the notes no other part "
      "doubles in unison: %zu of %zu, median %.3f, worst %.3f\nparts named as the melody (%zu): "
      "notes heard median %.3f, on one channel median %.3f\n",
      whole_lines, line_one.size(), median(line_one), worst(line_one), whole_alone,
      line_alone.size(), median(line_alone), worst(line_alone), melody_kept.size(),
      median(melody_kept), median(melody_one));
  if (fit) {
    std::printf(
        "fit one bank with at most 127 orders, keeping 0.90 of the onset limit: %zu of %zu\n",
        fitted, songs);
  }
  if (!check) return 0;
  bool ok = true;
  const auto require = [&](bool pass, const char* what) {
    if (!pass) std::printf("FAILED: %s\n", what);
    ok = ok && pass;
  };
  if (fit) {
    // Fitting trades some of the music on purpose: the songs that fit are held to 0.90.
    require(4 * fitted >= 3 * songs, "three in four songs fit one bank, keeping 0.90");
    return ok ? 0 : 1;
  }
  if (by_notes || plain) {
    require(med_onset >= 0.97, "median onset recall at least 0.97 of the limit");
    require(worst_onset >= 0.85, "worst onset recall at least 0.85 of the limit");
  } else {
    // Lines keep their channels: fewer onsets than note by note, held to what a line-first
    // allocator does and better.
    require(med_onset >= (arpeggio ? 0.95 : 0.80),
            arpeggio ? "median onset recall at least 0.95 of the limit"
                     : "median onset recall at least 0.80 of the limit");
    require(worst_onset >= 0.5, "worst onset recall at least 0.5 of the limit");
    // The aim is three lines in four; this floor (0.61 is reached over the sample folder, 0.58
    // with arpeggios) guards against regressions. The measure counts a note on every channel that
    // sounds its pitch, so a part that an ensemble doubles in unison is heard on its partners'
    // channels too while its own channel plays a more salient line (the misses in the orchestral
    // scores are written wholly on one channel but for the timpani's rolls, split as chords, and
    // a clarinet's two voices), and a part that plays a tune over its own bass in one track is
    // two lines on two channels by design.
    const std::size_t floor = arpeggio ? 57 : 60;
    require(100 * whole_lines >= floor * line_one.size(),
            arpeggio ? "at least 0.57 of the lines keep 0.95 of their notes on one channel"
                     : "at least 0.60 of the lines keep 0.95 of their notes on one channel");
    require(median(line_one) >= 0.97, "the median line keeps 0.97 of its notes on one channel");
    // Where the part itself is placed: over the notes nobody doubles, three lines in four.
    require(100 * whole_alone >= 75 * line_alone.size(),
            "three in four lines keep 0.95 of the notes nobody doubles on one channel");
    require(median(melody_kept) >= 0.95, "parts named as the melody keep 0.95 of their notes");
    require(median(melody_one) >= 0.95,
            "parts named as the melody keep 0.95 of their notes on one channel");
  }
  require(med_precision >= 0.98, "median onset precision at least 0.98");
  require(med_whole >= 0.85, "median onset-and-offset recall at least 0.85 of the limit");
  if (by_notes || plain) {
    // Note by note, a held note's channel is taken last; a line's next note ends its own.
    require(median(pedal_whole) >= 0.85,
            "median onset-and-offset recall of the files with pedal-held notes at least 0.85 of "
            "the limit");
    require(worst(pedal_whole) >= 0.6,
            "worst onset-and-offset recall of the files with pedal-held notes at least 0.6 of the "
            "limit");
  }
  require(med_drums >= 0.95, "median percussion recall at least 0.95");
  require(worst_drums >= 0.90, "worst percussion recall at least 0.90");
  require(drums_on_pitched == 0, "no drum hit on a pitched channel");
  return ok ? 0 : 1;
}
