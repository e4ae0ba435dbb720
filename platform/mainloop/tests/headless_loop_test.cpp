#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace qel::platform;

namespace {

struct LoopFixture : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000);
    HeadlessLoop loop{clock};
    std::string log;
    Task note(char c) {
        return [this, c] { log += c; };
    }
};

TEST_F(LoopFixture, PostsRunInOrderAndTasksPostedByTasksRunInTheSamePass) {
    loop.post(note('a'));
    loop.post([this] {
        log += 'b';
        loop.post(note('d'));
    });
    loop.post(note('c'));
    EXPECT_EQ(loop.run_until_idle(), 4u);
    EXPECT_EQ(log, "abcd");
    EXPECT_EQ(loop.run_until_idle(), 0u);
}

TEST_F(LoopFixture, ATaskThatThrowsLosesNoOtherTask) {
    loop.post(note('a'));
    loop.post([] { throw std::runtime_error("boom"); });
    loop.post(note('b'));
    EXPECT_THROW(loop.run_until_idle(), std::runtime_error);
    loop.post(note('c'));
    loop.run_until_idle();
    EXPECT_EQ(log, "abc");
}

TEST_F(LoopFixture, TimersFireByDueTimeThenScheduleOrder) {
    loop.schedule(30, note('d'));
    loop.schedule(10, note('a'));
    loop.schedule(20, note('b'));
    loop.schedule(20, note('c'));
    loop.schedule(0, note('0'));
    loop.run_until_idle();
    EXPECT_EQ(log, "0");
    loop.advance(9);
    EXPECT_EQ(log, "0");
    loop.advance(1);
    EXPECT_EQ(log, "0a");
    loop.advance(100);
    EXPECT_EQ(log, "0abcd");
    EXPECT_EQ(loop.pending_timers(), 0u);
}

TEST_F(LoopFixture, TimerRunsAtItsDueTimeDuringAdvance) {
    std::vector<std::uint32_t> seen;
    loop.schedule(25, [&] {
        seen.push_back(loop.tick_ms());
        loop.schedule(5, [&] { seen.push_back(loop.tick_ms()); });
    });
    loop.advance(100);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1025, 1030}));
    EXPECT_EQ(loop.tick_ms(), 1100u);
}

TEST_F(LoopFixture, CancelBeforeAndInsideCallbacks) {
    const TimerId a = loop.schedule(10, note('a'));
    TimerId c = 0;
    loop.schedule(20, [&] {
        log += 'b';
        EXPECT_TRUE(loop.cancel(c));  // a later timer due at the same time
    });
    c = loop.schedule(20, note('c'));
    const TimerId self = loop.schedule(30, [&] {});
    EXPECT_TRUE(loop.cancel(a));
    EXPECT_FALSE(loop.cancel(a));
    EXPECT_FALSE(loop.cancel(0));
    TimerId inner = 0;
    inner = loop.schedule(40, [&] { EXPECT_FALSE(loop.cancel(inner)); log += 'e'; });
    loop.advance(50);
    EXPECT_EQ(log, "be");
    EXPECT_FALSE(loop.cancel(self));  // already fired
}

TEST(HeadlessLoopTick, WrapsAtTwoToThe32) {
    auto clock = std::make_shared<ManualClock>((1ull << 32) - 10);
    HeadlessLoop loop(clock);
    EXPECT_EQ(loop.tick_ms(), 0xFFFFFFF6u);
    std::uint32_t fired_at = 0;
    loop.schedule(20, [&] { fired_at = loop.tick_ms(); });
    loop.advance(19);
    EXPECT_EQ(fired_at, 0u);
    loop.advance(1);
    EXPECT_EQ(fired_at, 10u);
    EXPECT_EQ(static_cast<std::uint32_t>(loop.tick_ms() - 0xFFFFFFF6u), 20u);
}

TEST_F(LoopFixture, PostsFromOtherThreadsWakeABlockingRun) {
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) loop.post([&] { ++done; });
        });
    // The manual clock never moves: only the posts can end the wait.
    EXPECT_TRUE(loop.run_until([&] { return done == 400; }, 5000));
    for (auto& t : threads) t.join();
    EXPECT_TRUE(loop.on_main_thread());
    bool other = true;
    std::thread([&] { other = loop.on_main_thread(); }).join();
    EXPECT_FALSE(other);
}

