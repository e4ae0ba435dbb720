#include "quorvel/client/QelSockConnection.h"

#include "qel/platform/os.h"
#include "qel/platform/socket.h"

#include "quorvel/client/QelOneShot.h"

#include "CoreTrace.h"
#include "qel/platform/mainloop.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include <pthread.h>

namespace quorvel {

namespace {

constexpr std::size_t kHeader = 12;

using qel::platform::read_be32;
using qel::platform::write_be32;

}  // namespace

// ---- frame writer -----------------------------------------------------------

TFrameWriter::TResult TFrameWriter::write(const TQelMsg& msg, const TSend& send,
                                          const std::function<bool()>& stop) {
    if (headerSent == 0) {
        write_be32(header, static_cast<std::uint32_t>(msg.Size() + 8));
        write_be32(header + 4, msg.sesNbr);
        write_be32(header + 8, msg.msgType);
    }
    int calls = 0;
    while (headerSent < kHeader) {
        if (stop()) return frStopped;
        if (++calls > HeaderCallLimit) return frGaveUp;
        const long n = send(header + headerSent, kHeader - headerSent);
        if (n < 0) return frStopped;
        headerSent += static_cast<std::size_t>(n);
    }
    std::size_t bodySent = 0;
    while (bodySent < msg.Size()) {
        if (stop()) return frStopped;
        const long n = send(msg.Memory() + bodySent, std::min(BodyPiece, msg.Size() - bodySent));
        if (n < 0) return frStopped;
        bodySent += static_cast<std::size_t>(n);
    }
    headerSent = 0;
    return frSent;
}

// ---- worker -----------------------------------------------------------------

class TClientSocketThread {
public:
    TClientSocketThread(TSockConnection* owner, qel::platform::MainLoop& loop)
        : Owner(owner), ipAddr(owner->FipAddr), ipPort(owner->FipPort), loop(loop),
          QelOneShot([&loop](TCounterType) { return loop.tick_ms(); }) {}
    ~TClientSocketThread() {
        Terminate();
        if (thread.joinable()) thread.join();
        std::lock_guard l(OutMsgQueueCriticalSection);
        for (auto* m : TxMsgList) m->release();
        TxMsgList.clear();
    }

    void Start() { thread = std::thread([this] { Execute(); }); }
    void Terminate() {
        Terminating = true;
        wake();
    }
    bool Started() const { return thread.joinable(); }
    bool SocketValid() const { return ClientSocket.load() >= 0; }
    bool IsTerminating() const { return Terminating; }

    // Queues msg (one count added) for the worker to send.
    // The worker is woken when the list was empty: once per batch.
    void sendMsg(TQelMsg* msg) {
        msg->incRefCnt();
        bool first;
        {
            std::lock_guard l(OutMsgQueueCriticalSection);
            first = TxMsgList.empty();
            TxMsgList.push_back(msg);
        }
        if (first) wake();
    }

    TSockConnection* Owner;
    std::string ipAddr;
    std::uint32_t ipPort;

private:
    bool connectSocket();
    void Execute();
    bool readAvailable();  // false: receive failed (peer closed, error, bad length)
    void sendPass();
    long sendSome(const std::uint8_t* data, std::size_t size);
    void heartbeat() {
        TQelMsg* m = TQelMsg::createMsg(1);
        sendMsg(m);
        m->release();
    }
    void watchdog();
    void wake() { Wake.signal(); }
    void post(std::function<void(TSockConnection&)> fn) {
        auto token = ownerToken;
        TSockConnection* o = Owner;
        loop.post([o, token, fn = std::move(fn)] {
            if (!token.expired()) fn(*o);
        });
    }
    TQelOneShotMethod hbMethod() { return TQelOneShotMethod::of(this, &TClientSocketThread::heartbeat); }
    TQelOneShotMethod wdMethod() { return TQelOneShotMethod::of(this, &TClientSocketThread::watchdog); }

    qel::platform::MainLoop& loop;
    TThreadContextOneShot QelOneShot;
    std::thread thread;
    std::atomic<int> ClientSocket{-1};
    // Wakes the worker's wait for the socket when there is something to send
    // (without it a send waited for the wait's 10 ms timeout).
    qel::platform::WakeEvent Wake;
    std::atomic<bool> Terminating{false};
    std::mutex OutMsgQueueCriticalSection;
    std::deque<TQelMsg*> TxMsgList;
    std::uint32_t HeartBeatTime = 0;
    std::weak_ptr<bool> ownerToken{Owner->alive};

