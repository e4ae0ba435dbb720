#include "quorvel/client/ServerConnection.h"
#include "quorvel/client/TextLookup.h"

#include "quorvel/client/QelDLLConnection.h"
#include "quorvel/client/QelOneShot.h"
#include "quorvel/client/QelSockConnection.h"

#include "CoreTrace.h"
#include "qel/platform/mainloop.h"
#include "qel/platform/os.h"

#include <mbedtls/md5.h>

#include <algorithm>
#include <cstring>
#include <random>


namespace quorvel {

// ---- helpers ----------------------------------------------------------------

TServerVersion TServerVersion::FromText(std::string_view text) {
    auto number = [](std::string_view piece) {
        std::uint32_t v = 0;
        for (char ch : piece) {
            if (ch < '0' || ch > '9') break;
            v = v * 10 + static_cast<std::uint32_t>(ch - '0');
        }
        return v;
    };
    std::uint32_t parts[4] = {};
    std::string_view rest = text;
    for (auto& p : parts) {
        const auto dot = rest.find('.');
        if (dot == std::string_view::npos) {
            p = number(rest);
        } else {
            p = number(rest.substr(0, dot));
            rest = rest.substr(dot + 1);
        }
    }
    return {parts[0], parts[1], parts[2], parts[3]};
}

std::string TServerVersion::ToText() const {
    return std::to_string(MajorVersion) + "." + std::to_string(MinorVersion) + "." + std::to_string(Release) +
           "." + std::to_string(Build);
}

std::array<std::uint8_t, 16> LogonDigest(std::uint32_t clientToken, std::uint32_t serverToken,
                                         std::u16string_view password) {
    std::vector<std::uint8_t> input;
    for (std::uint32_t v : {clientToken, serverToken})
        for (int i = 0; i < 4; ++i) input.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    for (char16_t u : password) {
        input.push_back(static_cast<std::uint8_t>(u >> 8));
        input.push_back(static_cast<std::uint8_t>(u & 0xFF));
    }
    std::array<std::uint8_t, 16> out{};
    mbedtls_md5_ret(input.data(), input.size(), out.data());
    return out;
}

std::uint32_t RandomClientToken() {
    std::uint32_t r = 0;
    if (!qel::platform::random_bytes(&r, sizeof r)) {
        std::random_device rd;
        r = rd();
    }
    return r % 2147483647u;
}

int CountCharInString(char character, std::string_view text) {
    return static_cast<int>(std::count(text.begin(), text.end(), character));
}

namespace {

TServerController* gController = nullptr;

std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t ch : s) out.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
    return out;
}

// The (code, text) of a closed main session, queued to the controller.
class TClosedNote final : public TQelObject {
public:
    TQelStream body;
};

}  // namespace

// ---- TServerController ------------------------------------------------------

TServerController* TServerController::Instance() { return gController; }

TServerController::TServerController()
    : FDLLFilename(DefaultMirexLibraryName()), FRouter(std::make_unique<TQelMsgRouter>()) {
    FRouter->OnConnected = [this](TQelMsgRouter*) { onRouterConnected(); };
    FRouter->ConnectionClosed = [this](std::uint32_t code, const std::string& text) {
        onTransportClosed(code, text);
    };
}

TServerController::~TServerController() {
    *alive = false;
    cancelDelayedConnect();
    if (FConnectionStatus == scConnected) {
        FSubscribers.clear();
        Disconnect();
    }
    FConnectionStatus = scDestroying;
    closedNotes.DropAll(this);
    FRouter.reset();
    delete FMainProxy;
    FMainProxy = nullptr;
}

TQelConnection* TServerController::Transport() const { return FRouter->Connection(); }

void TServerController::forComponents(const std::function<void(TServerConnection&)>& fn) {
    const auto copy = FServerConnectComponents;
    for (auto* comp : copy)
        if (std::find(FServerConnectComponents.begin(), FServerConnectComponents.end(), comp) !=
            FServerConnectComponents.end())
            fn(*comp);
}

