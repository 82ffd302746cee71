// The parts of a file and the user's map in the arranged conversion, played as the driver plays
// the song: which part sounds on which channel, with which sound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "arranged/parts.h"
#include "base/error.h"
#include "conversion/conversion.h"
#include "midi/midi_file.h"
#include "midi/parts.h"
#include "midi/performance.h"
#include "player/timeline.h"
#include "quality/heard.h"
#include "report/report.h"
#include "settings/choices.h"
#include "settings/part_map.h"
#include "songfile/song.h"
#include "support/midi_builder.h"

namespace tessivar {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;

constexpr double TICK = 1 / 59.7275;

std::vector<FilePart> parts_of(const midi::File& file, const ConversionSettings& cfg = {}) {
  const std::string bytes = file.bytes();
  return file_parts(read_performance(midi::data(bytes), bytes.size()), cfg);
}

Conversion arranged(const midi::File& file, const std::string& map, ConversionSettings cfg = {}) {
  cfg.arrange = true;
  cfg.part_map = parse_part_map(map);
  const std::string bytes = file.bytes();
  return convert_midi(midi::data(bytes), bytes.size(), cfg);
}

std::vector<quality::HeardNote> heard_on(const songfile::Module& m, int channel) {
  std::vector<quality::HeardNote> out;
  for (const auto& n : quality::play(m)) {
    if (n.channel == channel) out.push_back(n);
  }
  return out;
}

// The four parts' notes as the file performs them: start in seconds and pitch, by start.
struct Written {
  double start;
  int pitch;
};
std::vector<Written> written(const midi::File& file, int track) {
  const std::string bytes = file.bytes();
  const Performance p = read_performance(midi::data(bytes), bytes.size());
  std::vector<Written> out;
  for (const PerformedNote& n : p.notes) {
    if (n.track == track) out.push_back({p.seconds(n.start_tick), static_cast<int>(n.pitch)});
  }
  return out;
}

TEST(Parts, FourPartsWithNamesProgramsRangesAndTheAutomaticChannels) {
  const std::vector<FilePart> parts = parts_of(midi::four_parts());
  ASSERT_EQ(parts.size(), 4u);
  const struct {
    const char* name;
    int channel;
    const char* program;
    std::int64_t notes;
    int low, high, at_once;
    const char* role;
  } expected[] = {
      {"Melody", 0, "Flute", 16, 72, 81, 1, "melody"},
      {"Chords", 1, "Acoustic Grand Piano", 24, 57, 67, 3, "harmony"},
      {"Bass", 2, "Electric Bass (finger)", 16, 29, 43, 1, "bass"},
      {"Drums", 3, "Acoustic Grand Piano", 32, 36, 42, 1, "harmony"},
  };
  for (std::size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    const FilePart& p = parts[i];
    EXPECT_EQ(p.number, static_cast<int>(i) + 1);
    EXPECT_EQ(p.track, static_cast<int>(i));
    EXPECT_EQ(p.name, expected[i].name);
    EXPECT_EQ(p.channel, expected[i].channel);
    EXPECT_EQ(p.program_name, expected[i].program);
    EXPECT_EQ(p.notes, expected[i].notes);
    EXPECT_EQ(p.low, expected[i].low);
    EXPECT_EQ(p.high, expected[i].high);
    EXPECT_EQ(p.most_at_once, expected[i].at_once);
    EXPECT_EQ(p.role, expected[i].role);
    // Drums on MIDI channel 4 are not drums to the automatic arrangement: nothing on Noise.
    EXPECT_EQ(p.automatic_kept[3], 0);
    std::int64_t placed = 0;
    for (const std::int64_t n : p.automatic_kept) placed += n;
    EXPECT_LE(placed, p.notes);
  }
  // The channel that plays most of each part, as the automatic arrangement shares them out: by
  // lines, the three that never rest keep their channels and the fourth gives way; note by note,
  // each part has some channel.
  ConversionSettings by_notes;
  by_notes.voices = VoiceMode::notes;
  const std::vector<FilePart> notes = parts_of(midi::four_parts(), by_notes);
  const PartChannel lines_expected[] = {PartChannel::pulse1, PartChannel::pulse2, PartChannel::wave,
                                        PartChannel::off};
  const PartChannel notes_expected[] = {PartChannel::pulse1, PartChannel::pulse2, PartChannel::wave,
                                        PartChannel::wave};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(parts[i].automatic, lines_expected[i]) << i;
    EXPECT_EQ(notes[i].automatic, notes_expected[i]) << i;
  }
}

