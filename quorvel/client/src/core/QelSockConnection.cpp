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

void TFrameWriter::makeHeader(const TQelMsg& msg) {
    write_be32(header, static_cast<std::uint32_t>(msg.Size() + 8));
    write_be32(header + 4, msg.sesNbr);
    write_be32(header + 8, msg.msgType);
}

TFrameWriter::TResult TFrameWriter::writeAtOnce(const TQelMsg& msg, const TSendPair& send) {
    makeHeader(msg);
    const long n = send(header, kHeader, msg.Memory(), msg.Size());
    if (n < 0) return frStopped;
    const auto taken = static_cast<std::size_t>(n);
    if (taken == kHeader + msg.Size()) return frSent;
    headerSent = std::min(taken, kHeader);
    bodySent = taken - headerSent;
    return frGaveUp;
}

TFrameWriter::TResult TFrameWriter::write(const TQelMsg& msg, const TSend& send,
                                          const std::function<bool()>& stop) {
    if (headerSent == 0) makeHeader(msg);
    int calls = 0;
    while (headerSent < kHeader) {
        if (stop()) return frStopped;
        if (++calls > HeaderCallLimit) return frGaveUp;
        const long n = send(header + headerSent, kHeader - headerSent);
        if (n < 0) return frStopped;
        headerSent += static_cast<std::size_t>(n);
    }
    while (bodySent < msg.Size()) {
        if (stop()) return frStopped;
        const long n = send(msg.Memory() + bodySent, std::min(BodyPiece, msg.Size() - bodySent));
        if (n < 0) return frStopped;
        bodySent += static_cast<std::size_t>(n);
    }
    headerSent = 0;
    bodySent = 0;
    return frSent;
}

// ---- frame splitter ---------------------------------------------------------

TFrameSplitter::TFrameSplitter() : buf(new std::uint8_t[BufferSize]) {}

TFrameSplitter::~TFrameSplitter() {
    if (rx) rx->release();
}

bool TFrameSplitter::intoBody() const {
    // A large body is received straight into its message once nothing else
    // is buffered; small frames share the buffer and one read takes many.
    return rx && begin == end && bodyLeft >= BufferSize / 2;
}

std::uint8_t* TFrameSplitter::Space() {
    if (intoBody()) return rx->Memory() + (rx->Size() - bodyLeft);
    if (begin == end) {
        begin = end = 0;
    } else if (begin > 0) {
        std::memmove(buf.get(), buf.get() + begin, end - begin);
        end -= begin;
        begin = 0;
    }
    return buf.get() + end;
}

std::size_t TFrameSplitter::SpaceSize() {
    if (intoBody()) return bodyLeft;
    Space();
    return BufferSize - end;
}

void TFrameSplitter::Received(std::size_t n) {
    if (intoBody()) {
        bodyLeft -= std::min(n, bodyLeft);
    } else {
        end = std::min(end + n, BufferSize);
    }
}

bool TFrameSplitter::Ready() const {
    if (bad) return true;
    const std::size_t have = end - begin;
    if (rx) return have >= bodyLeft;
    if (have < kHeader) return false;
    const std::uint32_t length = read_be32(buf.get() + begin);
    return length < 8 || length - 8 > TSockConnection::MaxFrameLength || have - kHeader >= length - 8;
}

TFrameSplitter::TResult TFrameSplitter::Next(TQelMsg*& msg) {
    if (bad) return fsBadLength;
    if (!rx) {
        if (end - begin < kHeader) return fsNeedMore;
        const std::uint8_t* h = buf.get() + begin;
        const std::uint32_t length = read_be32(h);
        if (length < 8) {
            bad = true;
            failText = "Malformed frame: length field " + std::to_string(length) + " is below 8";
            return fsBadLength;
        }
        if (length - 8 > TSockConnection::MaxFrameLength) {
            bad = true;
            failText = "Frame of " + std::to_string(length - 8) + " bytes refused: the limit is " +
                       std::to_string(TSockConnection::MaxFrameLength) + " bytes";
            return fsBadLength;
        }
        rx = TQelMsg::createMsg(read_be32(h + 8));
        rx->sesNbr = read_be32(h + 4);
        bodyLeft = length - 8;
        rx->SetSize(bodyLeft);
        begin += kHeader;
    }
    const std::size_t take = std::min(bodyLeft, end - begin);
    if (take > 0) {
        std::memcpy(rx->Memory() + (rx->Size() - bodyLeft), buf.get() + begin, take);
        begin += take;
        bodyLeft -= take;
    }
    if (bodyLeft > 0) return fsNeedMore;
    msg = rx;
    rx = nullptr;
    msg->rewind();
    return fsFrame;
}

// ---- worker -----------------------------------------------------------------

