// Work off the window's thread: the window's events go on meanwhile, the progress is told past
// 200 ms, and the work's result or error comes back to the caller.
#include <gmock/gmock.h>

#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/error.h"
#include "ui/wait.h"

namespace tessivar {
namespace {

TEST(RunWaiting, TheEventsGoOnAndTheProgressIsToldPast200Milliseconds) {
  std::atomic<bool> event_handled{false};
  QTimer::singleShot(20, [&] { event_handled = true; });
  std::vector<int> progress;
  const auto started = std::chrono::steady_clock::now();
  // The work ends only once the window's thread has handled the timer's event, and lasts past
  // two progress steps.
  const bool seen = ui::run_waiting(
      [&] {
        while (!event_handled &&
               std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_until(started + std::chrono::milliseconds(450));
        return event_handled.load();
      },
      [&](int ms) { progress.push_back(ms); });
  EXPECT_TRUE(seen) << "the window's events were held up";
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress[0], ui::PROGRESS_AFTER_MS);
  EXPECT_EQ(progress[1], 2 * ui::PROGRESS_AFTER_MS);
}

TEST(RunWaiting, GivesBackTheResultOrTheError) {
  EXPECT_EQ(ui::run_waiting([] { return std::string("song"); }), "song");
  EXPECT_THAT([] { ui::run_waiting([]() -> int { throw Error("no such file"); }); },
              ::testing::ThrowsMessage<Error>(::testing::StrEq("no such file")));
}

}  // namespace
}  // namespace tessivar
