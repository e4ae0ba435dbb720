#include "quorvel/client/QelDispatchMessage.h"

#include "qel/platform/mainloop.h"

#include <stdexcept>

namespace quorvel {

namespace {

class TAsynchronousDeleter final : public TQelObject, public iQelReceiver {
public:
    void receive(TQelObject* obj) override {
        if (obj) obj->FreeObject();
    }
};

TAsynchronousDeleter& Deleter() {
    static TAsynchronousDeleter deleter;
    return deleter;
}

}  // namespace

void TqelAsynchronousMessageRouter::SendTo(TQelObject* dest, TQelObject* obj) {
    std::shared_ptr<char> wake;
    {
        std::lock_guard lock(QueueLockCriticalSection);
        Queue.push_back({dest, obj});
        // A wake-up posted to a loop that is gone (an earlier test's) is lost;
        // a loop made in its storage has its address, but the lost wake-up's
        // task was destroyed unrun.
        const void* loop = &qel::platform::main_loop();
        if (wakeups == 0 || wakeLoop != loop || wakeTask.expired()) wake = newWakeup();
    }
    if (wake) postWakeup(std::move(wake));
}

std::shared_ptr<char> TqelAsynchronousMessageRouter::newWakeup() {
    wakeLoop = &qel::platform::main_loop();
    wakeups = 1;
    auto token = std::make_shared<char>();
    wakeTask = token;
    return token;
}

void TqelAsynchronousMessageRouter::postWakeup(std::shared_ptr<char> token) {
    qel::platform::main_loop().post([this, token = std::move(token)] { deliver(); });
}

void TqelAsynchronousMessageRouter::FlushMessagesFor(TQelObject* dest) {
    if (!dynamic_cast<iQelReceiver*>(dest))
        throw std::invalid_argument("Flush destination is not a receiver");
    std::lock_guard lock(QueueLockCriticalSection);
    for (auto& e : Queue)
        if (e.dest == dest) e.dest = nullptr;
}

std::size_t TqelAsynchronousMessageRouter::QueuedCount() {
    std::lock_guard lock(QueueLockCriticalSection);
    return Queue.size();
}

void TqelAsynchronousMessageRouter::deliver() {
    std::unique_lock lock(QueueLockCriticalSection);
    if (wakeups > 0) --wakeups;
    if (QueueLock) return;  // a receiver pumped the loop: no nested run
    QueueLock = true;
    std::size_t n = Queue.size();
    while (n-- > 0 && !Queue.empty()) {
        Element e = Queue.front();
        Queue.pop_front();
        lock.unlock();
        if (e.dest) {
            if (auto* r = dynamic_cast<iQelReceiver*>(e.dest)) r->receive(e.obj);
        }
        lock.lock();
    }
    QueueLock = false;
    if (!Queue.empty() && wakeups == 0) {
        auto token = newWakeup();
        lock.unlock();
        postWakeup(std::move(token));
    }
}

void TqelsynchronousMessageRouter::SendTo(TQelObject* dest, TQelObject* obj) {
    auto* r = dynamic_cast<iQelReceiver*>(dest);
    if (!r) throw std::invalid_argument("destination is not a receiver");
    r->receive(obj);
}

TqelAsynchronousMessageRouter& AsyncRouter() {
    static TqelAsynchronousMessageRouter router;
    return router;
}

TqelsynchronousMessageRouter& SyncRouter() {
    static TqelsynchronousMessageRouter router;
    return router;
}

void AsyncSendTo(TQelObject* dest, TQelObject* obj) { AsyncRouter().SendTo(dest, obj); }
void AsyncFlushMessagesFor(TQelObject* dest) { AsyncRouter().FlushMessagesFor(dest); }

void TSelfDeliveries::Send(TQelObject* self, TQelObject* obj) {
    FQueued.insert(obj);
    AsyncSendTo(self, obj);
}

void TSelfDeliveries::DropAll(TQelObject* self) {
    AsyncFlushMessagesFor(self);
    for (TQelObject* obj : FQueued) obj->FreeObject();
    FQueued.clear();
}
void AsyncFree(TQelObject* obj) { AsyncRouter().SendTo(&Deleter(), obj); }

}  // namespace quorvel
