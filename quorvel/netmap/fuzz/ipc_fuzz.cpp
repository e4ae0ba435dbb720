#include "ipc_fuzz.h"

#include "qel/platform/mainloop.h"
#include "qel/platform/shm.h"
#include "qel/platform/socket.h"
#include "quorvel/client/QelStream.h"
#include "quorvel/netmap/IPCConstants.h"
#include "quorvel/netmap/QelSocketIPCServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::fuzz {

namespace {

void ipc_require(bool holds) {
    if (!holds) std::abort();
}

// Decodes the bytes with decode, encodes the result with encode and decodes
// that again: both decodings must agree (compared by their encoded bytes).
template <typename Decode, typename Encode>
void ipc_round_trip(const std::uint8_t* data, std::size_t size, Decode decode, Encode encode) {
    TQelStream in(data, size);
    const auto first = decode(in);
    if (!first) return;
    ipc_require(in.Position() <= size);
    TQelStream out;
    encode(out, *first);
    TQelStream again(out.Memory(), out.Size());
    const auto second = decode(again);
    ipc_require(second.has_value());
    TQelStream out2;
    encode(out2, *second);
    ipc_require(out2.Size() == out.Size() && std::memcmp(out2.Memory(), out.Memory(), out.Size()) == 0);
}

// A block of this process's own, filled with the input before each read.
struct IpcFuzzBlock {
    std::string name = "ipcfuzz-" + std::to_string(::getpid());
    std::unique_ptr<qel::platform::SharedMemory> bytes;
    std::unique_ptr<TQelIPCMap> view;
    IpcFuzzBlock() {
        qel::platform::SharedMemory::remove(name);
        bytes = qel::platform::SharedMemory::create(name, ipcmap::kSize);
        view = std::make_unique<TQelIPCMap>(false, name, name);
    }
    ~IpcFuzzBlock() {
        view.reset();
        qel::platform::SharedMemory::remove(name);
    }
};

// One client of the server: a loopback socket that sends what it is given
// and keeps what the server sent.
class IpcFuzzPeer {
public:
    explicit IpcFuzzPeer(std::uint32_t port)
        : fd_(qel::platform::connect_wait(qel::platform::Endpoint::ipv4_loopback(static_cast<std::uint16_t>(port)))) {}
    ~IpcFuzzPeer() { qel::platform::close_socket(fd_); }
    IpcFuzzPeer(const IpcFuzzPeer&) = delete;
    IpcFuzzPeer& operator=(const IpcFuzzPeer&) = delete;

