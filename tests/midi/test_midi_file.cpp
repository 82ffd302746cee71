/*
 * Drives the MIDI reader with files built byte by byte through midi::File and checks each event it
 * yields, rendered as one text line by describe and gathered track by track by read_all. Header
 * tests check format, track count, ticks per beat and where the header ends, including time-code
 * divisions converted as at 120 beats a minute. Reader tests cover running status, meta and SysEx
 * lengths, variable-length quantities, chunk skipping, early file ends and the exact error text,
 * which names the track or chunk and a byte offset. A last group writes files to a temporary
 * folder and checks read_midi_file, including refusals of oversized or non-MIDI files.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "midi/midi_file.h"
#include "support/midi_builder.h"
#include "support/temp_dir.h"

namespace tessivar {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::ThrowsMessage;
using namespace std::string_literals;

// One line per event: "t<track> +<delta> on|off|cc|program|bend <channel> <data> <data>",
// "... tempo <microseconds>", "... name <text>" or "... other".
std::string describe(int track, const MidiEvent& e) {
  std::string text = "t" + std::to_string(track) + " +" + std::to_string(e.delta);
  if (e.kind == MidiEventKind::other) return text + " other";
  if (e.kind == MidiEventKind::tempo) return text + " tempo " + std::to_string(e.tempo);
  if (e.kind == MidiEventKind::track_name) {
    // The name is built from text_size bytes at text, so no terminator is needed.
    return text + " name " + std::string(reinterpret_cast<const char*>(e.text), e.text_size);
  }
  // Any kind not matched here prints as cc; in these tests that is the control change, since
  // channel pressure comes back as other.
  text += e.kind == MidiEventKind::note_on      ? " on "
          : e.kind == MidiEventKind::note_off   ? " off "
          : e.kind == MidiEventKind::program    ? " program "
          : e.kind == MidiEventKind::pitch_bend ? " bend "
                                                : " cc ";
  // The fields print as channel, note, velocity; for program and bend they hold the data bytes, so
  // program 5 on channel 3 prints 3 5 0 and a bend with bytes 0x01 0x40 prints 3 1 64.
  return text + std::to_string(e.channel) + " " + std::to_string(e.note) + " " +
         std::to_string(e.velocity);
}

std::vector<std::string> read_all(const std::string& bytes) {
  // A malformed file throws from inside this loop, so the error tests call it and match the
  // message; each delta is relative to the previous event in the same track.
  MidiReader reader(midi::data(bytes), bytes.size());
  std::vector<std::string> events;
  while (reader.next_track()) {
    MidiEvent e;
    while (reader.next_event(e)) events.push_back(describe(reader.track_number(), e));
  }
  return events;
}

// The header alone with no chunk after it; the tests pass its size as 14.
std::string header_only(int format, int tracks, int division) {
  return "MThd" + midi::be(6, 4) + midi::be(format, 2) + midi::be(tracks, 2) +
         midi::be(division, 2);
}

TEST(MidiHeader, ReadsFormatTrackCountAndTicksPerBeat) {
  for (int format : {0, 1, 2}) {
    SCOPED_TRACE(format);
    // end is the offset just past the header, 14 here because its length field is exactly 6.
    const MidiHeader h = read_midi_header(midi::data(header_only(format, 3, 480)), 14);
    EXPECT_EQ(h.format, format);
    EXPECT_EQ(h.track_count, 3);
    EXPECT_EQ(h.ticks_per_beat, 480);
    EXPECT_EQ(h.end, 14u);
  }
}

TEST(MidiHeader, ConvertsTimeCodeDivisionAt120Bpm) {
  // A division with its top bit set holds a frame rate in the high byte and ticks per frame in the
  // low byte; at 120 bpm a beat is half a second, so 0xE728 gives 25 x 40 = 1000 ticks a second
  // and 500 a beat, and 0xE701 gives 25 / 2 = 12.5, rounded down to 12.
  const struct {
    const char* name;
    int division;
    std::int64_t ticks_per_beat;
  } cases[] = {
      {"ticks per quarter note", 96, 96},
      {"zero ticks per quarter note is passed on", 0, 0},
      {"largest ticks per quarter note", 0x7FFF, 32767},
      {"25 fps x 40", 0xE728, 500},
      {"24 fps x 4", 0xE804, 48},
      {"30 fps x 80", 0xE250, 1200},
      {"29.97 drop-frame counts as 30", 0xE350, 1200},
      {"odd product rounds down", 0xE701, 12},
      {"255 ticks per frame", 0xE2FF, 3825},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = header_only(1, 0, c.division);
    EXPECT_EQ(read_midi_header(midi::data(bytes), bytes.size()).ticks_per_beat, c.ticks_per_beat);
  }
}

TEST(MidiReader, DecodesChannelMessagesWithTheirDeltas) {
  midi::File f(96);
  // The last argument of note_on and note_off is the channel, which is how channels 3 and 15
  // appear below.
  f.track()
      .meta(0, 0x03, "Lead")
      .note_on(0, 60, 100)
      .message(10, 0xC3, {5})          // program change: one data byte
      .message(0, 0xE3, {0x01, 0x40})  // pitch bend: two, low seven bits first
      .message(5, 0xD3, {0x7F})        // channel pressure: one
      .note_on(0, 64, 0, 3)
      .note_off(96, 60, 64)
      .note_off(0, 127, 0, 15);
  // Channel pressure reads back as other, a note-on of velocity 0 stays an on, and the closing
  // other is the End of Track that each track gets unless no_end is called.
  EXPECT_THAT(read_all(f.bytes()),
              ElementsAre("t1 +0 name Lead", "t1 +0 on 0 60 100", "t1 +10 program 3 5 0",
                          "t1 +0 bend 3 1 64", "t1 +5 other", "t1 +0 on 3 64 0",
                          "t1 +96 off 0 60 64", "t1 +0 off 15 127 0", "t1 +0 other"));
}

TEST(MidiReader, ResolvesRunningStatus) {
  midi::File f(96);
  f.track()
      .note_on(0, 60, 100)
      .running(0, {64, 90})
      .running(48, {60, 0})
      .message(0, 0xB0, {7, 100})  // a control change takes over the running status
      .running(1, {10, 64})
      .note_off(0, 64, 0, 2)
      .running(2, {67, 1});
  // A running pair reuses the last channel status: 64 90 after the note-on is another note-on, the
  // pair after B0 is a control change, and 67 1 after the channel-2 note-off is a note-off.
  EXPECT_THAT(
      read_all(f.bytes()),
      ElementsAre("t1 +0 on 0 60 100", "t1 +0 on 0 64 90", "t1 +48 on 0 60 0", "t1 +0 cc 0 7 100",
                  "t1 +1 cc 0 10 64", "t1 +0 off 2 64 0", "t1 +2 off 2 67 1", "t1 +0 other"));
}

TEST(MidiReader, StepsOverMetaAndSysExByTheirLengths) {
  // Payloads full of bytes that would read as note-ons if the lengths were not honoured.
  const std::string lookalike = midi::bytes_of({0x90, 0x3C, 0x7F, 0x00, 0x90, 0x40, 0x7F});
  std::string long_text;
  for (int i = 0; i < 40; ++i) long_text += lookalike;  // 280 bytes: a two-byte length
  midi::File f(96);
  f.track()
      .meta(3, 0x01, long_text)
      .tempo(4, 500000)
      .sysex(5, lookalike + midi::bytes_of({0xF7}))
      .sysex(6, lookalike, 0xF7)  // F7: an escape or a continuation packet
      .meta(7, 0x7F, "")
      .note_on(8, 72, 1);
  // Every meta and SysEx event gives a single line with its own delta and the note-on still
  // arrives with delta 8, so none of the lookalike payload bytes were read as events.
  EXPECT_THAT(read_all(f.bytes()),
              ElementsAre("t1 +3 other", "t1 +4 tempo 500000", "t1 +5 other", "t1 +6 other",
                          "t1 +7 other", "t1 +8 on 0 72 1", "t1 +0 other"));
}

TEST(MidiReader, ReadsVariableLengthQuantitiesUpToFourBytes) {
  // The values sit at the edges of one to four 7-bit groups: 0x7F is the largest one-byte value,
  // 0x80 the first two-byte one, up to 0x0FFFFFFF, the largest four bytes can hold.
  for (std::uint32_t delta :
       {0u, 0x7Fu, 0x80u, 0x3FFFu, 0x4000u, 0x1FFFFFu, 0x200000u, 0x0FFFFFFFu}) {
    SCOPED_TRACE(delta);
    midi::File f(96);
    f.track().note_on(delta, 60, 1);
    EXPECT_THAT(read_all(f.bytes()),
                ElementsAre("t1 +" + std::to_string(delta) + " on 0 60 1", "t1 +0 other"));
  }
  // Padded encodings are still at most four bytes and read as their value.
  midi::File f(96);
  // 80 80 80 00 is zero spread over four bytes; 80 81 00 is ((0 x 128) + 1) x 128 + 0 = 128,
  // followed by a note-off on channel 0.
  f.track().raw({0x80, 0x80, 0x80, 0x00, 0x90, 60, 1}).raw({0x80, 0x81, 0x00, 0x80, 60, 0});
  EXPECT_THAT(read_all(f.bytes()),
              ElementsAre("t1 +0 on 0 60 1", "t1 +128 off 0 60 0", "t1 +0 other"));
}

TEST(MidiReader, GivesTracksInFileOrderAndSkipsOtherChunkTypes) {
  midi::File f(96, 2);
  f.chunk("Junk").raw("This is not a MIDI track.");
  f.track().note_on(1, 60, 100);
  f.chunk("MTrx").raw({0x00, 0x90, 0x3C});  // skipped whole, however it looks inside
  f.track().note_on(2, 62, 100);
  f.chunk("\x01\x02\x03\x04").raw("");
  f.track().note_on(3, 64, 100);
  const std::string bytes = f.bytes();
  // track_count is read from the header, and the reader numbers only the track chunks, so the
  // Junk, MTrx and binary-tagged chunks take no track number.
  EXPECT_EQ(read_midi_header(midi::data(bytes), bytes.size()).track_count, 3);
  EXPECT_THAT(read_all(bytes), ElementsAre("t1 +1 on 0 60 100", "t1 +0 other", "t2 +2 on 0 62 100",
                                           "t2 +0 other", "t3 +3 on 0 64 100", "t3 +0 other"));
}

TEST(MidiReader, RejectsMalformedFilesSayingWhatAndWhere) {
  // The header is 14 bytes; the first chunk's length is at byte 18 and its data starts at 22.
  const auto track_with = [](std::initializer_list<int> body) {
    midi::File f(96);
    f.track().raw(body).no_end();
    return f.bytes();
  };
  // The first track has no End of Track, so an event cut off in it must be caught at its chunk end
  // even though the next chunk's bytes follow in the file.
  const auto two_tracks = [](std::initializer_list<int> first, std::initializer_list<int> second) {
    midi::File f(96);
    f.track().raw(first).no_end();
    f.track().raw(second);
    return f.bytes();
  };
  // A track of present zero bytes whose chunk header claims declared; 100 claimed with 8 present
  // gives the past-the-end message with 8 bytes left.
  const auto lengths = [](std::uint32_t declared, int present) {
    midi::File f(96);
    f.track().raw(std::string(present, '\0')).no_end().declared_length(declared);
    return f.bytes();
  };
  const auto timecode = [](int division) { return header_only(1, 0, division); };
  // The track is 12 bytes (note-on 4, note-off 4, End of Track 4); dropping the last byte leaves
  // 11 while the chunk still claims 12.
  std::string truncated_end = [] {
    midi::File f(96);
    f.track().note_on(0, 60, 100).note_off(96, 60);
    std::string b = f.bytes();
    b.pop_back();  // the End of Track's length byte
    return b;
  }();
  // Track 1's data runs from 22 to 34 and the second chunk header from 34 to 42, so the second
  // track's delta is at 42 and its first data byte at 43.
  std::string running_into_track_2 = [] {
    midi::File f(96);
    f.track().note_on(0, 60, 100).note_off(96, 60);  // 12 bytes with End of Track
    f.track().raw({0x00, 0x3C, 0x40});               // its data byte lands at 43
    return f.bytes();
  }();
  // The newline in the tag is shown escaped as \x0A in the message, and the 1000 claimed bytes
  // exceed the 3 present.
  std::string junk_overrun = [] {
    midi::File f(96);
    f.declared_tracks(1).chunk("Ju\nk").raw("abc").declared_length(1000);
    return f.bytes();
  }();

  // Offsets count from the file start: header faults name byte 0 or the field's own byte (format
  // at 8, division at 12), a cut-off event names where its delta starts, and a bad byte names
  // itself, as with 0x81 at 26 after the four-byte note.
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty file", "", "not a MIDI file (the file is empty)"},
      {"text file", "not a midi file", "not a MIDI file (no MThd header)"},
      {"shorter than the tag", "MTh", "not a MIDI file (no MThd header)"},
      {"track chunk first", "MTrk" + header_only(1, 1, 96).substr(4),
       "not a MIDI file (no MThd header)"},
      {"header cut inside its length", "MThd\0\0"s, "MIDI header cut off at byte 0"},
      {"header length below 6", "MThd" + midi::be(4, 4) + midi::be(0, 4),
       "MIDI header length 4 at byte 4 is shorter than 6 bytes"},
      {"header fields cut off", header_only(1, 1, 96).substr(0, 12),
       "MIDI header cut off at byte 0 (it claims 6 bytes, 4 follow)"},
      {"huge header length", "MThd" + midi::be(0xFFFFFFFF, 4) + std::string(6, '\0'),
       "MIDI header cut off at byte 0 (it claims 4294967295 bytes, 6 follow)"},
      {"format 3", header_only(3, 1, 96), "unsupported MIDI file format 3 at byte 8"},
      {"26 frames per second", timecode(0xE628),
       "unsupported time-code frame rate 26 at byte 12 (24, 25, 29 or 30 expected)"},
      {"1 frame per second", timecode(0xFF28), "unsupported time-code frame rate 1 at byte 12"},
      {"0 ticks per frame", timecode(0xE700),
       "time-code division at byte 12 has 0 ticks per frame"},
      {"track chunk past the end of the file", lengths(100, 8),
       "track 1: chunk length 100 at byte 18 runs past the end of the file (8 bytes left)"},
      {"file cut inside the last track", truncated_end,
       "track 1: chunk length 12 at byte 18 runs past the end of the file (11 bytes left)"},
      {"other chunk past the end of the file", junk_overrun,
       "chunk \"Ju\\x0Ak\": chunk length 1000 at byte 18 runs past the end of the file (3 bytes "
       "left)"},
      {"note cut off by the end of its chunk", track_with({0x00, 0x90, 0x3C}),
       "track 1: event cut off at byte 22"},
      {"note cut off by the next chunk", two_tracks({0x10, 0x90, 0x3C}, {0x00, 0x90, 0x3C, 0x40}),
       "track 1: event cut off at byte 22"},
      {"delta with no event", track_with({0x00, 0x90, 0x3C, 0x40, 0x81}),
       "track 1: event cut off at byte 26"},
      {"meta type cut off", track_with({0x00, 0xFF}), "track 1: event cut off at byte 22"},
      {"meta data one byte past the chunk", two_tracks({0x00, 0xFF, 0x01, 0x03, 'a', 'b'}, {}),
       "track 1: event cut off at byte 22"},
      {"sysex length past the chunk", track_with({0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0xF7}),
       "track 1: event cut off at byte 22"},
      {"system common data cut off", track_with({0x00, 0xF2, 0x01}),
       "track 1: event cut off at byte 22"},
      {"data byte first", track_with({0x00, 0x3C, 0x40}),
       "track 1: data byte 0x3C at byte 23 with no running status"},
      {"running status does not carry into the next track", running_into_track_2,
       "track 2: data byte 0x3C at byte 43 with no running status"},
      {"five-byte delta", track_with({0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 0x3C, 0x40}),
       "track 1: variable-length quantity longer than 4 bytes at byte 22"},
      {"five-byte meta length", track_with({0x00, 0xFF, 0x01, 0x81, 0x80, 0x80, 0x80, 0x00}),
       "track 1: variable-length quantity longer than 4 bytes at byte 25"},
      {"status byte inside a note", track_with({0x00, 0x90, 0x3C, 0x80, 0x3C, 0x40}),
       "track 1: byte 0x80 at byte 25 should be a data byte (below 0x80)"},
      {"status byte as a system common data byte", track_with({0x00, 0xF1, 0x90}),
       "track 1: byte 0x90 at byte 24 should be a data byte (below 0x80)"},
  };
  // Only a substring must match, which is why the 1 fps case need not include the list of expected
  // rates that the 26 fps case checks.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT([&] { read_all(c.bytes); }, ThrowsMessage<Error>(HasSubstr(c.message)));
  }
}

TEST(MidiReader, IgnoresEverythingAfterEndOfTrack) {
  midi::File f(96);
  // The bytes after End of Track stay inside the chunk and yield no events, and track 2 is still
  // read from its own chunk.
  f.track().note_on(0, 60, 100).end(5).raw({0x00, 0x3C, 0x40, 0xFF, 0xFF, 0xF0, 0x90});
  f.track().note_on(1, 62, 100);
  EXPECT_THAT(read_all(f.bytes()),
              ElementsAre("t1 +0 on 0 60 100", "t1 +5 other", "t2 +1 on 0 62 100", "t2 +0 other"));
}

TEST(MidiReader, EndsATrackWithoutEndOfTrackAtItsChunkEnd) {
  midi::File f(96);
  // With no End of Track a track just ends at its chunk length, so neither track gets a closing
  // other; a note_off given no velocity reads as 64.
  f.track().note_on(0, 60, 100).note_off(7, 60).no_end();
  f.track().note_on(1, 62, 100).no_end();
  EXPECT_THAT(read_all(f.bytes()),
              ElementsAre("t1 +0 on 0 60 100", "t1 +7 off 0 60 64", "t2 +1 on 0 62 100"));
}

TEST(MidiReader, ReadsTheTracksPresentWhenTheFileEndsEarly) {
  // The header claims three tracks; the file ends after the first, or a few bytes later.
  for (const std::string& tail : {""s, "\0\0\0"s, "MTrk\0\0\0"s}) {
    SCOPED_TRACE(tail.size());
    midi::File f(96);
    f.declared_tracks(3).trailing(tail);
    f.track().note_on(0, 60, 100);
    EXPECT_THAT(read_all(f.bytes()), ElementsAre("t1 +0 on 0 60 100", "t1 +0 other"));
  }
}

TEST(MidiReader, IgnoresWhateverFollowsTheDeclaredTracks) {
  midi::File f(96);
  f.declared_tracks(1).trailing(midi::bytes_of({0x2A}));
  f.track().note_on(0, 60, 100);
  f.track().note_on(0, 62, 100);  // beyond the declared count
  f.chunk("Junk").declared_length(1000);
  // Reading stops after the declared count, so the extra track and the Junk chunk claiming 1000
  // bytes are never examined.
  EXPECT_THAT(read_all(f.bytes()), ElementsAre("t1 +0 on 0 60 100", "t1 +0 other"));

  midi::File none(96);
  // A declared count of zero yields no events even with a track present.
  none.declared_tracks(0).track().note_on(0, 60, 100);
  EXPECT_THAT(read_all(none.bytes()), IsEmpty());
}

TEST(MidiReader, SkipsHeaderFieldsBeyondTheStandardSix) {
  midi::File f(480);
  f.header_extra(midi::bytes_of({0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00}));  // looks like "MTrk"
  f.track().note_on(9, 60, 100);
  const std::string bytes = f.bytes();
  const MidiHeader h = read_midi_header(midi::data(bytes), bytes.size());
  EXPECT_EQ(h.ticks_per_beat, 480);
  // The header length becomes 12, so end is 8 + 12 = 20 and the MTrk-looking bytes inside it are
  // skipped rather than taken as a chunk.
  EXPECT_EQ(h.end, 20u);
  EXPECT_THAT(read_all(bytes), ElementsAre("t1 +9 on 0 60 100", "t1 +0 other"));
}

TEST(MidiReader, StepsOverSystemMessagesAndKeepsRunningStatus) {
  midi::File f(96);
  f.track()
      .note_on(0, 60, 100)
      .raw({0x01, 0xF1, 0x7F})        // time code quarter frame: one data byte
      .raw({0x02, 0xF2, 0x7F, 0x7F})  // song position: two
      .raw({0x03, 0xF3, 0x7F})        // song select: one
      .raw({0x04, 0xF4, 0x05, 0xF5, 0x06, 0xF6})
      .raw({0x07, 0xF8, 0x08, 0xF9, 0x09, 0xFA, 0x0A, 0xFB, 0x0B, 0xFC, 0x0C, 0xFD, 0x0D, 0xFE})
      .running(1, {60, 0});
  // The 13 system messages each give one other with deltas 1 to 13, and the running pair after
  // them still reads as a note-on on channel 0, so they leave running status in place.
  std::vector<std::string> expected{"t1 +0 on 0 60 100"};
  for (int delta = 1; delta <= 13; ++delta)
    expected.push_back("t1 +" + std::to_string(delta) + " other");
  expected.push_back("t1 +1 on 0 60 0");
  expected.push_back("t1 +0 other");
  EXPECT_EQ(read_all(f.bytes()), expected);
}

TEST(MidiReader, KeepsRunningStatusAcrossMetaAndSysEx) {
  midi::File f(96);
  f.track()
      .note_on(0, 60, 100)
      .meta(0, 0x01, "break")
      .running(10, {62, 100})
      .sysex(0, midi::bytes_of({0x7E, 0x7F, 0x06, 0x01, 0xF7}))
      .running(20, {64, 100});
  // The running pairs after the text meta and after the SysEx still read as note-ons on channel 0.
  EXPECT_THAT(read_all(f.bytes()),
              ElementsAre("t1 +0 on 0 60 100", "t1 +0 other", "t1 +10 on 0 62 100", "t1 +0 other",
                          "t1 +20 on 0 64 100", "t1 +0 other"));
}

// Quick events, then next_event for what stops them, read the same as next_event alone; the
// quick ones are the notes, controllers and bends with a one-byte delta.
TEST(MidiReader, QuickEventsReadWhatNextEventReadsAndStopBeforeAnythingElse) {
  midi::File f(96);
  f.track()
      .note_on(0, 60, 100)
      .running(5, {64, 90})
      .message(1, 0xB3, {7, 100})
      .message(2, 0xE1, {0x00, 0x50})
      .running(3, {0x10, 0x40})
      .note_on(200, 62, 1)  // a two-byte delta
      .running(0, {62, 0})
      .message(0, 0xC0, {5})  // a program change
      .note_off(4, 60)
      .meta(0, 0x01, "text")
      .running(1, {61, 7})  // running status after a meta event
      .raw({0x02, 0xF8})
      .note_on(0, 70, 100, 9);
  // Its first event is a data byte 0x3C with no status before it in this track.
  f.track().running(1, {60, 100});  // no running status: refused by next_event
  const std::string bytes = f.bytes();
  // quick_events hands each quick event's raw delta, status and data bytes to the callback and
  // stops at the first one it does not take, which next_event then reads; quick_event_of rebuilds
  // a MidiEvent from those bytes so both paths print alike.
  MidiReader reader(midi::data(bytes), bytes.size());
  std::vector<std::string> events;
  int quick = 0;
  try {
    while (reader.next_track()) {
      MidiEvent e;
      for (;;) {
        reader.quick_events(
            [&](std::uint8_t delta, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
              events.push_back(describe(reader.track_number(),
                                        MidiReader::quick_event_of(delta, status, data1, data2)));
              ++quick;
            });
        // False at a track's end moves on to next_track; the second track makes next_event throw
        // instead, which ends the loop through the catch.
        if (!reader.next_event(e)) break;
        events.push_back(describe(reader.track_number(), e));
      }
    }
    ADD_FAILURE() << "the second track has no running status";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("track 2: data byte 0x3C"));
  }
  // Track 1 gives 14 lines: 9 quick ones plus the two-byte-delta note, the program change, the
  // text meta, the 0xF8 message and End of Track.
  EXPECT_EQ(events.size(), 14u);
  EXPECT_EQ(quick, 9);
  // A fresh reader over track 1 using next_event alone must give the same lines in the same order
  // and then report the track's end.
  MidiReader again(midi::data(bytes), bytes.size());
  again.next_track();
  MidiEvent e;
  for (const std::string& expected : events) {
    ASSERT_TRUE(again.next_event(e));
    EXPECT_EQ(describe(1, e), expected);
  }
  EXPECT_FALSE(again.next_event(e));
}

class MidiFileOnDisk : public testing::Test {
 protected:
  // Each test gets its own temporary folder; dir_ can read temp_ because members are built in
  // declaration order.
  testing_util::TempDir temp_{"tessivar-midi"};
  const std::filesystem::path dir_ = temp_.path();
};

TEST_F(MidiFileOnDisk, ReadsTheWholeFile) {
  midi::File f(96);
  f.track().note_on(0, 60, 100).note_off(96, 60);
  f.write(dir_ / "song.mid");
  const std::string expected = f.bytes();
  const std::vector<std::uint8_t> bytes = read_midi_file(dir_ / "song.mid");
  // The bytes come back unchanged, compared as a string with what the builder wrote.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST_F(MidiFileOnDisk, NamesTheFileAndTheReasonWhenItCannotBeRead) {
  const std::filesystem::path missing = dir_ / "missing.mid";
  EXPECT_THAT([&] { read_midi_file(missing); },
              ThrowsMessage<Error>(
                  HasSubstr("cannot read MIDI file \"" + missing.string() + "\": no such file")));
  // A folder exists yet is refused with its own reason, distinct from the missing-file message
  // above.
  EXPECT_THAT([&] { read_midi_file(dir_); },
              ThrowsMessage<Error>(HasSubstr("cannot read MIDI file \"" + dir_.string() +
                                             "\": it is a folder, not a MIDI file")));
}

TEST_F(MidiFileOnDisk, RefusesFilesOver256MiBBeforeReadingThem) {
  const std::filesystem::path big = dir_ / "big.mid";
  std::ofstream(big).put('M');
  std::filesystem::resize_file(big, MAX_MIDI_FILE_SIZE + 1);  // sparse: nothing is written
  // The size in the message is MAX_MIDI_FILE_SIZE + 1 = 268435457, so the limit is 256 MiB,
  // 268435456 bytes; only one byte was ever written.
  EXPECT_THAT([&] { read_midi_file(big); },
              ThrowsMessage<Error>(HasSubstr("MIDI file \"" + big.string() +
                                             "\" is too large (268435457 bytes; the limit is "
                                             "256 MiB)")));
}

// Only the first bytes are read before a file that is not a MIDI file is refused.
TEST_F(MidiFileOnDisk, RefusesAFileThatIsNotMidiBeforeReadingItAll) {
  struct Case {
    const char* name;
    std::string start;
    std::uintmax_t size;
    const char* message;
  };
  // The third case is exactly at the limit, so it passes the size check and is refused only for
  // lacking the MThd tag.
  const Case cases[] = {
      {"empty", "", 0, "not a MIDI file (the file is empty)"},
      {"shorter than the signature", "MTh", 3, "not a MIDI file (no MThd header)"},
      {"256 MiB of something else", "RIFF", MAX_MIDI_FILE_SIZE, "not a MIDI file (no MThd header)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = dir_ / "not.mid";
    // The same path is rewritten each case; the temporary stream is closed at the end of this
    // statement, before resize_file sets the length.
    std::ofstream(path, std::ios::binary) << c.start;
    std::filesystem::resize_file(path, c.size);  // sparse: nothing more is written
    EXPECT_THAT([&] { read_midi_file(path); }, ThrowsMessage<Error>(HasSubstr(c.message)));
  }
}

}  // namespace
}  // namespace tessivar
