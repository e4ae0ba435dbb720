// The transport to the communications-server library running inside this
// process: frames go through the library's messaging entry points, and its
// callbacks (on the library's own threads) are carried to the main thread.
#pragma once

#include "qel/platform/os.h"

#include "quorvel/client/QelMsg.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorvel {

// Entry-point types of the server library's in-process messaging.
using TMirexMessagingCallback = std::int32_t (*)(std::uint32_t connection_id, std::uint32_t event,
                                                 std::uint32_t size, void* buffer);
using TMirexStartConnection = std::uint32_t (*)(TMirexMessagingCallback callback);
using TMirexMessagingCallForward = void (*)(std::uint32_t connection_id, std::uint32_t operation,
                                            std::uint32_t size, const void* buffer);
using TMirexMessagingBufferDelete = void (*)(void* buffer);

// The library's default file: libmirexlib3.so in the folder of the program.
std::string DefaultMirexLibraryName();
// A bare file name is looked for in the program's folder first.
std::string ResolveMirexLibraryPath(const std::string& fileName);
// Loads the library by file name into `library` (false when it does not load).
bool LoadMirexLibrary(qel::platform::SharedLibrary& library, const std::string& fileName);

class TQelDLLConnection final : public TQelConnection {
public:
    // Loads the library and looks the three messaging entry points up.
    explicit TQelDLLConnection(const std::string& DllFileName = DefaultMirexLibraryName());
    // Frames nobody took (paused, or not yet taken) go back to the library.
    ~TQelDLLConnection() override;
    TQelDLLConnection(const TQelDLLConnection&) = delete;
    TQelDLLConnection& operator=(const TQelDLLConnection&) = delete;

    bool GetPaused() override { return FPaused; }
    void SetPaused(bool paused) override;
    // Starts a library connection unless one is open; the router learns the
    // outcome (connected, or closed with code 1) on a later turn of the loop.
    bool openConnection() override;
    bool getIsOpened() override { return connection_id != 0; }
    void sendMsg(TQelMsg* msg) override;
    bool finalizeConnectionCommunication() override;
    void AbandonConnection() override;

    std::uint32_t ConnectionId() const { return connection_id; }
    bool Loaded() const { return start_connection && call_forward && buffer_delete; }

    static constexpr std::uint32_t HeartbeatIntervalMs = 60000;

private:
    struct Frame {
        std::uint32_t size;
        void* buffer;
    };
    static std::int32_t Callback(std::uint32_t id, std::uint32_t event, std::uint32_t size,
                                 void* buffer);
    // Takes every frame the library handed over since the last turn and
    // delivers them in order, then what arrived meanwhile, up to eight
    // batches a turn; the rest waits for a take posted again, so the loop's
    // other work goes on.
    void takeInbox();
    void postTake(const std::weak_ptr<bool>& token);
    void frameArrived(std::uint32_t size, void* buffer);
    void deliver(std::uint32_t size, void* buffer);
    void closedByLibrary();
    void heartbeat();
    void report(bool connected);

    // The heartbeat timer runs from the first send and, when it fires,
    // waits out the rest of the interval since the last send, so that a send
    // does not have to restart it.
    void armHeartbeat(std::uint32_t ms);
    void stopHeartbeat();
    bool heartbeatArmed = false;
    std::uint32_t lastSendTick = 0;
    // The frame of the last small send, kept for its storage.
    std::vector<std::uint8_t> sendFrame;

    std::atomic<std::uint32_t> connection_id{0};
    bool Connected = false;
    bool FPaused = false;
    std::deque<Frame> pausedFrames;
    // Frames handed over by the library's thread and not yet taken: the
    // thread wakes the main loop only when no take is posted or running, so
    // the frames that arrive while the main thread is busy are taken together.
    std::mutex inboxLock;
    std::vector<Frame> inbox;
    bool takePosted = false;  // under inboxLock
    qel::platform::SharedLibrary MirexlibHandle;
    TMirexStartConnection start_connection = nullptr;
    TMirexMessagingCallForward call_forward = nullptr;
    TMirexMessagingBufferDelete buffer_delete = nullptr;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace quorvel