class TClientSocketThread {
public:
    TClientSocketThread(TSockConnection* owner, qel::platform::MainLoop& loop)
        : Owner(owner), ipAddr(owner->FipAddr), ipPort(owner->FipPort), loop(loop),
          QelOneShot([&loop](TCounterType) { return loop.tick_ms(); }),
          headless(dynamic_cast<qel::platform::HeadlessLoop*>(&loop) != nullptr) {}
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
    // The owner was abandoned: nobody waits for this worker, which may still
    // be resolving or connecting. Whichever of the abandon and the end of
    // the worker comes second frees the owner, on the main thread.
    void FreeOwnerAtEnd() {
        if (OwnerLeft.exchange(true)) freeOwner();
    }
    bool SocketValid() const { return ClientSocket.load() >= 0; }
    bool IsTerminating() const { return Terminating; }
    void wake() { Wake.signal(); }

    // The transport's send (main thread). When nothing waits before it, the
    // frame is written at once, in one call; what the socket does not take
    // now is queued for the worker like any other message.
    void sendNow(TQelMsg* msg) {
        std::unique_lock s(SendSectionLock, std::try_to_lock);
        if (s.owns_lock() && ClientSocket.load() >= 0 && !Terminating && !writer.Started()) {
            // Under both locks: no heartbeat of the worker's may slip in
            // before the rest of a frame begun here.
            std::lock_guard l(OutMsgQueueCriticalSection);
            if (TxMsgList.empty()) {
                if (writer.writeAtOnce(*msg, sendPair()) == TFrameWriter::frSent) {
                    LastSendTime = loop.tick_ms();
                    return;
                }
                // The rest goes from the worker, the message first in its list.
                msg->incRefCnt();
                TxMsgList.push_back(msg);
                TxQueued = TxMsgList.size();
                wake();
                return;
            }
        }
        sendMsg(msg);
    }

    // Queues msg (one count added) for the worker to send.
    // The worker is woken when the list was empty: once per batch.
    void sendMsg(TQelMsg* msg) {
        msg->incRefCnt();
        bool first;
        {
            std::lock_guard l(OutMsgQueueCriticalSection);
            first = TxMsgList.empty();
            TxMsgList.push_back(msg);
            TxQueued = TxMsgList.size();
        }
        if (first) wake();
    }

    TSockConnection* Owner;
    std::string ipAddr;
    std::uint32_t ipPort;

private:
    bool connectSocket();
    void Execute();
    // How long the worker may sleep: until its next timer; -1 for no limit.
    int waitLimit() const;
    bool readAvailable();  // false: receive failed (peer closed, error, bad length)
    // Hands a received frame to the main thread; false when no more should
    // be taken now (queue limit, pause, end).
    bool queueReceived(TQelMsg* msg);
    void sendPass();
    long sendSome(const std::uint8_t* data, std::size_t size);
    TFrameWriter::TSendPair sendPair() {
        return [this](const std::uint8_t* a, std::size_t na, const std::uint8_t* b, std::size_t nb) -> long {
            const long n = qel::platform::socket_send_pair(ClientSocket, a, na, b, nb);
            if (n >= 0) return n;
            if (n == qel::platform::kSocketWouldBlock) return 0;
            sendFailed = true;
            Terminating = true;
            return -1;
        };
    }
    void heartbeat() {
        // A frame written by the main thread counts as sending too.
        const std::uint32_t last = LastSendTime.load();  // read before the tick: never after it
        const std::uint32_t since = loop.tick_ms() - last;
        if (since < TSockConnection::HeartbeatIntervalMs) {
            QelOneShot.start(hbMethod(), TSockConnection::HeartbeatIntervalMs - since);
            return;
        }
        sendHeartbeat();
    }
    void sendHeartbeat() {
        TQelMsg* m = TQelMsg::createMsg(1);
        sendMsg(m);
        m->release();
    }
    void watchdog();
    // An abandoned worker may end after its loop is gone (the program is
    // closing): then nothing is posted and the process takes what is left.
    bool loopAlive() const { return qel::platform::has_main_loop() && &qel::platform::main_loop() == &loop; }
    void freeOwner() {
        TSockConnection* o = Owner;
        if (loopAlive()) loop.post([o] { delete o; });
    }
    void post(std::function<void(TSockConnection&)> fn) {
        if (!loopAlive()) return;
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
    // The headless loop (tests, console programs) may run on a clock that
    // another thread moves without time passing: there the worker looks at
    // its timers at least every 50 ms, as the loop itself does.
    const bool headless;
    std::thread thread;
    std::atomic<int> ClientSocket{-1};
    // Wakes the worker's wait for the socket: something to send, the end,
    // the pause lifted or room again in the received queue.
    qel::platform::WakeEvent Wake;
    std::atomic<bool> Terminating{false};
    std::atomic<bool> OwnerLeft{false};  // set by the abandon and by the end of Execute
    std::mutex OutMsgQueueCriticalSection;
    std::deque<TQelMsg*> TxMsgList;
    // TxMsgList's size, changed under the lock, read by the worker without
    // it: a message added meanwhile wakes the worker anyway.
    std::atomic<std::size_t> TxQueued{0};
    // Held by whoever writes to the socket: the worker for a whole send
    // pass, the main thread for a frame it writes itself.
    std::mutex SendSectionLock;
    std::uint32_t HeartBeatTime = 0;
    std::atomic<std::uint32_t> LastSendTime{0};
    std::weak_ptr<bool> ownerToken{Owner->alive};

    TFrameSplitter splitter;
    std::string failText;
    TFrameWriter writer;
    std::atomic<bool> sendFailed{false};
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
        // A frame's rest may leave in later sends when the socket is full;
        // without this they wait for the peer's delayed acknowledgement,
        // some 40 ms a request.
        qel::platform::set_no_delay(fd);
        ClientSocket = fd;
        break;
    }
    return ClientSocket >= 0;
}