// Asks another thread for `rounds` answers, one at a time; the thread gives
// each with answer(round) at a point spread over the loop's pass (between
// its queue, its predicate and its wait). Returns the first round whose
// answer was not seen until the wait timed out (0: none was lost).
int first_lost_answer(HeadlessLoop& loop, const std::function<int()>& answered, const std::function<void(int)>& answer,
                      int rounds = 2000) {
    std::atomic<int> requested{0};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        int seen = 0;
        while (!stop) {
            if (requested > seen) {
                ++seen;
                for (int spin = (seen * 37) % 3000; spin > 0; --spin) {
                    std::atomic_signal_fence(std::memory_order_seq_cst);
                }
                answer(seen);
            }
        }
    });
    int lost_at = 0;
    for (int round = 1; round <= rounds && lost_at == 0; ++round) {
        requested = round;
        const auto start = std::chrono::steady_clock::now();
        const bool seen = loop.run_until([&] { return answered() == round; }, 3000);
        // A lost wake-up shows as a wait that lasts until the poll times out.
        if (!seen || std::chrono::steady_clock::now() - start > std::chrono::milliseconds(1000)) lost_at = round;
    }
    stop = true;
    worker.join();
    return lost_at;
}

// With the real clock and no timers a run waits on posts alone, so a post
// that lands while the loop is between its queue and its sleep must still
// wake it.
TEST(HeadlessLoopRealClock, APostRacingTheIdleCheckIsNeverLost) {
    HeadlessLoop loop;
    std::atomic<int> answered{0};
    EXPECT_EQ(first_lost_answer(
                  loop, [&] { return answered.load(); }, [&](int) { loop.post([&] { ++answered; }); }),
              0)
        << "a post was not seen until the wait timed out";
}

// Answers that come on a watched descriptor and by posts are all seen
// without waiting for the poll to time out.
TEST(HeadlessLoopRealClock, AnAnswerRacingTheWaitOnDescriptorsIsNeverLost) {
    HeadlessLoop loop;
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    int answered = 0;
    loop.watch(p[0], IoReadable, [&](unsigned) {
        char buf[64];
        const auto n = ::read(p[0], buf, sizeof buf);
        if (n > 0) answered += static_cast<int>(n);
    });
    const auto answer = [&](int round) {
        if (round % 3 == 0) {
            loop.post([&] { ++answered; });
        } else {
            [[maybe_unused]] auto n = ::write(p[1], "a", 1);
        }
    };
    EXPECT_EQ(first_lost_answer(
                  loop, [&] { return answered; }, answer),
              0)
        << "an answer was not seen until the wait timed out";
    ::close(p[0]);
    ::close(p[1]);
}

// A run looks at its descriptors before it returns, also when its predicate
// holds from the start, and asks a predicate that held no more (it may take
// what it looks at); one that has to wait finds a descriptor that was ready
// at its start at once, not when the wait times out.
TEST_F(LoopFixture, ARunRunsReadyDescriptorsWhetherOrNotItWaits) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    int reads = 0;
    loop.watch(p[0], IoReadable, [&](unsigned) {
        char buf[16];
        if (::read(p[0], buf, sizeof buf) > 0) ++reads;
    });
    ASSERT_EQ(::write(p[1], "x", 1), 1);
    int asked = 0;
    EXPECT_TRUE(loop.run_until([&] { return ++asked == 1; }, 0));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(asked, 1);

    ASSERT_EQ(::write(p[1], "y", 1), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(loop.run_until([&] { return reads == 2; }, 3000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    ::close(p[0]);
    ::close(p[1]);
}

TEST_F(LoopFixture, WatchesReportReadabilityWritabilityAndHangUp) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    std::vector<unsigned> reads;
    WatchId r = 0;
    r = loop.watch(p[0], IoReadable, [&](unsigned ready) {
        reads.push_back(ready);
        if (ready & IoError) loop.unwatch(r);  // the writer is gone
        char buf[16];
        [[maybe_unused]] auto n = ::read(p[0], buf, sizeof buf);
    });
    unsigned writable = 0;
    WatchId w = 0;
    w = loop.watch(p[1], IoNone, [&](unsigned ready) {
        writable |= ready;
        loop.set_watch_events(w, IoNone);  // nothing more to send
    });
    loop.run_until_idle();
    EXPECT_TRUE(reads.empty());
    EXPECT_EQ(writable, 0u);

    loop.set_watch_events(w, IoWritable);
    loop.run_until_idle();
    EXPECT_EQ(writable, unsigned(IoWritable));

    ASSERT_EQ(::write(p[1], "x", 1), 1);
    loop.run_until_idle();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0], unsigned(IoReadable));

    loop.unwatch(w);
    ::close(p[1]);
    loop.run_until([&] { return reads.size() == 2; }, 1000);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_TRUE(reads[1] & IoError);
    ::close(p[0]);
    EXPECT_EQ(loop.run_until_idle(), 0u);
}