    void send(const std::uint8_t* data, std::size_t size) {
        if (fd_ >= 0) (void)qel::platform::socket_send(fd_, data, size);
    }
    // Ends the link at once (a reset): the server has read what was sent,
    // and no closed link lingers on this side to slow the next runs.
    void reset() {
        if (fd_ < 0) return;
        const linger abort{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        qel::platform::close_socket(fd_);
        fd_ = -1;
    }
    void receive() {
        std::uint8_t buf[16384];
        while (fd_ >= 0) {
            const long n = qel::platform::socket_receive(fd_, buf, sizeof buf);
            if (n <= 0) break;
            in_.insert(in_.end(), buf, buf + n);
        }
    }
    // What the server sent splits into frames whose headers the link
    // accepts; only the last may be cut short (a link ended while sending).
    void requireFrames() const {
        std::size_t at = 0;
        while (in_.size() - at >= ipcmsg::kHeaderSize) {
            const auto h = DecodeIPCHeader(in_.data() + at);
            ipc_require(h.has_value());
            at += ipcmsg::kHeaderSize + std::min<std::size_t>(h->bodyLength, in_.size() - at - ipcmsg::kHeaderSize);
        }
    }

private:
    int fd_ = -1;
    std::vector<std::uint8_t> in_;
};

}  // namespace

int ipc_server_one_input(const std::uint8_t* data, std::size_t size) {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope(loop);
    const std::string tag = std::to_string(::getpid());
    const std::string global = "Global\\ipcfuzz-server-" + tag, local = "ipcfuzz-server-" + tag;
    qel::platform::SharedMemory::remove(global);
    qel::platform::SharedMemory::remove(local);
    {
        unsigned draws = 0;
        TQelSocketIPCServer server(global, local);
        server.RandomDigit = [&draws] { return draws++ % 9; };
        server.ProductName = "Quorvel";
        server.setMapOwner("Quorvel");
        server.setServerWorkingDirectory("/work");
        server.setHostIP("localhost");
        server.setHostPort(6789);
        bool portSet = false;
        server.OnPortSet = [&portSet] { portSet = true; };
        server.OnConnectionCountChanged = [&server](bool registered, const std::string&) {
            if (!registered) return;
            const std::vector<std::string> names = server.RegisteredClients();
            for (std::size_t i = 0; i < names.size(); ++i) {
                ipc_require(names[i].size() <= ipcmsg::kMaxClientName + 1 + names.size());
                for (std::size_t j = i + 1; j < names.size(); ++j) ipc_require(!SameClientName(names[i], names[j]));
            }
        };
        server.setPort(0);
        server.setActive(true);
        loop.run_until_idle();
        if (portSet && server.Port() != 0) {
            std::array<std::unique_ptr<IpcFuzzPeer>, 3> peers;
            std::size_t at = 0;
            while (size - at >= 3) {
                const std::size_t which = data[at] % peers.size();
                const std::size_t length = std::min<std::size_t>(
                    (std::size_t(data[at + 1]) << 8) | data[at + 2], size - at - 3);
                at += 3;
                if (!peers[which]) peers[which] = std::make_unique<IpcFuzzPeer>(server.Port());
                loop.run_until_idle();  // the server accepts the link first
                peers[which]->send(data + at, length);
                at += length;
                loop.run_until_idle();
                for (auto& p : peers)
                    if (p) p->receive();
            }
            for (auto& p : peers) {
                if (!p) continue;
                p->receive();
                p->requireFrames();
                p->reset();
            }
            ipc_require(loop.run_until([&] { return server.ConnectionCount() == 0; }, 10000));
            loop.run_until_idle();
            ipc_require(server.RegisteredClients().empty());
        }
        server.setActive(false);
        loop.run_until_idle();
    }
    loop.run_until_idle();
    qel::platform::SharedMemory::remove(global);
    qel::platform::SharedMemory::remove(local);
    return 0;
}

int ipc_messages_one_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t kind = data[0] % 6;
    ++data, --size;
    switch (kind) {
    case 0:
        ipc_round_trip(data, size, DecodeRegisterClientCmd, EncodeRegisterClientCmd);
        break;
    case 1:
        ipc_round_trip(data, size, DecodeRegisterClientAck, EncodeRegisterClientAck);
        break;
    case 2:
        ipc_round_trip(data, size, DecodeForward, EncodeForward);
        break;
    case 3: {
        TQelStream in(data, size);
        if (auto names = DecodeClientList(in)) ipc_require(names->size() <= ipcmsg::kMaxNames);
        ipc_round_trip(data, size, DecodeClientList, EncodeClientList);
        break;
    }
    case 4:
        if (size >= ipcmsg::kHeaderSize) {
            if (auto h = DecodeIPCHeader(data)) ipc_require(h->bodyLength <= ipcmsg::kMaxBody);
        }
        break;
    default: {
        static IpcFuzzBlock block;
        if (!block.bytes || !block.view->HasView()) return 0;
        std::memset(block.bytes->data(), 0, ipcmap::kSize);
        std::memcpy(block.bytes->data(), data, std::min(size, ipcmap::kSize));
        const TQelIPCMap& v = *block.view;
        for (const std::string& text : {v.WorkingDirectory(), v.Host(), v.ApplicationDirectory(), v.MapOwner()})
            ipc_require(text.size() <= ipcmap::kMaxText);
        (void)v.Port();
        (void)v.TBPort();
        (void)v.IPCActive();
        (void)v.OperationMode();
        break;
    }
    }
    return 0;
}

}  // namespace quorvel::fuzz
