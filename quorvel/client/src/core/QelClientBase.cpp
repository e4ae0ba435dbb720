#include "quorvel/client/QelClientBase.h"

namespace quorvel {

TQelClientBase::TQelClientBase() = default;

TQelClientBase::~TQelClientBase() {
    DisconnectFromServer();
    if (FServerConnection) FServerConnection->UnSubscribe(this);
    FObservers.clear();
}

void TQelClientBase::SetServerConnection(TServerConnection* connection) {
    // Leave the old connection's observers first: it would go on telling a
    // component that no longer points at it, even after that is freed.
    if (FServerConnection && FServerConnection != connection) FServerConnection->UnSubscribe(this);
    FServerConnection = connection;
    if (!FServerConnection) return;
    if (FAutoConnect)
        FServerConnection->Subscribe(this);
    else
        FServerConnection->UnSubscribe(this);
}

void TQelClientBase::SetAutoConnect(bool on) {
    FAutoConnect = on;
    if (!FServerConnection) return;
    if (on)
        FServerConnection->Subscribe(this);
    else
        FServerConnection->UnSubscribe(this);
}

void TQelClientBase::Connect() {
    DisconnectFromServer();
    if (!FServerConnection || !FServerConnection->ServerProxy()) return;
    FServer = TQelOrvaneProxy::Create_via_clone(FServerConnection->ServerProxy());
#define QEL_BIND_0(Event, Handler)
#define QEL_BIND_1(Event, Handler) \
    FServer->On##Event = [this](auto&&... a) { this->Handler(a...); };
#define QEL_BIND(Event, Handler, Kind, Bound) QEL_BIND_##Bound(Event, Handler)
    QEL_CLIENT_HANDLERS(QEL_BIND)
#undef QEL_BIND
#undef QEL_BIND_1
#undef QEL_BIND_0
    LogOnAck(0, true, FServerConnection->AdminServer());
}

void TQelClientBase::DisconnectFromServer() {
    if (!FServer) return;
    FServer->closeSession();
    delete FServer;
    FServer = nullptr;
}

std::uint32_t TQelClientBase::NextTransNumber() {
    ++transNumber;
    if (transNumber >= 0xFFFFFFFEu) transNumber = 1;
    return transNumber;
}

// Only a closed session has a default: it fires OnSessionClosed.
#define QEL_BODY_CLOSED \
    if (OnSessionClosed) OnSessionClosed(this, static_cast<std::int32_t>(reasonCode), reasonText);
#define QEL_BODY_REJ
#define QEL_BODY_NOTH
#define QEL_BODY_LOGON
#define QEL_BODY_MSG
#define QEL_BODY_TRANS
#define QEL_BODY_TRANSMSG
#define QEL_BODY_DEF
#define QEL_BODY_DEFMSG
#define QEL_BODY_ANN
#define QEL_BODY_OPENSES
#define QEL_BODY_LOGADV
#define QEL_BODY_DEFSET
#define QEL_DEFINE_CLIENT_HANDLER(Event, Handler, Kind, Bound) \
    void TQelClientBase::Handler(QEL_PRM_##Kind) { QEL_BODY_##Kind }
QEL_CLIENT_HANDLERS(QEL_DEFINE_CLIENT_HANDLER)
#undef QEL_DEFINE_CLIENT_HANDLER

void TQelClientBase::ServerConnectionNotification(std::uint32_t Status) {
    if (Status == scConnected && FAutoConnect)
        Connect();
    else if (Status == scDestroying)
        FServerConnection = nullptr;
}

void TQelClientBase::ObserverNotify(void*, std::uint32_t ObsMessage, std::intptr_t tag) {
    if (ObsMessage == obsConnectionStatus) ServerConnectionNotification(static_cast<std::uint32_t>(tag));
}

TObsMessages TQelClientBase::GetSubscribedMessages() {
    TObsMessages m;
    m.set(obsConnectionStatus);
    return m;
}

}  // namespace quorvel