TEST_F(LoopFixture, UnwatchInsideAHandlerStopsOtherHandlers) {
    int a[2], b[2];
    ASSERT_EQ(::pipe(a), 0);
    ASSERT_EQ(::pipe(b), 0);
    int calls = 0;
    WatchId wa = 0, wb = 0;
    wa = loop.watch(a[0], IoReadable, [&](unsigned) {
        ++calls;
        loop.unwatch(wa);
        loop.unwatch(wb);
    });
    wb = loop.watch(b[0], IoReadable, [&](unsigned) {
        ++calls;
        loop.unwatch(wa);
        loop.unwatch(wb);
    });
    ASSERT_EQ(::write(a[1], "x", 1), 1);
    ASSERT_EQ(::write(b[1], "x", 1), 1);
    loop.run_until_idle();
    EXPECT_EQ(calls, 1);
    for (int fd : {a[0], a[1], b[0], b[1]}) ::close(fd);
}

// A loop nested in a watch's handler (a modal dialog) leaves that watch out
// of its polls, unless the watch is re-entrant; other watches run in it.
TEST_F(LoopFixture, ALoopNestedInAHandlerCallsItsWatchAgainOnlyWhenReentrant) {
    for (bool reentrant : {false, true}) {
        int a[2], b[2];
        ASSERT_EQ(::pipe(a), 0);
        ASSERT_EQ(::pipe(b), 0);
        int outer_calls = 0, nested_calls = 0, other_calls = 0;
        bool nested = false;
        WatchId wa = 0;
        wa = loop.watch(a[0], IoReadable, [&](unsigned) {
            char c;
            ASSERT_EQ(::read(a[0], &c, 1), 1);
            if (nested) {
                ++nested_calls;
                return;
            }
            if (++outer_calls > 1) return;
            nested = true;
            ASSERT_EQ(::write(a[1], "y", 1), 1);  // ready again while the handler runs
            ASSERT_EQ(::write(b[1], "z", 1), 1);
            loop.run_until_idle();  // the nested loop
            nested = false;
        });
        loop.set_watch_reentrant(wa, reentrant);
        const WatchId wb = loop.watch(b[0], IoReadable, [&](unsigned) {
            char c;
            ASSERT_EQ(::read(b[0], &c, 1), 1);
            ++other_calls;
        });
        ASSERT_EQ(::write(a[1], "x", 1), 1);
        loop.run_until_idle();
        EXPECT_EQ(other_calls, 1) << reentrant;
        EXPECT_EQ(nested_calls, reentrant ? 1 : 0) << reentrant;
        // Not re-entrant: the byte written meanwhile is read once the
        // handler returned, by the outer loop.
        EXPECT_EQ(outer_calls, reentrant ? 1 : 2) << reentrant;
        loop.unwatch(wa);
        loop.unwatch(wb);
        for (int fd : {a[0], a[1], b[0], b[1]}) ::close(fd);
    }
}

