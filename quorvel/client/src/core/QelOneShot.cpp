#include "quorvel/client/QelOneShot.h"

#include "qel/platform/mainloop.h"

#include <algorithm>

namespace quorvel {

TQelOneShotMethod TQelOneShotMethod::of(const void* owner, std::uint32_t id,
                                        std::function<void()> fn) {
    TQelOneShotMethod m;
    m.object = owner;
    std::memcpy(m.code.data(), &id, sizeof id);
    m.code.back() = 0xA5;  // never equal to a member-function pointer's bytes
    m.call = std::move(fn);
    return m;
}

// ---- TQelDelayQueue ---------------------------------------------------------

TQelDelayQueue::TQelDelayQueue(TQelCounter::TReading reading)
    : delayCtr(TCounterType::ctMsSystemUp, std::move(reading)) {}

std::uint32_t TQelDelayQueue::insert(TQelOneShotMethod method, std::uint32_t msec,
                                     std::int32_t tag) {
    const std::uint32_t a = delayCtr.reset();
    auto pos = delayQueue.end();
    for (auto it = delayQueue.begin(); it != delayQueue.end(); ++it) {
        it->msecDelay = it->msecDelay > a ? it->msecDelay - a : 0;
        if (pos == delayQueue.end() && it->msecDelay > msec) pos = it;
    }
    delayQueue.insert(pos, TQelOneShotEvent{std::move(method), msec, tag});
    return delayQueue.front().msecDelay;
}

bool TQelDelayQueue::cancel(const TQelOneShotMethod& method) {
    const auto before = delayQueue.size();
    delayQueue.remove_if([&](const TQelOneShotEvent& e) { return e.method.same(method); });
    return delayQueue.size() != before;
}

void TQelDelayQueue::takeDue(std::list<TQelOneShotEvent>& ready) {
    const std::uint32_t a = delayCtr.elapsed();
    while (!delayQueue.empty() && delayQueue.front().msecDelay <= a)
        ready.splice(ready.end(), delayQueue, delayQueue.begin());
}

std::uint32_t TQelDelayQueue::firstRemaining() const {
    if (delayQueue.empty()) return 0;
    const std::uint32_t a = delayCtr.elapsed();
    const std::uint32_t d = delayQueue.front().msecDelay;
    return d > a ? d - a : 0;
}

bool TQelDelayQueue::popFirst(TQelOneShotEvent& out) {
    if (delayQueue.empty()) return false;
    out = std::move(delayQueue.front());
    delayQueue.pop_front();
    return true;
}

// ---- TQelOneShot ------------------------------------------------------------

TQelOneShot& TQelOneShot::Instance() {
    static TQelOneShot instance;
    instance.bindLoop();
    return instance;
}

void TQelOneShot::bindLoop() {
    // Calls scheduled under another main loop (an earlier test's) are stale.
    // A loop made where a freed one stood has its address; the freed loop
    // destroyed the armed timer without running it, which tells them apart
    // (the id would name an unrelated timer of the new loop).
    const void* current = qel::platform::has_main_loop() ? &qel::platform::main_loop() : nullptr;
    const bool timerLost = timerId != 0 && armed.expired();
    if (current != loop || timerLost) {
        loop = current;
        timerId = 0;
        armed.reset();
        queue.clear();
    }
}

void TQelOneShot::arm(std::uint32_t msec) {
    auto& ml = qel::platform::main_loop();
    if (timerId) ml.cancel(timerId);
    msec = std::clamp<std::uint32_t>(msec, 1, 60000);
    auto token = std::make_shared<char>();
    armed = token;
    timerId = ml.schedule(msec, [this, token] {
        timerId = 0;
        onTimer();
    });
}

void TQelOneShot::onTimer() {
    std::list<TQelOneShotEvent> ready;
    queue.takeDue(ready);
    for (auto& e : ready) {
        FTag = e.tag;
        if (e.method.call) e.method.call();
    }
    if (!queue.empty() && timerId == 0) arm(queue.firstRemaining());
}

void TQelOneShot::_start(TQelOneShotMethod method, std::uint32_t msec, std::int32_t t) {
    bindLoop();
    const std::uint32_t first = queue.insert(std::move(method), msec, t);
    arm(first);
}

bool TQelOneShot::_cancel(const TQelOneShotMethod& method) {
    bindLoop();
    return queue.cancel(method);
}

void TQelOneShot::start(TQelOneShotMethod method, std::uint32_t msec, std::int32_t t) {
    Instance()._start(std::move(method), msec, t);
}

bool TQelOneShot::cancel(const TQelOneShotMethod& method) { return Instance()._cancel(method); }

std::int32_t TQelOneShot::tag() { return Instance().FTag; }

std::size_t TQelOneShot::PendingCount() { return Instance().queue.size(); }

void TQelOneShot::ExecuteAll() {
    auto& self = Instance();
    TQelOneShotEvent e;
    while (self.queue.popFirst(e)) {
        self.FTag = e.tag;
        if (e.method.call) e.method.call();
    }
}

// ---- TThreadContextOneShot --------------------------------------------------

TThreadContextOneShot::TThreadContextOneShot(TQelCounter::TReading reading)
    : queue(std::move(reading)) {}

void TThreadContextOneShot::start(TQelOneShotMethod method, std::uint32_t msec) {
    queue.insert(std::move(method), msec, 0);
}

bool TThreadContextOneShot::cancel(const TQelOneShotMethod& method) {
    return queue.cancel(method);
}

bool TThreadContextOneShot::NextDue(std::uint32_t& msec) const {
    if (queue.empty()) return false;
    msec = queue.firstRemaining();
    return true;
}

void TThreadContextOneShot::CheckTimer() {
    std::list<TQelOneShotEvent> ready;
    queue.takeDue(ready);
    for (auto it = ready.rbegin(); it != ready.rend(); ++it)
        if (it->method.call) it->method.call();
}

}  // namespace quorvel