// A part's range is its lowest and highest pitch, at the ends of the MIDI range and on either side
// of pitch 64 too.
TEST(Parts, EachPartsRangeIsItsLowestAndHighestPitch) {
  const struct {
    std::vector<std::int64_t> pitches;
    int low, high;
  } cases[] = {{{0}, 0, 0},        {{127}, 127, 127},
               {{64, 63}, 63, 64}, {{127, 0, 60}, 0, 127},
               {{65, 66}, 65, 66}, {{62, 61, 62}, 61, 62}};
  for (const auto& c : cases) {
    Performance performance;
    for (std::size_t i = 0; i < c.pitches.size(); ++i) {
      const int tick = static_cast<int>(i) * 10;
      performance.notes.push_back({tick, c.pitches[i] & 127, 0, tick + 10, 100, 0});
    }
    const std::vector<Part> parts = find_parts(performance);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].low, c.low) << c.pitches.front();
    EXPECT_EQ(parts[0].high, c.high) << c.pitches.front();
  }
}

TEST(Parts, ADrumPartOnChannelTenIsOnNoiseAutomatically) {
  midi::File f(96);
  f.track()
      .note_on(0, 60, 100, 0)
      .note_off(96, 60, 64, 0)
      .note_on(0, 38, 100, 9)
      .note_off(24, 38, 64, 9);
  const std::vector<FilePart> parts = parts_of(f);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[1].automatic, PartChannel::noise);
  EXPECT_EQ(parts[1].automatic_kept[3], 1);
}

// Three parts whose notes interleave in time (two tracks, one with a drum channel): every note
// is shared out to the part of its own track and channel, and the pitched list holds the notes
// that are not drums, in start order.
TEST(Parts, EachNoteIsSharedOutToThePartOfItsTrackAndChannel) {
  midi::File f(96);
  f.track()
      .note_on(0, 60, 100, 0)
      .note_on(0, 38, 100, 9)
      .note_off(48, 38, 64, 9)
      .note_off(48, 60, 64, 0)
      .note_on(0, 62, 100, 0)
      .note_off(96, 62, 64, 0);
  f.track()
      .note_on(24, 48, 100, 3)
      .note_off(96, 48, 64, 3)
      .note_on(0, 50, 100, 3)
      .note_off(24, 50, 64, 3);
  const std::string bytes = f.bytes();
  const Performance performance = read_performance(midi::data(bytes), bytes.size());
  const Parts parts = split_parts(performance);
  ASSERT_EQ(parts.list.size(), 3u);
  ASSERT_EQ(parts.part_of.size(), performance.notes.size());
  std::vector<std::uint32_t> pitched;
  for (std::uint32_t i = 0; i < performance.notes.size(); ++i) {
    const PerformedNote& n = performance.notes[i];
    const Part& part = parts.list[parts.part_of[i]];
    EXPECT_EQ(part.track, n.track) << "note " << i;
    EXPECT_EQ(part.channel, n.channel) << "note " << i;
    if (!n.is_drum()) pitched.push_back(i);
  }
  EXPECT_EQ(parts.pitched, pitched);
  EXPECT_EQ(pitched.size(), 4u);
}

TEST(PartsMapped, EachPartPlaysEveryNoteOnItsChannelAsHeardAndDrumsReachTheKit) {
  const midi::File f = midi::four_parts();
  const Conversion c = arranged(f, "Melody=pulse1,Chords=pulse2,3=wave,Drums=noise");
  for (int channel = 0; channel < 3; ++channel) {
    SCOPED_TRACE(channel);
    const auto notes = written(f, channel);
    const auto heard = heard_on(c.module, channel);
    ASSERT_EQ(heard.size(), notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
      EXPECT_NEAR(heard[i].start, notes[i].start, TICK);
      // One transposition for the whole part: the channel's octave.
      EXPECT_EQ(heard[i].code - notes[i].pitch, heard[0].code - notes[0].pitch);
    }
  }
  const auto hits = heard_on(c.module, 3);
  const auto drums = written(f, 3);
  ASSERT_EQ(hits.size(), drums.size());
  for (std::size_t i = 0; i < hits.size(); ++i) EXPECT_NEAR(hits[i].start, drums[i].start, TICK);
  using Count = std::pair<std::string, std::int64_t>;
  EXPECT_THAT(c.report.drums, testing::UnorderedElementsAre(Count{"Kick", 8}, Count{"Snare", 8},
                                                            Count{"Closed hi-hat", 16}));
  EXPECT_EQ(c.report.drum_hits, 32);
  EXPECT_EQ(c.report.notes, 56);
  ASSERT_EQ(c.report.parts.size(), 4u);
  for (std::size_t p = 0; p < 4; ++p) {
    EXPECT_EQ(c.report.parts[p].kept[p], c.report.parts[p].notes);
    EXPECT_EQ(c.report.parts[p].dropped(), 0);
  }
  EXPECT_THAT(
      report_text(c.report),
      HasSubstr("  part 4 Drums (noise, drums): 32 notes, 32 kept (Noise 32), 0 dropped\n"));
}

