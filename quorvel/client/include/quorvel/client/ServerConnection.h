// The one connection to the communications server that every form and
// client component shares: connect, version check, logon, status reports to
// observers, reconnect and log on again after given failures.
#pragma once

#include "quorvel/client/OrvaneProxies.h"
#include "quorvel/client/QelObserver.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quorvel {

enum TConnectionStatus : std::uint32_t {
    scNotYetConnected,
    sc_Connecting,
    scConnected,
    scDisconnected,
    scDestroying,
};

// Observer codes of the server connection.
enum : std::uint32_t {
    obsAttemptStarting = 44,
    obsConnectionStatus = 45,
    obsConnectionFailed = 46,
    obsAttemptCancelled = 49,
};

struct TServerVersion {
    std::uint32_t MajorVersion = 0, MinorVersion = 0, Release = 0, Build = 0;

    // Packed without masking: a part of 16 or more runs into its neighbour.
    std::uint32_t value() const {
        return (MajorVersion << 12) | (MinorVersion << 8) | (Release << 4) | Build;
    }
    // "1.3" reads as 1.3.3.3: the last piece fills the missing ones. A piece
    // that is not a decimal number reads as its leading digits (0 if none).
    static TServerVersion FromText(std::string_view text);
    std::string ToText() const;

    friend bool operator==(const TServerVersion& a, const TServerVersion& b) { return a.value() == b.value(); }
    friend auto operator<=>(const TServerVersion& a, const TServerVersion& b) { return a.value() <=> b.value(); }
};

class TServerConnection;
class TQelConnection;
class TQelMsgRouter;

using TConnectEvent = std::function<void(void* Sender, std::uint32_t reasonCode, const std::string& reasonText)>;
using TSenderEvent = std::function<void(void* Sender)>;

// The MD5 digest of the challenge logon: client token and server token
// (their 4 bytes little-endian), then the password as UTF-16 units, high
// byte first.
std::array<std::uint8_t, 16> LogonDigest(std::uint32_t clientToken, std::uint32_t serverToken,
                                         std::u16string_view password);
// A client token from the operating system's random source, 0..2147483646.
std::uint32_t RandomClientToken();

class TServerController final : public TqelInterfacedObject, public iQelReceiver, public iSubject {
public:
    static TServerController* Instance();  // nullptr when no component exists

    // connection settings
    std::string FHost = "Localhost";
    std::uint32_t FPort = 6789;
    std::u16string FUsername;
    std::u16string FPassword;
    std::u16string FApplicationName;
    bool FUseLoopBackConnection = false;
    std::string FDLLFilename;
    // reconnection
    bool FAutoReconnect = false;
    std::uint32_t FAutoReconnectInterval = 30000;
    bool FAutoLogin = false;
    std::uint32_t FAutoLoginInterval = 15000;
    bool FAutoReconnecting = false;
    // server facts
    std::u16string FServerName;
    std::u16string FServerVersionString;
    TServerVersion FServerVersion;
    bool FAdminServer = false;
    TServerVersion FMinimumServerVersion{1, 3, 6, 16};
    bool FEnforceMinimumServerVersion = false;
    TConnectionStatus FConnectionStatus = scNotYetConnected;

    TQelMsgRouter* Router() const { return FRouter.get(); }
    TQelConnection* Transport() const;
    TQelOrvaneProxy* MainProxy() const { return FMainProxy; }
    int ReferenceCount() const { return refs; }

    void Connect();
    void Disconnect();
    void CancelConnection();

    void Subscribe(iObserver* Observer) override;
    void UnSubscribe(iObserver* Observer) override;
    void NotifySubscribers(void* Sender, std::uint32_t ObsMessage, std::intptr_t tag) override;
    void receive(TQelObject* obj) override;

    // Server version from which the challenge logon is used.
    static constexpr TServerVersion ChallengeLogonVersion{1, 3, 13, 1};

private:
    friend class TServerConnection;
    TServerController();
    ~TServerController() override;

    void forComponents(const std::function<void(TServerConnection&)>& fn);
    void onRouterConnected();
    void onTransportClosed(std::uint32_t Code, const std::string& text);
    void onQueryServerResponse(const std::u16string& name, const std::u16string& version);
    void onChallenge(std::uint32_t transNum, std::uint32_t serverToken);
    void onLogonResult(std::uint32_t transNum, bool Status, bool AdminServer);
    void onSessionClosed(std::uint32_t Code, const std::string& text);
    void scheduleConnect(std::uint32_t ms);
    void cancelDelayedConnect();
    void postDeferred(std::function<void()> fn);
    void unbindMainProxy();