int TClientSocketThread::waitLimit() const {
    std::uint32_t due = 0;
    long limit = QelOneShot.NextDue(due) ? long(due) : -1;
    if (headless && (limit < 0 || limit > 50)) limit = 50;
    return static_cast<int>(limit);
}

void TClientSocketThread::Execute() {
    pthread_setname_np(pthread_self(), "Socket Thread");
    struct AtEnd {
        TClientSocketThread& t;
        ~AtEnd() {
            if (t.OwnerLeft.exchange(true)) t.freeOwner();
        }
    } atEnd{*this};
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
    LastSendTime = loop.tick_ms();
    if (useWatchdog) {
        QelOneShot.start(hbMethod(), TSockConnection::HeartbeatIntervalMs);
        QelOneShot.start(wdMethod(), TSockConnection::WatchdogIntervalMs);
        HeartBeatTime = loop.tick_ms();
    }
    bool receiveFailed = false;
    // The worker sleeps in one wait on the socket and its wake descriptor,
    // until a frame arrives, something is to be sent or a timer is due.
    auto mayRead = [this] {
        if (Owner->FPaused) return false;
        // Without the lock while there is room: the main thread, draining
        // the queue just now, need not wait for the worker.
        if (Owner->MsgQueued.load() <= TSockConnection::MaxQueuedMessages) return true;
        std::lock_guard l(Owner->MsgQueueCriticalSection);
        if (Owner->MsgQueue.size() <= TSockConnection::MaxQueuedMessages) return true;
        Owner->readHeld = true;  // the main thread wakes the worker when there is room
        return false;
    };
    while (!Terminating) {
        const bool reading = mayRead();
        const bool buffered = reading && splitter.Ready();
        // A socket not read is left out of the wait: a hang-up would
        // otherwise end every wait at once.
        qel::platform::SocketWait p[2] = {{reading ? ClientSocket.load() : -1, qel::platform::kSocketReadable, 0},
                                          {Wake.socket(), qel::platform::kSocketReadable, 0}};
        bool readable = false;
        const int limit = buffered ? 0 : Wake.valid() ? waitLimit() : 10;
        if (qel::platform::wait_sockets(p, Wake.valid() ? 2 : 1, limit) > 0) {
            readable = (p[0].ready & (qel::platform::kSocketReadable | qel::platform::kSocketClosed)) != 0;
            if (p[1].ready & qel::platform::kSocketReadable) Wake.drain();
        }
        if ((readable || buffered) && mayRead() && !readAvailable()) {
            receiveFailed = true;
            Terminating = true;
            break;
        }
        if (!Terminating && TxQueued.load() != 0) sendPass();
        QelOneShot.CheckTimer();
    }
    if (useWatchdog) {
        QelOneShot.cancel(hbMethod());
        QelOneShot.cancel(wdMethod());
    }
    // The main thread may be writing a frame of its own: wait for it.
    std::lock_guard s(SendSectionLock);
    const int fd = ClientSocket.exchange(-1);
    if (fd < 0 || receiveFailed || sendFailed) {
        // Whoever listens gets the code's own text; why the stream could not
        // be followed goes to the trace.
        if (!failText.empty()) core::Trace(failText);
        post([](TSockConnection& o) { o.notifyClosed(ccServerObjectDeleted, CloseCodeText(ccServerObjectDeleted)); });
    } else {
        qel::platform::shutdown_socket(fd);
        post([](TSockConnection& o) { o.notifyClosed(ccNormalShutdown, CloseCodeText(ccNormalShutdown)); });
    }
    qel::platform::close_socket(fd);
}

