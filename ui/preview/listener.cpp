/*
 * Loads the sound output module once and plays a song through it. play_song() renders the module
 * on a worker thread, drops the samples before the start point, and posts the result back to this
 * object's thread with a queued call, where play() hands it to the output. A 40 ms timer then
 * polls the output and calls stop() once it falls silent. A generation counter, bumped by every
 * play_song() and stop(), lets a finished render that is no longer wanted be thrown away.
 * rendering_ and sounding_ together make busy().
 */
#include "ui/preview/listener.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QMetaObject>
#include <algorithm>
#include <cstddef>

#include "player/render.h"

namespace tessivar {

// Tries the candidate paths in order. The first library that loads and exports the factory symbol
// makes the output; null if none does.
std::unique_ptr<SoundOutput> load_sound_output() {
  // Beside the program, where an installed one keeps its modules, or where the build made it.
  const QString app_dir = QCoreApplication::applicationDirPath();
  const QString candidates[] = {
      QDir(app_dir).filePath(QStringLiteral(TESSIVAR_SOUND_FILE)),
      QDir(app_dir).filePath(QStringLiteral(TESSIVAR_SOUND_RELDIR "/" TESSIVAR_SOUND_FILE)),
      QStringLiteral(TESSIVAR_SOUND_BUILT),
  };
  for (const QString& path : candidates) {
    // Never unloaded: the output it makes may live until the program ends.
    static QLibrary library;
    library.setFileName(path);
    if (!library.load()) continue;
    auto make = reinterpret_cast<MakeSoundOutput>(library.resolve(MAKE_SOUND_OUTPUT));
    if (make != nullptr) return std::unique_ptr<SoundOutput>(make());
  }
  return nullptr;
}

Listener::Listener(QObject* parent) : QObject(parent) {
  // The end of the sound is noticed within about 40 ms.
  watch_.setInterval(40);
  connect(&watch_, &QTimer::timeout, this, &Listener::watch);
}

Listener::~Listener() {
  stop();
  // stop() has already made any running render's result stale, but the worker still uses this
  // object, so it must finish before destruction.
  if (renderer_.joinable()) renderer_.join();
}

bool Listener::available() {
  if (!loaded_) {
    loaded_ = true;
    output_ = load_sound_output();
  }
  return output_ != nullptr && output_->available();
}

bool Listener::play_song(const songfile::Module& module, double from_seconds) {
  // Stopping first bumps the generation, so a render still running for an earlier call is
  // discarded when it arrives.
  stop();
  if (!available()) return false;
  // A joinable std::thread must be joined before renderer_ is assigned again, or std::terminate is
  // called.
  if (renderer_.joinable()) renderer_.join();
  const std::uint64_t generation = ++generation_;
  rendering_ = true;
  offset_ = std::max(0.0, from_seconds);
  // The module is captured by copy, so the worker owns its own copy for the whole render.
  renderer_ = std::thread([this, generation, module, from = offset_] {
    const player::RenderOptions sound;
    std::vector<std::int16_t> pcm = player::render(module, sound);
    // Drops the first from × sample_rate samples, capped at the sound's length: at 48000 a second,
    // starting at 2.5 s skips 120000, and a start past the end leaves nothing.
    const auto skip = std::min(pcm.size(), static_cast<std::size_t>(from * sound.sample_rate));
    pcm.erase(pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(skip));
    QMetaObject::invokeMethod(
        this,
        [this, generation, rate = sound.sample_rate, pcm = std::move(pcm)]() mutable {
          // A stop() or newer play_song() since this render began has changed generation_, so the
          // samples are dropped.
          if (generation != generation_) return;
          rendering_ = false;
          play(std::move(pcm), rate);
        },
        Qt::QueuedConnection);
  });
  return true;
}

void Listener::play(std::vector<std::int16_t> samples, int sample_rate) {
  // When the output refuses, both signals go out and sounding_ stays false, so busy() turns false.
  if (!output_->start(std::move(samples), sample_rate)) {
    emit failed();
    emit stopped();
    return;
  }
  sounding_ = true;
  watch_.start();
}

void Listener::watch() {
  if (output_ != nullptr && output_->playing()) return;
  stop();
}

void Listener::stop() {
  // Bumped first so that any queued render result is ignored. busy() is read before the flags
  // clear, so stopped() is emitted only when something was rendering or sounding.
  ++generation_;
  const bool was_busy = busy();
  rendering_ = false;
  sounding_ = false;
  watch_.stop();
  if (output_ != nullptr) output_->stop();
  if (was_busy) emit stopped();
}

double Listener::position() const {
  // The output counts from where the sound began. Started at 12 s and 3.5 s in, this gives 15.5.
  // While rendering, or when idle, it gives 0.
  return sounding_ && output_ != nullptr ? offset_ + output_->position() : 0.0;
}

}  // namespace tessivar
