// Hands a session a reply of a type it does not know, as its router would,
// and tells whether the session read the reply to its end.
#pragma once

#include "quorvel/client/QelMsg.h"
#include "quorvel/client/QelPoster.h"

namespace collecttest {

inline bool DeliverUnknownReply(quorvel::TQelMsgHandler& session) {
    quorvel::TQelMsg* m = quorvel::TQelMsg::createMsg(9999);
    m->appendUInt4(7, true);
    m->appendUInt4(8, true);
    m->rewind();
    m->incRefCnt();  // kept past the session's release to look at its position
    session.receive(m);
    const bool atEnd = m->Position() == m->Size();
    m->release();
    return atEnd;
}

}  // namespace collecttest
