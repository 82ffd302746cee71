/*
 * Plays 16-bit mono PCM through the default audio output, with a QAudioSink reading a QBuffer over
 * a copy of the samples; a song is first rendered on a worker thread. Every stop() bumps
 * generation_, so a render that finishes after a stop or a newer play_song() throws its result
 * away. play() and play_song() both call stop() first, so only one sound is kept at a time.
 */
#include "ui/listener.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include "player/render.h"

namespace tessivar {

Listener::Listener(QObject* parent) : QObject(parent) {}

Listener::~Listener() {
  stop();
  // The render thread captures this, so it must end before the object goes.
  if (renderer_.joinable()) renderer_.join();
}

bool Listener::available() const {
  return !QMediaDevices::defaultAudioOutput().isNull();
}

bool Listener::play(const std::vector<std::int16_t>& samples, int sample_rate) {
  stop();
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return false;
  QAudioFormat format;
  format.setSampleRate(sample_rate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);

  // The copy lets the buffer outlive the caller's vector: 44100 samples become 88200 bytes.
  bytes_ = QByteArray(reinterpret_cast<const char*>(samples.data()),
                      static_cast<qsizetype>(samples.size() * sizeof(std::int16_t)));
  buffer_.setData(bytes_);
  buffer_.open(QIODevice::ReadOnly);
  sink_ = std::make_unique<QAudioSink>(device, format);
  connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
    // Not from inside the sink's own signal: stop() lets go of the sink.
    if (state == QAudio::IdleState || state == QAudio::StoppedState) {
      QMetaObject::invokeMethod(this, &Listener::stop, Qt::QueuedConnection);
    }
  });
  sink_->start(&buffer_);
  // A sink that cannot start is already stopped here; it is dropped and play() reports false.
  if (sink_->state() == QAudio::StoppedState) {
    sink_.reset();
    buffer_.close();
    return false;
  }
  return true;
}

bool Listener::play_song(const songfile::Module& module) {
  stop();
  if (!available()) return false;
  // Assigning over a still-joinable std::thread would terminate the program.
  if (renderer_.joinable()) renderer_.join();
  const std::uint64_t generation = ++generation_;
  rendering_ = true;
  renderer_ = std::thread([this, generation, module] {
    const player::RenderOptions sound;
    std::vector<std::int16_t> pcm = player::render(module, sound);
    QMetaObject::invokeMethod(
        this,
        [this, generation, rate = sound.sample_rate, pcm = std::move(pcm)] {
          // A stop() or newer play_song() since this render began changed generation_.
          if (generation != generation_) return;
          rendering_ = false;
          if (!play(pcm, rate)) {
            emit failed();
            emit stopped();
          }
        },
        Qt::QueuedConnection);
  });
  return true;
}

void Listener::stop() {
  ++generation_;
  if (rendering_) {
    rendering_ = false;
    emit stopped();
  }
  if (!sink_) return;
  // Let go of the sink before telling anyone, so that a handler sees it stopped.
  std::unique_ptr<QAudioSink> sink = std::move(sink_);
  sink->disconnect(this);
  sink->stop();
  buffer_.close();
  emit stopped();
}

bool Listener::playing() const {
  return sink_ && sink_->state() == QAudio::ActiveState;
}

double Listener::position() const {
  // processedUSecs counts microseconds: 2500000 gives 2.5 seconds.
  return sink_ ? static_cast<double>(sink_->processedUSecs()) / 1e6 : 0.0;
}

}  // namespace tessivar
