/*
 * Debounces preview requests and runs at most one conversion at a time. request stores the newest
 * path and settings, bumps generation_ and restarts the single-shot calm_ timer, whose timeout
 * calls start. start copies the inputs into a worker thread running make_preview, which posts
 * finished back to this object's thread. There a result is emitted only if no request or clear
 * came after it, and a request still pending outside its calm wait starts next.
 */
#include "ui/preview/previewer.h"

#include <QMetaObject>
#include <utility>

namespace tessivar {

Previewer::Previewer(QObject* parent) : QObject(parent) {
  qRegisterMetaType<tessivar::PreviewData>("tessivar::PreviewData");
  calm_.setSingleShot(true);
  calm_.setInterval(CALM_MS);
  connect(&calm_, &QTimer::timeout, this, &Previewer::start);
}

Previewer::~Previewer() {
  if (worker_.joinable()) worker_.join();
}

void Previewer::request(const std::filesystem::path& midi_path, const ConversionSettings& cfg) {
  path_ = midi_path;
  cfg_ = cfg;
  pending_ = true;
  ++generation_;
  calm_.start();
}

void Previewer::clear() {
  calm_.stop();
  pending_ = false;
  rerun_ = false;
  ++generation_;
  emit cleared();
}

void Previewer::start() {
  if (running_) {
    // One conversion at a time: the latest settings run when this one is done.
    rerun_ = true;
    return;
  }
  if (!pending_) return;
  pending_ = false;
  running_ = true;
  if (worker_.joinable()) worker_.join();
  const std::uint64_t generation = generation_;
  worker_ = std::thread([this, generation, path = path_, cfg = cfg_] {
    PreviewData data = make_preview(path, cfg);
    QMetaObject::invokeMethod(
        this, [this, generation, d = std::move(data)] { finished(generation, d); },
        Qt::QueuedConnection);
  });
}

void Previewer::finished(std::uint64_t generation, const PreviewData& data) {
  running_ = false;
  if (generation == generation_) emit ready(data);
  if (rerun_ || pending_) {
    rerun_ = false;
    if (pending_ && !calm_.isActive()) start();
  }
}

}  // namespace tessivar
