#include "qel/core/events.h"
#include "qel/core/report.h"
#include "qel/core/threads.h"
#include "runtime_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

using Qel::Event;
using Qel::EventReceiver;
using Qel::SharedPtr;

const uint32 numbered_type = Event::register_type("EventsTest::numbered");
std::atomic<int> live_events{0};

struct NumberedEvent : Event {
  NumberedEvent(EventReceiver* receiver, int source, int number)
      : Event(numbered_type, receiver), source(source), number(number) {
    ++live_events;
  }
  ~NumberedEvent() override { --live_events; }
  int source;
  int number;
};

struct Recorder : EventReceiver {
  void receive(SharedPtr<Event>& event) override {
    auto* numbered = dynamic_cast<NumberedEvent*>(event.get());
    ASSERT_NE(numbered, nullptr);
    received.emplace_back(numbered->source, numbered->number);
  }
  std::vector<std::pair<int, int>> received;
};

class EventsTest : public QelTest::DispatchFixture {};

TEST(EventTypes, TypeIdIsTheCrc32OfTheName) {
  EXPECT_EQ(Event::register_type("123456789"), 0xCBF43926u);
  EXPECT_EQ(Event::register_type(""), 0u);
}

TEST(EventPost, WithoutDispatcherQuietDeletesAndLoudThrows) {
  ASSERT_FALSE(Event::has_dispatcher());
  Recorder receiver;
  (new NumberedEvent(&receiver, 0, 0))->post(true);
  EXPECT_EQ(live_events, 0);
  try {
    (new NumberedEvent(&receiver, 0, 0))->post(false);
    FAIL() << "no exception";
  } catch (const Event::BadPost& error) {
    EXPECT_STREQ(error.what(), "Event post failed");
  }
  EXPECT_EQ(live_events, 0);
}

TEST_F(EventsTest, EventsFromEightThreadsArriveInOrder) {
  constexpr int threads = 8;
  constexpr int per_thread = 12500;
  Recorder receiver;
  std::vector<std::thread> posters;
  for (int t = 0; t < threads; ++t) {
    posters.emplace_back([&receiver, t] {
      for (int n = 0; n < per_thread; ++n) (new NumberedEvent(&receiver, t, n))->post();
    });
  }
  ASSERT_TRUE(run_until(
      [&] { return receiver.received.size() == size_t(threads) * per_thread; }, 60000));
  for (auto& poster : posters) poster.join();
  loop_.run_until_idle();
  ASSERT_EQ(receiver.received.size(), size_t(threads) * per_thread);
  std::vector<int> next(threads, 0);
  for (const auto& [source, number] : receiver.received) {
    ASSERT_EQ(number, next[source]) << "thread " << source;
    ++next[source];
  }
  EXPECT_EQ(live_events, 0);
}

TEST_F(EventsTest, EventsForDestroyedReceiversAreDroppedAndDeleted) {
  auto* gone = new Recorder;
  Recorder stays;
  (new NumberedEvent(gone, 1, 1))->post();
  (new NumberedEvent(&stays, 2, 2))->post();
  delete gone;
  loop_.run_until_idle();
  EXPECT_EQ(stays.received, (std::vector<std::pair<int, int>>{{2, 2}}));
  EXPECT_EQ(live_events, 0);

  // Posting to a receiver that is already gone throws and deletes the event.
  Recorder* dead = new Recorder;
  delete dead;
  EXPECT_THROW((new NumberedEvent(dead, 3, 3))->post(), Event::BadPost);
  EXPECT_EQ(live_events, 0);
}

TEST_F(EventsTest, NewReceiverAtTheSameAddressDoesNotGetTheOldOnesEvents) {
  alignas(Recorder) unsigned char storage[sizeof(Recorder)];
  auto* first = new (storage) Recorder;
  (new NumberedEvent(first, 1, 1))->post();
  first->~Recorder();
  auto* second = new (storage) Recorder;
  ASSERT_EQ(static_cast<void*>(first), static_cast<void*>(second));
  loop_.run_until_idle();
  EXPECT_TRUE(second->received.empty());
  second->~Recorder();
  EXPECT_EQ(live_events, 0);
}

TEST_F(EventsTest, ReceiverIdsAreUniqueAndEventsKeepThem) {
  Recorder a, b;
  EXPECT_GT(b.get_receiver_id(), a.get_receiver_id());
  NumberedEvent event(&a, 0, 0);
  EXPECT_EQ(event.get_receiver_id(), a.get_receiver_id());
  NumberedEvent orphan(nullptr, 0, 0);
  EXPECT_EQ(orphan.get_receiver_id(), -1);
}

class EventsBurstTest : public QelTest::DispatchFixture {
protected:
  EventsBurstTest() : DispatchFixture(5000, true) {}
};

TEST_F(EventsBurstTest, ABurstWithin100msIsCarriedByOneMessage) {
  Recorder receiver;
  std::thread poster([&] {
    for (int n = 0; n < 50; ++n) (new NumberedEvent(&receiver, 0, n))->post();
  });
  poster.join();
  EXPECT_EQ(loop_.run_until_idle(), 1u);
  ASSERT_EQ(receiver.received.size(), 50u);
  EXPECT_EQ(receiver.received.back().second, 49);

  // A pending message older than 100 ms is posted again.
  (new NumberedEvent(&receiver, 0, 50))->post();
  clock_->advance(101);
  (new NumberedEvent(&receiver, 0, 51))->post();
  EXPECT_EQ(loop_.run_until_idle(), 2u);
  EXPECT_EQ(receiver.received.size(), 52u);
}

