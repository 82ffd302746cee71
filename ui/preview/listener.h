#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "songfile/module.h"
#include "ui/preview/sound_output.h"

namespace tessivar {

// Plays a song, rendered on a worker thread, through the computer's sound output, and says
// where it is. The output is loaded at the first use.
class Listener : public QObject {
  Q_OBJECT

 public:
  explicit Listener(QObject* parent = nullptr);
  ~Listener() override;

  // False where the computer has no sound output (or the sound module is missing).
  bool available();

  // Renders `module` as the Game Boy plays it off the window's thread, then plays it from
  // `from_seconds` on. False, with nothing started, where there is no sound output.
  bool play_song(const songfile::Module& module, double from_seconds = 0.0);
  // Stops the sound, or the song still being rendered.
  void stop();
  // From play_song() until the sound has ended or been stopped.
  bool busy() const { return rendering_ || sounding_; }
  bool playing() const { return sounding_; }
  // Seconds into the song.
  double position() const;

 signals:
  // The sound ran out or was stopped.
  void stopped();
  // A rendered song would not play: the output refused to start.
  void failed();

 private:
  void play(std::vector<std::int16_t> samples, int sample_rate);
  void watch();

  std::unique_ptr<SoundOutput> output_;
  bool loaded_ = false;
  QTimer watch_;  // notices the end of the sound
  std::thread renderer_;
  std::uint64_t generation_ = 0;  // a render whose number is out of date is thrown away
  bool rendering_ = false;
  bool sounding_ = false;
  double offset_ = 0.0;  // where in the song the sound started
};

}  // namespace tessivar
