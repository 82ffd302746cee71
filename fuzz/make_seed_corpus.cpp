// Writes the fuzz seed corpus: small MIDI files that between them reach every branch of the
// reader and the conversion, so the fuzzer starts from valid structure. Usage:
//   make_seed_corpus <directory>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/midi_builder.h"

namespace {

// The seed's file name without extension, the header's division, and a builder that adds the
// chunks.
struct Seed {
  const char* name;
  int division;
  std::function<void(midi::File&)> build;
};

// Eight rising notes, each starting at delta 0 and ending 96 ticks later, so at division 96 they
// follow one another a beat apart without overlap. Returns the track so calls chain.
midi::Track& scale(midi::Track& t, int channel = 0) {
  for (int note : {60, 62, 64, 65, 67, 69, 71, 72}) {
    t.note_on(0, note, 100, channel).note_off(96, note, 64, channel);
  }
  return t;
}

// Built once as a function-local static; main writes each entry as `<name>.mid`.
const std::vector<Seed>& seeds() {
  static const std::vector<Seed> list = {
      {"format0-scale", 96,
       [](midi::File& f) { scale(f.format(0).track().meta(0, 0x03, "Scale")); }},
      {"format1-tempo-and-chords", 96,
       [](midi::File& f) {
         // The first track holds only tempo and a meta event; the chords go in a second track, so
         // one track's tempo times another's notes.
         f.track().tempo(0, 500000).meta(0, 0x58, midi::bytes_of({4, 2, 24, 8}));
         auto& t = f.track();
         for (int bar = 0; bar < 4; ++bar) {
           // Three notes per bar start on one tick and end together 96 ticks later.
           t.note_on(0, 48 + bar, 90).note_on(0, 60 + bar, 90).note_on(0, 67 + bar, 90);
           t.note_off(96, 48 + bar).note_off(0, 60 + bar).note_off(0, 67 + bar);
         }
       }},
      {"format2-patterns", 96,
       [](midi::File& f) {
         // Format 2, with the second track playing on channel 3.
         f.format(2);
         scale(f.track());
         scale(f.track(), 3);
       }},
      {"running-status", 96,
       [](midi::File& f) {
         // Running status, with velocity-0 note-ons ending notes, and one explicit note-off
         // followed by running status.
         f.track()
             .note_on(0, 60, 100)
             .running(0, {64, 100})
             .running(48, {60, 0})
             .running(0, {64, 0})
             .note_off(0, 67)
             .running(24, {67, 0});
       }},
      {"meta-and-sysex", 96,
       [](midi::File& f) {
         // Meta and sysex events, including a sysex continued under the 0xF7 status, fall between
         // notes' starts and ends.
         f.track()
             .note_on(0, 60, 100)
             .meta(0, 0x01, "break")
             .running(10, {60, 0})
             .sysex(0, midi::bytes_of({0x7E, 0x7F, 0x09, 0x01, 0xF7}))
             .note_on(5, 62, 100)
             .sysex(0, midi::bytes_of({0x43, 0x12}))
             .sysex(0, midi::bytes_of({0x00, 0xF7}), 0xF7)
             .running(5, {62, 0})
             .meta(0, 0x59, midi::bytes_of({0, 0}));
       }},
      {"system-messages", 96,
       [](midi::File& f) {
         // System status bytes sit between a note's start and end; the reader must pass them and
         // still end the note.
         f.track()
             .note_on(0, 60, 100)
             .raw({0x00, 0xF1, 0x10, 0x00, 0xF2, 0x00, 0x01, 0x00, 0xF3, 0x01, 0x00, 0xF4})
             .raw({0x00, 0xF5, 0x00, 0xF6, 0x00, 0xF8, 0x00, 0xF9, 0x00, 0xFA, 0x00, 0xFE})
             .running(48, {60, 0});
       }},
      {"timecode-division", 0xE728 /* 25 fps x 40 */, [](midi::File& f) { scale(f.track()); }},
      {"zero-division", 0,
       [](midi::File& f) { f.track().note_on(0, 60, 100).note_off(3, 60).note_on(1, 61, 9); }},
      {"unknown-chunks", 96,
       [](midi::File& f) {
         // Unknown chunks before and after the track must be skipped.
         f.chunk("Junk").raw("This is not a MIDI track.");
         scale(f.track());
         f.chunk("XFIH").raw({0, 1, 2, 3});
       }},
      {"long-deltas", 96,
       [](midi::File& f) {
         // Deltas of several lengths, one hand-encoded in raw bytes, and a note at the lowest
         // non-zero velocity.
         f.track()
             .note_on(0x200000, 60, 100)  // past the song's last row: refused
             .note_off(1, 60)
             .raw({0x80, 0x80, 0x80, 0x00, 0x90, 62, 100, 0x81, 0x00, 0x80, 62, 0})
             .note_on(0x3FFF, 72, 1)
             .note_off(0x7F, 72);
       }},
      {"restarts-and-orphans", 96,
       [](midi::File& f) {
         // An off with nothing sounding, one pitch on channels 1 and 0, an off on channel 2 that
         // ends nothing, a velocity-0 start, and note 61 left sounding at the track's end.
         f.track()
             .note_off(0, 50)
             .note_on(0, 60, 100, 1)
             .note_on(48, 60, 100)
             .note_off(48, 60, 64, 2)
             .note_on(0, 61, 100)
             .note_on(0, 62, 0);
         // This off for 61 ends nothing, since notes sound per track; note 63 starts and ends on
         // one tick.
         f.track().note_off(10, 61).note_on(0, 63, 1).note_off(0, 63);
       }},
      {"events-after-end-of-track", 96,
       [](midi::File& f) {
         // Events after the end-of-track marker; the second track has no marker at all.
         scale(f.track()).end(0).raw({0x00, 0x90, 0x3C, 0x40, 0x00, 0x3C});
         f.track().note_on(0, 70, 100).no_end().note_off(12, 70);
       }},
      {"header-extra-and-trailing", 96,
       [](midi::File& f) {
         // The header carries extra bytes and claims three tracks for one, with a trailing byte
         // after the last chunk.
         f.header_extra(midi::bytes_of({0, 0, 0, 0})).declared_tracks(3).trailing("*");
         scale(f.track());
       }},
      {"drums-and-controllers", 96,
       [](midi::File& f) {
         auto& t = f.track();
         // Messages on channel 9, the drum channel, including a CC7 volume change of the kind
         // read_performance keeps.
         t.message(0, 0xC9, {0}).message(0, 0xB9, {7, 127}).message(0, 0xE9, {0, 64});
         // Every third drum key from 35 to 81, with other channel messages between each start and
         // its velocity-0 end 24 ticks later.
         for (int note = 35; note <= 81; note += 3) {
           t.note_on(0, note, 100, 9).message(0, 0xA9, {note, 50}).message(0, 0xD9, {10});
           t.note_off(24, note, 0, 9);
         }
       }},
      {"pitch-extremes", 96,
       [](midi::File& f) {
         auto& t = f.track();
         // The lowest and highest pitches and two neighbouring pairs start together and end one
         // tick apart each.
         for (int note : {0, 127, 54, 55, 64, 65}) t.note_on(0, note, 100);
         for (int note : {0, 127, 54, 55, 64, 65}) t.note_off(1, note);
         f.track().note_off(1, 60);  // ends nothing: the note-on is in another track
       }},
      {"held-past-the-last-order", 96,
       [](midi::File& f) {
         // A note whose end lies past the rows a song can hold; system messages in between.
         f.track()
             .note_on(0, 60, 100)
             .raw({0x00, 0xF1, 0x10, 0x00, 0xF2, 0x00, 0x01, 0x00, 0xF6, 0x2C, 0xF8})
             .note_off(0x1FFFFF, 60);
       }},
      {"many-patterns", 96,
       [](midi::File& f) {
         // Forty one-tick notes 2400 ticks apart, 25 beats at division 96, so the last starts at
         // tick 93600.
         auto& t = f.track();
         for (int i = 0; i < 40; ++i) t.note_on(i == 0 ? 0 : 2400, 40 + i, 100).note_off(1, 40 + i);
       }},
  };
  return list;
}

}  // namespace

// Exits with 2 on bad usage, 1 when building or writing fails, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  try {
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    for (const Seed& seed : seeds()) {
      // Each seed builds into a fresh file with its own division.
      midi::File f(seed.division);
      seed.build(f);
      f.write(dir / (std::string(seed.name) + ".mid"));
    }
  } catch (const std::exception& e) {
    // Seeds written before the failure stay in the directory.
    std::fprintf(stderr, "make_seed_corpus: %s\n", e.what());
    return 1;
  }
  return 0;
}
