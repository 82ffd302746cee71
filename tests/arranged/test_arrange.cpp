#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "arranged/drums.h"
#include "base/error.h"
#include "conversion/conversion.h"
#include "midi/midi_file.h"
#include "plain/build_song.h"
#include "plain/extract_notes.h"
#include "player/render.h"
#include "quality/heard.h"
#include "quality/score.h"
#include "support/midi_builder.h"

namespace tessivar {
namespace {

using songfile::Cell;
using songfile::Effect;
using testing::HasSubstr;
using testing::ThrowsMessage;

constexpr double TICK = 1 / 59.7275;

Conversion arranged(const midi::File& file, ConversionSettings cfg = {}) {
  cfg.arrange = true;
  const std::string bytes = file.bytes();
  return convert_midi(midi::data(bytes), bytes.size(), cfg);
}

// The cells of one channel in play order.
std::vector<Cell> column(const songfile::Module& m, std::size_t channel) {
  std::vector<Cell> cells;
  for (const std::int64_t index : m.orders[channel]) {
    const auto& pattern = m.patterns[static_cast<std::size_t>(index - 1)];
    cells.insert(cells.end(), pattern.begin(), pattern.end());
  }
  return cells;
}

// The highest note an arpeggio reaches: each 0xy step over the note its channel last played.
int highest_arpeggio_note(const songfile::Module& m) {
  int highest = -1;
  for (std::size_t c = 0; c < 3; ++c) {
    int note = -1;
    for (const Cell& cell : column(m, c)) {
      if (cell.note != songfile::EMPTY_NOTE) note = cell.note;
      if (cell.effect == Effect::arpeggio && cell.param != 0 && note >= 0) {
        highest = std::max(highest, note + std::max(cell.param >> 4, cell.param & 15));
      }
    }
  }
  return highest;
}

std::vector<quality::HeardNote> heard_on(const songfile::Module& m, int channel) {
  std::vector<quality::HeardNote> out;
  for (const auto& n : quality::play(m)) {
    if (n.channel == channel) out.push_back(n);
  }
  return out;
}

TEST(Arrange, FollowsTempoChangesWithinOneTickAndKeepsTheStartingSpeedInRange) {
  // Quarter notes: 8 beats at 150 BPM, 8 at 70, 8 at 200; a tempo the vertical blank cannot
  // count in whole ticks per row anywhere.
  midi::File f(96);
  auto& t = f.track();
  t.tempo(0, 400000);
  for (int beat = 0; beat < 24; ++beat) {
    if (beat == 8) t.tempo(0, 857143);
    if (beat == 16) t.tempo(0, 300000);
    t.note_on(0, 60 + beat % 12, 100).note_off(96, 60 + beat % 12);
  }
  for (const bool timer : {false, true}) {
    SCOPED_TRACE(timer ? "timer" : "vertical blank");
    ConversionSettings cfg;
    cfg.tempo = timer ? TempoMode::timer : TempoMode::exact;
    const Conversion c = arranged(f, cfg);
    EXPECT_EQ(c.module.timer_tempo, timer);
    EXPECT_GE(c.module.ticks_per_row, 1);
    EXPECT_LE(c.module.ticks_per_row, 20);
    const double tick =
        timer ? (256.0 - static_cast<double>(c.module.timer_divider)) / 4096.0 : TICK;
    const auto notes = heard_on(c.module, 0);
    ASSERT_EQ(notes.size(), 24u);
    double seconds = 0;
    for (int beat = 0; beat < 24; ++beat) {
      SCOPED_TRACE(beat);
      EXPECT_NEAR(notes[static_cast<std::size_t>(beat)].start, seconds, tick);
      seconds += beat < 8 ? 0.4 : beat < 16 ? 0.857143 : 0.3;
    }
    EXPECT_LT(std::abs(c.report.tempo_error_percent), 0.5);
    EXPECT_LE(c.report.max_drift_ticks, 0.5 + 1e-9);
  }
}

TEST(Arrange, CutsANoteWhereItEndsBeforeTheNextAndDelaysOnsetsBetweenRows) {
  midi::File f(480);
  f.track()
      .tempo(0, 500000)
      .note_on(0, 72, 100)
      .note_off(200, 72)      // 0.208 s: inside row 1 (rows of a sixteenth, 0.125 s)
      .note_on(760, 74, 100)  // 1.0 s: on a row
      .note_off(480, 74)      // 1.5 s
      .note_on(100, 76, 100)  // 1.604 s: between rows
      .note_off(380, 76);
  const Conversion c = arranged(f);
  const auto notes = heard_on(c.module, 0);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_NEAR(notes[0].end, 200 / 960.0, TICK);
  EXPECT_NEAR(notes[1].start, 1.0, TICK);
  EXPECT_NEAR(notes[1].end, 1.5, TICK);
  EXPECT_NEAR(notes[2].start, 1.5 + 100 / 960.0, TICK);
  // Each cut and delay is one the driver honours: its ticks below the row's.
  std::int64_t speed = c.module.ticks_per_row;
  std::array<std::vector<Cell>, 4> cells;
  for (std::size_t ch = 0; ch < 4; ++ch) cells[ch] = column(c.module, ch);
  int cuts = 0, delays = 0;
  for (std::size_t r = 0; r < cells[0].size(); ++r) {
    for (const auto& col : cells) {
      if (col[r].effect == Effect::set_speed) speed = col[r].param;
    }
    for (const auto& col : cells) {
      if (col[r].effect == Effect::note_cut) {
        ++cuts;
        EXPECT_LT(col[r].param, speed);
      }
      if (col[r].effect == Effect::note_delay) {
        ++delays;
        EXPECT_GT(col[r].param, 0);
        EXPECT_LT(col[r].param, speed);
      }
    }
  }
  // The last note ends with the song, on the bar line: no cut needed there.
  EXPECT_GE(cuts, 2);
  EXPECT_EQ(delays, 1);
}

TEST(Arrange, DrumsGoToTheNoiseChannelOnlyWithAKitInstrumentEach) {
  midi::File f(96);
  auto& t = f.track();
  for (int beat = 0; beat < 8; ++beat) {
    t.note_on(0, beat % 2 == 0 ? 36 : 38, 110, 9).note_on(0, 42, 80, 9).note_on(0, 60, 90, 0);
    t.note_off(48, 36, 0, 9).note_off(0, 38, 0, 9).note_off(0, 42, 0, 9).note_off(48, 60, 0, 0);
  }
  const Conversion c = arranged(f);
  for (std::size_t ch = 0; ch < 3; ++ch) {
    for (const Cell& cell : column(c.module, ch)) {
      if (cell.note != songfile::EMPTY_NOTE) {
        EXPECT_EQ(cell.note, 60 - (ch < 2 ? 36 : 24));  // the written pitch
      }
    }
  }
  std::vector<Cell> hits;
  for (const Cell& cell : column(c.module, 3)) {
    if (cell.note != songfile::EMPTY_NOTE) hits.push_back(cell);
  }
  // One hit per row: the kick or snare wins over the hi-hat struck with it.
  ASSERT_EQ(hits.size(), 8u);
  EXPECT_NE(hits[0].instrument, hits[1].instrument);
  EXPECT_LT(hits[0].note, hits[1].note);  // the kick lower than the snare
  const auto& kick = c.module.noise_instruments[hits[0].instrument - 1];
  EXPECT_EQ(kick.volume_sweep_direction, 1);  // it decays
  EXPECT_GT(kick.volume_sweep_change, 0);
  EXPECT_EQ(c.report.channels[3].kept, 8);
  EXPECT_EQ(c.report.channels[3].dropped_row, 8);
  EXPECT_EQ(c.report.drum_hits, 16);
  EXPECT_EQ(c.report.drums_on_pitched, 0);
}

// How a kit piece sounds when struck alone at the song's start, rendered as the driver plays it.
struct Struck {
  double energy = 0;  // sum of squares over the first 150 ms
  double onset = -1;  // seconds to the first sample past a thirtieth of full scale
  double lasts = 0;   // seconds to the last 10 ms window still at a tenth of the first's level
};

Struck strike(int key) {
  midi::File f(96);
  f.track().note_on(0, key, 100, 9).note_off(96, key, 0, 9).note_on(288, 60, 0, 0);
  const std::vector<std::int16_t> pcm = player::render(arranged(f).module);
  constexpr int RATE = 44100;
  Struck s;
  for (std::size_t i = 0; i < pcm.size() && i < RATE * 15 / 100; ++i) {
    s.energy += static_cast<double>(pcm[i]) * pcm[i];
    if (s.onset < 0 && std::abs(pcm[i]) > 32767 / 30) s.onset = static_cast<double>(i) / RATE;
  }
  constexpr std::size_t WINDOW = RATE / 100;
  double first = -1;
  for (std::size_t w = 0; w + WINDOW <= pcm.size(); w += WINDOW) {
    double sum = 0;
    for (std::size_t i = w; i < w + WINDOW; ++i) sum += static_cast<double>(pcm[i]) * pcm[i];
    if (first < 0 && sum > 0) first = sum;
    if (first > 0 && sum >= first / 100) s.lasts = static_cast<double>(w + WINDOW) / RATE;
  }
  return s;
}

TEST(Arrange, EveryGeneralMidiDrumKeyStruckAloneIsHeardAtOnceAndForAsLongAsItsPiece) {
  // How long each kind of piece rings, in seconds: a closed hi-hat a tick, a crash a second.
  const std::map<DrumShape, std::pair<double, double>> rings = {
      {DrumShape::kick, {0.1, 0.4}},    {DrumShape::snare, {0.1, 0.4}},
      {DrumShape::tick, {0.02, 0.1}},   {DrumShape::open, {0.3, 0.8}},
      {DrumShape::cymbal, {0.8, 2.0}},  {DrumShape::ride, {0.3, 1.0}},
      {DrumShape::tom, {0.2, 0.6}},     {DrumShape::tuned, {0.05, 0.3}},
      {DrumShape::bright, {0.03, 0.2}},
  };
  std::map<int, Struck> struck;
  std::vector<double> energies;
  for (int key = 35; key <= 81; ++key) {
    struck[key] = strike(key);
    energies.push_back(struck[key].energy);
  }
  std::nth_element(energies.begin(), energies.begin() + energies.size() / 2, energies.end());
  const double median = energies[energies.size() / 2];
  ASSERT_GT(median, 0);
  for (const auto& [key, s] : struck) {
    const Drum drum = drum_for(key);
    SCOPED_TRACE("key " + std::to_string(key) + " " + std::string(drum_name(drum)));
    EXPECT_GE(s.energy, median / 10);
    EXPECT_GE(s.onset, 0);
    EXPECT_LE(s.onset, 0.005);
    const auto [shortest, longest] = rings.at(drum_shape(drum));
    EXPECT_GE(s.lasts, shortest);
    EXPECT_LE(s.lasts, longest);
  }
}

TEST(Arrange, EveryChannelSoundsTheWrittenPitchAndTheOctaveSettingShiftsFromIt) {
  // A D3 alone, then a chord: the bass of it lands on Wave.
  midi::File f(96);
  auto& t = f.track();
  t.note_on(0, 50, 100).note_off(96, 50);
  for (int n : {50, 62, 74}) t.note_on(0, n, 100);
  for (int n : {50, 62, 74}) t.note_off(n == 50 ? 96 : 0, n);
  for (const int shift : {0, 1, -1}) {
    SCOPED_TRACE(shift);
    ConversionSettings cfg;
    cfg.arranged_p1_octave = cfg.arranged_p2_octave = cfg.arranged_wave_octave = shift;
    const Conversion c = arranged(f, cfg);
    std::vector<int> sounding;
    for (const auto& n : quality::play(c.module)) {
      sounding.push_back(quality::sounding_pitch(n.channel, n.code));
    }
    std::sort(sounding.begin(), sounding.end());
    const int up = 12 * shift;
    EXPECT_EQ(sounding, (std::vector<int>{50 + up, 50 + up, 62 + up, 74 + up}));
  }
}

TEST(Arrange, TheLoudestNoteTakesTheUsersVolumeAndTheRestKeepTheirRatioOnTheSquareCurve) {
  const struct {
    bool normalise;
    std::int64_t loudest;
    std::int64_t soft;  // a note of half the loud one's level
    std::int64_t loud;
  } cases[] = {
      {true, 15, 4, 15},  // 15 x 0.25, the loud note at 15 though the file peaks at 64
      {true, 10, 3, 10},
      {false, 15, 1, 4},  // absolute: 64/127 squared is 0.25
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.loudest) + (k.normalise ? " normalised" : " absolute"));
    midi::File f(96);
    f.track().note_on(0, 80, 32).note_off(96, 80).note_on(0, 80, 64).note_off(96, 80);
    ConversionSettings cfg;
    cfg.p1_volume = k.loudest;
    cfg.normalise = k.normalise;
    const Conversion c = arranged(f, cfg);
    std::vector<std::int64_t> volumes;
    for (const Cell& cell : column(c.module, 0)) {
      if (cell.note == songfile::EMPTY_NOTE) continue;
      ASSERT_GE(cell.instrument, 1);
      volumes.push_back(c.module.duty_instruments[cell.instrument - 1].initial_volume);
    }
    EXPECT_EQ(volumes, (std::vector<std::int64_t>{k.soft, k.loud}));
  }
}