void TServerController::postDeferred(std::function<void()> fn) {
    std::weak_ptr<bool> token = alive;
    qel::platform::main_loop().post([token, fn = std::move(fn)] {
        if (!token.expired()) fn();
    });
}

void TServerController::scheduleConnect(std::uint32_t ms) {
    cancelDelayedConnect();
    TQelOneShot::start(TQelOneShotMethod::of(this, &TServerController::Connect), ms);
}

void TServerController::cancelDelayedConnect() {
    TQelOneShot::cancel(TQelOneShotMethod::of(this, &TServerController::Connect));
}

void TServerController::Connect() {
    core::Trace("TServerController.Connect");
    forComponents([](TServerConnection& s) {
        if (s.OnAttemptingConnection) s.OnAttemptingConnection(&s);
    });
    NotifySubscribers(this, obsAttemptStarting, 0);
    NotifySubscribers(this, obsConnectionStatus, sc_Connecting);

    TQelConnection* transport = nullptr;
    if (FUseLoopBackConnection)
        transport = new TQelDLLConnection(FDLLFilename);
    else
        transport = TSockConnection::createClientSide(FHost, FPort, true, false);
    if (!FRouter->SetConnection(transport)) {
        delete transport;
        return;
    }
    delete FMainProxy;
    FMainProxy = new TQelOrvaneProxy();
    FMainProxy->OnLogonAck = [this](std::uint32_t t, bool s, bool a) { onLogonResult(t, s, a); };
    FMainProxy->OnLogonExAck = FMainProxy->OnLogonAck;
    FMainProxy->OnLogonExChallenge = [this](std::uint32_t t, std::uint32_t token,
                                            const std::vector<std::uint8_t>&) { onChallenge(t, token); };
    FMainProxy->OnSessionClosedNotification = [this](std::uint32_t code, const std::string& text) {
        onSessionClosed(code, text);
    };
    FMainProxy->OnMessageRejectedNotification = [this](TQelMsg*, std::uint32_t code, const std::string& text) {
        forComponents([&](TServerConnection& s) {
            if (s.OnError) s.OnError(this, code, text);
        });
    };
    FMainProxy->OnMessageNotHandledNotification = [this](TQelMsg*) {
        forComponents([&](TServerConnection& s) {
            if (s.OnError)
                s.OnError(
                    this, ccLogonFailed,
                    LookUpText("STR_UnhandledMessage", "ServerConnection", "Unhandled message, check server version."));
        });
    };
    FMainProxy->OnQueryServerResponse = [this](const std::u16string& n, const std::u16string& v) {
        onQueryServerResponse(n, v);
    };
    FMainProxy->OnAnnounceAccessLevel = [this](std::uint32_t level) {
        forComponents([&](TServerConnection& s) {
            if (s.OnAnnounceAccessLevel) s.OnAnnounceAccessLevel(level);
        });
    };
    FMainProxy->openSession(FRouter.get());
    if (FUseLoopBackConnection && FRouter->Connection()) FRouter->Connection()->openConnection();
}

void TServerController::onRouterConnected() {
    if (FMainProxy && FMainProxy->isConnected()) FMainProxy->querySvrCmd();
    cancelDelayedConnect();
}

void TServerController::onQueryServerResponse(const std::u16string& name, const std::u16string& version) {
    FServerName = name;
    FServerVersionString = version;
    FServerVersion = TServerVersion::FromText(narrow(version));
    if (!FEnforceMinimumServerVersion || FServerVersion >= FMinimumServerVersion) {
        if (FServerVersion >= ChallengeLogonVersion)
            FMainProxy->LogonExStartCmd(qel::platform::main_loop().tick_ms(), FUsername, FApplicationName);
        else
            FMainProxy->LogOnCmd(0, FUsername, FPassword, FApplicationName);
        return;
    }
    const std::string text = LookUpText("STR_NotCompatible", "ServerConnection",
                                        "This program is not compatible with the server specified.");
    forComponents([&](TServerConnection& s) {
        if (s.OnConnectionFailed) s.OnConnectionFailed(this, ccNotCompatible, text);
    });
    NotifySubscribers(this, obsConnectionFailed, ccNotCompatible);
    postDeferred([this] { Disconnect(); });
}

