/*
 * Tests extract_notes, which reads MIDI bytes built in memory and passes each note to a callback
 * once it ends. notes_of collects those PlainNotes in the order they arrive. extract reduces them
 * to sorted (tick, note) Onsets, so most cases can compare starts without caring about end order.
 * The remaining tests check arrival order, channels, heavy restarting and reader errors. Each case
 * builds a fresh file at 96 ticks per beat.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "plain/extract_notes.h"
#include "support/midi_builder.h"

namespace tessivar {

namespace {

// A note's start and number: what the song is built from.
struct Onset {
  std::int64_t tick;
  int note;

  friend bool operator==(const Onset& a, const Onset& b) {
    return a.tick == b.tick && a.note == b.note;
  }
  // Orders by tick, then by note, so std::sort gives one fixed order for the expected lists; equal
  // onsets compare equal and stay as separate entries.
  friend bool operator<(const Onset& a, const Onset& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.note < b.note;
  }
  // Lets gtest print an Onset as "(tick, note)" in failure messages instead of raw bytes.
  friend void PrintTo(const Onset& o, std::ostream* os) {
    *os << "(" << o.tick << ", " << o.note << ")";
  }
};

using testing::ElementsAre;
using testing::HasSubstr;
using testing::ThrowsMessage;

std::vector<PlainNote> notes_of(const midi::File& f) {
  const std::string bytes = f.bytes();
  std::vector<PlainNote> notes;
  // The callback keeps the arrival order, which is end order and track by track; the last test
  // here relies on it.
  extract_notes(midi::data(bytes), bytes.size(), [&](const PlainNote& n) { notes.push_back(n); });
  return notes;
}

// The onsets handed over, sorted: the order they come in is the order the notes end.
std::vector<Onset> extract(const midi::File& f) {
  std::vector<Onset> onsets;
  for (const PlainNote& n : notes_of(f)) onsets.push_back({n.start, n.pitch});
  // Sorting throws away end order, so cases written with extract check only which starts survive,
  // not when each note was handed over.
  std::sort(onsets.begin(), onsets.end());
  return onsets;
}

TEST(ExtractNotes, FollowsNoteOnsAndOffsPerTrack) {
  const struct {
    const char* name;
    std::function<void(midi::File&)> build;
    std::vector<Onset> expected;
  } cases[] = {
      {"note-on with velocity 0 ends the note",
       [](midi::File& f) { f.track().note_on(0, 60, 100).note_on(96, 60, 0); },
       {{0, 60}}},
      {"note-off of any velocity ends the note",
       [](midi::File& f) { f.track().note_on(0, 60, 100).note_off(96, 60, 127); },
       {{0, 60}}},
      {"note-off for a silent note is ignored",
       [](midi::File& f) { f.track().note_off(0, 60).note_on(10, 62, 0); },
       {}},
      {"a repeated note-on restarts the note",
       [](midi::File& f) { f.track().note_on(0, 60, 100).note_on(48, 60, 100).note_off(48, 60); },
       {{48, 60}}},
      {"a note never ended yields nothing",
       [](midi::File& f) { f.track().note_on(0, 60, 100).note_on(10, 62, 100).note_off(10, 62); },
       {{10, 62}}},
      {"channels play no part",
       [](midi::File& f) { f.track().note_on(0, 60, 100, 1).note_off(96, 60, 64, 2); },
       {{0, 60}}},
      {"the percussion channel counts like any other",
       [](midi::File& f) { f.track().note_on(5, 36, 100, 9).note_off(1, 36, 0, 9); },
       {{5, 36}}},
      {"every event's delta advances time",
       [](midi::File& f) {
         // Every delta counts, whatever the event: note 62 starts at 10 + 100 + 1000 + 10000 + 128
         // = 11238.
         f.track()
             .note_on(0, 60, 100)
             .note_off(10, 60)
             .meta(100, 0x01, "text")
             .sysex(1000, midi::bytes_of({0x7E, 0xF7}))
             .message(10000, 0xC0, {5})
             .raw({0x81, 0x00, 0xF8})  // a stray clock byte 128 ticks later
             .note_on(0, 62, 100)
             .note_off(1, 62);
       },
       {{0, 60}, {11238, 62}}},
      {"each track counts from tick 0",
       [](midi::File& f) {
         f.track().note_on(0, 64, 100).note_off(96, 64);
         f.track().note_on(0, 60, 100).note_off(96, 60);
       },
       {{0, 60}, {0, 64}}},
      {"all notes left unended",
       [](midi::File& f) {
         f.track().note_on(0, 60, 100).note_on(0, 64, 100);
         f.track().note_on(0, 67, 100);
       },
       {}},
      {"a note of zero length counts",
       [](midi::File& f) { f.track().note_on(30, 60, 100).note_off(0, 60); },
       {{30, 60}}},
      {"a note is ended only within its own track",
       [](midi::File& f) {
         f.track().note_on(0, 60, 100);
         f.track().note_off(96, 60);
       },
       {}},
      {"equal pairs are all kept",
       [](midi::File& f) {
         f.track().note_on(0, 60, 100).note_off(10, 60).note_on(0, 60, 100);
         f.track().note_on(0, 60, 100).note_off(10, 60);
         f.track().note_on(10, 60, 100).note_off(10, 60);
       },
       {{0, 60}, {0, 60}, {10, 60}}},
      {"notes ending out of order",
       [](midi::File& f) {
         f.track()
             .note_on(0, 72, 100)
             .note_on(10, 48, 100)
             .note_on(0, 127, 1)
             .note_off(5, 48)
             .note_off(0, 127)
             .note_off(5, 72)
             .note_on(0, 0, 1)
             .note_off(1, 0);
       },
       {{0, 72}, {10, 48}, {10, 127}, {20, 0}}},
      {"a chord written top down",
       [](midi::File& f) {
         f.track()
             .note_on(4, 67, 100)
             .note_on(0, 64, 100)
             .note_on(0, 60, 100)
             .note_off(8, 67)
             .note_off(0, 60)
             .note_off(0, 64);
       },
       {{4, 60}, {4, 64}, {4, 67}}},
      {"tracks interleave",
       [](midi::File& f) {
         // Track k plays note 50+k at tick k and note 40-k at tick k+5, so the tracks' onsets
         // alternate once sorted.
         for (int k = 0; k < 5; ++k) {
           f.track()
               .note_on(k, 50 + k, 1)
               .note_off(5, 50 + k)
               .note_on(0, 40 - k, 1)
               .note_off(5, 40 - k);
         }
       },
       {{0, 50}, {1, 51}, {2, 52}, {3, 53}, {4, 54}, {5, 40}, {6, 39}, {7, 38}, {8, 37}, {9, 36}}},
      {"running status with velocity 0 as note-off",
       [](midi::File& f) {
         f.track()
             .note_on(0, 60, 100)
             .running(0, {64, 100})
             .running(96, {60, 0})
             .running(0, {64, 0});
       },
       {{0, 60}, {0, 64}}},
      {"ticks beyond 32 bits",
       [](midi::File& f) {
         auto& t = f.track();
         // Each delta 0x0FFFFFFF is the largest that four length bytes hold; twenty of them sum to
         // 5368709100, which is past 32 bits, before the final delta of 1.
         for (int i = 0; i < 20; ++i) t.meta(0x0FFFFFFF, 0x01, "");
         t.note_on(1, 60, 100).note_off(1, 60);
       },
       {{20LL * 0x0FFFFFFF + 1, 60}}},
      {"format 2 tracks read the same way",
       [](midi::File& f) {
         // Format 2 files hold independent tracks, but each track still starts from tick 0 and is
         // read the same way.
         f.format(2);
         f.track().note_on(7, 60, 100).note_off(1, 60);
         f.track().note_on(3, 61, 100).note_off(1, 61);
       },
       {{3, 61}, {7, 60}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    midi::File f(96);
    c.build(f);
    EXPECT_EQ(extract(f), c.expected);
  }
}

TEST(ExtractNotes, KeepsOnlyTheLastStartOfANoteRestartedThousandsOfTimes) {
  midi::File f(96);
  auto& t = f.track();
  t.note_on(0, 62, 100);  // sounding throughout
  std::vector<Onset> expected{{0, 62}};
  // At each tick i, note 60 is struck twice and note 70 is struck and ended. Note 70 yields one
  // onset per tick, while note 60 keeps only its latest start, however many restarts pile up.
  for (int i = 1; i <= 20000; ++i) {
    t.note_on(1, 60, 100).note_on(0, 60, 100).note_on(0, 70, 100).note_off(0, 70);
    expected.push_back({i, 70});
  }
  // Both notes end at tick 20001, so 60 reports its last start, 20000, and 62 reports its start at
  // 0.
  t.note_off(1, 60).note_off(0, 62);
  // Goes before the final {20000, 70} because the sort puts note 60 ahead of 70 at the same tick.
  expected.insert(expected.end() - 1, {20000, 60});
  EXPECT_EQ(extract(f), expected);
}

TEST(ExtractNotes, HandsOverEachNoteAsItEndsWithItsEndAndItsNoteOnsChannel) {
  midi::File f(96);
  f.track()
      .note_on(0, 60, 100, 9)
      .note_on(10, 64, 100, 2)
      .note_off(5, 64, 0, 3)  // another channel's note-off ends it all the same
      .note_off(5, 60, 0, 9);
  f.track().note_on(1, 60, 100).note_off(1, 60);
  const std::vector<PlainNote> notes = notes_of(f);
  ASSERT_EQ(notes.size(), 3u);
  const auto as_tuple = [](const PlainNote& n) {
    return std::make_tuple(n.start, n.end, static_cast<int>(n.pitch), static_cast<int>(n.channel));
  };
  // Note 64 is handed over first because it ends first, at 15, and it keeps channel 2 from its
  // note-on even though its note-off came on channel 3.
  EXPECT_EQ(as_tuple(notes[0]), std::make_tuple(10, 15, 64, 2));
  EXPECT_EQ(as_tuple(notes[1]), std::make_tuple(0, 20, 60, 9));
  // The second track's note ends at tick 2, yet it arrives after the first track's notes, because
  // tracks are read one after another.
  EXPECT_EQ(as_tuple(notes[2]), std::make_tuple(1, 2, 60, 0));
}

TEST(ExtractNotes, PassesReaderFailuresOnUnchanged) {
  midi::File f(96);
  f.track().note_on(0, 60, 100).note_off(96, 60);
  // A bare data byte with no earlier status byte in this track makes the reader fail; the error
  // must come through with its track number and byte offset untouched.
  f.track().raw({0x00, 0x3C, 0x40});
  EXPECT_THAT([&] { extract(f); },
              ThrowsMessage<Error>(HasSubstr("track 2: data byte 0x3C at byte 43 with no running "
                                             "status")));
}

}  // namespace
}  // namespace tessivar