TEST(Arrange, EveryGeneralMidiDrumReachesTheNoiseChannelAsOneOfAKitWithinFifteenInstruments) {
  midi::File f(96);
  auto& t = f.track();
  for (int key = 35; key <= 81; ++key) t.note_on(0, key, 100, 9).note_off(48, key, 0, 9);
  const Conversion c = arranged(f);
  std::set<int> notes;
  std::set<int> instruments;
  for (const Cell& cell : column(c.module, 3)) {
    if (cell.note == songfile::EMPTY_NOTE) continue;
    notes.insert(cell.note);
    instruments.insert(cell.instrument);
  }
  EXPECT_EQ(c.report.channels[3].kept, 81 - 35 + 1);
  EXPECT_GE(notes.size(), 12u);
  EXPECT_LE(*instruments.rbegin(), 15);
  // A clap, a cowbell and a tambourine are not a closed hi-hat.
  EXPECT_NE(drum_for(39), drum_for(42));
  EXPECT_NE(drum_for(56), drum_for(42));
  EXPECT_NE(drum_for(54), drum_for(42));
}

TEST(Arrange, NotesStruckUnderABendSoundBentAndABendDuringANoteMovesItWithoutARetrigger) {
  midi::File f(96);
  auto& t = f.track();
  t.message(0, 0xE0, {0, 0x7F}).note_on(0, 60, 100).note_off(96, 60);  // +2: D
  t.message(0, 0xE0, {0, 0x00}).note_on(0, 60, 100).note_off(96, 60);  // -2: A#
  t.message(0, 0xE0, {0, 0x40}).note_on(0, 60, 100);                   // a jump of a tone
  t.message(48, 0xE0, {0, 0x7F}).note_off(48, 60);
  t.message(0, 0xE0, {0, 0x40});
  const Conversion c = arranged(f);
  const auto notes = heard_on(c.module, 0);
  std::vector<int> pitches;
  for (const auto& n : notes) pitches.push_back(quality::sounding_pitch(0, n.code));
  EXPECT_EQ(pitches, (std::vector<int>{62, 58, 60, 62}));
  // The jump is a new note without an instrument: the driver changes the pitch, no trigger.
  std::vector<Cell> written;
  for (const Cell& cell : column(c.module, 0)) {
    if (cell.note != songfile::EMPTY_NOTE) written.push_back(cell);
  }
  ASSERT_EQ(written.size(), 4u);
  EXPECT_EQ(written[3].instrument, 0);
  EXPECT_EQ(c.report.bends_struck, 2);
  EXPECT_EQ(c.report.bend_moves, 1);
}

