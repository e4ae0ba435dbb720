#include "quorvel/client/QelDLLConnection.h"

#include "quorvel/client/QelOneShot.h"

#include "qel/platform/mainloop.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>


namespace quorvel {

std::string DefaultMirexLibraryName() { return ResolveMirexLibraryPath("libmirexlib3.so"); }

std::string ResolveMirexLibraryPath(const std::string& fileName) {
    if (fileName.find('/') != std::string::npos) return fileName;
    const std::string dir = qel::platform::program_folder();
    if (dir.empty()) return fileName;
    const std::string candidate = dir + fileName;
    std::error_code ec;
    return std::filesystem::exists(candidate, ec) ? candidate : fileName;
}

bool LoadMirexLibrary(qel::platform::SharedLibrary& library, const std::string& fileName) {
    if (fileName.empty()) return false;
    return library.open(ResolveMirexLibraryPath(fileName));
}

namespace {

// The live transports, for the callback to find the one of a connection id.
struct LiveList {
    std::mutex lock;
    std::vector<TQelDLLConnection*> items;
};
LiveList& live() {
    static LiveList list;
    return list;
}

// The library's buffer return, for frames that arrive after their transport
// is gone (replies to a last Session Close, say). The library stays loaded
// while the server runs, and only a running server sends frames.
std::atomic<TMirexMessagingBufferDelete> lastBufferDelete{nullptr};

constexpr std::uint32_t kFrameHeader = 8;

using qel::platform::read_be32;
using qel::platform::write_be32;

}  // namespace

TQelDLLConnection::TQelDLLConnection(const std::string& DllFileName) {
    if (LoadMirexLibrary(MirexlibHandle, DllFileName)) {
        start_connection = MirexlibHandle.function<TMirexStartConnection>("mirex_start_connection");
        call_forward = MirexlibHandle.function<TMirexMessagingCallForward>("mirex_messaging_call_forward");
        buffer_delete = MirexlibHandle.function<TMirexMessagingBufferDelete>("mirex_messaging_buffer_delete");
        if (buffer_delete) lastBufferDelete = buffer_delete;
    }
    std::lock_guard lock(live().lock);
    live().items.push_back(this);
}

TQelDLLConnection::~TQelDLLConnection() {
    *alive = false;
    stopHeartbeat();
    {
        std::lock_guard lock(live().lock);
        std::erase(live().items, this);
    }
    // Frames that arrived while paused, or that nobody took, go back to
    // the library (the callback no longer finds this transport).
    for (auto& f : pausedFrames)
        if (buffer_delete) buffer_delete(f.buffer);
    pausedFrames.clear();
    {
        std::lock_guard lock(inboxLock);
        for (auto& f : inbox)
            if (buffer_delete) buffer_delete(f.buffer);
        inbox.clear();
    }
    if (connection_id && call_forward) call_forward(connection_id, 2, 0, nullptr);
    MirexlibHandle.close();
}

std::int32_t TQelDLLConnection::Callback(std::uint32_t id, std::uint32_t event, std::uint32_t size,
                                         void* buffer) {
    std::lock_guard lock(live().lock);
    TQelDLLConnection* found = nullptr;
    for (auto* c : live().items)
        if (c->connection_id == id && id != 0) {
            found = c;
            break;
        }
    if (!found || !qel::platform::has_main_loop()) {
        // Nobody takes the frame: give it back at once.
        if (event == 1 && buffer) {
            if (auto del = lastBufferDelete.load()) del(buffer);
        }
        return 1;
    }
    if (event == 1) {
        bool wake;
        {
            std::lock_guard inboxLock(found->inboxLock);
            found->inbox.push_back({size, buffer});
            // While a take is on its way or running, it takes this frame too.
            wake = !found->takePosted;
            found->takePosted = true;
        }
        if (wake) found->postTake(found->alive);
    } else if (event == 2) {
        std::weak_ptr<bool> token = found->alive;
        qel::platform::main_loop().post([found, token, id] {
            if (!token.expired() && found->connection_id == id) found->closedByLibrary();
        });
    }
    return 1;
}

void TQelDLLConnection::report(bool connected) {
    std::weak_ptr<bool> token = alive;
    qel::platform::main_loop().post([this, token, connected] {
        if (token.expired() || !Router) return;
        if (connected)
            Router->ConnectionConnected(this);
        else
            Router->OnConnectionClosed(ccOpenFailed, "Failed to connect to server DLL.");
    });
}

bool TQelDLLConnection::openConnection() {
    if (connection_id != 0) return true;
    if (Loaded()) connection_id = start_connection(&TQelDLLConnection::Callback);
    Connected = connection_id != 0;
    report(Connected);
    return Connected;
}

void TQelDLLConnection::SetPaused(bool paused) {
    FPaused = paused;
    if (FPaused || pausedFrames.empty()) return;
    std::weak_ptr<bool> token = alive;
    qel::platform::main_loop().post([this, token] {
        if (token.expired()) return;
        while (!FPaused && !pausedFrames.empty()) {
            const Frame f = pausedFrames.front();
            pausedFrames.pop_front();
            deliver(f.size, f.buffer);
            if (token.expired()) return;
        }
    });
}

void TQelDLLConnection::postTake(const std::weak_ptr<bool>& token) {
    qel::platform::main_loop().post([this, token] {
        if (!token.expired()) takeInbox();
    });
}

void TQelDLLConnection::takeInbox() {
    // Frames that arrive while a batch is delivered are taken in the same
    // turn, up to a few batches; then the rest waits for a later turn so that
    // the loop's other work is not held up.
    constexpr int kBatchesPerTurn = 8;
    std::vector<Frame> batch;
    std::weak_ptr<bool> token = alive;
    const TMirexMessagingBufferDelete del = buffer_delete;
    for (int round = 0;; ++round) {
        {
            std::lock_guard lock(inboxLock);
            if (inbox.empty()) {
                takePosted = false;
                // The storage serves the next batch.
                if (inbox.capacity() < batch.capacity()) inbox.swap(batch);
                return;
            }
            if (round == kBatchesPerTurn) break;
            batch.swap(inbox);
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (token.expired()) {
                // A receiver freed this transport: the rest goes back unread.
                for (std::size_t j = i; j < batch.size(); ++j)
                    if (del) del(batch[j].buffer);
                return;
            }
            frameArrived(batch[i].size, batch[i].buffer);
        }
        if (token.expired()) return;
        batch.clear();
    }
    postTake(token);
}

void TQelDLLConnection::frameArrived(std::uint32_t size, void* buffer) {
    if (FPaused || !pausedFrames.empty()) {
        pausedFrames.push_back({size, buffer});
        return;
    }
    deliver(size, buffer);
}

void TQelDLLConnection::deliver(std::uint32_t size, void* buffer) {
    TQelMsg* msg = nullptr;
    if (size >= kFrameHeader && buffer) {
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        msg = TQelMsg::createMsg(read_be32(p + 4));
        msg->sesNbr = read_be32(p);
        msg->Write(p + kFrameHeader, size - kFrameHeader);
        msg->rewind();
    }
    if (buffer && buffer_delete) buffer_delete(buffer);
    if (!msg) return;  // a frame without session and type carries nothing
    if (Router) Router->onMsgReceived(msg);
    msg->release();
}

void TQelDLLConnection::closedByLibrary() {
    connection_id = 0;
    Connected = false;
    stopHeartbeat();
    if (Router) Router->OnConnectionClosed(ccNormalShutdown, "normal, deregisterSession()");
}

void TQelDLLConnection::sendMsg(TQelMsg* msg) {
    TraceMsg(*msg, true);
    if (Connected && call_forward) {
        // The library copies what it needs during the call, so the storage
        // of small frames serves the next send; a large one is not kept.
        constexpr std::size_t kKeptFrame = 64 * 1024;
        const std::size_t size = kFrameHeader + msg->Size();
        std::unique_ptr<std::uint8_t[]> large;
        std::uint8_t* frame;
        if (size <= kKeptFrame) {
            if (sendFrame.size() < size) sendFrame.resize(kKeptFrame);
            frame = sendFrame.data();
        } else {
            large = std::make_unique_for_overwrite<std::uint8_t[]>(size);
            frame = large.get();
        }
        write_be32(frame, msg->sesNbr);
        write_be32(frame + 4, msg->msgType);
        if (msg->Size()) std::memcpy(frame + kFrameHeader, msg->Memory(), msg->Size());
        call_forward(connection_id, 1, static_cast<std::uint32_t>(size), frame);
    }
    lastSendTick = qel::platform::main_loop().tick_ms();
    if (!heartbeatArmed) armHeartbeat(HeartbeatIntervalMs);
}

void TQelDLLConnection::armHeartbeat(std::uint32_t ms) {
    TQelOneShot::start(TQelOneShotMethod::of(this, &TQelDLLConnection::heartbeat), ms);
    heartbeatArmed = true;
}

void TQelDLLConnection::stopHeartbeat() {
    TQelOneShot::cancel(TQelOneShotMethod::of(this, &TQelDLLConnection::heartbeat));
    heartbeatArmed = false;
}

void TQelDLLConnection::heartbeat() {
    heartbeatArmed = false;
    // A heartbeat goes a full interval after the last send.
    const std::uint32_t since = qel::platform::main_loop().tick_ms() - lastSendTick;
    if (since < HeartbeatIntervalMs) {
        armHeartbeat(HeartbeatIntervalMs - since);
        return;
    }
    TQelMsg* m = TQelMsg::createMsg(1);
    sendMsg(m);
    m->release();
}

bool TQelDLLConnection::finalizeConnectionCommunication() {
    stopHeartbeat();
    // Tell the library the link is finished so that it drops its sessions.
    if (connection_id && call_forward) call_forward(connection_id, 2, 0, nullptr);
    connection_id = 0;
    Connected = false;
    return true;
}

void TQelDLLConnection::AbandonConnection() {
    Router = nullptr;
    finalizeConnectionCommunication();
    // Nobody owns an abandoned transport: it frees itself on a later turn.
    qel::platform::main_loop().post([this] { delete this; });
}

}  // namespace quorvel
