#pragma once

// The computer's sound output behind a plain interface. Qt Multimedia lives in a module of its
// own (tessivar_sound), loaded at the first Listen: the window starts without it.

#include <cstdint>
#include <memory>
#include <vector>

namespace tessivar {

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;

  // False where the computer has no sound output.
  virtual bool available() = 0;
  // 16-bit mono samples at `sample_rate`. False when the output would not start.
  virtual bool start(std::vector<std::int16_t> samples, int sample_rate) = 0;
  virtual void stop() = 0;
  // From start() until the sound has run out or been stopped.
  virtual bool playing() const = 0;
  // Seconds played since start().
  virtual double position() const = 0;
};

// What the module exports, by this name: a new output, owned by the caller.
using MakeSoundOutput = SoundOutput* (*)();
inline constexpr char MAKE_SOUND_OUTPUT[] = "tessivar_make_sound_output";

// The module's output, or null where the module cannot be found or loaded.
std::unique_ptr<SoundOutput> load_sound_output();

}  // namespace tessivar
