#pragma once

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

namespace tessivar::ui {

// How long work may keep the window waiting before it shows that it is busy.
inline constexpr int PROGRESS_AFTER_MS = 200;

// Runs `work` on a thread of its own and returns its result (or throws what it threw), while
// the window's events go on: it repaints, moves and answers. `progress` is called every
// PROGRESS_AFTER_MS from then on with the milliseconds waited, to show that the work goes on.
// The caller keeps its own commands from starting again meanwhile.
template <typename Work>
auto run_waiting(Work work, const std::function<void(int elapsed_ms)>& progress = {})
    -> decltype(work()) {
  using Result = decltype(work());
  std::optional<Result> result;
  std::exception_ptr failure;
  QEventLoop loop;
  std::thread worker([&] {
    try {
      result.emplace(work());
    } catch (...) {
      failure = std::current_exception();
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  QTimer ticks;
  int waited = 0;
  ticks.setInterval(PROGRESS_AFTER_MS);
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    waited += PROGRESS_AFTER_MS;
    if (progress) progress(waited);
  });
  ticks.start();
  loop.exec();
  worker.join();
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}

}  // namespace tessivar::ui
