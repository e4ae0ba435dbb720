// A process-wide headless loop on a manual clock with the tools' dispatcher
// and one OneShot service, for programs without a test fixture (the fuzz
// entry point, the benchmarks). pass() fires the timers that are due.
#pragma once

#include "qel/core/events.h"
#include "qel/core/one_shot.h"
#include "qel/platform/mainloop.h"

#include <memory>

namespace TrellanTest {

struct ManualLoop {
  ManualLoop() : clock(std::make_shared<qel::platform::ManualClock>(5000000)), loop(clock) {
    qel::platform::set_main_loop(&loop);
    Qel::MessageWindow::initialise(nullptr, "Qel::MessageWindow::DefClassName");
    Qel::Event::set_dispatcher(new Qel::Win32Dispatch(true));
    timer = new OneShot;
  }
  void pass() {
    Qel::SharedPtr<Qel::Event> event(new OneShotHelpers::event_thread_fired(timer.get()));
    timer->receive(event);
    loop.run_until_idle();
  }
  void advance(uint32 ms, uint32 step = 10) {
    for (uint32 done = 0; done < ms; done += step) {
      clock->advance(step);
      pass();
    }
  }
  // Made on first use; lives for the process.
  static ManualLoop& instance() {
    static ManualLoop* env = new ManualLoop;
    return *env;
  }

  std::shared_ptr<qel::platform::ManualClock> clock;
  qel::platform::HeadlessLoop loop;
  Qel::SharedPtr<OneShot> timer;
};

}  // namespace TrellanTest
