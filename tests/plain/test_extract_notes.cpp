#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/error.h"
#include "plain/extract_notes.h"
#include "support/midi_builder.h"

namespace tessivar {

// Internal linkage: other test files may print notes their own way.
static void PrintTo(const NoteEvent& e, std::ostream* os) {
  *os << "(" << e.tick << ", " << e.note << ")";
}

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::ThrowsMessage;

NoteList extract(const midi::File& f) {
  const std::string bytes = f.bytes();
  return extract_notes_from_bytes(midi::data(bytes), bytes.size());
}

TEST(ExtractNotes, FollowsNoteOnsAndOffsPerTrack) {
  const struct {
    const char* name;
    std::function<void(midi::File&)> build;
    std::vector<NoteEvent> expected;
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
      {"each track counts from tick 0 and ties sort by note",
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
      {"notes ending out of order come out sorted by start",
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
      {"a chord written top down comes out by note",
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
         for (int i = 0; i < 20; ++i) t.meta(0x0FFFFFFF, 0x01, "");
         t.note_on(1, 60, 100).note_off(1, 60);
       },
       {{20LL * 0x0FFFFFFF + 1, 60}}},
      {"format 2 tracks read the same way",
       [](midi::File& f) {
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
    EXPECT_EQ(extract(f).notes, c.expected);
  }
}

TEST(ExtractNotes, KeepsOnlyTheLastStartOfANoteRestartedThousandsOfTimes) {
  midi::File f(96);
  auto& t = f.track();
  t.note_on(0, 62, 100);  // sounding throughout
  std::vector<NoteEvent> expected{{0, 62}};
  for (int i = 1; i <= 20000; ++i) {
    t.note_on(1, 60, 100).note_on(0, 60, 100).note_on(0, 70, 100).note_off(0, 70);
    expected.push_back({i, 70});
  }
  t.note_off(1, 60).note_off(0, 62);
  expected.insert(expected.end() - 1, {20000, 60});
  EXPECT_EQ(extract(f).notes, expected);
}

// Beside the file's bytes, the note list is what a large file costs: whatever the file holds,
// the list needs no more room than a file of plain notes, eight bytes for every six of the file.
TEST(ExtractNotes, TheNoteListNeverNeedsMoreRoomThanPlainNotes) {
  constexpr int NOTES = 30000;
  struct Case {
    const char* name;
    std::function<void(midi::Track&, int)> add;
  };
  // Running status throughout, as in the smallest files: three bytes per event.
  const Case cases[] = {
      {"plain notes",
       [](midi::Track& t, int) {
         t.running(1, {60, 100}).running(0, {60, 0});
       }},
      {"every note restarted once",
       [](midi::Track& t, int) {
         t.running(1, {60, 100}).running(0, {60, 100}).running(0, {60, 0});
       }},
      {"restarted in a chord",
       [](midi::Track& t, int i) {
         t.running(1, {40 + i % 3, 100}).running(0, {40 + (i + 1) % 3, 100});
         t.running(0, {40 + i % 3, 0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    midi::File f(96);
    auto& t = f.track().note_on(0, 70, 100).running(0, {70, 0});
    for (int i = 0; i < NOTES; ++i) c.add(t, i);
    const std::string bytes = f.bytes();
    const NoteList list = extract_notes_from_bytes(midi::data(bytes), bytes.size());

    EXPECT_EQ(list.notes.size(), NOTES + 1u);
    EXPECT_TRUE(std::is_sorted(list.notes.begin(), list.notes.end()));
    EXPECT_LE(list.notes.capacity() * sizeof(NoteEvent), bytes.size() * 8 / 6 + 64 * 8);
  }
}

TEST(ExtractNotes, PassesOnTheTicksPerBeat) {
  for (const auto& [division, expected] :
       std::vector<std::pair<int, std::int64_t>>{{96, 96}, {0, 0}, {0xE728, 500}}) {
    SCOPED_TRACE(division);
    midi::File f(division);
    f.track().note_on(0, 60, 100).note_off(1, 60);
    EXPECT_EQ(extract(f).ticks_per_beat, expected);
  }
}

TEST(ExtractNotes, PassesReaderFailuresOnUnchanged) {
  midi::File f(96);
  f.track().note_on(0, 60, 100).note_off(96, 60);
  f.track().raw({0x00, 0x3C, 0x40});
  EXPECT_THAT([&] { extract(f); },
              ThrowsMessage<Error>(HasSubstr("track 2: data byte 0x3C at byte 43 with no running "
                                             "status")));
}

}  // namespace
}  // namespace tessivar
