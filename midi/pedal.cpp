#include "midi/pedal.h"

#include <algorithm>
#include <array>

namespace tessivar {

namespace {

using controller::SOSTENUTO;
using controller::SUSTAIN;

// A pedal is down from this value on.
constexpr std::uint8_t PEDAL_DOWN = 64;

struct Span {
  std::int64_t down;
  std::int64_t up;
};

// Per channel, the spans over which `controller` is down, in tick order.
std::array<std::vector<Span>, 16> spans_of(const std::vector<ControlChange>& controls,
                                           std::uint8_t controller, std::int64_t song_end) {
  std::array<std::vector<Span>, 16> spans;
  // A span at most for each press.
  reserve_by_channel(spans, controls, [controller](const ControlChange& c) {
    return c.controller == controller && c.value >= PEDAL_DOWN;
  });
  std::array<std::int64_t, 16> down;
  down.fill(-1);
  for (const ControlChange& c : controls) {
    if (c.controller != controller) continue;
    const std::size_t ch = c.channel & 15;
    if (c.value >= PEDAL_DOWN && down[ch] < 0) {
      down[ch] = c.tick;
    } else if (c.value < PEDAL_DOWN && down[ch] >= 0) {
      if (c.tick > down[ch]) spans[ch].push_back({down[ch], c.tick});
      down[ch] = -1;
    }
  }
  for (std::size_t ch = 0; ch < 16; ++ch) {
    if (down[ch] >= 0 && song_end > down[ch]) spans[ch].push_back({down[ch], song_end});
  }
  return spans;
}

// The span that holds `tick` strictly inside it, if any.
const Span* span_over(const std::vector<Span>& spans, std::int64_t tick) {
  auto it = std::lower_bound(spans.begin(), spans.end(), tick,
                             [](const Span& s, std::int64_t t) { return s.up <= t; });
  return it != spans.end() && it->down < tick ? &*it : nullptr;
}

}  // namespace

bool pedal_pressed(const std::vector<ControlChange>& controls) {
  return std::any_of(controls.begin(), controls.end(), [](const ControlChange& c) {
    return (c.controller == SUSTAIN || c.controller == SOSTENUTO) && c.value >= PEDAL_DOWN;
  });
}

std::int64_t hold_pedal_notes(std::vector<PerformedNote>& notes,
                              const std::vector<ControlChange>& controls) {
  if (!pedal_pressed(controls)) return 0;
  std::int64_t song_end = 0;
  for (const PerformedNote& n : notes) song_end = std::max<std::int64_t>(song_end, n.end_tick);
  const auto sustain = spans_of(controls, SUSTAIN, song_end);
  const auto sostenuto = spans_of(controls, SOSTENUTO, song_end);

  // The next strike of each note's key on its channel.
  std::vector<std::int64_t> next_strike(notes.size(), PerformedNote::MAX_NOTE_TICK);
  {
    std::vector<std::size_t> last(16 * 128, notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
      const PerformedNote& n = notes[i];
      std::size_t& slot =
          last[static_cast<std::size_t>(n.channel) * 128 + static_cast<std::size_t>(n.pitch)];
      if (slot < notes.size()) next_strike[slot] = n.start_tick;
      slot = i;
    }
  }
  std::int64_t held = 0;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    PerformedNote& n = notes[i];
    if (n.is_drum()) continue;
    const auto ch = static_cast<std::size_t>(n.channel);
    const std::int64_t end = n.end_tick;
    std::int64_t until = end;
    if (const Span* s = span_over(sustain[ch], end)) until = std::max(until, s->up);
    // Sostenuto holds the notes down when it was pressed: pressed after the note started and
    // before it was released.
    const auto& sost = sostenuto[ch];
    auto it = std::upper_bound(sost.begin(), sost.end(), static_cast<std::int64_t>(n.start_tick),
                               [](std::int64_t t, const Span& s) { return t <= s.down; });
    for (; it != sost.end() && it->down < end; ++it) until = std::max(until, it->up);
    until = std::min(until, next_strike[i]);
    if (until > end) {
      n.end_tick = until & PerformedNote::MAX_NOTE_TICK;
      ++held;
    }
  }
  return held;
}

}  // namespace tessivar
