// Delayed one-shot calls of object methods on the main thread.
//
// TQelOneShot keeps one process-wide queue ordered by delay; a main-loop
// timer (at most 60 s, at least 1 ms ahead) runs the calls that are due.
#pragma once

#include "quorvel/client/QelCounter.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <list>
#include <memory>

namespace quorvel {

// A method of an object, with no arguments. Two methods are the same when
// they name the same member function of the same object.
struct TQelOneShotMethod {
    const void* object = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> code{};
    std::function<void()> call;

    template <class C>
    static TQelOneShotMethod of(C* obj, void (C::*method)()) {
        static_assert(sizeof(method) <= sizeof(code));
        TQelOneShotMethod m;
        m.object = obj;
        std::memcpy(m.code.data(), &method, sizeof(method));
        m.call = [obj, method] { (obj->*method)(); };
        return m;
    }
    // A free-standing call identified by an owner and a number.
    static TQelOneShotMethod of(const void* owner, std::uint32_t id, std::function<void()> fn);

    bool same(const TQelOneShotMethod& other) const {
        return object == other.object && code == other.code;
    }
};

struct TQelOneShotEvent {
    TQelOneShotMethod method;
    std::uint32_t msecDelay = 0;
    std::int32_t tag = 0;
};

// The delay-ordered queue shared by the main-thread and thread queues.
class TQelDelayQueue {
public:
    explicit TQelDelayQueue(TQelCounter::TReading reading = nullptr);
    // Inserts the event after aging the queue by the time since the last
    // insertion; returns the first event's delay.
    std::uint32_t insert(TQelOneShotMethod method, std::uint32_t msec, std::int32_t tag);
    bool cancel(const TQelOneShotMethod& method);
    // Moves the events due now to the end of `ready`, front first.
    void takeDue(std::list<TQelOneShotEvent>& ready);
    bool empty() const { return delayQueue.empty(); }
    std::size_t size() const { return delayQueue.size(); }
    // Delay of the first event, counted from now.
    std::uint32_t firstRemaining() const;
    bool popFirst(TQelOneShotEvent& out);
    void clear() { delayQueue.clear(); }

private:
    std::list<TQelOneShotEvent> delayQueue;
    TQelCounter delayCtr;
};

class iQelOneShot {
public:
    virtual ~iQelOneShot() = default;
    virtual void _start(TQelOneShotMethod method, std::uint32_t msec, std::int32_t tag) = 0;
    virtual bool _cancel(const TQelOneShotMethod& method) = 0;
    virtual std::int32_t GetTag() const = 0;
};

class TQelOneShot final : public iQelOneShot {
public:
    static void start(TQelOneShotMethod method, std::uint32_t msec, std::int32_t _tag = 0);
    static bool cancel(const TQelOneShotMethod& method);
    static void ExecuteAll();
    static std::int32_t tag();
    static std::size_t PendingCount();
    // The process-wide instance (bound to the current main loop).
    static TQelOneShot& Instance();

    void _start(TQelOneShotMethod method, std::uint32_t msec, std::int32_t tag) override;
    bool _cancel(const TQelOneShotMethod& method) override;
    std::int32_t GetTag() const override { return FTag; }

private:
    TQelOneShot() = default;
    void bindLoop();
    void arm(std::uint32_t msec);
    void onTimer();

    TQelDelayQueue queue;
    std::int32_t FTag = 0;
    std::uint64_t timerId = 0;
    std::weak_ptr<void> armed;  // lives as long as the armed timer's callable
    const void* loop = nullptr;
};

// The same queue for a worker thread that polls it with CheckTimer.
class TThreadContextOneShot {
public:
    explicit TThreadContextOneShot(TQelCounter::TReading reading = nullptr);
    void start(TQelOneShotMethod method, std::uint32_t msec);
    bool cancel(const TQelOneShotMethod& method);
    // Runs the due calls, the last one that came due first.
    void CheckTimer();
    // Milliseconds until the first call is due (0: due now); false when
    // none is waiting. A thread sleeps that long between its checks.
    bool NextDue(std::uint32_t& msec) const;

private:
    TQelDelayQueue queue;
};

}  // namespace quorvel
