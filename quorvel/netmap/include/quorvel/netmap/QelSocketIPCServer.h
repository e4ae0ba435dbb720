// Host side of the local IPC link: listens on a loopback TCP port, keeps the
// registered client programs, publishes its port and the communications
// server's address in the shared block, and lets the host show, hide,
// restore and close the client programs. All sockets are served on the
// main loop; every event fires on the main thread. Any program of this user
// may register, so a registration's answer (1502) carries an empty user and
// password whatever UserName and Password hold; a client's window-state
// answer (1504) is taken silently. The owner found in the block and a
// failed query of the bound port are traced.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quorvel/netmap/IPCConstants.h"

namespace quorvel {

class TQelSocketIPCServer {
public:
    using TConnectionCountEvent = std::function<void(bool registered, const std::string& name)>;
    using TNotifyEvent = std::function<void()>;
    using TErrorEvent = std::function<void(std::uint32_t code, const std::string& reason)>;

    explicit TQelSocketIPCServer(std::string mapGlobalName = ipcmap::kGlobalName,
                                 std::string mapLocalName = ipcmap::kLocalName);
    ~TQelSocketIPCServer();
    TQelSocketIPCServer(const TQelSocketIPCServer&) = delete;
    TQelSocketIPCServer& operator=(const TQelSocketIPCServer&) = delete;

    std::string ServerName = "Qel IPC Server";
    std::string ServerVersion = "0.0.0.1";
    std::string ProductName;

    TConnectionCountEvent OnConnectionCountChanged;
    TNotifyEvent OnCloseApproved;
    TNotifyEvent OnCloseAborted;
    TNotifyEvent OnPortSet;
    TErrorEvent OnError;
    // Draws the digits that make a taken registration name unique (0..8 are
    // used modulo 9); a pseudo-random source by default.
    std::function<unsigned()> RandomDigit;

    bool Active() const { return FActive; }
    void setActive(bool value);
    std::uint32_t Port() const { return FPort; }
    void setPort(std::uint32_t port);
    bool ListeningSocketReady() const { return FListeningSocketReady; }
    bool CloseApproved() const { return FCloseApproved; }

    const std::string& HostIP() const { return FHostIP; }
    void setHostIP(const std::string& v);
    std::uint32_t HostPort() const { return FHostPort; }
    void setHostPort(std::uint32_t v);
    const std::string& ServerWorkingDirectory() const { return FServerWorkingDirectory; }
    void setServerWorkingDirectory(const std::string& v);
    const std::string& ApplicationDirectory() const { return FApplicationDirectory; }
    void setApplicationDirectory(const std::string& v);
    std::u16string UserName;
    std::u16string Password;
    bool OperationMode() const { return FOperationMode; }
    void setOperationMode(bool v);
    std::string MapOwner() const { return FIPCMap.MapOwner(); }
    void setMapOwner(const std::string& v) { FIPCMap.setMapOwner(v); }
    // True when this process holds the block (TQelIPCMap::HoldsBlock) and
    // the block names no owner or this product.
    bool isMapOwner() const;
    TQelIPCMap& IPCMap() { return FIPCMap; }

    std::vector<std::string> RegisteredClients() const;
    bool ClientIsRegistered(const std::string& name) const;
    // "name=program\r\n" per registered client.
    std::string ClientList() const;
    std::size_t ConnectionCount() const;

    void RestoreClient(const std::string& name) { setClientState(name, 1); }
    void ShowClient(const std::string& name) { setClientState(name, 2); }
    void HideClient(const std::string& name) { setClientState(name, 0); }
    void RestoreClients() { setAllStates(1); }
    void ShowClients() { setAllStates(2); }
    void HideClients() { setAllStates(0); }
    void CloseClient(const std::string& name);
    void CloseClients();
    void DisconnectClients();
    void EnumerateClients();
    void StyleChanged(const std::string& styleName);

private:
    struct Connection;
    struct Registration {
        std::string name;
        std::string program;
        std::uint64_t connection;
    };

    void listen();
    void accept();
    void onReadable(Connection& c);
    void flush(Connection& c);
    void endConnection(std::uint64_t id);
    void handle(Connection& c, const TIPCFrameHeader& h, const std::uint8_t* head,
                std::vector<std::uint8_t> body);
    void send(Connection& c, std::uint32_t type, const TQelStream& body, bool sessionZero = false);
    void sendEmpty(Connection& c, std::uint32_t type);
    void sendState(Connection& c, std::uint32_t state);
    void sendClientList(Connection& c);
    void setClientState(const std::string& name, std::uint32_t state);
    void setAllStates(std::uint32_t state);
    Connection* find(std::uint64_t id);
    Connection* findByName(const std::string& name);
    void unregister(std::uint64_t id);
    void closeAnswer(const std::string& name, std::uint32_t answer);
    void doConnectionCountChanged(bool registered, const std::string& name);
    void stopListening();

    TQelIPCMap FIPCMap;
    std::vector<std::unique_ptr<Connection>> ThreadList;
    std::vector<Registration> FRegisteredClients;
    std::vector<std::string> CloseList;
    std::uint32_t FPort = 8001;
    bool FActive = false;
    bool FListeningSocketReady = false;
    bool FCloseApproved = false;
    bool Closing = false;
    std::string FHostIP;
    std::uint32_t FHostPort = 0;
    std::string FServerWorkingDirectory;
    std::string FApplicationDirectory;
    bool FOperationMode = true;
    std::string FStyleName;
    std::uint32_t FTransactionNumber = 1234;
    std::uint64_t nextConnectionId = 1;
    int listenFd = -1;
    std::uint64_t listenWatch = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace quorvel
