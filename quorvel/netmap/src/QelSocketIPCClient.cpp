#include "quorvel/netmap/QelSocketIPCClient.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "quorvel/client/QelMsg.h"
#include "quorvel/client/QelSockConnection.h"
#include "qel/platform/os.h"

namespace quorvel {

namespace {
std::string programPath() { return qel::platform::program_path(); }
}  // namespace

TQelSocketIPCClient::TQelSocketIPCClient(std::string mapGlobalName, std::string mapLocalName)
    : FIPCMap(false, std::move(mapGlobalName), std::move(mapLocalName)) {
    if (FIPCMap.IPCActive()) {
        IpPort = FIPCMap.TBPort();
        FOperationMode = FIPCMap.OperationMode();
    }
    ResetSettings();
}

TQelSocketIPCClient::~TQelSocketIPCClient() {
    *alive = false;
    if (FActive) setActive(false);
}

bool TQelSocketIPCClient::LaunchedAsClient() {
    const char* v = std::getenv("ToolbarPort");
    return v && *v;
}

void TQelSocketIPCClient::ResetSettings() {
    if (!FIPCMap.IPCActive()) return;
    IpPort = FIPCMap.TBPort();
    FHostIP = FIPCMap.Host();
    FHostPort = FIPCMap.Port();
    FServerWorkingDirectory = FIPCMap.WorkingDirectory();
    FApplicationDirectory = FIPCMap.ApplicationDirectory();
}

// ---- activation ------------------------------------------------------------

void TQelSocketIPCClient::setActive(bool value) {
    if (value && !FRouter) {
        FSockConnection = TSockConnection::createClientSide("localhost", IpPort, false, true);
        FRouter = new TQelMsgRouter(FSockConnection);
        FSession = new TQelSession();
        FSession->OnClosedSessionNotification = [this](std::uint32_t code, const std::string& reason) {
            onSessionClosed(code, reason);
        };
        FSession->OnMessageRejectedNotification = [this](TQelMsg*, std::uint32_t code,
                                                         const std::string& reason) {
            if (OnError) OnError(code, reason);
        };
        FSession->OnMessageNotHandledNotification = [this](TQelMsg*) {
            if (OnError) OnError(0, "Message not handled");
        };
        FSession->AddMessage(ipcmsg::IPCM_SetWindowStateCmd, [this](TQelMsg* m) { onWindowState(m); });
        FSession->AddMessage(ipcmsg::IPCM_RegisterClientAck, [this](TQelMsg* m) { onRegistered(m); });
        FSession->AddMessage(ipcmsg::IPCM_CloseCmd, [this](TQelMsg* m) { onCloseCmd(m); });
        FSession->AddMessage(ipcmsg::IPCM_ForwardedMessageNotification, [this](TQelMsg* m) { onForwarded(m); });
        FSession->AddMessage(ipcmsg::IPCM_EnumerateClientsNotification, [this](TQelMsg* m) { onClientList(m); });
        FSession->AddMessage(ipcmsg::IPCM_ForwardMessageAck, [this](TQelMsg* m) { onForwardAck(m); });
        FSession->AddMessage(ipcmsg::IPCM_StyleChangedNotification, [this](TQelMsg* m) { onStyle(m); });
        FSession->openSession(FRouter);
        TQelStream body;
        EncodeRegisterClientCmd(body, {ClientName, programPath()});
        sendNew(ipcmsg::IPCM_RegisterClientCmd, body);
    } else if (!value && FSession) {
        if (enumerateTimer) qel::platform::main_loop().cancel(enumerateTimer);
        enumerateTimer = 0;
        TQelSession* session = FSession;
        TQelMsgRouter* router = FRouter;
        FSession = nullptr;
        FRouter = nullptr;
        session->OnClosedSessionNotification = nullptr;
        session->closeSession();
        FSockConnection = nullptr;
        delete router;  // finishes the connection's communication and frees it
        delete session;
        FRegistered = false;
    }
    FActive = value;
}

void TQelSocketIPCClient::onSessionClosed(std::uint32_t code, const std::string& reason) {
    if (OnDisconnected) OnDisconnected(code, reason);
    std::weak_ptr<bool> guard = alive;
    qel::platform::main_loop().post([this, guard, code] {
        if (guard.lock() && code == ccConnectFailed) setActive(false);
    });
}

// ---- sending ---------------------------------------------------------------

bool TQelSocketIPCClient::sessionOpen() const { return FSession && FSession->Router(); }

void TQelSocketIPCClient::sendNew(std::uint32_t type, const TQelStream& body) {
    if (!sessionOpen()) return;
    TQelMsg* msg = TQelMsg::createMsg(type);
    if (body.Size()) msg->Write(body.Memory(), body.Size());
    FSession->sendMsg(msg);
    msg->release();
}

void TQelSocketIPCClient::RestoreClient(const std::string& clientName) {
    TQelStream s;
    s.appendAsciiString(clientName);
    sendNew(ipcmsg::IPCM_RestoreClientCmd, s);
}

void TQelSocketIPCClient::SendCloseAcknowledgement() { sendNew(ipcmsg::IPCM_CloseAck, TQelStream()); }

void TQelSocketIPCClient::SendCloseResponse(TIPCCloseResponse response) {
    TQelStream s;
    s.appendUInt4(static_cast<std::uint32_t>(response), true);
    sendNew(ipcmsg::IPCM_CloseResp, s);
}

void TQelSocketIPCClient::SendClientMessage(const std::string& clientName, TQelMsg* msg) {
    if (!msg || !sessionOpen()) return;
    TIPCForward f{clientName, ++FLastTranNo, msg->Bytes()};
    msg->Clear();
    msg->msgType = ipcmsg::IPCM_ForwardMessage;
    EncodeForward(*msg, f);
    FSession->sendMsg(msg);
}

void TQelSocketIPCClient::BroadcastClientMessage(TQelMsg* msg) {
    if (!msg) return;
    const auto names = FRegisteredClients;
    for (const auto& name : names) {
        TQelMsg* copy = TQelMsg::createMsg(msg->msgType);
        if (msg->Size()) copy->Write(msg->Memory(), msg->Size());
        SendClientMessage(name, copy);
        copy->release();
    }
}

// ---- incoming --------------------------------------------------------------

void TQelSocketIPCClient::onRegistered(TQelMsg* msg) {
    auto flag = ReadIPCBool(*msg);
    auto dir = flag ? ReadIPCString(*msg) : std::nullopt;
    if (!dir) {
        if (OnError) OnError(0, "Malformed registration answer");
        return;
    }
    FRegistered = *flag;
    FServerWorkingDirectory = *dir;
    std::size_t mark = msg->Position();
    msg->SetPosition(0);
    auto ack = DecodeRegisterClientAck(*msg);
    if (ack && ack->server) {
        FHostIP = ack->server->host;
        FHostPort = ack->server->port;
        FUserName = ack->server->userName;
        FPassword = ack->server->password;
        FOperationMode = ack->server->operationMode != 0;
        if (ack->applicationDirectory) FApplicationDirectory = *ack->applicationDirectory;
    } else if (!ack) {
        msg->SetPosition(mark);
        if (OnError) OnError(0, "Malformed registration answer");
    }
    if (OnReceivedWorkingDirectory) OnReceivedWorkingDirectory();
    if (enumerateTimer) qel::platform::main_loop().cancel(enumerateTimer);
    enumerateTimer = qel::platform::main_loop().schedule(250, [this] {
        enumerateTimer = 0;
        sendNew(ipcmsg::IPCM_EnumerateClientsStartCmd, TQelStream());
    });
}

void TQelSocketIPCClient::onWindowState(TQelMsg* msg) {
    auto state = ReadIPCUInt4(*msg);
    if (!state) return;
    const TStateEvent* handler = nullptr;
    switch (*state & 0xFF) {
    case 0: handler = &OnHide; break;
    case 1: handler = &OnRestore; break;
    case 2: handler = &OnShow; break;
    default: return;
    }
    if (!*handler) return;
    bool success = false;
    (*handler)(success);
    TQelStream s;
    s.appendBool(success);
    sendNew(ipcmsg::IPCM_SetWindowStateAck, s);
}

void TQelSocketIPCClient::onCloseCmd(TQelMsg*) {
    SendCloseAcknowledgement();
    FClosing = true;
    TIPCCloseResponse response = TIPCCloseResponse::crOk;
    if (OnCloseQuery) {
        if (OnRestore) {
            bool ignored = false;
            OnRestore(ignored);
        }
        OnCloseQuery(response);
    }
    if (response == TIPCCloseResponse::crOk && OnClose) OnClose();
    if (AutoCloseResponse) SendCloseResponse(response);
    FClosing = false;
}

void TQelSocketIPCClient::onForwarded(TQelMsg* msg) {
    auto source = ReadIPCString(*msg);
    auto tran = source ? ReadIPCUInt4(*msg) : std::nullopt;
    if (!tran) {
        if (OnError) OnError(0, "Malformed forwarded message");
        return;
    }
    TQelStream ack;
    ack.appendUInt4(*tran, true);
    sendNew(ipcmsg::IPCM_ForwardMessageNotificationAck, ack);
    TQelMsg* payload = TQelMsg::createMsg(ipcmsg::IPCM_ForwardedMessageNotification);
    if (msg->Remaining()) payload->Write(msg->Memory() + msg->Position(), msg->Remaining());
    payload->rewind();
    if (OnForwardedMsg) OnForwardedMsg(*source, payload);
    payload->release();
}

void TQelSocketIPCClient::onClientList(TQelMsg* msg) {
    auto names = DecodeClientList(*msg);
    if (!names) {
        if (OnError) OnError(0, "Malformed client list");
        return;
    }
    FRegisteredClients = std::move(*names);
    if (OnClientListUpdate) OnClientListUpdate();
}

void TQelSocketIPCClient::onForwardAck(TQelMsg* msg) {
    auto tran = ReadIPCUInt4(*msg);
    auto code = tran ? ReadIPCUInt4(*msg) : std::nullopt;
    if (code && OnForwardedMessageAck) OnForwardedMessageAck(*tran, *code);
}

void TQelSocketIPCClient::onStyle(TQelMsg* msg) {
    auto style = ReadIPCString(*msg);
    if (!style) return;
    FStyleName = *style;
    if (OnThemeChanged) OnThemeChanged(FStyleName);
}

}  // namespace quorvel
