// Counters, one-shot timers, asynchronous delivery, version numbers, the
// shared server connection's components and the client base's numbering.
#include "quorvel/client/QelClientBase.h"
#include "quorvel/client/QelCounter.h"
#include "quorvel/client/QelDispatchMessage.h"
#include "quorvel/client/QelOneShot.h"
#include "quorvel/client/ServerConnection.h"

#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quorvel;

TEST(QelCounter, WrapsAtMidnightAndAtTheTickLimit) {
    std::uint32_t now = 86399000;
    TQelCounter day(TCounterType::ctMsIntoDay, [&](TCounterType) { return now; });
    now = 1000;
    EXPECT_EQ(day.elapsed(), 2000u);
    now = 0xFFFFFFFFu - 295;
    TQelCounter up(TCounterType::ctMsSystemUp, [&](TCounterType) { return now; });
    now = 704;
    EXPECT_EQ(up.reset(), 1000u);
    EXPECT_EQ(up.elapsed(), 0u);
}

namespace {

struct Recorder {
    std::vector<std::string>* log;
    void m1() { log->push_back("m1"); }
    void m2() { log->push_back("m2"); }
};

struct TimerFixture : ::testing::Test {
    std::shared_ptr<qel::platform::ManualClock> clock = std::make_shared<qel::platform::ManualClock>(5000);
    qel::platform::HeadlessLoop loop{clock};
    qel::platform::ScopedMainLoop scope{loop};
    std::vector<std::string> log;
    Recorder r{&log};
    TQelOneShotMethod m1 = TQelOneShotMethod::of(&r, &Recorder::m1);
    TQelOneShotMethod m2 = TQelOneShotMethod::of(&r, &Recorder::m2);
};

}  // namespace

TEST_F(TimerFixture, LaterShorterCallsRunFirst) {
    TQelOneShot::start(m1, 500);
    loop.advance(200);
    TQelOneShot::start(m2, 100);
    loop.advance(100);
    EXPECT_EQ(log, std::vector<std::string>{"m2"});
    loop.advance(199);
    EXPECT_EQ(log.size(), 1u);
    loop.advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"m2", "m1"}));
}

TEST_F(TimerFixture, EqualDelaysKeepOrderLongDelaysWaitAndCancelRemovesAll) {
    TQelOneShot::start(m2, 0);
    TQelOneShot::start(m1, 0);
    loop.advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"m2", "m1"}));
    log.clear();
    TQelOneShot::start(m1, 200000);
    loop.advance(199999);
    EXPECT_TRUE(log.empty());
    loop.advance(1);
    EXPECT_EQ(log, std::vector<std::string>{"m1"});
    TQelOneShot::start(m2, 10);
    TQelOneShot::start(m2, 20);
    EXPECT_TRUE(TQelOneShot::cancel(m2));
    EXPECT_FALSE(TQelOneShot::cancel(m2));
    loop.advance(100);
    EXPECT_EQ(log.size(), 1u);
}

// A loop made in the storage of a freed one has its address: the calls
// left from the freed loop neither run there nor cancel its timers.
TEST(QelOneShot, ALoopWhereAFreedOneStoodStartsAfresh) {
    auto clock = std::make_shared<qel::platform::ManualClock>(0);
    std::vector<std::string> log;
    Recorder r{&log};
    std::optional<qel::platform::HeadlessLoop> loop;
    loop.emplace(clock);
    {
        qel::platform::ScopedMainLoop scope{*loop};
        TQelOneShot::start(TQelOneShotMethod::of(&r, &Recorder::m1), 100);
    }
    loop.emplace(clock);
    qel::platform::ScopedMainLoop scope{*loop};
    bool ownTimer = false;
    loop->schedule(50, [&] { ownTimer = true; });
    TQelOneShot::start(TQelOneShotMethod::of(&r, &Recorder::m2), 100);
    loop->advance(100);
    EXPECT_TRUE(ownTimer);
    EXPECT_EQ(log, std::vector<std::string>{"m2"});
}

TEST(ThreadContextOneShot, RunsCallsDueTogetherLastFirst) {
    std::uint32_t now = 0;
    std::vector<std::string> log;
    Recorder r{&log};
    TThreadContextOneShot q([&](TCounterType) { return now; });
    q.start(TQelOneShotMethod::of(&r, &Recorder::m1), 50);
    q.start(TQelOneShotMethod::of(&r, &Recorder::m2), 50);
    now = 49;
    q.CheckTimer();
    EXPECT_TRUE(log.empty());
    now = 50;
    q.CheckTimer();
    EXPECT_EQ(log, (std::vector<std::string>{"m2", "m1"}));
}

