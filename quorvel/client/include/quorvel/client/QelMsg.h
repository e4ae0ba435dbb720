// Sessions over one connection: handlers that own a session each, the
// abstract transport and the router that numbers sessions and routes
// received messages to them.
#pragma once

#include "quorvel/client/QelPoster.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {

class TQelMsgRouter;

// Close codes reported when a session or connection goes away.
enum : std::uint32_t {
    ccOpenFailed = 1,
    ccInsufficientResources = 2,
    ccServerObjectDeleted = 3,
    ccNormalShutdown = 4,
    ccHeartbeatFailed = 5,
    ccSocketFailed = 6,
    ccServerClosed = 7,
    ccConnectFailed = 8,
    ccManuallyDisconnected = 9,
    ccLogonFailed = 10,
    ccNotCompatible = 11,
};
// The standard text of a close code (empty for unknown codes).
std::string CloseCodeText(std::uint32_t code);
// Reason texts of Session Closed (3) and Message Rejected (4) notifications
// as proxies report them, and as sessions report them.
std::string ProxyReasonText(std::uint32_t msgType, std::uint32_t reason);
std::string SessionReasonText(std::uint32_t msgType, std::uint32_t reason);

using TSessionClosedEvent = std::function<void(std::uint32_t Code, const std::string& reason)>;
using TMessageRejectedEvent =
    std::function<void(TQelMsg* msg, std::uint32_t Code, const std::string& reason)>;
using TServerNotifyEvent = std::function<void(TQelMsg* msg)>;

// The transport under a router.
class TQelConnection {
public:
    virtual ~TQelConnection() = default;
    TQelMsgRouter* Router = nullptr;

    virtual bool GetPaused() = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual bool openConnection() = 0;
    virtual bool getIsOpened() = 0;
    // The caller keeps its count of the message.
    virtual void sendMsg(TQelMsg* msg) = 0;
    virtual bool finalizeConnectionCommunication() = 0;
    // Lets go without waiting; the transport frees itself later.
    virtual void AbandonConnection() = 0;
};

class TQelMsgHandler : public TqelInterfacedObject, public iQelReceiver {
public:
    ~TQelMsgHandler() override;
    // Handles msg and releases the count the caller handed over.
    void receive(TQelObject* obj) override;

    virtual bool onMessage(TQelMsg* msg) { return false; }
    virtual void onMessageNotHandled(TQelMsg* msg) {}
    virtual void onSessionClosed(std::uint32_t Code, const std::string& reason) = 0;
};

class TQelProxy : public TQelMsgHandler {
public:
    ~TQelProxy() override;

    void openSession(TQelMsgRouter* router);
    void closeSession();
    bool isConnected() const { return m_router != nullptr; }
    TQelMsgRouter* Router() const { return m_router; }
    std::uint32_t SessionNumber() const { return m_sessionNumber; }

    // Consumes one count of msg in every case.
    void sendMsg(TQelMsg* msg);
    void querySvrCmd();

    bool onMessage(TQelMsg* msg) override;
    void onSessionClosed(std::uint32_t Code, const std::string& reason) override;

    virtual void doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg* msg) = 0;
    virtual void doSessionClosed(std::uint32_t Code, const std::string& reason) = 0;
    virtual void doQueryServerResponse(const std::u16string& serverName,
                                       const std::u16string& releaseVersion) = 0;

protected:
    TQelMsgRouter* m_router = nullptr;
    std::uint32_t m_sessionNumber = 0;

private:
    // Fires doSessionClosed; false when a listener freed the proxy meanwhile.
    bool reportSessionClosed(std::uint32_t Code, const std::string& reason);

    // Set while a closed session is reported: a listener may free the proxy.
    bool* m_destroyed = nullptr;
};

class TQelSession : public TQelMsgHandler {
public:
    using TMethod = std::function<void(TQelMsg* msg)>;
    ~TQelSession() override;

    void AddMessage(std::uint32_t MessageType, TMethod Method);
    void RemoveMessage(std::uint32_t MessageType);

    void openSession(TQelMsgRouter* router);
    void closeSession();
    TQelMsgRouter* Router() const { return FRouter; }
    std::uint32_t SessionNumber() const { return FSessionNumber; }
    std::uint32_t TransactionNumber = 0;

    // The caller keeps its count of msg.
    void sendMsg(TQelMsg* msg);

    bool onMessage(TQelMsg* msg) override;
    void onMessageNotHandled(TQelMsg* msg) override;
    void onSessionClosed(std::uint32_t Code, const std::string& reason) override;

    TSessionClosedEvent OnClosedSessionNotification;
    TMessageRejectedEvent OnMessageRejectedNotification;
    TServerNotifyEvent OnMessageNotHandledNotification;

private:
    std::vector<std::pair<std::uint32_t, TMethod>> m_MethodTable;
    TQelMsgRouter* FRouter = nullptr;
    std::uint32_t FSessionNumber = 0;
};

class TQelMsgRouter {
public:
    explicit TQelMsgRouter(TQelConnection* connection = nullptr);
    ~TQelMsgRouter();
    TQelMsgRouter(const TQelMsgRouter&) = delete;
    TQelMsgRouter& operator=(const TQelMsgRouter&) = delete;

    TQelConnection* Connection() const { return FConnection; }
    bool IsConnected() const { return Connected; }
    std::size_t SessionCount() const { return RBsessionMap.size(); }
    TQelMsgHandler* HandlerOf(std::uint32_t sessionNumber) const;

    std::uint32_t registerSession(TQelMsgHandler* handler);
    void deregisterSession(std::uint32_t sessionNumber, TQelMsgHandler* handler);
    // Neither takes nor drops a count.
    void sendMsg(TQelMsg* msg);

    // Called by the transport on the main thread.
    void onMsgReceived(TQelMsg* msg);
    void OnConnectionClosed(std::uint32_t Code, const std::string& reason);
    void ConnectionConnected(void* sender);

    bool SetConnection(TQelConnection* connection);
    void ReleaseConnection();
    void CancelConnection();

    TSessionClosedEvent ConnectionClosed;
    std::function<void(TQelMsgRouter* sender)> OnConnected;

private:
    void closeAllSessions(std::uint32_t Code, const std::string& reason);

    TQelConnection* FConnection = nullptr;
    std::map<std::uint32_t, TQelMsgHandler*> RBsessionMap;
    std::uint32_t sessionNumberGenerator = 0;
    bool Connected = false;
};

}  // namespace quorvel