    std::unique_ptr<TQelMsgRouter> FRouter;
    TQelOrvaneProxy* FMainProxy = nullptr;
    TObserverList FSubscribers;
    std::vector<TServerConnection*> FServerConnectComponents;
    TSelfDeliveries closedNotes;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    int refs = 0;
};

class TServerConnection final : public iSubject {
public:
    TServerConnection();
    ~TServerConnection() override;
    TServerConnection(const TServerConnection&) = delete;
    TServerConnection& operator=(const TServerConnection&) = delete;

    // ---- properties -----------------------------------------------------------
    // Writes take effect only through the controlling component.
    std::string Host() const { return c().FHost; }
    void SetHost(const std::string& v);
    std::uint32_t Port() const { return c().FPort; }
    void SetPort(std::uint32_t v);
    std::u16string Username() const { return c().FUsername; }
    void SetUsername(const std::u16string& v);
    std::u16string Password() const { return c().FPassword; }
    void SetPassword(const std::u16string& v);
    std::u16string ApplicationName() const { return c().FApplicationName; }
    void SetApplicationName(const std::u16string& v);
    bool AutoReconnect() const { return c().FAutoReconnect; }
    void SetAutoReconnect(bool v);
    std::uint32_t AutoReconnectInterval() const { return c().FAutoReconnectInterval; }
    void SetAutoReconnectInterval(std::uint32_t v);
    bool AutoLogin() const { return c().FAutoLogin; }
    void SetAutoLogin(bool v);
    std::uint32_t AutoLoginInterval() const { return c().FAutoLoginInterval; }
    void SetAutoLoginInterval(std::uint32_t v);
    bool UseLoopbackConnection() const { return c().FUseLoopBackConnection; }
    void SetUseLoopbackConnection(bool v);
    std::string DLLFilename() const { return c().FDLLFilename; }
    void SetDLLFilename(const std::string& v);

    TConnectionStatus ConnectionStatus() const { return c().FConnectionStatus; }
    bool Connected() const { return c().FConnectionStatus == scConnected; }
    TQelOrvaneProxy* ServerProxy() const { return c().MainProxy(); }
    std::u16string ServerName() const { return c().FServerName; }
    std::u16string ServerVersionString() const { return c().FServerVersionString; }
    TServerVersion ServerVersion() const { return c().FServerVersion; }
    TServerVersion MinimumServerVersion() const { return c().FMinimumServerVersion; }
    void SetMinimumServerVersion(TServerVersion v) { c().FMinimumServerVersion = v; }
    bool EnforceMinimumServerVersion() const { return c().FEnforceMinimumServerVersion; }
    void SetEnforceMinimumServerVersion(bool v) { c().FEnforceMinimumServerVersion = v; }
    bool Paused() const;
    void SetPaused(bool v);
    bool Controlling() const { return FControlling; }
    bool AdminServer() const { return c().FAdminServer; }
    int ReferenceCount() const { return c().ReferenceCount(); }
    TServerController& Controller() const { return c(); }

    // ---- operations -------------------------------------------------------------
    void Connect();
    void Disconnect() { c().Disconnect(); }
    void CancelConnection() { c().CancelConnection(); }
    void Subscribe(iObserver* Observer) override { c().Subscribe(Observer); }
    void UnSubscribe(iObserver* Observer) override { c().UnSubscribe(Observer); }
    void NotifySubscribers(void*, std::uint32_t, std::intptr_t) override {}
    void PromptConnectionStatus(iObserver* Observer);

    // ---- events -----------------------------------------------------------------
    TSenderEvent OnConnected;
    TConnectEvent OnConnectionFailed;
    TConnectEvent OnConnectionClosed;
    TSenderEvent OnAttemptingConnection;
    TConnectEvent OnError;
    TAnnouncement OnAnnounceAccessLevel;

private:
    TServerController& c() const { return *FController; }
    TServerController* FController;
    bool FControlling = false;
};

int CountCharInString(char character, std::string_view text);

}  // namespace quorvel
