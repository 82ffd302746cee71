/*
 * Renders a module to mono 16-bit PCM. Before each sample, the Timeline runs every driver tick and
 * frame-sequencer step due by that sample's time. The sound model is then mixed over one sample
 * period, high-passed and scaled. song_seconds instead takes the length from perform(), which runs
 * the driver without sampling.
 */
#include "player/render.h"

#include <algorithm>
#include <cmath>

#include "base/error.h"
#include "player/play_notes.h"
#include "player/timeline.h"

namespace tessivar::player {

namespace {

// The hardware's output capacitor: a high-pass that takes the offset off the channels' 0..15.
constexpr double HIGH_PASS = 0.999;
constexpr double GAIN = 1.5;

}  // namespace

double song_seconds(const songfile::Module& module) {
  return perform(module).duration;
}

std::vector<std::int16_t> render(const songfile::Module& module, const RenderOptions& options) {
  if (options.sample_rate < 1) throw Error("sample rate must be at least 1");
  Timeline timeline(module);
  const double step = 1.0 / options.sample_rate;
  std::vector<std::int16_t> out;
  double last_in = 0.0;
  double last_out = 0.0;
  for (std::int64_t i = 0;; ++i) {
    const double t = static_cast<double>(i) * step;
    while (!timeline.done() && timeline.next_time() <= t) timeline.next();
    // Stops only once the driver has ended and the sample clock has reached the last tick's time,
    // so sound up to that tick is still rendered.
    if (timeline.done() && t >= timeline.end_time()) break;
    const double in = timeline.apu().mix(step, options.channels);
    // A one-pole high-pass: after a step in the input, the output jumps by the step and then
    // decays by a factor of 0.999 per sample toward zero.
    last_out = in - last_in + HIGH_PASS * last_out;
    last_in = in;
    // For example, a filtered 0.5 becomes 0.75 after the gain, which gives 24575.25 and rounds to
    // 24575; anything past ±1 after the gain is clamped first.
    const double sample = std::clamp(last_out * GAIN, -1.0, 1.0) * 32767.0;
    out.push_back(static_cast<std::int16_t>(std::lround(sample)));
  }
  return out;
}

}  // namespace tessivar::player