    // Frame being received.
    std::uint8_t header[kHeader] = {};
    std::size_t headerGot = 0;
    TQelMsg* rx = nullptr;
    std::size_t bodyLeft = 0;
    std::string failText;
    TFrameWriter writer;
    bool sendFailed = false;
};

bool TClientSocketThread::connectSocket() {
    const TAddressType type = Owner->FAddressType;
    const bool ipv4Only = type == TAddressType::atIPV4 || (type == TAddressType::atCannonical && Owner->FForceIPV4);
    std::vector<qel::platform::Endpoint> found;
    // The port is taken modulo 65536, as the resolver took its text.
    if (qel::platform::resolve_endpoints(ipAddr.c_str(), static_cast<std::uint16_t>(ipPort),
                                         ipv4Only ? qel::platform::kResolveIpv4Only : qel::platform::kResolveAny,
                                         found) != 0)
        return false;
    for (const auto& endpoint : found) {
        if (Terminating) break;
        const int fd = qel::platform::connect_wait(endpoint);
        if (fd < 0) continue;
        // A frame leaves in several sends (header, then body pieces);
        // without this the later ones wait for the peer's delayed
        // acknowledgement, some 40 ms a request.
        qel::platform::set_no_delay(fd);
        ClientSocket = fd;
        break;
    }
    return ClientSocket >= 0;
}

void TClientSocketThread::Execute() {
    pthread_setname_np(pthread_self(), "Socket Thread");
    const bool useWatchdog = Owner->FUseWatchdog;
    if (!connectSocket()) {
        core::Trace("CreateSocket failed");
        core::Trace("IP Address = " + ipAddr);
        core::Trace("Port = " + std::to_string(ipPort));
        const TAddressType t = Owner->FAddressType;
        core::Trace(t == TAddressType::atIPV6   ? "AddressType := atIPV6 "
                    : t == TAddressType::atIPV4 ? "AddressType := atIPV4 "
                                                : "AddressType := atCannonical ");
        post([](TSockConnection& o) { o.notifyClosed(ccConnectFailed, CloseCodeText(ccConnectFailed)); });
        return;
    }
    post([](TSockConnection& o) { o.notifyConnected(); });
    if (useWatchdog) {
        QelOneShot.start(hbMethod(), TSockConnection::HeartbeatIntervalMs);
        QelOneShot.start(wdMethod(), TSockConnection::WatchdogIntervalMs);
        HeartBeatTime = loop.tick_ms();
    }
    bool receiveFailed = false;
    while (!Terminating) {
        bool readable = false;
        bool mayRead = !Owner->FPaused;
        if (mayRead) {
            std::lock_guard l(Owner->MsgQueueCriticalSection);
            mayRead = Owner->MsgQueue.size() <= TSockConnection::MaxQueuedMessages;
        }
        qel::platform::SocketWait p[2] = {{ClientSocket, mayRead ? unsigned(qel::platform::kSocketReadable) : 0u, 0},
                                          {Wake.socket(), qel::platform::kSocketReadable, 0}};
        if (qel::platform::wait_sockets(p, Wake.valid() ? 2 : 1, 10) > 0) {
            readable = (p[0].ready & (qel::platform::kSocketReadable | qel::platform::kSocketClosed)) != 0;
            if (p[1].ready & qel::platform::kSocketReadable) Wake.drain();
        }
        if (readable && mayRead && !readAvailable()) {
            receiveFailed = true;
            Terminating = true;
            break;
        }
        bool pending;
        {
            std::lock_guard l(OutMsgQueueCriticalSection);
            pending = !TxMsgList.empty();
        }
        if (!Terminating && pending) sendPass();
        QelOneShot.CheckTimer();
    }
    if (useWatchdog) {
        QelOneShot.cancel(hbMethod());
        QelOneShot.cancel(wdMethod());
    }
    if (rx) {
        rx->release();
        rx = nullptr;
    }
    const int fd = ClientSocket.exchange(-1);
    if (fd < 0 || receiveFailed || sendFailed) {
        const std::string text = failText.empty() ? CloseCodeText(ccServerObjectDeleted) : failText;
        post([text](TSockConnection& o) { o.notifyClosed(ccServerObjectDeleted, text); });
    } else {
        qel::platform::shutdown_socket(fd);
        post([](TSockConnection& o) { o.notifyClosed(ccNormalShutdown, CloseCodeText(ccNormalShutdown)); });
    }
    qel::platform::close_socket(fd);
}

bool TClientSocketThread::readAvailable() {
    std::uint8_t buf[65536];
    // Read what the socket holds now; stop at the queue limit.
    for (;;) {
        std::size_t want = headerGot < kHeader ? kHeader - headerGot : std::min(bodyLeft, sizeof buf);
        std::uint8_t* dst = headerGot < kHeader ? header + headerGot : buf;
        if (headerGot == kHeader && bodyLeft > 0) dst = rx->Memory() + (rx->Size() - bodyLeft);
        const long n = want ? qel::platform::socket_receive(ClientSocket, dst, want) : 0;
        if (want && n == 0) return false;
        if (n < 0) return n == qel::platform::kSocketWouldBlock;
        if (headerGot < kHeader) {
            headerGot += static_cast<std::size_t>(n);
            if (headerGot < kHeader) continue;
            const std::uint32_t length = read_be32(header);
            if (length < 8) {
                failText = "Malformed frame: length field " + std::to_string(length) + " is below 8";
                return false;
            }
            if (length - 8 > TSockConnection::MaxFrameLength) {
                failText = "Frame of " + std::to_string(length - 8) + " bytes refused: the limit is " +
                           std::to_string(TSockConnection::MaxFrameLength) + " bytes";
                return false;
            }
            rx = TQelMsg::createMsg(read_be32(header + 8));
            rx->sesNbr = read_be32(header + 4);
            bodyLeft = length - 8;
            rx->SetSize(bodyLeft);
        } else {
            bodyLeft -= static_cast<std::size_t>(n);
        }
        if (bodyLeft > 0) continue;
        // A whole frame.
        TQelMsg* msg = rx;
        rx = nullptr;
        headerGot = 0;
        msg->rewind();
        std::size_t queued;
        {
            std::lock_guard l(Owner->MsgQueueCriticalSection);
            Owner->MsgQueue.push_back(msg);
            queued = Owner->MsgQueue.size();
        }
        if (Owner->FUseWatchdog) {
            QelOneShot.cancel(wdMethod());
            QelOneShot.start(wdMethod(), TSockConnection::WatchdogIntervalMs);
            HeartBeatTime = loop.tick_ms();
        }
        if (!Owner->drainPending.exchange(true)) post([](TSockConnection& o) { o.notifyReceived(); });
        if (queued > TSockConnection::MaxQueuedMessages || Owner->FPaused || Terminating) return true;
    }
}

long TClientSocketThread::sendSome(const std::uint8_t* data, std::size_t size) {
    const long n = qel::platform::socket_send(ClientSocket, data, size);
    if (n > 0) return n;
    if (n == qel::platform::kSocketFailed) return -1;
    qel::platform::SocketWait p{ClientSocket, qel::platform::kSocketWritable, 0};
    qel::platform::wait_sockets(&p, 1, 10);
    return 0;
}

void TClientSocketThread::sendPass() {
    const bool useWatchdog = Owner->FUseWatchdog;
    if (useWatchdog) QelOneShot.cancel(hbMethod());
    const TFrameWriter::TSend send = [this](const std::uint8_t* d, std::size_t n) {
        const long r = sendSome(d, n);
        if (r < 0) {
            sendFailed = true;
            Terminating = true;
        }
        return r;
    };
    const std::function<bool()> stop = [this] { return Terminating.load(); };
    for (;;) {
        TQelMsg* msg;
        {
            std::lock_guard l(OutMsgQueueCriticalSection);
            if (TxMsgList.empty()) break;
            msg = TxMsgList.front();
        }
        const auto r = writer.write(*msg, send, stop);
        if (r == TFrameWriter::frStopped) return;
        if (r == TFrameWriter::frGaveUp) break;  // the message stays first
        {
            std::lock_guard l(OutMsgQueueCriticalSection);
            TxMsgList.pop_front();
        }
        msg->release();
    }
    if (useWatchdog) QelOneShot.start(hbMethod(), TSockConnection::HeartbeatIntervalMs);
}

void TClientSocketThread::watchdog() {
    const auto diff = static_cast<std::int32_t>(loop.tick_ms() - HeartBeatTime);
    const std::uint32_t gap = static_cast<std::uint32_t>(diff < 0 ? -static_cast<std::int64_t>(diff) : diff);
    if (gap < TSockConnection::WatchdogIntervalMs + 1001) {
        post([](TSockConnection& o) { o.notifyHeartbeatFailed(); });
    } else {
        // Fired late (the computer slept): probe instead, and wait for a frame.
        heartbeat();
    }
}

// ---- TSockConnection --------------------------------------------------------

std::string TSockConnection::ParseUriAddress(std::uint32_t& port, const std::string& address,
                                             TAddressType& type) {
    enum { start, bracket, afterBracket, bracketPort, host, portState, ipv6 } state = start;
    type = TAddressType::atIPV4;
    port = 0;
    std::string h, portText;
    auto isHex = [](char ch) {
        return (ch >= '0' && ch <= '9') || ch == ':' || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
    };
    for (std::size_t i = 0; i < address.size();) {
        const char ch = address[i];
        bool stop = false;
        switch (state) {
        case start:
            if (ch == '[') {
                state = bracket;
                type = TAddressType::atIPV6;
                ++i;
            } else {
                state = host;
            }
            continue;
        case bracket:
            if (ch == ']') state = afterBracket; else h.push_back(ch);
            break;
        case afterBracket:
            if (ch == ':') state = bracketPort; else stop = true;
            break;
        case bracketPort:
        case portState:
            if (ch >= '0' && ch <= '9') {
                portText.push_back(ch);
            } else if (state == portState && ch == ':') {
                h += ":" + portText + ":";
                portText.clear();
                state = ipv6;
            } else {
                stop = true;
            }
            break;
        case host:
            if (ch == ':') state = portState;
            else if (ch == ' ') stop = true;
            else h.push_back(ch);
            break;
        case ipv6:
            if (isHex(ch)) {
                type = TAddressType::atIPV6;
                h.push_back(ch);
            } else {
                stop = true;
            }
            break;
        }
        if (stop) break;
        ++i;
    }
    if (!portText.empty()) {
        if (portText.front() == ':') portText.erase(0, 1);
        std::uint64_t v = 0;
        for (char ch : portText) v = std::min<std::uint64_t>(v * 10 + std::uint64_t(ch - '0'), 0xFFFFFFFFu);
        port = static_cast<std::uint32_t>(v);
    }
    return h;
}

TSockConnection* TSockConnection::createClientSide(const std::string& ipAddr, std::uint32_t ipPort,
                                                   bool UseWatchdog, bool ForceIPV4) {
    auto* c = new TSockConnection();
    c->FipPort = ipPort;
    c->FUseWatchdog = UseWatchdog;
    c->FForceIPV4 = ForceIPV4;
    const auto colons = std::count(ipAddr.begin(), ipAddr.end(), ':');
    if (colons > 1 || ipAddr.find('.') != std::string::npos) {
        std::uint32_t ignoredPort = 0;
        c->FipAddr = ParseUriAddress(ignoredPort, ipAddr, c->FAddressType);
    } else {
        c->FipAddr = ipAddr;
        c->FAddressType = TAddressType::atCannonical;
    }
    return c;
}

TSockConnection::~TSockConnection() {
    destroying = true;
    *alive = false;
    ClientThread.reset();  // ends and joins the worker if it still runs
    releaseQueued();
}

void TSockConnection::releaseQueued() {
    std::lock_guard l(MsgQueueCriticalSection);
    for (auto* m : MsgQueue) m->release();
    MsgQueue.clear();
}

bool TSockConnection::openConnection() {
    if (ClientThread) return false;
    ClientThread = std::make_unique<TClientSocketThread>(this, qel::platform::main_loop());
    ClientThread->Start();
    return false;
}

bool TSockConnection::getIsOpened() {
    return ClientThread && ClientThread->SocketValid() && !ClientThread->IsTerminating();
}

void TSockConnection::sendMsg(TQelMsg* msg) {
    if (!ClientThread) return;
    TraceMsg(*msg, true);
    ClientThread->sendMsg(msg);
}

bool TSockConnection::finalizeConnectionCommunication() {
    if (ClientThread && ClientThread->Started()) {
        ClientThread->Terminate();
        releaseQueued();
    }
    ClientThread.reset();
    return true;
}

void TSockConnection::AbandonConnection() {
    if (!ClientThread || !ClientThread->Started()) return;
    Router = nullptr;
    ClientThread->Terminate();
    releaseQueued();
    // Nobody owns an abandoned transport: it frees itself on a later turn.
    qel::platform::main_loop().post([this] { delete this; });
}

void TSockConnection::SetPaused(bool paused) {
    FPaused = paused;
    if (!paused && !drainPending.exchange(true)) postToMain(&TSockConnection::notifyReceived);
}

void TSockConnection::postToMain(void (TSockConnection::*fn)()) {
    std::weak_ptr<bool> token = alive;
    qel::platform::main_loop().post([this, token, fn] {
        if (!token.expired()) (this->*fn)();
    });
}

void TSockConnection::notifyReceived() {
    drainPending = false;
    if (destroying || FPaused) return;  // SetPaused(false) drains later
    drain();
}

void TSockConnection::drain() {
    std::weak_ptr<bool> token = alive;
    while (!FPaused) {
        TQelMsg* msg;
        {
            std::lock_guard l(MsgQueueCriticalSection);
            if (MsgQueue.empty()) return;
            msg = MsgQueue.front();
            MsgQueue.pop_front();
        }
        if (Router) Router->onMsgReceived(msg);
        msg->release();
        if (token.expired()) return;
    }
}

void TSockConnection::notifyHeartbeatFailed() {
    if (!destroying && Router) Router->OnConnectionClosed(ccHeartbeatFailed, "heart beat failed");
}

void TSockConnection::notifyClosed(std::uint32_t code, const std::string& text) {
    if (!destroying && Router) Router->OnConnectionClosed(code, text);
}

void TSockConnection::notifyConnected() {
    if (!destroying && Router) Router->ConnectionConnected(this);
}

}  // namespace quorvel