TEST(Arrange, ThePedalHoldsAReleasedNoteUntilANewOnsetNeedsItsChannel) {
  midi::File f(96);
  auto& t = f.track();
  t.message(0, 0xB0, {64, 127});
  t.note_on(0, 60, 100).note_off(24, 60);  // released at a sixteenth, held to the lift
  t.message(360, 0xB0, {64, 0});           // lift at 384
  t.note_on(0, 64, 100).note_off(96, 64);
  const Conversion c = arranged(f);
  const auto heard = quality::play(c.module);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(quality::sounding_pitch(heard[0].channel, heard[0].code), 60);
  EXPECT_NEAR(heard[0].end, 2.0, 0.03);  // 4 beats at 120 BPM
  EXPECT_EQ(c.report.pedal_holds, 1);
}

TEST(Arrange, ANewOnsetTakesATailAboutToEndElseTheNoteThatWouldSoundLongest) {
  midi::File f(96);  // 120 BPM: a beat is half a second
  f.track()          // held by the pedal on its channel until 20 s
      .control(0, 64, 127, 1)
      .note_on(0, 48, 100, 1)
      .note_off(48, 48, 64, 1)
      .control(3840 - 48, 64, 0, 1);
  f.track().note_on(0, 55, 100).note_off(768, 55);   // to 4 s
  f.track().note_on(0, 64, 100).note_off(110, 64);   // to 0.57 s
  f.track().note_on(96, 72, 100).note_off(604, 72);  // 0.5 s to 3.65 s
  f.track().note_on(384, 76, 100).note_off(96, 76);  // 2 s to 2.5 s
  ConversionSettings by_notes;  // note by note: a line of its own for each would keep them apart
  by_notes.voices = VoiceMode::notes;
  const Conversion c = arranged(f, by_notes);
  std::map<int, double> end;
  for (const auto& h : quality::play(c.module)) {
    end[quality::sounding_pitch(h.channel, h.code)] = h.end;
  }
  EXPECT_NEAR(end[64], 0.5, 0.03);  // in its last fifth when 72 comes
  EXPECT_NEAR(end[48], 2.0, 0.03);  // the longest to sound when 76 comes, all three busy
  EXPECT_NEAR(end[55], 4.0, 0.03);
  EXPECT_NEAR(end[72], 3.646, 0.03);
  EXPECT_NEAR(end[76], 2.5, 0.03);
}

