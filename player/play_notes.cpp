/*
 * Turns the driver's playback into notes by watching the sound chip after each tick. A channel's
 * note opens when the channel becomes audible, and closes when it falls silent, is retriggered, or
 * the driver reports a different note code.
 */
#include "player/play_notes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>

#include "player/timeline.h"

namespace tessivar::player {

namespace {

struct Sounding {
  bool on = false;
  std::uint32_t starts = 0;
  PlayedNote note;
};

}  // namespace

Performance perform(const songfile::Module& module) {
  Timeline timeline(module);
  Performance out;
  out.tick_seconds = timeline.tick_seconds();
  std::array<Sounding, 4> sounding{};

  auto close = [&](Sounding& s, double at) {
    s.on = false;
    s.note.end = at;
    // A note that closes on the tick it opened is dropped.
    if (s.note.end > s.note.start) out.notes.push_back(s.note);
  };

  while (timeline.next()) {
    const double now = timeline.time();
    const Apu& apu = timeline.apu();
    const Driver& driver = timeline.driver();
    for (std::size_t c = 0; c < sounding.size(); ++c) {
      Sounding& s = sounding[c];
      const bool audible = apu.audible(c);
      const bool restarted = apu.starts(c) != s.starts;
      bool went_on = false;
      if (s.on && (!audible || driver.note(c) != s.note.note || restarted)) {
        // A pitch change while the channel keeps sounding without a new trigger closes the old
        // note and opens the next one on the same tick, marked as not triggered.
        went_on = audible && !restarted;
        close(s, now);
      }
      if (audible && !s.on) {
        s.on = true;
        s.starts = apu.starts(c);
        s.note = PlayedNote{
            static_cast<int>(c), now,     now, driver.note(c), driver.instrument(c), apu.level(c),
            driver.period(c),    !went_on};
      }
    }
  }
  out.duration = timeline.end_time();
  for (Sounding& s : sounding) {
    if (s.on) close(s, out.duration);
  }
  std::sort(out.notes.begin(), out.notes.end(), [](const PlayedNote& a, const PlayedNote& b) {
    return std::tie(a.start, a.channel) < std::tie(b.start, b.channel);
  });
  return out;
}

}  // namespace tessivar::player
