#include "quorvel/client/QelMsg.h"

#include "CoreTrace.h"

namespace quorvel {

namespace {

constexpr std::uint32_t mtSessionClose = 2;
constexpr std::uint32_t mtSessionClosed = 3;
constexpr std::uint32_t mtMessageRejected = 4;
constexpr std::uint32_t mtQueryServer = 5;
constexpr std::uint32_t mtQueryServerAck = 6;

const char* const kClosedReasons[] = {"open failed, specified object does not exist",
                                      "insufficient resources to open session",
                                      "server object was deleted or shut down"};
// A proxy reports a rejection's reason as a sentence, a session without the
// final period.
const char* const kProxyRejectedReasons[] = {"unsupported message type.", "malformed message.",
                                             "orphaned session.", "security violation."};
const char* const kSessionRejectedReasons[] = {"unsupported message type", "malformed message",
                                               "orphaned session", "security violation"};

// Reads a Message Rejected Notification: the reason, two skipped values and
// the rejected type, which becomes a new message in the same session.
TQelMsg* readRejected(TQelMsg* msg, std::uint32_t& reason) {
    reason = static_cast<std::uint32_t>(msg->readInt4(true));
    msg->readUInt31();
    msg->readUInt31();
    TQelMsg* rejected = TQelMsg::createMsg(msg->readUInt31());
    rejected->sesNbr = msg->sesNbr;
    msg->SetPosition(msg->Size());
    return rejected;
}

}  // namespace

std::string CloseCodeText(std::uint32_t code) {
    static const char* const texts[] = {"Open Failed",
                                        "Insuffient Resources",
                                        "Server object was deleted or shut down.",
                                        "Normal shutdown",
                                        "Heartbeat failed",
                                        "Socket Failed",
                                        "Server closed",
                                        "Connect Failed",
                                        "Manually Disconnected",
                                        "Logon Failed",
                                        "This program is not compatible with the server specified."};
    return code >= 1 && code <= 11 ? texts[code - 1] : "";
}

std::string ProxyReasonText(std::uint32_t msgType, std::uint32_t reason) {
    if (msgType == mtSessionClosed && reason >= 1 && reason <= 3) return kClosedReasons[reason - 1];
    if (msgType == mtMessageRejected && reason >= 1 && reason <= 4)
        return kProxyRejectedReasons[reason - 1];
    return "";
}

std::string SessionReasonText(std::uint32_t msgType, std::uint32_t reason) {
    if (msgType == mtSessionClosed && reason == 4) return "Normal deregister session";
    if (msgType == mtMessageRejected && reason >= 1 && reason <= 4) return kSessionRejectedReasons[reason - 1];
    return ProxyReasonText(msgType, reason);
}

// ---- TQelMsgHandler ---------------------------------------------------------

TQelMsgHandler::~TQelMsgHandler() { AsyncFlushMessagesFor(this); }

void TQelMsgHandler::receive(TQelObject* obj) {
    auto* msg = dynamic_cast<TQelMsg*>(obj);
    if (!msg) {
        if (obj) obj->FreeObject();
        return;
    }
    if (!onMessage(msg)) onMessageNotHandled(msg);
    msg->release();
}

// ---- TQelProxy --------------------------------------------------------------

TQelProxy::~TQelProxy() {
    if (m_destroyed) *m_destroyed = true;
    closeSession();
}

void TQelProxy::openSession(TQelMsgRouter* router) {
    if (!router) return;
    const std::uint32_t n = router->registerSession(this);
    m_router = router;
    m_sessionNumber = n;
}

void TQelProxy::closeSession() {
    if (!m_router) return;
    TQelMsgRouter* r = m_router;
    const std::uint32_t n = m_sessionNumber;
    m_router = nullptr;
    m_sessionNumber = 0;
    r->deregisterSession(n, this);
}

void TQelProxy::sendMsg(TQelMsg* msg) {
    if (m_router) {
        msg->sesNbr = m_sessionNumber;
        m_router->sendMsg(msg);
        msg->release();
    } else {
        msg->release();
        doSessionClosed(ccNormalShutdown, "Session is not open");
    }
}

void TQelProxy::querySvrCmd() { sendMsg(TQelMsg::createMsg(mtQueryServer)); }

bool TQelProxy::onMessage(TQelMsg* msg) {
    switch (msg->msgType) {
    case mtSessionClosed: {
        const auto reason = static_cast<std::uint32_t>(msg->readInt4(true));
        if (reportSessionClosed(reason, ProxyReasonText(mtSessionClosed, reason))) closeSession();
        return true;
    }
    case mtMessageRejected: {
        std::uint32_t reason = 0;
        TQelMsg* rejected = readRejected(msg, reason);
        doMessageRejected(reason, ProxyReasonText(mtMessageRejected, reason), rejected);
        rejected->release();
        return true;
    }
    case mtQueryServerAck: {
        const std::u16string name = msg->readUnicodeString();
        const std::u16string version = msg->readUnicodeString();
        doQueryServerResponse(name, version);
        return true;
    }
    default:
        return false;
    }
}

bool TQelProxy::reportSessionClosed(std::uint32_t Code, const std::string& reason) {
    // A listener may free this proxy (a component letting go of its server,
    // as the network map does when its session ends): then the destructor
    // has closed the session and nothing here may be touched again.
    bool destroyed = false;
    bool* const outer = m_destroyed;
    m_destroyed = &destroyed;
    doSessionClosed(Code, reason);
    if (destroyed) {
        if (outer) *outer = true;
        return false;
    }
    m_destroyed = outer;
    return true;
}

void TQelProxy::onSessionClosed(std::uint32_t Code, const std::string& reason) {
    // The router has already let go of the session (the link dropped).
    if (!reportSessionClosed(Code, reason)) return;
    m_sessionNumber = 0;
    m_router = nullptr;
}

// ---- TQelSession ------------------------------------------------------------

TQelSession::~TQelSession() { closeSession(); }

void TQelSession::AddMessage(std::uint32_t MessageType, TMethod Method) {
    m_MethodTable.emplace_back(MessageType, std::move(Method));
}

void TQelSession::RemoveMessage(std::uint32_t MessageType) {
    for (auto it = m_MethodTable.begin(); it != m_MethodTable.end(); ++it)
        if (it->first == MessageType) {
            m_MethodTable.erase(it);
            return;
        }
}

void TQelSession::openSession(TQelMsgRouter* router) {
    if (!router) return;
    const std::uint32_t n = router->registerSession(this);
    FRouter = router;
    FSessionNumber = n;
}

void TQelSession::closeSession() {
    if (!FRouter) return;
    TQelMsgRouter* r = FRouter;
    const std::uint32_t n = FSessionNumber;
    FRouter = nullptr;
    FSessionNumber = 0;
    r->deregisterSession(n, this);
}

void TQelSession::sendMsg(TQelMsg* msg) {
    if (FRouter) {
        msg->sesNbr = FSessionNumber;
        FRouter->sendMsg(msg);
    } else if (OnClosedSessionNotification) {
        OnClosedSessionNotification(ccNormalShutdown, "Session is not open");
    }
}

bool TQelSession::onMessage(TQelMsg* msg) {
    for (auto& [type, method] : m_MethodTable)
        if (type == msg->msgType) {
            if (method) method(msg);
            return true;
        }
    if (msg->msgType == mtSessionClosed) {
        const auto reason = static_cast<std::uint32_t>(msg->readInt4(true));
        if (OnClosedSessionNotification)
            OnClosedSessionNotification(reason, SessionReasonText(mtSessionClosed, reason));
        closeSession();
        return true;
    }
    if (msg->msgType == mtMessageRejected) {
        std::uint32_t reason = 0;
        TQelMsg* rejected = readRejected(msg, reason);
        if (OnMessageRejectedNotification)
            OnMessageRejectedNotification(rejected, reason,
                                          SessionReasonText(mtMessageRejected, reason));
        rejected->release();
        return true;
    }
    return false;
}

void TQelSession::onMessageNotHandled(TQelMsg* msg) {
    if (OnMessageNotHandledNotification) OnMessageNotHandledNotification(msg);
}

void TQelSession::onSessionClosed(std::uint32_t Code, const std::string& reason) {
    if (OnClosedSessionNotification) OnClosedSessionNotification(Code, reason);
    FSessionNumber = 0;
    FRouter = nullptr;
}

// ---- TQelMsgRouter ----------------------------------------------------------

TQelMsgRouter::TQelMsgRouter(TQelConnection* connection) : FConnection(connection) {
    if (FConnection) FConnection->Router = this;
}

TQelMsgRouter::~TQelMsgRouter() { ReleaseConnection(); }

TQelMsgHandler* TQelMsgRouter::HandlerOf(std::uint32_t sessionNumber) const {
    auto it = RBsessionMap.find(sessionNumber);
    return it == RBsessionMap.end() ? nullptr : it->second;
}

std::uint32_t TQelMsgRouter::registerSession(TQelMsgHandler* handler) {
    const std::uint32_t n = ++sessionNumberGenerator;
    RBsessionMap[n] = handler;
    if (!Connected && FConnection) FConnection->openConnection();
    return n;
}

void TQelMsgRouter::deregisterSession(std::uint32_t sessionNumber, TQelMsgHandler* handler) {
    auto it = RBsessionMap.find(sessionNumber);
    if (it == RBsessionMap.end()) return;
    AsyncFlushMessagesFor(it->second);
    if (FConnection && FConnection->getIsOpened()) {
        TQelMsg* close = TQelMsg::createMsg(mtSessionClose);
        close->sesNbr = sessionNumber;
        sendMsg(close);
        close->release();
    }
    RBsessionMap.erase(sessionNumber);
}

void TQelMsgRouter::sendMsg(TQelMsg* msg) {
    if (FConnection) FConnection->sendMsg(msg);
}

void TQelMsgRouter::onMsgReceived(TQelMsg* msg) {
    TraceMsg(*msg, false);
    if (msg->sesNbr == 0) return;
    TQelMsgHandler* handler = HandlerOf(msg->sesNbr);
    if (!handler) return;
    msg->incRefCnt();
    msg->rewind();
    handler->receive(msg);
}

void TQelMsgRouter::closeAllSessions(std::uint32_t Code, const std::string& reason) {
    const std::vector<std::pair<std::uint32_t, TQelMsgHandler*>> handlers(RBsessionMap.begin(),
                                                                          RBsessionMap.end());
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        // A handler freed by an earlier callback has left the map.
        auto cur = RBsessionMap.find(it->first);
        if (cur == RBsessionMap.end() || cur->second != it->second) continue;
        AsyncFlushMessagesFor(it->second);
        it->second->onSessionClosed(Code, reason);
    }
    RBsessionMap.clear();
}

