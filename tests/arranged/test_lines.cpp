#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "midi/midi_file.h"
#include "quality/heard.h"
#include "quality/line_channels.h"
#include "quality/score.h"
#include "settings/choices.h"
#include "support/midi_builder.h"

namespace tessivar {
namespace {

constexpr std::uint32_t BEAT = 96;

using Note = midi::TimedNote;

midi::Track& write(midi::Track& t, int channel, const std::vector<Note>& notes) {
  return midi::write_notes(t, channel, notes);
}

// Notes one after another, softly (velocity 40), so that a louder line takes precedence.
void write_soft(midi::Track& t, int channel, const std::vector<Note>& notes) {
  std::uint32_t now = 0;
  for (const Note& n : notes) {
    t.note_on(n.start - now, n.pitch, 40, channel).note_off(n.end - n.start, n.pitch, 64, channel);
    now = n.end;
  }
}

// Eight bars of a band: a flute's tune, a piano's triads on every half note, a bass on every beat
// and a drum kit (MIDI channel 10) on every eighth. No two parts meet in unison.
midi::File band() {
  midi::File f(96);
  std::vector<Note> flute, piano, bass, drums;
  static const int tune[8] = {72, 76, 79, 77, 74, 81, 79, 76};
  static const int triads[4][3] = {{55, 60, 64}, {57, 60, 65}, {55, 59, 62}, {55, 60, 64}};
  static const int roots[4] = {36, 41, 43, 36};
  for (std::uint32_t beat = 0; beat < 32; ++beat) {
    flute.push_back({beat * BEAT, beat * BEAT + 90, tune[beat % 8]});
    bass.push_back({beat * BEAT, beat * BEAT + 80, roots[(beat / 2) % 4]});
    if (beat % 2 == 0) {
      for (const int pitch : triads[(beat / 2) % 4])
        piano.push_back({beat * BEAT, beat * BEAT + 180, pitch});
    }
    for (std::uint32_t half = 0; half < 2; ++half) {
      const int key = half == 1 ? 42 : beat % 2 == 0 ? 36 : 38;
      drums.push_back({beat * BEAT + half * BEAT / 2, beat * BEAT + half * BEAT / 2 + 24, key});
    }
  }
  write(f.track().name(0, "Flute").tempo(0, 500000).program(0, 73, 0), 0, flute);
  write(f.track().name(0, "Piano").program(0, 0, 1), 1, piano);
  write(f.track().name(0, "Bass").program(0, 33, 2), 2, bass);
  write(f.track().name(0, "Kit"), 9, drums);
  return f;
}

Conversion arranged(const midi::File& file, ConversionSettings cfg = {}) {
  cfg.arrange = true;
  const std::string bytes = file.bytes();
  return convert_midi(midi::data(bytes), bytes.size(), cfg);
}

Performance performance_of(const midi::File& file) {
  const std::string bytes = file.bytes();
  return read_performance(midi::data(bytes), bytes.size());
}

// The instruments loaded for the notes heard on `channel`.
std::vector<const songfile::Instrument*> instruments_on(const songfile::Module& m, int channel) {
  std::vector<const songfile::Instrument*> out;
  for (const quality::HeardNote& h : quality::play(m)) {
    if (h.channel != channel || h.instrument < 1) continue;
    const auto& bank = channel < 2 ? m.duty_instruments : m.wave_instruments;
    out.push_back(&bank[static_cast<std::size_t>(h.instrument - 1)]);
  }
  return out;
}

TEST(Lines, ABandKeepsEachLineWholeOnItsChannelWithItsProgramsSound) {
  const midi::File f = band();
  for (const bool arpeggio : {false, true}) {
    SCOPED_TRACE(arpeggio ? "arpeggio" : "without");
    ConversionSettings cfg;
    cfg.arpeggio = arpeggio;
    const Conversion c = arranged(f, cfg);
    const auto parts = quality::part_channels(performance_of(f), quality::play(c.module));
    ASSERT_EQ(parts.size(), 3u);  // the kit's hits are not pitched
    const auto& flute = parts[0];
    const auto& piano = parts[1];
    const auto& bass = parts[2];
    // Heard as played: the lead wholly on Pulse 1, the bass wholly on Wave, the chords' top line
    // on Pulse 2 (with --arpeggio the whole triad there) and nowhere else.
    EXPECT_EQ(flute.heard, flute.notes);
    EXPECT_EQ(flute.on[0], flute.notes);
    EXPECT_EQ(bass.heard, bass.notes);
    EXPECT_EQ(bass.on[2], bass.notes);
    if (arpeggio) {
      // An arpeggio steps on the driver's tick counter: a chord's last step may come a tick
      // past 50 ms after its onset (on the song's first row it does).
      EXPECT_GE(piano.heard, piano.notes - 1);
    } else {
      EXPECT_EQ(piano.heard, piano.notes / 3);  // the top line
    }
    EXPECT_EQ(piano.on[1], piano.heard);
    EXPECT_EQ(flute.on[1] + flute.on[2] + piano.on[0] + piano.on[2] + bass.on[0] + bass.on[1], 0);
    // Each with its program's sound: the flute holds, the piano fades, the bass's wave is a
    // triangle; the kit plays on Noise.
    for (const auto* i : instruments_on(c.module, 0)) EXPECT_EQ(i->volume_sweep_change, 0);
    for (const auto* i : instruments_on(c.module, 1)) EXPECT_GT(i->volume_sweep_change, 0);
    for (const auto* i : instruments_on(c.module, 2))
      EXPECT_EQ(c.module.waves[static_cast<std::size_t>(i->wave_index)], wave_shape("Triangle"));
    EXPECT_FALSE(instruments_on(c.module, 1).empty());
    EXPECT_EQ(c.report.parts[3].kept[3], 64);
    const std::string roles[] = {"melody", "harmony", "bass", "drums"};
    for (std::size_t p = 0; p < 4; ++p) EXPECT_EQ(c.report.parts[p].role, roles[p]) << p;
  }
}

TEST(Lines, WithChannelSoundsEveryPartPlaysTheChannelsOwnInstruments) {
  ConversionSettings cfg;
  cfg.sounds = SoundMode::channel;
  cfg.p2_duty = "25%";
  const Conversion c = arranged(band(), cfg);
  for (const int channel : {0, 1}) {
    for (const auto* i : instruments_on(c.module, channel)) {
      EXPECT_EQ(i->volume_sweep_change, 0);
      EXPECT_EQ(i->duty, channel == 0 ? 2 : 1);
    }
  }
  for (const auto* i : instruments_on(c.module, 2)) EXPECT_EQ(i->wave_index, 0);
  EXPECT_EQ(c.module.waves[0], wave_shape("Sine"));
}

// A part's role, from its track's name, its program, or how it sounds.
TEST(Lines, RolesComeFromNamesProgramsAndThenTheLines) {
  const struct {
    const char* what;
    const char* low_name;
    int low_program;
    const char* high_name;
    int high_program;
    const char* low_role;
    const char* high_role;
  } cases[] = {
      // Two unnamed lines: the higher is the melody, the lower (below A3) the bass.
      {"by sound", "", 0, "", 0, "bass", "melody"},
      // A track named as the vocal is the melody, though it lies below the other.
      {"by name", "Lead Vocal", 0, "Strings", 48, "melody", "harmony"},
      // A synth lead's program; a bass program high up is still the bass.
      {"by program", "Square", 80, "Fretless", 35, "melody", "bass"},
      // A bassoon is not a bass by its name.
      {"not a bassoon", "Bassoon", 70, "Oboe", 68, "bass", "melody"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    midi::File f(96);
    std::vector<Note> low, high;
    for (std::uint32_t beat = 0; beat < 16; ++beat) {
      low.push_back({beat * BEAT, beat * BEAT + 90, 43 + static_cast<int>(beat % 5)});
      high.push_back({beat * BEAT + 48, beat * BEAT + 90, 67 + static_cast<int>(beat % 7)});
    }
    write(f.track().name(0, k.low_name).program(0, k.low_program, 0), 0, low);
    write(f.track().name(0, k.high_name).program(0, k.high_program, 1), 1, high);
    const Conversion c = arranged(f);
    ASSERT_EQ(c.report.parts.size(), 2u);
    EXPECT_EQ(c.report.parts[0].role, k.low_role);
    EXPECT_EQ(c.report.parts[1].role, k.high_role);
  }
}

// Which parts play chords: two voices far apart (a melody over its bass) are two lines, two in
// close harmony (a pair of horns in thirds) one line, three at once a chord.
TEST(Lines, APartsChordsGiveLinesOnlyWhenItsVoicesLieApartOrAreMore) {
  const struct {
    const char* what;
    std::vector<int> voices;  // semitones above the part's lowest note, per row
    std::vector<std::string> kinds;
  } cases[] = {
      {"one voice", {0}, {"line"}},
      {"in thirds", {0, 4}, {"line"}},
      {"melody over bass", {0, 19}, {"top", "bass"}},
      {"triads", {0, 4, 7}, {"top", "bass", "chords"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    midi::File f(96);
    std::vector<Note> notes;
    for (std::uint32_t beat = 0; beat < 16; ++beat) {
      for (const int v : k.voices)
        notes.push_back({beat * BEAT, beat * BEAT + 90, 55 + v + static_cast<int>(beat % 3)});
    }
    write(f.track().tempo(0, 500000), 0, notes);
    const Conversion c = arranged(f);
    std::vector<std::string> kinds;
    for (const LineReport& l : c.report.lines) kinds.push_back(l.kind);
    std::sort(kinds.begin(), kinds.end());
    std::vector<std::string> expected = k.kinds;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kinds, expected);
  }
}

// Four voices, the tenor softer than the rest, one too many for three channels: arranged, with
// each part as heard. Each part is heard whole and on one channel.
struct FourVoices {
  Conversion conversion;
  std::vector<quality::PartChannels> parts;
};
FourVoices four_voices(const std::vector<Note>& soprano, const std::vector<Note>& alto,
                       const std::vector<Note>& bass, const std::vector<Note>& tenor) {
  midi::File f(96);
  write(f.track().tempo(0, 500000), 0, soprano);
  write(f.track(), 1, alto);
  write(f.track(), 2, bass);
  write_soft(f.track(), 3, tenor);
  FourVoices v{arranged(f), {}};
  v.parts = quality::part_channels(performance_of(f), quality::play(v.conversion.module));
  EXPECT_EQ(v.parts.size(), 4u);
  for (const auto& part : v.parts) {
    SCOPED_TRACE(part.number);
    EXPECT_EQ(part.heard, part.notes);
    EXPECT_EQ(part.one_channel(), 1.0);
  }
  return v;
}

// Four voices, one too many for three channels: the soprano, the alto and the bass keep their
// channels for the whole song; the tenor, softer, plays only on the beats the alto rests, on the
// alto's channel, and the report counts those notes as borrowed.
TEST(Lines, ALineWithoutAChannelBorrowsOneWhereItsLineRestsAndTheRestStayWhole) {
  std::vector<Note> soprano, alto, bass, tenor;
  for (std::uint32_t beat = 0; beat < 32; ++beat) {
    const std::uint32_t at = beat * BEAT;
    soprano.push_back({at, at + 90, 79 + static_cast<int>(beat % 3)});
    bass.push_back({at, at + 90, 40 + static_cast<int>(beat % 5)});
    if (beat % 4 < 2) {
      alto.push_back({at, at + 90, 67 + static_cast<int>(beat % 2)});
    } else {
      tenor.push_back({at + 24, at + 70, 55 + static_cast<int>(beat % 3)});
    }
  }
  const FourVoices v = four_voices(soprano, alto, bass, tenor);
  ASSERT_EQ(v.parts.size(), 4u);
  const Conversion& c = v.conversion;
  const auto& parts = v.parts;
  EXPECT_GT(parts[1].on[1], 0);  // the alto's channel
  EXPECT_EQ(parts[3].on[1], parts[3].notes);
  ASSERT_EQ(c.report.lines.size(), 4u);
  const LineReport& last = c.report.lines.back();  // the last to be heard gives way first
  EXPECT_EQ(last.part, 4);
  EXPECT_EQ(last.kept[1], last.notes);
  EXPECT_EQ(last.borrowed, last.notes);
  for (std::size_t l = 0; l < 3; ++l) EXPECT_EQ(c.report.lines[l].borrowed, 0) << l;
}

// The tenor borrows the alto's channel while the alto rests; on some of those beats it doubles
// the soprano in unison. Those notes play on the alto's channel too, so that the tenor is heard
// wholly there, not only through the soprano.
TEST(Lines, ALineDoublingAnotherInUnisonStillPlaysOnItsChannelWhenThatIsFree) {
  midi::File f(96);
  std::vector<Note> soprano, alto, bass, tenor;
  std::int64_t doubled = 0;
  for (std::uint32_t beat = 0; beat < 32; ++beat) {
    const std::uint32_t at = beat * BEAT;
    const int high = 79 + static_cast<int>(beat % 3);
    soprano.push_back({at, at + 90, high});
    bass.push_back({at, at + 90, 40 + static_cast<int>(beat % 5)});
    if (beat % 4 < 2) {
      alto.push_back({at, at + 90, 67 + static_cast<int>(beat % 2)});
    } else {
      const bool unison = beat % 8 == 3;
      doubled += unison ? 1 : 0;
      tenor.push_back({at, at + 90, unison ? high : 55 + static_cast<int>(beat % 3)});
    }
  }
  write(f.track().tempo(0, 500000), 0, soprano);
  write(f.track(), 1, alto);
  write(f.track(), 2, bass);
  write_soft(f.track(), 3, tenor);
  const Conversion c = arranged(f);
  const auto parts = quality::part_channels(performance_of(f), quality::play(c.module));
  ASSERT_EQ(parts.size(), 4u);
  const auto& doubling = parts[3];
  EXPECT_EQ(doubling.heard, doubling.notes);
  EXPECT_EQ(doubling.on[1], doubling.notes);  // the alto's channel
  EXPECT_EQ(doubling.on[0], doubled);         // and, in unison, the soprano's
  EXPECT_EQ(parts[0].on[0], parts[0].notes);  // the soprano keeps its own
  EXPECT_EQ(parts[1].on[1], parts[1].notes);
}

// For eight bars the tenor has no channel of its own and plays only on the last beat, where the
// soprano and the alto both rest; then the alto stops and its channel is the tenor's. The tenor's
// first notes already play there, not on the soprano's channel where it would have to move.
TEST(Lines, ALinesNotesBeforeItHasAChannelPlayWhereItWillStay) {
  std::vector<Note> soprano, alto, bass, tenor;
  for (std::uint32_t beat = 0; beat < 64; ++beat) {
    const std::uint32_t at = beat * BEAT;
    const bool early = beat < 32;
    bass.push_back({at, at + 90, 40 + static_cast<int>(beat % 5)});
    if (beat % 4 < 3) soprano.push_back({at, at + 90, 79 + static_cast<int>(beat % 3)});
    if (early && beat % 4 < 3) alto.push_back({at, at + 90, 67 + static_cast<int>(beat % 2)});
    if (!early || beat % 4 == 3) tenor.push_back({at, at + 90, 55 + static_cast<int>(beat % 3)});
  }
  const FourVoices v = four_voices(soprano, alto, bass, tenor);
  ASSERT_EQ(v.parts.size(), 4u);
  EXPECT_EQ(v.parts[3].on[1], v.parts[3].notes);  // the alto's channel
}

// Four bars of broken chords under the pedal on MIDI channel 2 from `first_bar` (each note struck
// on one of the bar's first three beats and released at once, the pedal lifted just before the
// next bar), and a tune named as the melody in the bars before, on MIDI channel 1.
midi::File pedalled_chords(std::uint32_t first_bar) {
  static const int triads[4][3] = {{60, 64, 67}, {60, 65, 69}, {59, 62, 67}, {60, 64, 67}};
  midi::File f(96);  // 120 BPM: a bar is 2 s
  std::vector<Note> tune;
  for (std::uint32_t beat = 0; beat < 4 * first_bar; ++beat)
    tune.push_back({beat * BEAT, beat * BEAT + 90, 76 + static_cast<int>(beat % 3)});
  write(f.track().name(0, "Melody").tempo(0, 500000), 0, tune);
  auto& t = f.track();
  std::uint32_t wait = first_bar * 4 * BEAT;  // since the last event
  for (const auto& triad : triads) {
    t.control(wait, 64, 127, 1);
    wait = 0;
    for (const int pitch : triad) {
      t.note_on(wait, pitch, 90, 1).note_off(24, pitch, 64, 1);
      wait = 72;
    }
    t.control(wait + 96 - 8, 64, 0, 1);
    wait = 8;
  }
  return f;
}

// Broken chords held by the pedal ring on the channels nobody needs meanwhile, as a piano's do;
// when they are the melody they keep its sound, ringing only from one pulse channel to the other;
// a tune whose notes only overlap the next one stays on its one channel.
TEST(Lines, BrokenChordsHeldByThePedalRingOnChannelsNobodyNeedsATuneOverlappingStaysWhole) {
  const auto chord_notes = [](const Conversion& c) {
    std::vector<quality::HeardNote> out;
    for (const auto& h : quality::play(c.module)) {
      if (quality::sounding_pitch(h.channel, h.code) < 70) out.push_back(h);
    }
    return out;
  };
  const auto lift = [](const quality::HeardNote& h) {
    return 2.0 * (static_cast<int>((h.start + 0.1) / 2.0) + 1) - 8 / 192.0;
  };
  const auto under_a_tune = chord_notes(arranged(pedalled_chords(1)));
  EXPECT_EQ(under_a_tune.size(), 12u);
  for (const auto& h : under_a_tune) {
    SCOPED_TRACE(h.start);
    EXPECT_NEAR(h.end, lift(h), 0.05);  // all three ring to the lift
  }
  const auto as_the_melody = chord_notes(arranged(pedalled_chords(0)));
  EXPECT_EQ(as_the_melody.size(), 12u);
  for (std::size_t i = 0; i < as_the_melody.size(); ++i) {
    const auto& h = as_the_melody[i];
    SCOPED_TRACE(h.start);
    EXPECT_NE(h.channel, 2);
    if (i % 3 == 1) {
      EXPECT_NEAR(h.end, lift(h), 0.05);  // the second rings beside the first
    }
  }

  std::vector<Note> legato;
  for (std::uint32_t beat = 0; beat < 16; ++beat)
    legato.push_back({beat * BEAT, beat * BEAT + 120, 72 + static_cast<int>(beat % 5)});
  midi::File tune(96);
  write(tune.track().tempo(0, 500000), 0, legato);
  const auto parts =
      quality::part_channels(performance_of(tune), quality::play(arranged(tune).module));
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].heard, parts[0].notes);
  EXPECT_EQ(parts[0].one_channel(), 1.0);
}

// Eight bars of strings (a tune, an inner line and a bass, one note a beat) that take the three
// channels; in the last bar they strike one beat while the winds (program `winds`) hold a chord
// for the whole bar, struck with the strings' last beat. With `flute`, a soft flute plays one
// short note just after the strokes end.
midi::File held_final_chord(int winds, bool flute = false) {
  midi::File f(96);  // 120 BPM: a bar is 2 s
  std::vector<Note> tune, inner, bass;
  for (std::uint32_t beat = 0; beat < 29; ++beat) {
    const std::uint32_t at = beat * BEAT;
    tune.push_back({at, at + 90, 76 + static_cast<int>(beat % 3)});
    inner.push_back({at, at + 90, 64 + static_cast<int>(beat % 2) * 3});
    bass.push_back({at, at + 90, 45 + static_cast<int>(beat % 4)});
  }
  write(f.track().name(0, "Violins").tempo(0, 500000).program(0, 40, 0), 0, tune);
  write(f.track().name(0, "Violas").program(0, 41, 1), 1, inner);
  write(f.track().name(0, "Basses").program(0, 43, 2), 2, bass);
  std::vector<Note> chord;
  for (const int pitch : {62, 65, 69}) chord.push_back({28 * BEAT, 32 * BEAT, pitch});
  write(f.track().name(0, "Winds").program(0, winds, 3), 3, chord);
  if (flute) write_soft(f.track().name(0, "Flute").program(0, 73, 4), 4, {{2808, 2848, 84}});
  return f;
}

// The winds' held chord has no channel where it is struck, under the strings' last beat; once
// that beat ends, its notes sound on the channels it leaves silent, to the chord's end, and the
// report counts them as kept and taken up late. A struck sound (a piano) would be heard as late
// onsets instead, so its chord is not taken up.
TEST(Lines, AChordHeldUnderShortNotesIsHeardToItsEndOnceTheyEnd) {
  const double stroke_end = 14.0 + 90 / 192.0, chord_end = 16.0;
  for (const auto& [winds, taken_up] : {std::pair{60, true}, std::pair{0, false}}) {
    SCOPED_TRACE(winds);
    const Conversion c = arranged(held_final_chord(winds));
    std::vector<int> after_stroke;
    for (const quality::HeardNote& h : quality::play(c.module)) {
      const int pitch = quality::sounding_pitch(h.channel, h.code);
      if (h.end <= stroke_end + 0.01 || h.start >= chord_end) continue;
      EXPECT_LT(h.start, stroke_end + 0.15) << pitch;  // on the row the stroke leaves
      EXPECT_NEAR(h.end, chord_end, 0.05) << pitch;
      after_stroke.push_back(pitch);
    }
    std::sort(after_stroke.begin(), after_stroke.end());
    const std::vector<int> chord = {62, 65, 69};
    EXPECT_EQ(after_stroke, taken_up ? chord : std::vector<int>{});
    std::int64_t kept = 0, late = 0, borrowed = 0;
    for (const LineReport& line : c.report.lines) {
      if (line.part != 4) continue;
      kept += line.kept[0] + line.kept[1] + line.kept[2];
      late += line.late;
      borrowed += line.borrowed;
    }
    EXPECT_EQ(kept, taken_up ? 3 : 0);
    EXPECT_EQ(late, kept);
    EXPECT_EQ(borrowed, kept);
  }
}

// The flute's note, a quarter of a beat after the strokes end, takes a channel the chord was
// taken up on: that chord note would sound for an eighth of a second, a blip rather than the held
// note, so it is not taken up at all; the other two still sound to the chord's end.
TEST(Lines, AHeldNoteCutWithinItsFirstBeatIsNotTakenUp) {
  const double stroke_end = 14.0 + 90 / 192.0, chord_end = 16.0;
  const Conversion c = arranged(held_final_chord(60, true));
  int chord_notes = 0;
  bool flute = false;
  for (const quality::HeardNote& h : quality::play(c.module)) {
    const int pitch = quality::sounding_pitch(h.channel, h.code);
    if (h.end <= stroke_end + 0.01 || h.start >= chord_end) continue;
    if (pitch == 84) {
      flute = true;
      continue;
    }
    SCOPED_TRACE(pitch);
    EXPECT_NEAR(h.end, chord_end, 0.05);
    ++chord_notes;
  }
  EXPECT_TRUE(flute);
  EXPECT_EQ(chord_notes, 2);
  std::int64_t late = 0;
  for (const LineReport& line : c.report.lines) late += line.part == 4 ? line.late : 0;
  EXPECT_EQ(late, 2);
}

}  // namespace
}  // namespace tessivar