TEST(PartsMapped, AutomaticForEveryPartIsTheAutomaticArrangement) {
  const midi::File f = midi::four_parts();
  const auto bytes = [&](const std::string& map) {
    return songfile::module_bytes(arranged(f, map).module);
  };
  EXPECT_EQ(bytes("1=auto,2=auto,Bass=auto,Drums=auto"), bytes(""));
  EXPECT_FALSE(arranged(f, "").report.mapped);
}

TEST(PartsMapped, AutomaticPartsFillOnlyTheChannelsNoPartIsMappedTo) {
  const midi::File f = midi::four_parts();
  // Melody and chords share Pulse 1: the higher of a row plays, the chord tones between the
  // melody's onsets too. Bass and the drums (pitched, as auto) fill Pulse 2 and Wave.
  const Conversion c = arranged(f, "Melody=pulse1,Chords=pulse1");
  const auto melody = written(f, 0);
  const auto chords = written(f, 1);
  std::vector<double> onsets;
  for (const auto& n : melody) onsets.push_back(n.start);
  for (const auto& n : chords) {
    if (std::none_of(melody.begin(), melody.end(),
                     [&](const Written& m) { return std::abs(m.start - n.start) < 0.01; })) {
      onsets.push_back(n.start);
    }
  }
  EXPECT_EQ(heard_on(c.module, 0).size(), onsets.size());
  EXPECT_EQ(c.report.parts[0].kept[0], 16);
  EXPECT_EQ(c.report.parts[1].kept[0] + c.report.parts[1].dropped(), 24);
  for (std::size_t p = 2; p < 4; ++p) {
    EXPECT_EQ(c.report.parts[p].kept[0], 0) << p;
    EXPECT_GT(c.report.parts[p].kept[1] + c.report.parts[p].kept[2], 0) << p;
  }
  // Off: the part is gone, the others are as the map says.
  const Conversion off = arranged(f, "Chords=off,Drums=off");
  EXPECT_EQ(off.report.parts[1].dropped(), 24);
  EXPECT_EQ(off.report.parts[3].dropped(), 32);
  EXPECT_EQ(heard_on(off.module, 3).size(), 0u);
}

// The duty instrument a channel plays its first note with.
const songfile::Instrument& first_instrument(const songfile::Module& m, std::size_t channel) {
  for (const std::int64_t index : m.orders[channel]) {
    for (const auto& cell : m.patterns[static_cast<std::size_t>(index - 1)]) {
      if (cell.note == songfile::EMPTY_NOTE) continue;
      const auto& bank = channel == 2 ? m.wave_instruments : m.duty_instruments;
      return bank.at(cell.instrument - 1u);
    }
  }
  throw Error("no note");
}