void TServerController::onChallenge(std::uint32_t transNum, std::uint32_t serverToken) {
    const std::uint32_t clientToken = RandomClientToken();
    FMainProxy->LogonExResponse(transNum, FUsername, clientToken,
                                LogonDigest(clientToken, serverToken, FPassword));
}

void TServerController::onLogonResult(std::uint32_t, bool Status, bool AdminServer) {
    if (Status) {
        FAdminServer = AdminServer;
        FAutoReconnecting = false;
        FConnectionStatus = scConnected;
        NotifySubscribers(this, obsConnectionStatus, scConnected);
        forComponents([this](TServerConnection& s) {
            if (s.OnConnected) s.OnConnected(this);
        });
        return;
    }
    postDeferred([this] { Disconnect(); });
    postDeferred([this] {
        forComponents([this](TServerConnection& s) {
            if (s.OnConnectionFailed)
                s.OnConnectionFailed(this, ccLogonFailed,
                                     LookUpText("STR_LogonFailed", "ServerConnection", "Logon Failed"));
        });
        NotifySubscribers(this, obsConnectionFailed, ccLogonFailed);
    });
}

void TServerController::onSessionClosed(std::uint32_t Code, const std::string& text) {
    auto* note = new TClosedNote();
    note->body.appendUInt31(Code);
    note->body.appendAsciiString(text);
    closedNotes.Send(this, note);
    if (Code == ccConnectFailed && FAutoReconnect) {
        FAutoReconnecting = true;
        scheduleConnect(FAutoReconnectInterval);
    }
}

void TServerController::receive(TQelObject* obj) {
    closedNotes.Arrived(obj);
    auto* note = dynamic_cast<TClosedNote*>(obj);
    if (!note) {
        delete obj;
        return;
    }
    note->body.rewind();
    const std::uint32_t code = note->body.readUInt31();
    const std::string text = note->body.readAsciiString();
    delete note;
    FConnectionStatus = scDisconnected;
    switch (code) {
    case 0:
        break;
    case ccOpenFailed:
    case ccConnectFailed:
        forComponents([&](TServerConnection& s) {
            if (s.OnConnectionFailed) s.OnConnectionFailed(this, code, text);
        });
        NotifySubscribers(this, obsConnectionFailed, code);
        if (FAutoLogin && !FAutoReconnecting) scheduleConnect(FAutoLoginInterval);
        break;
    case ccNormalShutdown:
    case ccManuallyDisconnected:
        forComponents([&](TServerConnection& s) {
            if (s.OnConnectionClosed) s.OnConnectionClosed(this, code, text);
        });
        break;
    case ccInsufficientResources:
    case ccServerObjectDeleted:
    case ccHeartbeatFailed:
    case ccSocketFailed:
    case ccServerClosed:
        forComponents([&](TServerConnection& s) {
            if (s.OnConnectionClosed) s.OnConnectionClosed(this, code, text);
        });
        if (FAutoReconnect) {
            FAutoReconnecting = true;
            scheduleConnect(FAutoReconnectInterval);
        }
        break;
    default:
        break;
    }
}

void TServerController::onTransportClosed(std::uint32_t Code, const std::string&) {
    if (Code == ccConnectFailed) {
        if (FAutoReconnect && FConnectionStatus != scNotYetConnected) {
            FAutoReconnecting = true;
            scheduleConnect(FAutoReconnectInterval);
        } else {
            NotifySubscribers(this, obsConnectionFailed, ccConnectFailed);
        }
    }
    // The router is still inside the transport's report: let go afterwards.
    postDeferred([this] { Disconnect(); });
}

void TServerController::Disconnect() {
    if (!FRouter || !FRouter->Connection()) return;
    if (FConnectionStatus == scConnected) {
        FConnectionStatus = scDisconnected;
        NotifySubscribers(this, obsConnectionStatus, scDisconnected);
    }
    FRouter->ReleaseConnection();
    delete FMainProxy;
    FMainProxy = nullptr;
}

