#include "quorvel/netmap/QelSocketIPCServer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "qel/platform/mainloop.h"
#include "qel/platform/peer_user.h"
#include "qel/platform/socket.h"
#include "quorvel/client/QelDebug.h"
#include "quorvel/client/QelStream.h"

namespace quorvel {

namespace {
constexpr const char* kAcceptError = "Unable to accept connection with client.";
constexpr std::size_t kMaxPendingOut = 8u << 20;

// The trace text of a failed query of the bound address: the error's name
// as the server's other programs write it, else its number.
std::string SocketErrorName(int error) {
    switch (error) {
    case EFAULT: return "WSAEFAULT";
    case EINVAL: return "WSAEINVAL";
    case EINPROGRESS: return "WSAEINPROGRESS";
    case ENOTSOCK: return "WSAENOTSOCK";
    case ENETDOWN: return "WSAENETDOWN";
    default: return "WSA Error of " + std::to_string(error);
    }
}

}  // namespace

struct TQelSocketIPCServer::Connection {
    std::uint64_t id = 0;
    int fd = -1;
    qel::platform::WatchId watch = 0;
    std::vector<std::uint8_t> in;
    std::vector<std::uint8_t> out;
    std::uint32_t SessionNumber = 0;
    std::string ClientName;
    bool inClientEnumeration = false;
    bool ending = false;
    struct Transaction {
        std::uint32_t number;
        std::uint32_t original;
        std::uint64_t owner;
    };
    std::vector<Transaction> TransactionList;
};

TQelSocketIPCServer::TQelSocketIPCServer(std::string mapGlobalName, std::string mapLocalName)
    : FIPCMap(true, std::move(mapGlobalName), std::move(mapLocalName)) {
    auto rng = std::make_shared<std::minstd_rand>(std::random_device{}());
    RandomDigit = [rng] { return static_cast<unsigned>((*rng)() % 9); };
    DebugTrace("FIPCMap.MapOwner =" + FIPCMap.MapOwner());
    if (FIPCMap.HoldsBlock() && FIPCMap.MapOwner().empty()) {
        FIPCMap.setPort(6789);
        FIPCMap.setWorkingDirectory("? unknown");
        FIPCMap.setHost("LocalHost");
        FIPCMap.setIPCActive(true);
        FIPCMap.setOperationMode(true);
    }
}

TQelSocketIPCServer::~TQelSocketIPCServer() {
    *alive = false;
    for (auto& c : ThreadList) {
        if (c->watch) qel::platform::main_loop().unwatch(c->watch);
        qel::platform::close_socket(c->fd);
    }
    ThreadList.clear();
    stopListening();
    if (isMapOwner()) {
        FIPCMap.setIPCActive(false);
        FIPCMap.setMapOwner("");
    }
}

// ---- properties ------------------------------------------------------------

void TQelSocketIPCServer::setPort(std::uint32_t port) {
    FPort = port;
    FIPCMap.setTBPort(port);
}

bool TQelSocketIPCServer::isMapOwner() const {
    // The owner's name alone cannot tell two instances of one program apart
    // (a second start whose single-instance lock is in another runtime
    // folder): only the process that holds the block owns it.
    if (!FIPCMap.HoldsBlock()) return false;
    std::string owner = FIPCMap.MapOwner();
    return owner.empty() || owner == ProductName;
}

void TQelSocketIPCServer::setHostIP(const std::string& v) {
    FHostIP = v;
    if (isMapOwner()) FIPCMap.setHost(v);
}

void TQelSocketIPCServer::setHostPort(std::uint32_t v) {
    FHostPort = v;
    if (isMapOwner()) FIPCMap.setPort(v);
}

void TQelSocketIPCServer::setServerWorkingDirectory(const std::string& v) {
    FServerWorkingDirectory = v;
    if (isMapOwner()) FIPCMap.setWorkingDirectory(v);
}

void TQelSocketIPCServer::setApplicationDirectory(const std::string& v) {
    FApplicationDirectory = v;
    if (isMapOwner()) FIPCMap.setApplicationDirectory(v);
}

void TQelSocketIPCServer::setOperationMode(bool v) {
    FOperationMode = v;
    FIPCMap.setOperationMode(v);
}

std::vector<std::string> TQelSocketIPCServer::RegisteredClients() const {
    std::vector<std::string> names;
    for (const auto& r : FRegisteredClients) names.push_back(r.name);
    return names;
}

bool TQelSocketIPCServer::ClientIsRegistered(const std::string& name) const {
    return std::any_of(FRegisteredClients.begin(), FRegisteredClients.end(),
                       [&](const Registration& r) { return SameClientName(r.name, name); });
}

std::string TQelSocketIPCServer::ClientList() const {
    std::string text;
    for (const auto& r : FRegisteredClients) text += r.name + "=" + r.program + "\r\n";
    return text;
}

std::size_t TQelSocketIPCServer::ConnectionCount() const {
    return static_cast<std::size_t>(std::count_if(
        ThreadList.begin(), ThreadList.end(), [](const auto& c) { return !c->ending; }));
}

// ---- activation ------------------------------------------------------------

void TQelSocketIPCServer::setActive(bool value) {
    if (value == FActive) return;
    FActive = value;
    if (value) {
        listen();
        return;
    }
    stopListening();
    DisconnectClients();
}

void TQelSocketIPCServer::listen() {
    auto fail = [this] {
        qel::platform::close_socket(listenFd);
        listenFd = -1;
        FListeningSocketReady = true;
        if (OnError) OnError(1, kAcceptError);
    };
    const qel::platform::Endpoint at = qel::platform::Endpoint::ipv4_loopback(static_cast<std::uint16_t>(FPort));
    listenFd = qel::platform::open_stream_socket(at);
    if (listenFd < 0) {
        FListeningSocketReady = true;
        return;
    }
    if (FPort > 0xFFFF || qel::platform::bind_socket(listenFd, at) != 0) {
        fail();
        return;
    }
    int error = 0;
    const qel::platform::Endpoint bound = qel::platform::local_endpoint(listenFd, error);
    if (error != 0) {
        DebugTrace(SocketErrorName(error));
        fail();
        return;
    }
    if (qel::platform::listen_socket(listenFd, 200) != 0) {
        fail();
        return;
    }
    FPort = bound.port();
    if (isMapOwner()) FIPCMap.setTBPort(FPort);
    FListeningSocketReady = true;
    listenWatch = qel::platform::main_loop().watch(listenFd, qel::platform::IoReadable,
                                                   [this](unsigned) { accept(); });
    std::weak_ptr<bool> guard = alive;
    qel::platform::main_loop().post([this, guard] {
        if (guard.lock() && OnPortSet) OnPortSet();
    });
}

void TQelSocketIPCServer::stopListening() {
    if (listenWatch) qel::platform::main_loop().unwatch(listenWatch);
    listenWatch = 0;
    qel::platform::close_socket(listenFd);
    listenFd = -1;
}

void TQelSocketIPCServer::accept() {
    const int fd = qel::platform::accept_socket(listenFd);
    if (fd < 0) {
        if (fd == qel::platform::kSocketFailed && OnError) OnError(1, kAcceptError);
        return;
    }
    // The link hands out the server's login, so other users' programs are
    // turned away.
    if (!qel::platform::loopback_peer_is_same_user(fd)) {
        qel::platform::close_socket(fd);
        if (OnError) OnError(1, kAcceptError);
        return;
    }
    auto c = std::make_unique<Connection>();
    c->id = nextConnectionId++;
    c->fd = fd;
    std::uint64_t id = c->id;
    c->watch = qel::platform::main_loop().watch(fd, qel::platform::IoReadable, [this, id](unsigned ev) {
        Connection* conn = find(id);
        if (!conn) return;
        if (ev & qel::platform::IoWritable) flush(*conn);
        conn = find(id);
        if (conn && (ev & (qel::platform::IoReadable | qel::platform::IoError))) onReadable(*conn);
    });
    ThreadList.push_back(std::move(c));
}

TQelSocketIPCServer::Connection* TQelSocketIPCServer::find(std::uint64_t id) {
    for (auto& c : ThreadList)
        if (c->id == id && !c->ending) return c.get();
    return nullptr;
}

TQelSocketIPCServer::Connection* TQelSocketIPCServer::findByName(const std::string& name) {
    for (auto it = ThreadList.rbegin(); it != ThreadList.rend(); ++it)
        if (!(*it)->ending && !(*it)->ClientName.empty() && SameClientName((*it)->ClientName, name))
            return it->get();
    return nullptr;
}

// ---- connections -----------------------------------------------------------

void TQelSocketIPCServer::endConnection(std::uint64_t id) {
    Connection* c = find(id);
    if (!c) return;
    c->ending = true;
    qel::platform::main_loop().unwatch(c->watch);
    c->watch = 0;
    qel::platform::shutdown_socket(c->fd);
    qel::platform::close_socket(c->fd);
    c->fd = -1;
    std::string name = c->ClientName;
    unregister(id);
    std::weak_ptr<bool> guard = alive;
    qel::platform::main_loop().post([this, guard, id] {
        if (!guard.lock()) return;
        std::erase_if(ThreadList, [id](const auto& conn) { return conn->id == id; });
    });
    if (Closing) closeAnswer(name, 0);
    doConnectionCountChanged(false, name);
}

void TQelSocketIPCServer::unregister(std::uint64_t id) {
    std::erase_if(FRegisteredClients, [id](const Registration& r) { return r.connection == id; });
}

void TQelSocketIPCServer::onReadable(Connection& c) {
    std::uint64_t id = c.id;
    std::uint8_t buf[16384];
    const long n = qel::platform::socket_receive(c.fd, buf, sizeof buf);
    if (n == qel::platform::kSocketWouldBlock) return;
    if (n <= 0) {
        endConnection(id);
        return;
    }
    c.in.insert(c.in.end(), buf, buf + n);
    std::size_t used = 0;
    while (true) {
        Connection* conn = find(id);
        if (!conn) return;
        if (conn->in.size() - used < ipcmsg::kHeaderSize) break;
        const std::uint8_t* head = conn->in.data() + used;
        auto h = DecodeIPCHeader(head);
        if (!h) {
            // No body length can be derived: the stream cannot be followed.
            endConnection(id);
            return;
        }
        if (conn->in.size() - used - ipcmsg::kHeaderSize < h->bodyLength) break;
        std::uint8_t header[ipcmsg::kHeaderSize];
        std::memcpy(header, head, sizeof header);
        std::vector<std::uint8_t> body(head + ipcmsg::kHeaderSize,
                                       head + ipcmsg::kHeaderSize + h->bodyLength);
        used += ipcmsg::kHeaderSize + h->bodyLength;
        handle(*conn, *h, header, std::move(body));
    }
    if (Connection* conn = find(id)) conn->in.erase(conn->in.begin(), conn->in.begin() + used);
}

void TQelSocketIPCServer::send(Connection& c, std::uint32_t type, const TQelStream& body,
                               bool sessionZero) {
    if (c.ending) return;
    auto frame = EncodeIPCFrame(sessionZero ? 0 : c.SessionNumber, type, body.Bytes());
    if (c.out.size() + frame.size() > kMaxPendingOut) {
        // A client that reads nothing is not worth unbounded memory.
        endConnection(c.id);
        return;
    }
    c.out.insert(c.out.end(), frame.begin(), frame.end());
    flush(c);
}

void TQelSocketIPCServer::flush(Connection& c) {
    while (!c.out.empty()) {
        const long n = qel::platform::socket_send(c.fd, c.out.data(), c.out.size());
        if (n == qel::platform::kSocketWouldBlock) break;
        if (n <= 0) {
            c.out.clear();
            return;  // the receive side notices the broken link
        }
        c.out.erase(c.out.begin(), c.out.begin() + n);
    }
    qel::platform::main_loop().set_watch_events(
        c.watch, c.out.empty() ? qel::platform::IoReadable
                               : (qel::platform::IoReadable | qel::platform::IoWritable));
}

void TQelSocketIPCServer::sendEmpty(Connection& c, std::uint32_t type) { send(c, type, TQelStream()); }

void TQelSocketIPCServer::sendState(Connection& c, std::uint32_t state) {
    TQelStream s;
    s.appendUInt4(state, true);
    send(c, ipcmsg::IPCM_SetWindowStateCmd, s);
}

void TQelSocketIPCServer::sendClientList(Connection& c) {
    TQelStream s;
    EncodeClientList(s, RegisteredClients());
    send(c, ipcmsg::IPCM_EnumerateClientsNotification, s);
}

// ---- messages --------------------------------------------------------------

void TQelSocketIPCServer::handle(Connection& c, const TIPCFrameHeader& h, const std::uint8_t* head,
                                 std::vector<std::uint8_t> bytes) {
    if (h.session != 0) c.SessionNumber = h.session;
    TQelStream body(std::move(bytes));
    switch (h.type) {
    case ipcmsg::Heartbeat:
        send(c, ipcmsg::Heartbeat, TQelStream(), true);
        break;
    case ipcmsg::SessionCloseCmd:
        unregister(c.id);
        EnumerateClients();
        break;
    case ipcmsg::QueryServerCmd: {
        TQelStream s;
        std::u16string name(ServerName.begin(), ServerName.end());
        std::u16string version(ServerVersion.begin(), ServerVersion.end());
        EncodeQueryServerAck(s, name, version);
        send(c, ipcmsg::QueryServerAck, s);
        break;
    }
    case ipcmsg::CloseTimeout:
        endConnection(c.id);
        break;
    case ipcmsg::IPCM_RegisterClientCmd: {
        auto m = DecodeRegisterClientCmd(body);
        if (!m) {
            endConnection(c.id);  // a registration we cannot read
            return;
        }
        if (m->name.size() > ipcmsg::kMaxClientName) {
            // Refused in the answer's own flag; the connection stays as it was.
            TIPCRegisterClientAck refused;
            refused.registered = false;
            TQelStream s;
            EncodeRegisterClientAck(s, refused);
            send(c, ipcmsg::IPCM_RegisterClientAck, s);
            break;
        }
        std::string program = m->path ? *m->path : m->name + ".exe";
        unregister(c.id);
        c.ClientName = UniqueClientName(m->name, RegisteredClients(), RandomDigit);
        FRegisteredClients.push_back({c.ClientName, program, c.id});
        TIPCRegisterClientAck ack;
        ack.registered = true;
        ack.workingDirectory = FServerWorkingDirectory;
        // Any program of this user may register: the logon is not handed
        // out, whatever the host has set.
        ack.server = TIPCServerAddress{FHostIP, FHostPort, std::u16string(), std::u16string(),
                                       static_cast<std::uint8_t>(FOperationMode ? 1 : 0)};
        TQelStream s;
        EncodeRegisterClientAck(s, ack);
        std::uint64_t id = c.id;
        std::string name = c.ClientName;
        send(c, ipcmsg::IPCM_RegisterClientAck, s);
        if (find(id)) doConnectionCountChanged(true, name);
        break;
    }
    case ipcmsg::IPCM_CloseResp: {
        auto answer = ReadIPCUInt4(body);
        if (answer) closeAnswer(c.ClientName, *answer & 0xFF);
        break;
    }
    case ipcmsg::IPCM_EnumerateClientsStartCmd:
        c.inClientEnumeration = true;
        sendClientList(c);
        break;
    case ipcmsg::IPCM_EnumerateClientsStopCmd:
        c.inClientEnumeration = false;
        sendEmpty(c, ipcmsg::IPCM_EnumerateClientsStopAck);
        break;
    case ipcmsg::IPCM_ForwardMessage: {
        auto m = DecodeForward(body);
        if (!m) break;
        std::uint32_t n = ++FTransactionNumber;
        Connection* target = findByName(m->clientName);
        if (!target) break;
        target->TransactionList.push_back({n, m->tranNo, c.id});
        TQelStream s;
        EncodeForward(s, {c.ClientName, n, std::move(m->payload)});
        send(*target, ipcmsg::IPCM_ForwardedMessageNotification, s);
        break;
    }
    case ipcmsg::IPCM_ForwardMessageNotificationAck: {
        auto n = ReadIPCUInt4(body);
        if (!n) break;
        auto& list = c.TransactionList;
        auto it = std::find_if(list.rbegin(), list.rend(),
                               [&](const Connection::Transaction& t) { return t.number == *n; });
        if (it == list.rend()) break;
        auto t = *it;
        list.erase(std::next(it).base());
        if (Connection* owner = find(t.owner)) {
            TQelStream s;
            s.appendUInt4(t.original, true);
            s.appendUInt4(1, true);
            send(*owner, ipcmsg::IPCM_ForwardMessageAck, s);
        }
        break;
    }
    case ipcmsg::IPCM_RestoreClientCmd: {
        auto name = ReadIPCString(body);
        std::uint64_t id = c.id;
        sendEmpty(c, ipcmsg::IPCM_RestoreClientAck);
        if (name && find(id)) RestoreClient(*name);
        break;
    }
    case ipcmsg::IPCM_CloseAck:
    case ipcmsg::IPCM_SetWindowStateAck:  // a client's answer to 1503: nothing to do
        break;
    default: {
        TQelStream s;
        s.appendUInt31(ipcmsg::kRejectUnsupported);
        s.Write(head, ipcmsg::kHeaderSize);
        send(c, ipcmsg::MessageRejectedNotification, s);
        break;
    }
    }
}

// ---- host operations -------------------------------------------------------

void TQelSocketIPCServer::setClientState(const std::string& name, std::uint32_t state) {
    if (!ClientIsRegistered(name)) return;
    if (Connection* c = findByName(name)) sendState(*c, state);
}

void TQelSocketIPCServer::setAllStates(std::uint32_t state) {
    for (std::size_t i = 0; i < ThreadList.size(); ++i)
        if (!ThreadList[i]->ending) sendState(*ThreadList[i], state);
}

void TQelSocketIPCServer::CloseClient(const std::string& name) {
    if (!ClientIsRegistered(name)) return;
    if (Connection* c = findByName(name)) sendEmpty(*c, ipcmsg::IPCM_CloseCmd);
}

void TQelSocketIPCServer::CloseClients() {
    Closing = true;
    CloseList = RegisteredClients();
    for (std::size_t i = 0; i < ThreadList.size(); ++i)
        if (!ThreadList[i]->ending) sendEmpty(*ThreadList[i], ipcmsg::IPCM_CloseCmd);
    closeAnswer("Toolbar", 0);
}

void TQelSocketIPCServer::closeAnswer(const std::string& name, std::uint32_t answer) {
    if (!Closing) return;
    if (answer == 0) {
        auto it = std::find_if(CloseList.begin(), CloseList.end(),
                               [&](const std::string& n) { return SameClientName(n, name); });
        if (it != CloseList.end()) CloseList.erase(it);
    } else if (answer == 2) {
        Closing = false;
        CloseList = RegisteredClients();
        if (OnCloseAborted) OnCloseAborted();
    }
    if (CloseList.empty() && !FCloseApproved) {
        FCloseApproved = true;
        if (OnCloseApproved) OnCloseApproved();
    }
}

void TQelSocketIPCServer::DisconnectClients() {
    std::vector<std::uint64_t> ids;
    for (const auto& c : ThreadList)
        if (!c->ending) ids.push_back(c->id);
    for (std::uint64_t id : ids) {
        Connection* c = find(id);
        if (!c) continue;
        TQelStream s;
        s.appendInt4(ipcmsg::kClosedNormal, true);
        send(*c, ipcmsg::SessionClosedNotification, s);
        endConnection(id);
    }
}

void TQelSocketIPCServer::EnumerateClients() {
    for (std::size_t i = 0; i < ThreadList.size(); ++i)
        if (!ThreadList[i]->ending && ThreadList[i]->inClientEnumeration) sendClientList(*ThreadList[i]);
}

void TQelSocketIPCServer::StyleChanged(const std::string& styleName) {
    FStyleName = styleName;
    for (std::size_t i = 0; i < ThreadList.size(); ++i) {
        if (ThreadList[i]->ending) continue;
        TQelStream s;
        s.appendAsciiString(FStyleName);
        send(*ThreadList[i], ipcmsg::IPCM_StyleChangedNotification, s);
    }
}

void TQelSocketIPCServer::doConnectionCountChanged(bool registered, const std::string& name) {
    if (OnConnectionCountChanged) OnConnectionCountChanged(registered, name);
    EnumerateClients();
}

}  // namespace quorvel
