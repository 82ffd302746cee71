#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "settings/settings.h"
#include "ui/preview/preview_model.h"

namespace tessivar {

// Keeps the preview up to date without holding up the window: each request restarts a 150 ms
// wait, and only when the settings have been calm that long is the conversion run, on a worker
// thread, in memory. A result that a later request has overtaken is thrown away.
class Previewer : public QObject {
  Q_OBJECT

 public:
  static constexpr int CALM_MS = 150;

  explicit Previewer(QObject* parent = nullptr);
  ~Previewer() override;

  void request(const std::filesystem::path& midi_path, const ConversionSettings& cfg);
  // Forgets any pending request and empties the preview.
  void clear();
  // True from a request until its result (or the clearing) has been delivered.
  bool busy() const { return pending_ || running_; }

 signals:
  void ready(const tessivar::PreviewData& data);
  void cleared();

 private:
  void start();
  void finished(std::uint64_t generation, const PreviewData& data);

  QTimer calm_;
  std::filesystem::path path_;
  ConversionSettings cfg_;
  bool pending_ = false;
  bool running_ = false;
  bool rerun_ = false;
  std::uint64_t generation_ = 0;
  std::thread worker_;
};

}  // namespace tessivar
