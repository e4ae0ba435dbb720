// A program's side of the local IPC link: connects to the host's IPC server
// over loopback TCP, registers under ClientName, learns the communications
// server's address and turns the host's commands into events. Events fire
// on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qel/platform/mainloop.h"
#include "quorvel/netmap/IPCConstants.h"

namespace quorvel {

class TQelMsg;
class TQelMsgRouter;
class TQelSession;
class TSockConnection;

class TQelSocketIPCClient {
public:
    using TStateEvent = std::function<void(bool& success)>;
    using TNotifyEvent = std::function<void()>;
    using TCloseQueryEvent = std::function<void(TIPCCloseResponse& response)>;
    using TForwardedEvent = std::function<void(const std::string& sourceClient, TQelMsg* msg)>;
    using TAckEvent = std::function<void(std::uint32_t tranNo, std::uint32_t respCode)>;
    using TTextEvent = std::function<void(const std::string& text)>;
    using TCodeEvent = std::function<void(std::uint32_t code, const std::string& reason)>;

    explicit TQelSocketIPCClient(std::string mapGlobalName = ipcmap::kGlobalName,
                                 std::string mapLocalName = ipcmap::kLocalName);
    ~TQelSocketIPCClient();
    TQelSocketIPCClient(const TQelSocketIPCClient&) = delete;
    TQelSocketIPCClient& operator=(const TQelSocketIPCClient&) = delete;

    TStateEvent OnHide, OnRestore, OnShow;
    TCloseQueryEvent OnCloseQuery;
    TNotifyEvent OnClose;
    TNotifyEvent OnReceivedWorkingDirectory;
    TForwardedEvent OnForwardedMsg;
    TNotifyEvent OnClientListUpdate;
    TAckEvent OnForwardedMessageAck;
    TTextEvent OnThemeChanged;
    TCodeEvent OnDisconnected;
    TCodeEvent OnError;

    std::string ClientName = "Client";
    std::uint32_t IpPort = 8005;
    bool AutoCloseResponse = true;

    bool Active() const { return FActive; }
    void setActive(bool value);
    bool Registered() const { return FRegistered; }
    bool Closing() const { return FClosing; }
    const std::string& ServerWorkingDirectory() const { return FServerWorkingDirectory; }
    const std::string& ApplicationDirectory() const { return FApplicationDirectory; }
    const std::string& HostIp() const { return FHostIP; }
    std::uint32_t HostPort() const { return FHostPort; }
    const std::u16string& UserName() const { return FUserName; }
    const std::u16string& Password() const { return FPassword; }
    bool OperationMode() const { return FOperationMode; }
    const std::vector<std::string>& RegisteredClients() const { return FRegisteredClients; }
    const std::string& StyleName() const { return FStyleName; }
    TSockConnection* SockConnection() const { return FSockConnection; }

    bool IPCServerActive() const { return FIPCMap.IPCActive(); }
    static bool LaunchedAsClient();
    void ResetSettings();

    void RestoreClient(const std::string& clientName);
    void SendCloseAcknowledgement();
    void SendCloseResponse(TIPCCloseResponse response);
    // Turns msg into a forwarded message to clientName; the caller still
    // owns msg, whose former type is lost.
    void SendClientMessage(const std::string& clientName, TQelMsg* msg);
    void BroadcastClientMessage(TQelMsg* msg);

private:
    bool sessionOpen() const;
    void sendNew(std::uint32_t type, const TQelStream& body);
    void onRegistered(TQelMsg* msg);
    void onWindowState(TQelMsg* msg);
    void onCloseCmd(TQelMsg* msg);
    void onForwarded(TQelMsg* msg);
    void onClientList(TQelMsg* msg);
    void onForwardAck(TQelMsg* msg);
    void onStyle(TQelMsg* msg);
    void onSessionClosed(std::uint32_t code, const std::string& reason);

    TQelIPCMap FIPCMap;
    TQelSession* FSession = nullptr;
    TQelMsgRouter* FRouter = nullptr;
    TSockConnection* FSockConnection = nullptr;
    bool FActive = false;
    bool FRegistered = false;
    bool FClosing = false;
    std::string FServerWorkingDirectory;
    std::string FApplicationDirectory;
    std::string FHostIP = "Localhost";
    std::uint32_t FHostPort = 6789;
    std::u16string FUserName;
    std::u16string FPassword;
    bool FOperationMode = true;
    std::vector<std::string> FRegisteredClients;
    std::uint32_t FLastTranNo = 0;
    std::string FStyleName;
    qel::platform::TimerId enumerateTimer = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace quorvel
