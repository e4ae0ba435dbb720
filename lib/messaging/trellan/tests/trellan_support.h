// The fixture of the Trellan router's tests: a headless loop on a manual
// clock that fires the one-shot timers as the clock moves.
#pragma once

#include "qel/platform/crt.h"
#include "runtime_fixture.h"
#include "test_doubles.h"

namespace TrellanTest {

// A manual clock; advance() moves it in steps and fires the due timers.
class TrellanFixture : public QelTest::DispatchFixture {
protected:
  TrellanFixture() : DispatchFixture(1000000, true), timer_(new OneShot) { qel::platform::crt::srand(7); }

  void pass() {
    Qel::SharedPtr<Qel::Event> event(new OneShotHelpers::event_thread_fired(timer_.get()));
    timer_->receive(event);
    loop_.run_until_idle();
  }
  void advance(uint32 ms, uint32 step = 10) {
    loop_.run_until_idle();
    pass();
    for (uint32 done = 0; done < ms; done += step) {
      clock_->advance(step);
      pass();
    }
  }

  Qel::SharedPtr<OneShot> timer_;
};

}  // namespace TrellanTest