TEST(Arrange, ArpeggioStepsStayWithinTheNoteTable) {
  // High chords of five: the lowest kept note goes to Wave, where note codes run an octave
  // above the pulse channels' for the same pitch, and the chord notes left out are 6 and 9
  // semitones above it, past the last note code from there.
  midi::File f(96);
  auto& t = f.track();
  for (int beat = 0; beat < 8; ++beat) {
    for (int n : {90, 93, 96, 99, 100}) t.note_on(0, n, 100);
    for (int n : {90, 93, 96, 99, 100}) t.note_off(n == 90 ? 96 : 0, n);
  }
  ConversionSettings cfg;
  cfg.arpeggio = true;
  const Conversion c = arranged(f, cfg);
  EXPECT_GT(c.report.arpeggios, 0);  // the chord is still heard, over another note
  EXPECT_GE(highest_arpeggio_note(c.module), 0);
  EXPECT_LE(highest_arpeggio_note(c.module), songfile::LAST_NOTE);
}

TEST(Arrange, ANoteSoundsItsOwnPitchAgainWhenItsArpeggioEnds) {
  // Four notes: 64, left out, rides on 60 as an arpeggio for one beat; 60 sounds on for three.
  // Whichever step the arpeggio stopped on, the rest of 60 is heard at 60.
  midi::File f(96);
  auto& t = f.track();
  for (int n : {60, 64, 67, 72}) t.note_on(0, n, 100);
  t.note_off(96, 64);
  for (int n : {60, 67, 72}) t.note_off(n == 60 ? 288 : 0, n);
  ConversionSettings cfg;
  cfg.arpeggio = true;
  const Conversion c = arranged(f, cfg);
  ASSERT_EQ(c.report.arpeggios, 1);
  int at_the_end = -1;  // the pitch heard in 60's channel at 1.9 s
  std::set<int> heard;
  for (const auto& h : quality::play(c.module)) {
    const int pitch = quality::sounding_pitch(h.channel, h.code);
    heard.insert(pitch);
    if (h.start <= 1.9 && h.end > 1.9 && (pitch == 60 || pitch == 64)) at_the_end = pitch;
  }
  EXPECT_EQ(heard, (std::set<int>{60, 64, 67, 72}));
  EXPECT_EQ(at_the_end, 60);
}