namespace {

struct Item : TQelObject {
    int id;
    bool* freed;
    Item(int i, bool* f = nullptr) : id(i), freed(f) {}
    ~Item() override {
        if (freed) *freed = true;
    }
};

struct Sink : TQelObject, iQelReceiver {
    std::vector<int>* order;
    int tag;
    Sink(std::vector<int>* o, int t) : order(o), tag(t) {}
    void receive(TQelObject* obj) override {
        order->push_back(tag * 10 + static_cast<Item*>(obj)->id);
        delete obj;
    }
};

}  // namespace

TEST(AsyncRouter, DeliversInOrderDropsFlushedAndFreesLater) {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope(loop);
    std::vector<int> order;
    Sink a(&order, 1), b(&order, 2);
    Item* flushed = new Item(9);
    Item* flushed2 = new Item(2);
    AsyncSendTo(&a, new Item(1));
    AsyncSendTo(&b, flushed2);
    AsyncSendTo(&b, flushed);
    AsyncSendTo(&a, new Item(3));
    AsyncFlushMessagesFor(&b);
    EXPECT_TRUE(order.empty());  // nothing before the loop turns
    loop.run_until_idle();
    EXPECT_EQ(order, (std::vector<int>{11, 13}));
    delete flushed;  // neither delivered nor freed by the router
    delete flushed2;

    Item notAReceiver(0);
    bool dropped = false;
    Item* lost = new Item(4, &dropped);
    AsyncSendTo(&notAReceiver, lost);  // accepted, dropped at delivery
    EXPECT_THROW(AsyncFlushMessagesFor(&notAReceiver), std::invalid_argument);
    bool freed = false;
    AsyncFree(new Item(5, &freed));
    loop.run_until_idle();
    EXPECT_TRUE(freed);
    EXPECT_FALSE(dropped);
    delete lost;
}

// What a receiver sends itself is delivered as any send; what is still
// queued when it goes is dropped by the router and freed by the receiver.
TEST(AsyncRouter, SelfDeliveriesStillQueuedAreFreedWhenTheReceiverGoes) {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope(loop);
    struct Self : TQelObject, iQelReceiver {
        TSelfDeliveries deliveries;
        std::vector<int> got;
        void receive(TQelObject* obj) override {
            deliveries.Arrived(obj);
            got.push_back(static_cast<Item*>(obj)->id);
            delete obj;
        }
    };
    auto self = std::make_unique<Self>();
    bool firstFreed = false, lateFreed = false;
    self->deliveries.Send(self.get(), new Item(1, &firstFreed));
    loop.run_until_idle();
    EXPECT_EQ(self->got, std::vector<int>{1});
    EXPECT_TRUE(firstFreed);
    self->deliveries.Send(self.get(), new Item(2, &lateFreed));
    self->deliveries.DropAll(self.get());
    EXPECT_TRUE(lateFreed);
    self.reset();
    loop.run_until_idle();  // the dropped delivery reaches nobody
}

// A wake-up that a freed loop dropped unrun is posted anew in a loop made
// in its storage (at its address): the messages are not held for ever.
TEST(AsyncRouter, ALoopWhereAFreedOneStoodStillGetsTheMessages) {
    std::vector<int> order;
    Sink a(&order, 1);
    std::optional<qel::platform::HeadlessLoop> loop;
    loop.emplace();
    {
        qel::platform::ScopedMainLoop scope(*loop);
        AsyncSendTo(&a, new Item(1));
    }
    loop.emplace();
    qel::platform::ScopedMainLoop scope(*loop);
    AsyncSendTo(&a, new Item(2));
    loop->run_until_idle();
    EXPECT_EQ(order, (std::vector<int>{11, 12}));
}