void TQelMsgRouter::OnConnectionClosed(std::uint32_t Code, const std::string& reason) {
    Connected = false;
    closeAllSessions(Code, reason);
    if (ConnectionClosed) ConnectionClosed(Code, reason);
}

void TQelMsgRouter::ConnectionConnected(void*) {
    Connected = true;
    if (OnConnected) OnConnected(this);
}

bool TQelMsgRouter::SetConnection(TQelConnection* connection) {
    if (FConnection) {
        FConnection->Router = nullptr;
        ReleaseConnection();
    }
    if (Connected) return false;
    FConnection = connection;
    if (FConnection) FConnection->Router = this;
    return true;
}

void TQelMsgRouter::ReleaseConnection() {
    if (!RBsessionMap.empty()) closeAllSessions(ccManuallyDisconnected, "Manually disconnected");
    RBsessionMap.clear();
    if (FConnection) {
        TQelConnection* c = FConnection;
        FConnection = nullptr;
        if (c->getIsOpened()) c->finalizeConnectionCommunication();
        delete c;
    }
    Connected = false;
}

void TQelMsgRouter::CancelConnection() {
    if (!RBsessionMap.empty()) closeAllSessions(ccManuallyDisconnected, "Manually disconnected");
    RBsessionMap.clear();
    if (FConnection) {
        TQelConnection* c = FConnection;
        FConnection = nullptr;
        c->Router = nullptr;
        c->AbandonConnection();
    }
    Connected = false;
}

}  // namespace quorvel
