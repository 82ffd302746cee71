#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <memory>
#include <vector>

class QAudioSink;

namespace tessivar {

// Plays PCM through the computer's default sound output, and says where it is.
class Listener : public QObject {
  Q_OBJECT

 public:
  explicit Listener(QObject* parent = nullptr);
  ~Listener() override;

  // False where the computer has no sound output; play() then does nothing.
  bool available() const;

  // 16-bit mono samples at `sample_rate`. False when the output would not start.
  bool play(const std::vector<std::int16_t>& samples, int sample_rate);
  void stop();
  bool playing() const;
  // Seconds played since play().
  double position() const;

 signals:
  // The sound ran out or was stopped.
  void stopped();

 private:
  std::unique_ptr<QAudioSink> sink_;
  QByteArray bytes_;
  QBuffer buffer_;
};

}  // namespace tessivar
