#include "ui/listener.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

namespace tessivar {

Listener::Listener(QObject* parent) : QObject(parent) {}

Listener::~Listener() {
  stop();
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
  if (sink_->state() == QAudio::StoppedState) {
    sink_.reset();
    buffer_.close();
    return false;
  }
  return true;
}

void Listener::stop() {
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
  return sink_ ? static_cast<double>(sink_->processedUSecs()) / 1e6 : 0.0;
}

}  // namespace tessivar
