// The transport that carries Mirex messages over one TCP connection. A
// worker thread ("Socket Thread") connects, reads, runs the heartbeat and
// watchdog and sends what is queued; it sleeps in one wait on the socket
// and a wake descriptor until a frame arrives, a send is queued or a timer
// is due. A message sent while nothing waits before it is written by the
// sending thread itself, header and body in one call. Arrivals and state
// changes reach the router on the main thread, with one wake-up of the main
// loop per batch of received messages. A heartbeat goes out after a minute
// without sending; four minutes without a received frame declare the link
// dead. An idle link costs no wake-ups between heartbeats (on the headless
// loop, whose clock a test may move, the worker still looks at its timers
// every 50 ms). The socket has Nagle's delay off; every socket call goes
// through platform/net.
//
// Frame: length (body + 8), session, type (all 32-bit big-endian), body.
#pragma once

#include "quorvel/client/QelMsg.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace quorvel {

enum class TAddressType { atIPV6, atIPV4, atCannonical };

class TClientSocketThread;

// Writes one frame at a time through a send call that may take fewer bytes
// than offered. A frame not yet started is first offered whole, header and
// body in one call (writeAtOnce); what that call leaves, and every frame
// written with write() alone, goes on piece by piece: the header in calls
// of at most 12 bytes (when more than 1000 calls leave it incomplete the
// pass gives up, and the next pass goes on from the byte where it stopped),
// then the body in pieces of at most 2048 bytes, never given up while the
// worker runs.
class TFrameWriter {
public:
    // Bytes accepted (0: none just now, after waiting a little), or -1 when
    // the connection failed.
    using TSend = std::function<long(const std::uint8_t* data, std::size_t size)>;
    // Two runs of bytes in one call; the same answers.
    using TSendPair = std::function<long(const std::uint8_t* first, std::size_t firstSize,
                                         const std::uint8_t* second, std::size_t secondSize)>;
    enum TResult { frSent, frGaveUp, frStopped };

    TResult write(const TQelMsg& msg, const TSend& send, const std::function<bool()>& stop);
    // A frame not yet started (Started() false) in one call: frSent when all
    // of it was taken, frGaveUp when write() has the rest to do, frStopped
    // when the connection failed.
    TResult writeAtOnce(const TQelMsg& msg, const TSendPair& send);
    std::size_t HeaderSent() const { return headerSent; }
    bool Started() const { return headerSent != 0 || bodySent != 0; }

    static constexpr int HeaderCallLimit = 1000;
    static constexpr std::size_t BodyPiece = 2048;

private:
    void makeHeader(const TQelMsg& msg);

    std::size_t headerSent = 0;
    std::size_t bodySent = 0;
    std::uint8_t header[12] = {};
};

// Cuts the received byte stream into frames. The bytes from the socket go
// into Space() (at most SpaceSize() of them; the body of a large frame is
// received straight into its message) and are announced with Received();
// Next() then hands out each whole frame as a message (one count, rewound).
// A length field below 8 or a body above MaxFrameLength is refused: the
// stream cannot be followed past it, FailText() says why and Next() keeps
// answering fsBadLength.
class TFrameSplitter {
public:
    enum TResult { fsNeedMore, fsFrame, fsBadLength };

    TFrameSplitter();
    ~TFrameSplitter();
    TFrameSplitter(const TFrameSplitter&) = delete;
    TFrameSplitter& operator=(const TFrameSplitter&) = delete;

    std::uint8_t* Space();
    std::size_t SpaceSize();
    void Received(std::size_t n);
    TResult Next(TQelMsg*& msg);
    // Whether Next() has a frame (or a refusal) without another read.
    bool Ready() const;
    const std::string& FailText() const { return failText; }

    static constexpr std::size_t BufferSize = 64 * 1024;

private:
    bool intoBody() const;

    std::unique_ptr<std::uint8_t[]> buf;
    std::size_t begin = 0, end = 0;  // the buffered bytes not yet taken
    TQelMsg* rx = nullptr;           // the frame whose body is being filled
    std::size_t bodyLeft = 0;
    bool bad = false;
    std::string failText;
};

class TSockConnection final : public TQelConnection {
public:
    static TSockConnection* createClientSide(const std::string& ipAddr, std::uint32_t ipPort,
                                             bool UseWatchdog, bool ForceIPV4);
    ~TSockConnection() override;
    TSockConnection(const TSockConnection&) = delete;
    TSockConnection& operator=(const TSockConnection&) = delete;

    const std::string& ipAddr() const { return FipAddr; }
    std::uint32_t ipPort() const { return FipPort; }
    TAddressType AddressType() const { return FAddressType; }

    bool GetPaused() override { return FPaused; }
    void SetPaused(bool paused) override;
    bool openConnection() override;
    bool getIsOpened() override;
    void sendMsg(TQelMsg* msg) override;
    bool finalizeConnectionCommunication() override;
    void AbandonConnection() override;

    // Host part of an address text; `port` receives a port given in it (0
    // when none). Brackets or IPv6 groups set atIPV6.
    static std::string ParseUriAddress(std::uint32_t& port, const std::string& address,
                                       TAddressType& type);

    static constexpr std::uint32_t HeartbeatIntervalMs = 60000;
    static constexpr std::uint32_t WatchdogIntervalMs = 240000;
    static constexpr std::uint32_t MaxFrameLength = 16u * 1024 * 1024;
    static constexpr std::size_t MaxQueuedMessages = 100;

private:
    friend class TClientSocketThread;

    TSockConnection() = default;

    // Notifications from the worker, run on the main thread.
    void notifyReceived();
    void notifyHeartbeatFailed();
    void notifyClosed(std::uint32_t code, const std::string& text);
    void notifyConnected();
    void drain();
    void postToMain(void (TSockConnection::*fn)());
    void releaseQueued();

    std::string FipAddr;
    std::uint32_t FipPort = 0;
    TAddressType FAddressType = TAddressType::atCannonical;
    bool FUseWatchdog = true;
    bool FForceIPV4 = false;
    std::atomic<bool> FPaused{false};
    bool destroying = false;

    std::unique_ptr<TClientSocketThread> ClientThread;
    std::mutex MsgQueueCriticalSection;
    std::deque<TQelMsg*> MsgQueue;
    // MsgQueue's size, changed under the lock: the worker looks at it
    // without the lock while it is below the limit (only it adds).
    std::atomic<std::size_t> MsgQueued{0};
    bool readHeld = false;  // under the lock: the worker waits for room in MsgQueue
    std::atomic<bool> drainPending{false};
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace quorvel
