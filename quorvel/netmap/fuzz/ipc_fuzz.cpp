#include "ipc_fuzz.h"

#include "quorvel/netmap/IPCConstants.h"

#include "quorvel/client/QelStream.h"

#include <cstdlib>
#include <vector>

namespace quorvel::fuzz {

namespace {

// A reader never makes more than its input holds.
void Check(bool ok) {
    if (!ok) std::abort();
}

// Splits a received byte stream into frames as the server does: a header
// that gives no body length ends the stream.
void WalkFrames(const std::uint8_t* p, std::size_t n) {
    while (n >= ipcmsg::kHeaderSize) {
        const auto h = DecodeIPCHeader(p);
        if (!h) return;
        Check(h->bodyLength <= ipcmsg::kMaxBody);
        p += ipcmsg::kHeaderSize;
        n -= ipcmsg::kHeaderSize;
        if (h->bodyLength > n) return;  // the rest of the frame has not come yet
        p += h->bodyLength;
        n -= h->bodyLength;
    }
}

}  // namespace

int ipc_one_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t n = size - 1;
    TQelStream s(data + 1, n);
    s.rewind();
    switch (data[0] % 6) {
    case 0: WalkFrames(data + 1, n); break;
    case 1:
        if (auto m = DecodeRegisterClientCmd(s)) Check(m->name.size() + (m->path ? m->path->size() : 0) <= n);
        break;
    case 2:
        if (auto m = DecodeRegisterClientAck(s)) {
            std::size_t bytes = m->workingDirectory.size();
            if (m->server) bytes += m->server->host.size() + 2 * (m->server->userName.size() + m->server->password.size());
            if (m->applicationDirectory) bytes += m->applicationDirectory->size();
            Check(bytes <= n);
        }
        break;
    case 3:
        if (auto m = DecodeForward(s)) Check(m->clientName.size() + m->payload.size() <= n);
        break;
    case 4:
        if (auto names = DecodeClientList(s)) Check(names->size() <= n / 4 && names->size() <= ipcmsg::kMaxNames);
        break;
    default: {
        // A registration among the names of a client list: the name taken
        // is free afterwards.
        auto name = ReadIPCString(s);
        auto taken = DecodeClientList(s);
        if (name && taken) {
            unsigned next = 0;
            const std::string unique = UniqueClientName(*name, *taken, [&] { return next++ % 9; });
            for (const std::string& t : *taken) Check(!SameClientName(unique, t));
        }
        break;
    }
    }
    return 0;
}

}  // namespace quorvel::fuzz
