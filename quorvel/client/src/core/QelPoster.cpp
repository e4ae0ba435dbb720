#include "quorvel/client/QelPoster.h"

#include "CoreTrace.h"
#include "quorvel/client/QelMessages.h"

#include <cstdio>

namespace quorvel {

void TQelAsyncMsg::release() {
    if (refCnt.fetch_sub(1, std::memory_order_acq_rel) <= 1) delete this;
}

TQelMsg* TQelMsg::createMsg(std::uint32_t msgType) { return new TQelMsg(msgType); }

namespace {
std::string header(const TQelMsg& m) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%4d %4d %4d ", static_cast<int>(m.msgType),
                  static_cast<int>(m.sesNbr), static_cast<int>(m.Size()));
    return std::string(buf) + MsgTypeName(m.msgType) + ": ";
}
}  // namespace

std::string TQelMsg::toStr() const { return header(*this) + TQelStream::toStr(); }

std::string MsgTraceLine(const TQelMsg& msg, bool sent) {
    return (sent ? "<-- " : "--> ") + header(msg) + MsgTraceBodyText(msg.msgType, msg);
}

void TraceMsg(const TQelMsg& msg, bool sent) {
    if (core::TraceActive("msgtrace")) core::Trace("msgtrace", MsgTraceLine(msg, sent));
}

}  // namespace quorvel
