#include "qel/core/one_shot.h"
#include "runtime_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Client : OneShotClient {
  void onOneShotFired(uint32 id) override {
    fired.push_back(id);
    when.push_back(Clock::now());
  }
  std::vector<uint32> fired;
  std::vector<Clock::time_point> when;
};

long long ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

class OneShotRealTime : public QelTest::DispatchFixture {};

TEST_F(OneShotRealTime, TimersFireWithinTheirIntervalPlus150ms) {
  OneShot service;
  Client client;
  const auto armed = Clock::now();
  const uint32 fast = service.arm(&client, 50);
  const uint32 slow = service.arm(&client, 400);
  EXPECT_EQ(slow, fast + 1);
  ASSERT_TRUE(run_until([&] { return client.fired.size() == 2; }, 5000));
  EXPECT_EQ(client.fired, (std::vector<uint32>{fast, slow}));
  // Never early, to within the millisecond tick's resolution.
  EXPECT_GE(ms_between(armed, client.when[0]), 50 - 1);
  EXPECT_LE(ms_between(armed, client.when[0]), 50 + 150);
  EXPECT_GE(ms_between(armed, client.when[1]), 400 - 1);
  EXPECT_LE(ms_between(armed, client.when[1]), 400 + 150);
  EXPECT_TRUE(service.is_running());

  // Re-armed from inside a pass, a timer gets a new id.
  const uint32 again = service.arm(&client, 20);
  EXPECT_EQ(again, slow + 1);
  ASSERT_TRUE(run_until([&] { return client.fired.size() == 3; }, 5000));
}

TEST_F(OneShotRealTime, DestroyedClientAndDestroyedServiceAreNeverCalled) {
  OneShot service;
  auto* gone = new Client;
  Client stays;
  service.arm(gone, 30);
  service.arm(&stays, 60);
  delete gone;
  ASSERT_TRUE(run_until([&] { return stays.fired.size() == 1; }, 5000));

  Client pending;
  {
    OneShot short_lived;
    short_lived.arm(&pending, 30);
  }
  loop_.run_for(100);
  EXPECT_TRUE(pending.fired.empty());
}

// The firing pass driven by hand on an injected clock.
class OneShotManualClock : public QelTest::DispatchFixture {
protected:
  OneShotManualClock() : DispatchFixture(1000, true) {}
  void pass(OneShot& service) {
    Qel::SharedPtr<Qel::Event> event(new OneShotHelpers::event_thread_fired(&service));
    service.receive(event);
  }
};

TEST_F(OneShotManualClock, ResetDisarmAndElapsed) {
  OneShot service;
  Client client;
  uint32 id = service.arm(&client, 1000);
  clock_->advance(600);
  EXPECT_EQ(service.elapsed(id), 600u);
  service.reset(id);
  EXPECT_EQ(service.elapsed(id), 0u);
  clock_->advance(999);
  pass(service);
  EXPECT_TRUE(client.fired.empty());
  clock_->advance(1);
  pass(service);
  EXPECT_EQ(client.fired, std::vector<uint32>{id});
  EXPECT_EQ(service.elapsed(id), 0xFFFFFFFFu);

  uint32 fired_id = id;
  service.disarm(fired_id);
  EXPECT_EQ(fired_id, 0u);
  uint32 pending = service.arm(&client, 10);
  service.disarm(pending);
  EXPECT_EQ(pending, 0u);
  clock_->advance(20);
  pass(service);
  EXPECT_EQ(client.fired.size(), 1u);
}

TEST_F(OneShotManualClock, ElapsedAllowsForTheTickWrap) {
  clock_->set(0xFFFFFFF0u);
  OneShot service;
  Client client;
  const uint32 id = service.arm(&client, 40);
  clock_->set(0x100000010ull);  // the 32-bit tick has wrapped to 0x10
  EXPECT_EQ(service.elapsed(id), 0x1Fu);
  pass(service);
  EXPECT_TRUE(client.fired.empty());
  clock_->advance(9);
  pass(service);
  EXPECT_EQ(client.fired, std::vector<uint32>{id});
}

}  // namespace