TEST(Arrange, ArpeggioStepsStayWithinTheNoteTableInRealFiles) {
  const char* dir = std::getenv("TESSIVAR_MIDI_DIR");
  if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "TESSIVAR_MIDI_DIR is not set";
  // At the written pitch, and with the wave channel an octave up, which moves its note codes
  // nearer the table's end.
  for (const std::int64_t wave_octave : {0, 1}) {
    int arpeggiated = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() != ".mid") continue;
      SCOPED_TRACE(entry.path().filename().string() + " wave octave " +
                   std::to_string(wave_octave));
      ConversionSettings cfg;
      cfg.arrange = true;
      cfg.arpeggio = true;
      cfg.arranged_wave_octave = wave_octave;
      try {
        const auto bytes = read_midi_file(entry.path());
        const Conversion c = convert_midi(bytes.data(), bytes.size(), cfg);
        const int highest = highest_arpeggio_note(c.module);
        EXPECT_LE(highest, songfile::LAST_NOTE);
        if (highest >= 0) ++arpeggiated;
      } catch (const Error&) {
        // refused files are the real-file conversion test's concern
      }
    }
    EXPECT_GT(arpeggiated, 0);
  }
}

TEST(Arrange, KeepsTopAndBottomLinesOfADenseChordAndEachTracksLineOnItsChannel) {
  midi::File f(96);
  auto& melody = f.track();
  auto& chords = f.track();
  for (int beat = 0; beat < 4; ++beat) {
    melody.note_on(0, 84 + beat, 100).note_off(96, 84 + beat);
    for (int n : {48, 52, 55, 60, 64}) chords.note_on(0, n, 80);
    for (int n : {48, 52, 55, 60, 64}) chords.note_off(n == 48 ? 96 : 0, n);
  }
  const Conversion c = arranged(f);
  const auto p1 = heard_on(c.module, 0);
  const auto wave = heard_on(c.module, 2);
  ASSERT_EQ(p1.size(), 4u);
  ASSERT_EQ(wave.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(p1[i].code + 36, 84 + static_cast<int>(i));  // the melody on Pulse 1
    EXPECT_EQ(wave[i].code + 24, 48);                      // the bass on Wave
  }
  EXPECT_EQ(c.report.dropped_voices, 4 * 3);
}

