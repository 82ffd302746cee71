#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "songfile/module.h"

class QAudioSink;

namespace tessivar {

// Plays PCM, or a song rendered on a worker thread, through the computer's default sound
// output, and says where it is.
class Listener : public QObject {
  Q_OBJECT

 public:
  explicit Listener(QObject* parent = nullptr);
  ~Listener() override;

  // False where the computer has no sound output; play() then does nothing.
  bool available() const;

  // 16-bit mono samples at `sample_rate`. False when the output would not start.
  bool play(const std::vector<std::int16_t>& samples, int sample_rate);
  // Renders `module` as the Game Boy plays it off the window's thread, then plays it. False,
  // with nothing started, where there is no sound output.
  bool play_song(const songfile::Module& module);
  // Stops the sound, or the song still being rendered.
  void stop();
  // From play_song() or play() until the sound has ended or been stopped.
  bool busy() const { return rendering_ || sink_ != nullptr; }
  bool playing() const;
  // Seconds played since play().
  double position() const;

 signals:
  // The sound ran out or was stopped.
  void stopped();
  // A rendered song would not play: the output refused to start.
  void failed();

 private:
  std::unique_ptr<QAudioSink> sink_;
  QByteArray bytes_;
  QBuffer buffer_;
  std::thread renderer_;
  std::uint64_t generation_ = 0;  // a render whose number is out of date is thrown away
  bool rendering_ = false;
};

}  // namespace tessivar