TEST(ServerVersion, ParsesPacksAndCompares) {
    struct Row {
        const char* text;
        std::uint32_t value;
        const char* back;
    };
    const Row rows[] = {
        {"1.3.13.1", 5073, "1.3.13.1"},
        {"1.3", (1 << 12) | (3 << 8) | (3 << 4) | 3, "1.3.3.3"},
        {"1.3.6.16", 4976, "1.3.6.16"},
        {"1.3.7.0", 4976, "1.3.7.0"},
        {"2.x.1b.4", (2 << 12) | (0 << 8) | (1 << 4) | 4, "2.0.1.4"},
    };
    for (const auto& r : rows) {
        const auto v = TServerVersion::FromText(r.text);
        EXPECT_EQ(v.value(), r.value) << r.text;
        EXPECT_EQ(v.ToText(), r.back) << r.text;
    }
    const TServerVersion minimum{1, 3, 6, 16};
    EXPECT_TRUE(TServerVersion::FromText("1.3.7.0") >= minimum);
    EXPECT_TRUE(TServerVersion::FromText("1.3.5.9") < minimum);
}

TEST(LogonDigest, CoversBothTokensAndTheUtf16Password) {
    const auto d = LogonDigest(1, 0x12345678, u"A");
    const std::array<std::uint8_t, 16> expected = {0xc0, 0x05, 0xdf, 0x71, 0x14, 0xa8, 0xb5, 0x4f,
                                                   0x5e, 0x0c, 0xd3, 0x8b, 0x05, 0x92, 0x43, 0x0b};
    EXPECT_EQ(d, expected);
    EXPECT_LE(RandomClientToken(), 2147483646u);
}

namespace {

struct StatusObserver : iObserver {
    std::vector<std::uint32_t> got;
    void ObserverNotify(void*, std::uint32_t msg, std::intptr_t tag) override {
        got.push_back(msg * 100 + static_cast<std::uint32_t>(tag));
    }
    TObsMessages GetSubscribedMessages() override {
        TObsMessages m;
        m.set(46);
        return m;
    }
};

}  // namespace

TEST(ServerConnection, ComponentsShareOneControllerAndOnlyTheFirstControls) {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope(loop);
    {
        TServerConnection first, second;
        EXPECT_TRUE(first.Controlling());
        EXPECT_FALSE(second.Controlling());
        EXPECT_EQ(second.ReferenceCount(), 2);
        first.SetHost("[::1]");
        second.SetHost("elsewhere");
        second.SetPort(1);
        EXPECT_EQ(second.Host(), "::1");
        EXPECT_EQ(first.Port(), 6789u);
        second.SetEnforceMinimumServerVersion(true);  // applied from any component
        EXPECT_TRUE(first.EnforceMinimumServerVersion());

        StatusObserver o;
        second.Subscribe(&o);
        second.Subscribe(&o);
        EXPECT_EQ(o.got, std::vector<std::uint32_t>{45 * 100 + scNotYetConnected});
        first.UnSubscribe(&o);
    }
    EXPECT_EQ(TServerController::Instance(), nullptr);
}

namespace {
struct Numbered : TQelClientBase {
    void jumpTo(std::uint32_t n) { transNumber = n; }
};
}  // namespace

namespace {
struct StatusCounter : TQelClientBase {
    int* told;
    explicit StatusCounter(int* counter) : told(counter) {}
    void ServerConnectionNotification(std::uint32_t Status) override {
        ++*told;
        TQelClientBase::ServerConnectionNotification(Status);
    }
};
}  // namespace

// A client moved off its connection is no longer told by it, so freeing
// the client leaves nothing of it behind there.
TEST(ClientBase, ClearingTheConnectionLeavesItsObservers) {
    TServerConnection conn;
    int told = 0;
    {
        StatusCounter client(&told);
        client.SetServerConnection(&conn);
        EXPECT_EQ(told, 1);  // the status it is given on subscribing
        client.SetServerConnection(nullptr);
    }
    conn.Controller().NotifySubscribers(&conn, obsConnectionStatus, scNotYetConnected);
    EXPECT_EQ(told, 1);
}

TEST(ClientBase, TransactionNumbersStartAtTwoAndWrapToOne) {
    Numbered c;
    EXPECT_EQ(c.NextTransNumber(), 2u);
    EXPECT_EQ(c.NextTransNumber(), 3u);
    c.jumpTo(0xFFFFFFFCu);
    EXPECT_EQ(c.NextTransNumber(), 0xFFFFFFFDu);
    EXPECT_EQ(c.NextTransNumber(), 1u);
    EXPECT_EQ(TQelClientBase::AsciiStringFieldSize(""), 4u);
    EXPECT_EQ(TQelClientBase::AsciiStringFieldSize("é"), 6u);
}