TEST(Arrange, StoresRepeatedPatternsOnceWithEvenOrderLists) {
  midi::File f(96);
  auto& t = f.track();
  t.tempo(0, 401825);                   // a sixteenth lasts six ticks: one speed throughout
  for (int bar = 0; bar < 64; ++bar) {  // the same four bars, sixteen times
    t.note_on(0, 60 + (bar % 4) * 2, 100).note_off(96 * 4, 60 + (bar % 4) * 2);
  }
  const Conversion c = arranged(f);
  for (const auto& list : c.module.orders) EXPECT_EQ(list.size(), c.module.orders[0].size());
  EXPECT_GE(c.module.orders[0].size(), 16u);
  EXPECT_LE(c.module.patterns.size(), 3u);  // the pulse pattern, the empty one, the last
  EXPECT_NO_THROW(songfile::module_bytes(c.module));
}

TEST(Arrange, RefusesWhatThePlainConversionRefuses) {
  midi::File empty(96);
  empty.track().tempo(0, 500000);
  EXPECT_THAT([&] { arranged(empty); }, ThrowsMessage<Error>(HasSubstr("No notes found")));
  ConversionSettings bad;
  bad.waveform = "Noise";
  midi::File one(96);
  one.track().note_on(0, 60, 100).note_off(96, 60);
  EXPECT_THAT([&] { arranged(one, bad); }, ThrowsMessage<Error>(HasSubstr("Unknown")));
}

