// The sound output through Qt Multimedia: a QAudioSink reading the whole sound from a QBuffer.
// Built as the module tessivar_sound, so that only Listen loads Qt Multimedia.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QByteArray>
#include <QMediaDevices>
#include <QtGlobal>
#include <memory>

#include "ui/preview/sound_output.h"

namespace tessivar {
namespace {

class QtSoundOutput : public SoundOutput {
 public:
  ~QtSoundOutput() override { stop(); }

  bool available() override { return !QMediaDevices::defaultAudioOutput().isNull(); }

  bool start(std::vector<std::int16_t> samples, int sample_rate) override {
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
    sink_->start(&buffer_);
    if (sink_->state() == QAudio::StoppedState) {
      stop();
      return false;
    }
    return true;
  }

  void stop() override {
    if (sink_) sink_->stop();
    sink_.reset();
    buffer_.close();
  }

  bool playing() const override {
    if (!sink_) return false;
    const QAudio::State state = sink_->state();
    // Idle with the buffer read to its end: the sound has run out.
    return state != QAudio::StoppedState && !(state == QAudio::IdleState && buffer_.atEnd());
  }

  double position() const override {
    return sink_ ? static_cast<double>(sink_->processedUSecs()) / 1e6 : 0.0;
  }

 private:
  std::unique_ptr<QAudioSink> sink_;
  QByteArray bytes_;
  QBuffer buffer_;
};

}  // namespace
}  // namespace tessivar

extern "C" Q_DECL_EXPORT tessivar::SoundOutput* tessivar_make_sound_output() {
  return new tessivar::QtSoundOutput();
}
