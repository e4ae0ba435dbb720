// A headless main loop with the tools' dispatcher installed, for the tests of
// everything that delivers events.
#pragma once

#include "qel/core/events.h"
#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <stdlib.h>

namespace QelTest {

// A new, empty folder below the test's temporary folder.
inline std::string make_temp_folder(const char* prefix) {
  std::string pattern = ::testing::TempDir() + prefix + "_XXXXXX";
  const char* made = mkdtemp(pattern.data());
  if (made == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  return made;
}

class DispatchFixture : public ::testing::Test {
protected:
  // With a start time, the loop runs on a manual clock (clock_).
  explicit DispatchFixture(std::uint64_t manual_start_ms = 0, bool manual = false)
      : clock_(manual ? std::make_shared<qel::platform::ManualClock>(manual_start_ms) : nullptr),
        loop_(clock_),
        scope_(loop_) {
    Qel::MessageWindow::initialise(nullptr, "Qel::MessageWindow::DefClassName");
    Qel::Event::set_dispatcher(new Qel::Win32Dispatch(true));
  }
  ~DispatchFixture() override { Qel::Event::set_dispatcher(nullptr); }

  // Runs the loop until pred holds or real_timeout_ms passed. The loop is
  // run in short slices: a post from another thread that lands while the
  // loop goes idle can miss its wake-up, and is then picked up by the next
  // slice instead of waiting for the whole time-out.
  bool run_until(const std::function<bool()>& pred, std::uint32_t real_timeout_ms) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(real_timeout_ms);
    while (!loop_.run_until(pred, 10)) {
      if (std::chrono::steady_clock::now() >= deadline) return pred();
    }
    return true;
  }

  std::shared_ptr<qel::platform::ManualClock> clock_;
  qel::platform::HeadlessLoop loop_;
  qel::platform::ScopedMainLoop scope_;
};

}  // namespace QelTest