// read_soon: the read is asked once, when the loop would next wait (not by
// a loop that does not wait); the handler is called in place of that wait
// only when the read got something, and neither is asked of a watch gone.
TEST_F(LoopFixture, ReadSoonReadsOnceBeforeTheNextWaitAndCallsTheHandlerWhenItGotSomething) {
    for (bool got : {false, true}) {
        int a[2], b[2];
        ASSERT_EQ(::pipe(a), 0);
        ASSERT_EQ(::pipe(b), 0);
        int calls = 0, reads = 0, gone_calls = 0;
        unsigned ready = IoNone;
        const WatchId wa = loop.watch(a[0], IoReadable, [&](unsigned r) {
            ++calls;
            ready |= r;
        });
        const WatchId wb = loop.watch(b[0], IoReadable, [&](unsigned) { ++gone_calls; });
        loop.read_soon(wa, [&] { return ++reads, false; });
        loop.read_soon(wa, [&] { return ++reads, got; });  // in place of the first
        loop.read_soon(wb, [&] { return ++gone_calls, true; });
        loop.unwatch(wb);
        loop.run_until_idle();
        EXPECT_EQ(reads, 0) << got;
        loop.run_until([&] { return reads > 0; }, 1000);
        loop.run_until([] { return false; }, 1);
        EXPECT_EQ(reads, 1) << got;
        EXPECT_EQ(calls, got ? 1 : 0) << got;
        EXPECT_EQ(ready, got ? unsigned(IoReadable) : unsigned(IoNone)) << got;  // nothing was written
        EXPECT_EQ(gone_calls, 0) << got;
        loop.unwatch(wa);
        for (int fd : {a[0], a[1], b[0], b[1]}) ::close(fd);
    }
}

// A handler that asks again at every call, its read always getting
// something, keeps the other watches waiting for no more than
// kReadSoonTurns calls: the wait after them is ordinary.
TEST_F(LoopFixture, AWatchThatAlwaysAsksToReadSoonGivesWayToAnOrdinaryWait) {
    int a[2], b[2];
    ASSERT_EQ(::pipe(a), 0);
    ASSERT_EQ(::pipe(b), 0);
    int asking_calls = 0, asking_calls_seen = -1;
    WatchId wa = 0;
    const auto ask = [&] { loop.read_soon(wa, [] { return true; }); };
    wa = loop.watch(a[0], IoReadable, [&](unsigned) {
        ++asking_calls;
        if (asking_calls_seen < 0) ask();
    });
    const WatchId wb = loop.watch(b[0], IoReadable, [&](unsigned) {
        char c;
        ASSERT_EQ(::read(b[0], &c, 1), 1);
        asking_calls_seen = asking_calls;
    });
    ASSERT_EQ(::write(b[1], "x", 1), 1);
    ask();
    EXPECT_TRUE(loop.run_until([&] { return asking_calls_seen >= 0; }, 1000));
    EXPECT_EQ(asking_calls_seen, int(MainLoop::kReadSoonTurns));
    loop.unwatch(wa);
    loop.unwatch(wb);
    for (int fd : {a[0], a[1], b[0], b[1]}) ::close(fd);
}

// A watch that asks to be read soon from its own handler, which then runs a
// nested loop: the nested loop reads for it and calls it only when it is
// re-entrant.
TEST_F(LoopFixture, ReadSoonFromAHandlerRunningANestedLoopHonoursReentrancy) {
    for (bool reentrant : {false, true}) {
        int a[2];
        ASSERT_EQ(::pipe(a), 0);
        int outer_calls = 0, nested_calls = 0, reads = 0;
        bool nested = false;
        WatchId wa = 0;
        wa = loop.watch(a[0], IoReadable, [&](unsigned) {
            if (nested) {
                ++nested_calls;
                return;
            }
            char c;
            ASSERT_EQ(::read(a[0], &c, 1), 1);
            if (++outer_calls > 1) return;
            loop.read_soon(wa, [&] { return ++reads, true; });
            nested = true;
            loop.run_until([&] { return nested_calls > 0; }, reentrant ? 5000 : 1);  // the nested loop
            nested = false;
        });
        loop.set_watch_reentrant(wa, reentrant);
        ASSERT_EQ(::write(a[1], "x", 1), 1);
        loop.run_until_idle();
        EXPECT_EQ(outer_calls, 1) << reentrant;
        EXPECT_EQ(nested_calls, reentrant ? 1 : 0) << reentrant;
        EXPECT_EQ(reads, reentrant ? 1 : 0) << reentrant;
        loop.unwatch(wa);
        for (int fd : {a[0], a[1]}) ::close(fd);
    }
}

TEST(MainLoopInstall, ScopedLoopIsTheProcessLoop) {
    EXPECT_FALSE(has_main_loop());
    {
        HeadlessLoop loop(std::make_shared<ManualClock>());
        ScopedMainLoop scope(loop);
        EXPECT_EQ(&main_loop(), &loop);
    }
    EXPECT_FALSE(has_main_loop());
}

}  // namespace