TEST(Conversion, PlainModuleIsTheSongTheConvertWritesAndItsReportCountsTheBands) {
  midi::File f(96);
  // Two notes in Pulse 1's band in one row: one is dropped; one low note folds on Wave.
  f.track()
      .note_on(0, 70, 100)
      .note_on(0, 72, 100)
      .note_on(0, 5, 100)
      .note_off(96, 70)
      .note_off(0, 72)
      .note_off(0, 5)
      .note_on(0, 36, 100, 9)
      .note_off(24, 36, 0, 9);
  const std::string bytes = f.bytes();
  const ConversionSettings cfg;
  const Conversion c = convert_midi(midi::data(bytes), bytes.size(), cfg);
  RowNotes rows(96, cfg);
  extract_notes(midi::data(bytes), bytes.size(), [&](const PlainNote& n) { rows.add(n); });
  EXPECT_EQ(songfile::module_bytes(c.module), songfile::song_bytes(build_song(rows, cfg)));
  EXPECT_FALSE(c.report.arranged);
  EXPECT_EQ(c.report.channels[0].kept, 1);
  EXPECT_EQ(c.report.channels[0].dropped_row, 1);
  EXPECT_EQ(c.report.channels[2].folded, 1);
  EXPECT_EQ(c.report.drums_on_pitched, 1);
  EXPECT_THAT(report_line(c.report), HasSubstr("plain: 2 of 3 notes kept (1 folded), 0 of 1 drum "
                                               "hits on Noise (1 on pitched channels)"));
  EXPECT_THAT(report_text(c.report), HasSubstr("Kick 1"));
}

// The plain conversion ends a note at the next note-off of its number on any channel, and a
// note-on of that number on another channel restarts it: its report counts what its song keeps,
// not the notes as the arranged conversion matches them by channel.
TEST(Conversion, PlainReportCountsTheNoteCellsTheSongHolds) {
  midi::File f(96);
  f.track()
      .note_on(0, 72, 100, 0)
      .note_off(48, 72, 0, 1)  // ends the 72 of channel 1: Pulse 1, row 0
      .note_on(0, 60, 100, 0)  // row 2, restarted below before it ends
      .note_on(24, 60, 100, 1)
      .note_off(24, 60, 0, 0)  // ends the restarted 60: Pulse 2, row 3
      .note_off(24, 60, 0, 1);
  const std::string bytes = f.bytes();
  const Conversion c = convert_midi(midi::data(bytes), bytes.size(), ConversionSettings{});
  std::array<std::int64_t, songfile::CHANNEL_COUNT> cells{};
  for (std::size_t channel = 0; channel < cells.size(); ++channel) {
    for (const std::int64_t index : c.module.orders[channel]) {
      for (const Cell& cell : c.module.patterns[static_cast<std::size_t>(index - 1)]) {
        if (cell.note != songfile::EMPTY_NOTE) ++cells[channel];
      }
    }
  }
  EXPECT_EQ(cells, (std::array<std::int64_t, songfile::CHANNEL_COUNT>{1, 1, 0, 0}));
  for (std::size_t channel = 0; channel < cells.size(); ++channel) {
    EXPECT_EQ(c.report.channels[channel].kept, cells[channel]) << channel;
    EXPECT_EQ(c.report.channels[channel].dropped_row, 0) << channel;
  }
  EXPECT_EQ(c.report.notes, 2);
}

}  // namespace
}  // namespace tessivar
