/*
 * Interleaves the driver's ticks at the song's tick rate with frame-sequencer steps on one sound
 * model, running whichever is due first. Each time is a count divided by its rate, so the times do
 * not accumulate drift.
 */
#include "player/timeline.h"

#include "player/tables.h"

namespace tessivar::player {

Timeline::Timeline(const songfile::Module& module) : rate_(tick_rate(module)), driver_(module) {}

double Timeline::next_time() const {
  const double tick = tick_time();
  const double frame = frame_time();
  return tick <= frame ? tick : frame;
}

bool Timeline::next() {
  if (done_) return false;
  const double tick = tick_time();
  const double frame = frame_time();
  // On a tie, the tick runs before the frame step. A tick that ends the song counts no tick and
  // records its time as the end.
  if (tick <= frame) {
    time_ = tick;
    if (!driver_.tick(apu_)) {
      done_ = true;
      end_ = tick;
      return false;
    }
    ++ticks_;
  } else {
    time_ = frame;
    apu_.clock_frame_sequencer();
    ++frames_;
  }
  return true;
}

}  // namespace tessivar::player