// A receiver that posts from inside its receive: the new event comes after.
TEST_F(EventsTest, EventPostedDuringDeliveryComesLater) {
  struct Chain : EventReceiver {
    void receive(SharedPtr<Event>& event) override {
      auto* numbered = static_cast<NumberedEvent*>(event.get());
      order.push_back(numbered->number);
      if (numbered->number == 0) (new NumberedEvent(this, 0, 2))->post();
    }
    std::vector<int> order;
  } chain;
  (new NumberedEvent(&chain, 0, 0))->post();
  (new NumberedEvent(&chain, 0, 1))->post();
  loop_.run_until_idle();
  EXPECT_EQ(chain.order, (std::vector<int>{0, 1, 2}));
}

// ---------------------------------------------------------------- threads

std::string last_trace;
void record_trace(const char* text) { last_trace = text; }

struct CountingThread : Qel::Thread {
  ~CountingThread() override { wait_for_end(); }
  void execute() override {
    ++runs;
    release.wait();
    if (fail) throw std::runtime_error("body failed");
  }
  std::atomic<int> runs{0};
  bool fail = false;
  Qel::Win32::Condition release{nullptr, false, true};
};

TEST(Threads, StartTwiceRunsOneBodyAndEndIsAwaited) {
  CountingThread thread;
  thread.start();
  EXPECT_TRUE(thread.is_thread_running());
  EXPECT_NE(thread.get_thread_id(), 0u);
  thread.start();
  thread.release.set();
  thread.wait_for_end();
  EXPECT_EQ(thread.runs, 1);
  EXPECT_FALSE(thread.is_thread_running());
  EXPECT_EQ(thread.get_thread_id(), 0u);
}

TEST(Threads, EscapedExceptionIsTracedAndEndsTheThread) {
  Qel::set_trace_sink(record_trace);
  CountingThread thread;
  thread.fail = true;
  thread.release.set();
  thread.start();
  thread.wait_for_end();
  Qel::set_trace_sink(nullptr);
  EXPECT_EQ(last_trace, "Uncaught thread exception: body failed");
  EXPECT_FALSE(thread.is_thread_running());
}

TEST(Threads, AutomaticResetConditionIsConsumedByOneWait) {
  Qel::Win32::Condition automatic(nullptr, true, false);
  EXPECT_TRUE(automatic.wait(0));
  EXPECT_FALSE(automatic.wait(10));
  Qel::Win32::Condition manual(nullptr, true, true);
  EXPECT_TRUE(manual.wait(0));
  EXPECT_TRUE(manual.wait(0));
  manual.reset();
  EXPECT_FALSE(manual.wait(0));
}

}  // namespace

namespace {

// A receiver that runs a modal loop inside its first event, as a dialog does.
struct ModalReceiver : EventReceiver {
  explicit ModalReceiver(qel::platform::HeadlessLoop& loop) : loop(loop) {}
  void receive(SharedPtr<Event>& event) override {
    const int number = static_cast<NumberedEvent*>(event.get())->number;
    order.push_back(std::to_string(number));
    if (number == 1) {
      (new NumberedEvent(this, 0, 2))->post();
      loop.run_until_idle();
      order.push_back("1-end");
    }
  }
  qel::platform::HeadlessLoop& loop;
  std::vector<std::string> order;
};

TEST_F(EventsTest, NestedDeliveryFollowsTheDispatchersFlag) {
  for (bool nested : {true, false}) {
    Event::set_dispatcher(new Qel::Win32Dispatch(nested));
    ModalReceiver receiver(loop_);
    (new NumberedEvent(&receiver, 0, 1))->post();
    (new NumberedEvent(&receiver, 0, 3))->post();
    loop_.run_until_idle();
    const std::vector<std::string> inside{"1", "3", "2", "1-end"};
    const std::vector<std::string> after{"1", "1-end", "3", "2"};
    EXPECT_EQ(receiver.order, nested ? inside : after) << nested;
  }
}

}  // namespace

namespace {

struct FaultyWindow : Qel::MessageWindow {
  FaultyWindow() : MessageWindow("Faulty Window") {}
  uint32 on_message(uint32, uint32, uint32) override { throw std::runtime_error("fault"); }
};

TEST_F(EventsTest, FaultsInAMessageHandlerAreReportedAndPassedOn) {
  const std::string name = ::testing::TempDir() + "qel_window_fault.rpt";
  std::remove(name.c_str());
  Qel::set_report_file_name(name.c_str());
  FaultyWindow window;
  for (uint32 message : {0x401u, 0x402u}) {
    window.post(message, 7, 0x10);
    EXPECT_THROW(loop_.run_until_idle(), std::runtime_error);
  }
  std::ifstream in(name);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  for (const char* line :
       {"MessageWindowWndProc caught a structured exception\n  window_handle: ",
        "\n  message: 1025 (0x401)\n  wparam: 7 (0x7)\n  lparam: 16 (0x10)\nWindow details:\n",
        "\n  class name: Qel::MessageWindow::DefClassName\n  window text: Faulty Window\n"
        "  user data type: class (anonymous namespace)::FaultyWindow\n",
        "\n  message: 1026 (0x402)\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n--- in ---\n" << text;
  EXPECT_NE(text.find("Current time: "), text.rfind("Current time: "));
  std::remove(name.c_str());
}

}  // namespace