TEST(PartsMapped, SoundsComeFromTheProgramOrTheUsersChoice) {
  const midi::File f = midi::four_parts();
  const Conversion c = arranged(f, "Melody=pulse1,Chords=pulse2,Bass=wave");
  // Flute holds, the piano fades; the bass gets a round wave rather than the song's sine.
  const auto& flute = first_instrument(c.module, 0);
  const auto& piano = first_instrument(c.module, 1);
  EXPECT_EQ(flute.volume_sweep_change, 0);
  EXPECT_EQ(piano.volume_sweep_direction, 1);
  EXPECT_GT(piano.volume_sweep_change, 0);
  EXPECT_EQ(c.module.waves[static_cast<std::size_t>(first_instrument(c.module, 2).wave_index)],
            wave_shape("Triangle"));
  EXPECT_EQ(c.module.waves[0], wave_shape("Sine"));

  // The piano's fade as heard: Pulse 2's level falls while the first chord tone sounds.
  player::Timeline timeline(c.module);
  int first = -1;
  int last = -1;
  while (timeline.next() && timeline.time() < 0.24) {
    const int level = timeline.apu().level(1);
    if (first < 0 && level > 0) first = level;
    if (first >= 0) last = level;
  }
  EXPECT_GT(first, 0);
  EXPECT_LT(last, first);

  const Conversion chosen =
      arranged(f, "Melody=pulse1:duty=12.5%,Chords=pulse2:duty=75%,Bass=wave:shape=organ");
  EXPECT_EQ(first_instrument(chosen.module, 0).duty, 0);
  EXPECT_EQ(first_instrument(chosen.module, 1).duty, 3);
  EXPECT_EQ(
      chosen.module.waves[static_cast<std::size_t>(first_instrument(chosen.module, 2).wave_index)],
      wave_shape("Organ"));
}

TEST(PartsMapped, AnOctaveMovesThePartAlone) {
  const midi::File f = midi::four_parts();
  const auto up = heard_on(arranged(f, "Melody=pulse1:octave=1,Chords=pulse2").module, 0);
  const auto plain = heard_on(arranged(f, "Melody=pulse1,Chords=pulse2").module, 0);
  ASSERT_EQ(up.size(), plain.size());
  for (std::size_t i = 0; i < up.size(); ++i) EXPECT_EQ(up[i].code, plain[i].code + 12);
}

TEST(PartsMapped, RefusesAMapTheFileDoesNotFit) {
  midi::File f = midi::four_parts();
  f.track().name(0, "Bass").note_on(0, 40, 100, 5).note_off(96, 40, 64, 5);
  const struct {
    const char* map;
    const char* message;
  } cases[] = {
      {"Flute=pulse1",
       "no part \"Flute\" in this file (its parts: 1 \"Melody\", 2 \"Chords\", 3 \"Bass\", 4 "
       "\"Drums\", 5 \"Bass\")"},
      {"9=wave", "no part \"9\" in this file"},
      {"bass=wave", "part name \"bass\" names parts 3, 5: give their numbers"},
      {"1=pulse1,melody=wave", "part 1 is mapped twice, as \"1\" and as \"melody\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    EXPECT_THAT([&] { arranged(f, c.map); }, ThrowsMessage<Error>(HasSubstr(c.message)));
  }
}

// Every real file: the parts hold every note the arranged conversion reads, and a map of each
// part onto the channel the automatic arrangement gave most of it accounts for all of them.
TEST(PartsReal, CountsMatchTheNotesTheConversionReads) {
  const char* dir = std::getenv("TESSIVAR_MIDI_DIR");
  if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "TESSIVAR_MIDI_DIR is not set";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".mid") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::vector<FilePart> parts;
    Performance performance;
    try {
      performance = read_performance(entry.path());
      parts = file_parts(entry.path(), ConversionSettings{});
    } catch (const Error&) {
      continue;  // refused files are the reader's tests
    }
    if (parts.empty()) continue;  // a file without notes is the reader's test
    ++files;
    std::int64_t total = 0;
    for (const FilePart& p : parts) total += p.notes;
    EXPECT_EQ(total, static_cast<std::int64_t>(performance.notes.size()));
    ConversionSettings cfg;
    cfg.arrange = true;
    std::string map;
    for (const FilePart& p : parts) {
      map += (map.empty() ? "" : ",") + std::to_string(p.number) + "=" +
             std::string(part_channel_name(p.automatic));
    }
    cfg.part_map = parse_part_map(map);
    const Conversion mapped = convert_midi(entry.path(), cfg);
    std::int64_t kept = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const PartReport& r = mapped.report.parts[i];
      EXPECT_EQ(r.notes, parts[i].notes);
      EXPECT_GE(r.dropped(), 0);
      for (const std::int64_t k : r.kept) kept += k;
    }
    std::int64_t on_channels = 0;
    for (const auto& ch : mapped.report.channels) on_channels += ch.kept;
    EXPECT_EQ(kept, on_channels);
    // Each part on one channel: its notes are heard on that channel only.
    for (std::size_t i = 0; i < parts.size(); ++i) {
      int channels = 0;
      for (const std::int64_t k : mapped.report.parts[i].kept) channels += k > 0 ? 1 : 0;
      EXPECT_LE(channels, 1) << "part " << i + 1;
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace tessivar
