// Mirex messages and the interfaced base of message handlers.
//
// A message is shared by holder counts: created with one holder, each holder
// that hands it on adds one first, and `release` frees it with the last one.
#pragma once

#include "quorvel/client/QelDispatchMessage.h"
#include "quorvel/client/QelStream.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace quorvel {

// Base of handler objects: a reference count that only counts (created at
// 1); the owner frees the object explicitly.
class TqelInterfacedObject : public TQelObject {
public:
    int _AddRef() { return ++FRefCount; }
    int _Release() { return --FRefCount; }
    int refCount() const { return FRefCount; }

private:
    std::atomic<int> FRefCount{1};
};

class TQelAsyncMsg : public TQelStream, public TQelObject {
public:
    TQelAsyncMsg() = default;
    TQelAsyncMsg(const TQelAsyncMsg&) = delete;
    TQelAsyncMsg& operator=(const TQelAsyncMsg&) = delete;

    // Only a holder calls it, before it hands the message on.
    void incRefCnt() { refCnt.fetch_add(1, std::memory_order_relaxed); }
    // Drops a holder; the last one frees the message.
    void release();
    int debuggetrefcnt() const { return refCnt.load(); }
    // Travelling through the routers counts as one holder.
    void FreeObject() override { release(); }

protected:
    ~TQelAsyncMsg() override = default;

private:
    std::atomic<int> refCnt{1};
};

class TQelMsg final : public TQelAsyncMsg {
public:
    std::uint32_t msgType = 0;
    std::uint32_t sesNbr = 0;

    // An empty message of the given type, session 0, one holder.
    static TQelMsg* createMsg(std::uint32_t msgType);
    // "%4d %4d %4d " type, session, body size, the type's padded name, ": ",
    // then the body in hex.
    std::string toStr() const;

private:
    explicit TQelMsg(std::uint32_t type) : msgType(type) {}
    ~TQelMsg() override = default;
};

// The trace line of a message ("<-- " when sent, "--> " when received) with
// secret bodies replaced by their size.
std::string MsgTraceLine(const TQelMsg& msg, bool sent);
// Writes the trace line on the debug channel "msgtrace"; the line is only
// formatted while somebody reads the channel, which costs no system call per
// message (see qel::platform::trace_reader_present).
void TraceMsg(const TQelMsg& msg, bool sent);

}  // namespace quorvel
