#include "plain/file_facts.h"

#include <algorithm>
#include <utility>

#include "midi/runs.h"

namespace tessivar {

namespace {

// A tick as programs and bends hold it (masked again where it is stored, so that the compiler
// sees it fits).
std::int64_t event_tick(std::int64_t now) {
  return std::min(now, MAX_EVENT_TICK);
}

}  // namespace

void FactGatherer::Runs::add(std::size_t size, int of_track) {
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
  facts_.starts.push_back(note.start);
}

void FactGatherer::event(const MidiEvent& event, std::int64_t now, int track) {
  switch (event.kind) {
    case MidiEventKind::control:
      ++facts_.controller_changes[event.note & 127];
      break;
    case MidiEventKind::tempo:
      tempo_.push_back({now, event.tempo});
      break;
    case MidiEventKind::program:
      program_runs_.add(facts_.programs.size(), track);
      facts_.programs.push_back(
          {event_tick(now) & MAX_EVENT_TICK, event.channel & 15, event.note & 127});
      break;
    case MidiEventKind::pitch_bend:
      bend_runs_.add(facts_.bends.size(), track);
      facts_.bends.push_back({event_tick(now) & MAX_EVENT_TICK, event.channel & 15,
                              (event.velocity << 7 | event.note) & 0x3FFF});
      break;
    default:
      break;
  }
}

FileFacts FactGatherer::finish() {
  const auto by_tick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
  runs::merge_runs(facts_.programs, std::move(program_runs_.starts), by_tick);
  runs::merge_runs(facts_.bends, std::move(bend_runs_.starts), by_tick);
  facts_.tempo = TempoMap(ticks_per_beat_, std::move(tempo_));
  return std::move(facts_);
}

}  // namespace tessivar
