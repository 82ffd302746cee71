// libFuzzer target: the whole conversion in memory, file bytes -> notes -> song -> song bytes.
// A tessivar::Error is an orderly refusal; anything else (a crash, a sanitizer report, another
// exception, a broken invariant below) is a finding.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/error.h"
#include "core/convert.h"
#include "core/extract_notes.h"
#include "core/midi_file.h"
#include "core/settings.h"
#include "songfile/song.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void check_notes(const tessivar::NoteList& list) {
  check(list.ticks_per_beat >= 0);
  for (std::size_t i = 0; i < list.notes.size(); ++i) {
    const tessivar::NoteEvent& e = list.notes[i];
    check(e.tick >= 0 && e.note >= 0 && e.note <= 127);
    if (i > 0) check(!(e < list.notes[i - 1]));
  }
}

// The extraction done the plain way (a start per note number, then one sort), to check the
// real one's track-by-track ordering and merging against.
std::vector<tessivar::NoteEvent> plain_extraction(const std::uint8_t* data, std::size_t size) {
  tessivar::MidiReader reader(data, size);
  std::vector<tessivar::NoteEvent> notes;
  while (reader.next_track()) {
    std::array<std::int64_t, 128> start;
    start.fill(-1);
    std::int64_t now = 0;
    tessivar::MidiEvent e;
    while (reader.next_event(e)) {
      now += e.delta;
      if (e.kind == tessivar::MidiEventKind::note_on && e.velocity > 0) {
        start[e.note] = now;
      } else if (tessivar::is_note_event(e.kind) && start[e.note] >= 0) {
        notes.push_back({start[e.note], e.note});
        start[e.note] = -1;
      }
    }
  }
  std::sort(notes.begin(), notes.end());
  return notes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const tessivar::NoteList notes = tessivar::extract_notes_from_bytes(data, size);
    check_notes(notes);
    check(notes.notes == plain_extraction(data, size));
    const tessivar::songfile::Song song =
        tessivar::build_song(notes, tessivar::ConversionSettings{});
    const tessivar::songfile::Bytes bytes = tessivar::songfile::song_bytes(song);
    check(bytes.size() == 63718 + 4384 * song.patterns);
  } catch (const tessivar::Error&) {
  }
  return 0;
}
