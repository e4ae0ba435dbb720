// Hands objects from any thread to receivers on the main thread.
//
// A sender queues (receiver, object) pairs; one delivery run on the main
// loop drains them first-in first-out and calls each receiver, which takes
// the object over. Dropping the queued deliveries of a receiver that goes
// away keeps it from being called later.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <set>

namespace quorvel {

// Root of every object that can travel through the routers.
class TQelObject {
public:
    virtual ~TQelObject() = default;
    // Frees the object; reference-counted objects drop a holder instead.
    virtual void FreeObject() { delete this; }
};

class iQelReceiver {
public:
    virtual ~iQelReceiver() = default;
    // Takes over obj.
    virtual void receive(TQelObject* obj) = 0;
};

class TqelAsynchronousMessageRouter {
public:
    // Any thread. dest is not checked for the receiver interface here.
    void SendTo(TQelObject* dest, TQelObject* obj);
    // Every queued element addressed to dest is dropped at delivery; raises
    // std::invalid_argument "Flush destination is not a receiver" when dest
    // is no receiver.
    void FlushMessagesFor(TQelObject* dest);
    std::size_t QueuedCount();

private:
    struct Element {
        TQelObject* dest;
        TQelObject* obj;
    };
    void deliver();
    // Under the lock: counts a wake-up about to be posted; its token lives
    // as long as the posted task.
    std::shared_ptr<char> newWakeup();
    void postWakeup(std::shared_ptr<char> token);

    std::mutex QueueLockCriticalSection;
    std::deque<Element> Queue;
    bool QueueLock = false;
    int wakeups = 0;
    const void* wakeLoop = nullptr;
    std::weak_ptr<char> wakeTask;
};

class TqelsynchronousMessageRouter {
public:
    // Calls dest's receive at once; raises std::invalid_argument
    // "destination is not a receiver" when dest lacks the interface.
    void SendTo(TQelObject* dest, TQelObject* obj);
};

// What a receiver sends itself through the asynchronous router. The router
// drops the queued deliveries of a receiver that goes away without freeing
// their objects, so the receiver keeps what it sent until it arrives and
// frees what is still queued when it goes. Main thread only.
class TSelfDeliveries {
public:
    void Send(TQelObject* self, TQelObject* obj);
    // Called from the receiver's receive: obj has arrived.
    void Arrived(TQelObject* obj) { FQueued.erase(obj); }
    // Called from the receiver's destructor: drops its queued deliveries and
    // frees their objects.
    void DropAll(TQelObject* self);

private:
    std::set<TQelObject*> FQueued;
};

TqelAsynchronousMessageRouter& AsyncRouter();
TqelsynchronousMessageRouter& SyncRouter();
void AsyncSendTo(TQelObject* dest, TQelObject* obj);
void AsyncFlushMessagesFor(TQelObject* dest);
// Frees obj on the main thread in a later delivery run.
void AsyncFree(TQelObject* obj);

}  // namespace quorvel
