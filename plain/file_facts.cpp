/*
 * Gathers a file's facts from one extract_notes pass. note feeds the counts, the latest end and
 * every start. event counts controllers, collects tempo changes and appends programs and bends,
 * marking where each track's run begins. finish merges those runs into tick order and builds the
 * tempo map, then moves the facts out, so it is called once and last.
 */
#include "plain/file_facts.h"

#include <algorithm>
#include <utility>

#include "midi/runs.h"

namespace tessivar {

void FactGatherer::Runs::add(std::size_t size, int of_track) {
  // A track's items already come in tick order, so a run starts only where the track number
  // changes.
  if (of_track == track) return;
  starts.push_back(size);
  track = of_track;
}

void FactGatherer::note(const PlainNote& note) {
  if (note.channel == DRUM_CHANNEL) {
    ++facts_.drum_hits;
    ++facts_.drum_pitches[note.pitch & 127];
  } else {
    ++facts_.notes;
  }
  facts_.last_end = std::max(facts_.last_end, note.end);
  // Room for as many notes as the file can hold at once (two channel messages each): the list
  // never moves, and pages never written stay unused.
  if (facts_.starts.empty()) facts_.starts.reserve(file_bytes_ / (2 * CHANNEL_MESSAGE_BYTES) + 1);
  facts_.starts.push_back(note.start);
}

void FactGatherer::event(const MidiEvent& event, std::int64_t now, const MidiReader& reader) {
  const int track = reader.track_number();
  switch (event.kind) {
    case MidiEventKind::control:
      // Every controller number is counted, kept or not, and it is read from event.note.
      ++facts_.controller_changes[event.note & 127];
      break;
    case MidiEventKind::tempo:
      tempo_.push_back({now, event.tempo});
      break;
    case MidiEventKind::program:
      program_runs_.add(facts_.programs.size(), track);
      add_read(facts_.programs, program_change_at(event, now), reader, PROGRAM_BYTES);
      break;
    case MidiEventKind::pitch_bend:
      bend_runs_.add(facts_.bends.size(), track);
      add_read(facts_.bends, pitch_bend_at(event, now), reader, CHANNEL_MESSAGE_BYTES);
      break;
    default:
      break;
  }
}

FileFacts FactGatherer::finish() {
  const auto by_tick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
  // The merge is stable, so events at one tick stay in track order.
  runs::merge_runs(facts_.programs, std::move(program_runs_.starts), by_tick);
  runs::merge_runs(facts_.bends, std::move(bend_runs_.starts), by_tick);
  facts_.tempo = TempoMap(ticks_per_beat_, std::move(tempo_));
  return std::move(facts_);
}

}  // namespace tessivar