bool TClientSocketThread::readAvailable() {
    // Whole frames already buffered go first; then one read takes what the
    // socket holds, up to the buffer's room. A read that leaves room has
    // emptied the socket: what it brought is handed out, and the worker
    // waits again. Stops early at the queue limit or a pause.
    bool drained = false;
    for (;;) {
        TQelMsg* msg = nullptr;
        const auto r = splitter.Next(msg);
        if (r == TFrameSplitter::fsFrame) {
            if (!queueReceived(msg)) return true;
            continue;
        }
        if (r == TFrameSplitter::fsBadLength) {
            failText = splitter.FailText();
            return false;
        }
        if (drained) return true;
        const std::size_t room = splitter.SpaceSize();
        const long n = qel::platform::socket_receive(ClientSocket, splitter.Space(), room);
        if (n == 0) return false;
        if (n < 0) return n == qel::platform::kSocketWouldBlock;
        splitter.Received(static_cast<std::size_t>(n));
        drained = static_cast<std::size_t>(n) < room;
    }
}

bool TClientSocketThread::queueReceived(TQelMsg* msg) {
    std::size_t queued;
    {
        std::lock_guard l(Owner->MsgQueueCriticalSection);
        Owner->MsgQueue.push_back(msg);
        queued = Owner->MsgQueue.size();
        Owner->MsgQueued = queued;
    }
    if (Owner->FUseWatchdog) {
        QelOneShot.cancel(wdMethod());
        QelOneShot.start(wdMethod(), TSockConnection::WatchdogIntervalMs);
        HeartBeatTime = loop.tick_ms();
    }
    if (!Owner->drainPending.exchange(true)) post([](TSockConnection& o) { o.notifyReceived(); });
    return !(queued > TSockConnection::MaxQueuedMessages || Owner->FPaused || Terminating);
}

long TClientSocketThread::sendSome(const std::uint8_t* data, std::size_t size) {
    const long n = qel::platform::socket_send(ClientSocket, data, size);
    if (n > 0) return n;
    if (n == qel::platform::kSocketFailed) return -1;
    // The socket is full: wait for room, or for the end.
    qel::platform::SocketWait p[2] = {{ClientSocket, qel::platform::kSocketWritable, 0},
                                      {Wake.socket(), qel::platform::kSocketReadable, 0}};
    qel::platform::wait_sockets(p, Wake.valid() ? 2 : 1, 10);
    return 0;
}

void TClientSocketThread::sendPass() {
    std::lock_guard s(SendSectionLock);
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
        auto r = writer.Started() ? TFrameWriter::frGaveUp : writer.writeAtOnce(*msg, sendPair());
        if (r == TFrameWriter::frGaveUp) r = writer.write(*msg, send, stop);
        if (r == TFrameWriter::frStopped) return;
        if (r == TFrameWriter::frGaveUp) break;  // the message stays first
        {
            std::lock_guard l(OutMsgQueueCriticalSection);
            TxMsgList.pop_front();
            TxQueued = TxMsgList.size();
        }
        msg->release();
    }
    LastSendTime = loop.tick_ms();
    if (useWatchdog) QelOneShot.start(hbMethod(), TSockConnection::HeartbeatIntervalMs);
}

void TClientSocketThread::watchdog() {
    const auto diff = static_cast<std::int32_t>(loop.tick_ms() - HeartBeatTime);
    const std::uint32_t gap = static_cast<std::uint32_t>(diff < 0 ? -static_cast<std::int64_t>(diff) : diff);
    if (gap < TSockConnection::WatchdogIntervalMs + 1001) {
        post([](TSockConnection& o) { o.notifyHeartbeatFailed(); });
    } else {
        // Fired late (the computer slept): probe instead, and wait for a frame.
        sendHeartbeat();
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
    MsgQueued = 0;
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
    ClientThread->sendNow(msg);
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
    // Nobody owns an abandoned transport: it is freed once its worker has
    // ended, without waiting for it here.
    ClientThread->FreeOwnerAtEnd();
}

void TSockConnection::SetPaused(bool paused) {
    FPaused = paused;
    if (!paused && ClientThread) ClientThread->wake();  // it reads again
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
        bool resume;
        {
            std::lock_guard l(MsgQueueCriticalSection);
            if (MsgQueue.empty()) return;
            msg = MsgQueue.front();
            MsgQueue.pop_front();
            MsgQueued = MsgQueue.size();
            // The worker stopped reading at the limit: room again.
            resume = readHeld && MsgQueue.size() <= MaxQueuedMessages;
            if (resume) readHeld = false;
        }
        if (resume && ClientThread) ClientThread->wake();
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
