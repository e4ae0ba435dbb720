#include "ipc_fuzz.h"

#include "qel/platform/shm.h"
#include "quorvel/client/QelStream.h"
#include "quorvel/netmap/IPCConstants.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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

}  // namespace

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
