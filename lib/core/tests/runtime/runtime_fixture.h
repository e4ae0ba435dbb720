// A headless main loop with the tools' dispatcher installed, for the tests of
// everything that delivers events.
#pragma once

#include "qel/core/events.h"
#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

#include <memory>

namespace QelTest {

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

  std::shared_ptr<qel::platform::ManualClock> clock_;
  qel::platform::HeadlessLoop loop_;
  qel::platform::ScopedMainLoop scope_;
};

}  // namespace QelTest
