// The transport that carries Mirex messages over one TCP connection. All
// socket work runs on a worker thread ("Socket Thread"); arrivals and state
// changes reach the router on the main thread. A heartbeat goes out after a
// minute without sending; four minutes without a received frame declare the
// link dead.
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
// than offered. The header is written in calls of at most 12 bytes; when
// more than 1000 calls leave it incomplete the pass gives up, and the next
// pass goes on from the byte where it stopped. The body goes in pieces of
// at most 2048 bytes and is never given up while the worker runs.
class TFrameWriter {
public:
    // Bytes accepted (0: none just now, after waiting a little), or -1 when
    // the connection failed.
    using TSend = std::function<long(const std::uint8_t* data, std::size_t size)>;
    enum TResult { frSent, frGaveUp, frStopped };

    TResult write(const TQelMsg& msg, const TSend& send, const std::function<bool()>& stop);
    std::size_t HeaderSent() const { return headerSent; }

    static constexpr int HeaderCallLimit = 1000;
    static constexpr std::size_t BodyPiece = 2048;

private:
    std::size_t headerSent = 0;
    std::uint8_t header[12] = {};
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
    std::atomic<bool> drainPending{false};
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace quorvel