void TServerController::unbindMainProxy() {
    FMainProxy->OnLogonAck = nullptr;
    FMainProxy->OnLogonExAck = nullptr;
    FMainProxy->OnLogonExChallenge = nullptr;
    FMainProxy->OnMessageRejectedNotification = nullptr;
    FMainProxy->OnMessageNotHandledNotification = nullptr;
    FMainProxy->OnQueryServerResponse = nullptr;
    FMainProxy->OnAnnounceAccessLevel = nullptr;
}

void TServerController::CancelConnection() {
    if (!FMainProxy) return;
    unbindMainProxy();
    FRouter->CancelConnection();
    NotifySubscribers(this, obsAttemptCancelled, 0);
}

void TServerController::Subscribe(iObserver* Observer) {
    if (!FSubscribers.add(Observer)) return;
    Observer->ObserverNotify(this, obsConnectionStatus, FConnectionStatus);
}

void TServerController::UnSubscribe(iObserver* Observer) { FSubscribers.remove(Observer); }

void TServerController::NotifySubscribers(void* Sender, std::uint32_t ObsMessage, std::intptr_t tag) {
    FSubscribers.notify(Sender, ObsMessage, tag);
}

// ---- TServerConnection ------------------------------------------------------

TServerConnection::TServerConnection() {
    if (!gController) gController = new TServerController();
    FController = gController;
    FControlling = ++FController->refs == 1;
    FController->FServerConnectComponents.push_back(this);
}

TServerConnection::~TServerConnection() {
    std::erase(FController->FServerConnectComponents, this);
    if (--FController->refs == 0) {
        gController = nullptr;
        delete FController;
    }
}

void TServerConnection::SetHost(const std::string& v) {
    if (!FControlling) return;
    std::string h;
    for (char ch : v)
        if (ch != '[' && ch != ']') h.push_back(ch);
    c().FHost = h;
}

void TServerConnection::SetPort(std::uint32_t v) {
    if (FControlling) c().FPort = v;
}
void TServerConnection::SetUsername(const std::u16string& v) {
    if (FControlling) c().FUsername = v;
}
void TServerConnection::SetPassword(const std::u16string& v) {
    if (FControlling) c().FPassword = v;
}
void TServerConnection::SetApplicationName(const std::u16string& v) {
    if (FControlling) c().FApplicationName = v;
}
void TServerConnection::SetAutoReconnect(bool v) {
    if (!FControlling) return;
    c().FAutoReconnect = v;
    core::Trace(std::string("AutoReconnect = ") + (v ? "True" : "False"));
}
void TServerConnection::SetAutoReconnectInterval(std::uint32_t v) {
    if (FControlling) c().FAutoReconnectInterval = v;
}
void TServerConnection::SetAutoLogin(bool v) {
    if (FControlling) c().FAutoLogin = v;
}
void TServerConnection::SetAutoLoginInterval(std::uint32_t v) {
    if (FControlling) c().FAutoLoginInterval = v;
}
void TServerConnection::SetUseLoopbackConnection(bool v) {
    if (FControlling) c().FUseLoopBackConnection = v;
}
void TServerConnection::SetDLLFilename(const std::string& v) {
    if (FControlling) c().FDLLFilename = v;
}

bool TServerConnection::Paused() const {
    auto* t = c().Transport();
    return Connected() && t ? t->GetPaused() : false;
}

void TServerConnection::SetPaused(bool v) {
    auto* t = c().Transport();
    if (Connected() && t) t->SetPaused(v);
}

void TServerConnection::Connect() {
    core::Trace("TServerConnection.Connect");
    auto& ctl = c();
    auto* t = ctl.Transport();
    if (!t || ctl.FConnectionStatus != scConnected) {
        ctl.Connect();
        return;
    }
    if (auto* sock = dynamic_cast<TSockConnection*>(t)) {
        if (sock->ipAddr() == ctl.FHost && sock->ipPort() == ctl.FPort) return;
        ctl.Disconnect();
        ctl.Connect();
    }
}

void TServerConnection::PromptConnectionStatus(iObserver* Observer) {
    Observer->ObserverNotify(&c(), obsConnectionStatus, c().FConnectionStatus);
}

}  // namespace quorvel
