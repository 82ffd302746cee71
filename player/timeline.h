#pragma once

// The driver's ticks and the frame sequencer's steps in time order, over one sound model: what
// both the note list and the PCM are made from.

#include <cstdint>

#include "player/apu.h"
#include "player/driver.h"
#include "songfile/module.h"

namespace tessivar::player {

class Timeline {
 public:
  // Throws Error as Driver does, or for a timer divider outside 0..255.
  explicit Timeline(const songfile::Module& module);

  // Runs the next event; false once the song has ended.
  bool next();
  bool done() const { return done_; }
  // When the next event happens, and when the one just run did, in seconds.
  double next_time() const;
  double time() const { return time_; }
  // The end of the song's last tick; valid once done().
  double end_time() const { return end_; }
  double tick_seconds() const { return 1.0 / rate_; }

  const Apu& apu() const { return apu_; }
  Apu& apu() { return apu_; }
  const Driver& driver() const { return driver_; }

 private:
  double tick_time() const { return static_cast<double>(ticks_) / rate_; }
  double frame_time() const { return static_cast<double>(frames_) / FRAME_SEQUENCER_HZ; }

  double rate_;
  Apu apu_;
  Driver driver_;
  std::int64_t ticks_ = 0;
  std::int64_t frames_ = 0;
  double time_ = 0.0;
  double end_ = 0.0;
  bool done_ = false;
};

}  // namespace tessivar::player
