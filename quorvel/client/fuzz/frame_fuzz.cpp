#include "frame_fuzz.h"

#include "quorvel/client/QelSockConnection.h"

#include "qel/platform/os.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quorvel::fuzz {

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

// Asks for the next frame, checking that Ready() foretold the answer.
TFrameSplitter::TResult NextChecked(TFrameSplitter& splitter, TQelMsg*& msg) {
    const bool ready = splitter.Ready();
    const auto r = splitter.Next(msg);
    Require(ready == (r != TFrameSplitter::fsNeedMore));
    return r;
}

// Appends the frame as the peer wrote it.
void Encode(const TQelMsg& msg, std::vector<std::uint8_t>& out) {
    std::uint8_t header[12];
    qel::platform::write_be32(header, static_cast<std::uint32_t>(msg.Size() + 8));
    qel::platform::write_be32(header + 4, msg.sesNbr);
    qel::platform::write_be32(header + 8, msg.msgType);
    out.insert(out.end(), header, header + 12);
    out.insert(out.end(), msg.Memory(), msg.Memory() + msg.Size());
}

}  // namespace

int frame_split_one_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t step = data[0] == 0 ? size : data[0];
    const std::uint8_t* stream = data + 1;
    const std::size_t length = size - 1;

    TFrameSplitter splitter;
    std::vector<std::uint8_t> written;
    bool refused = false;
    std::size_t fed = 0;
    while (fed < length && !refused) {
        // One read: at most what the splitter has room for.
        const std::size_t room = splitter.SpaceSize();
        Require(room > 0);
        const std::size_t n = std::min({step, room, length - fed});
        std::memcpy(splitter.Space(), stream + fed, n);
        splitter.Received(n);
        fed += n;
        for (;;) {
            TQelMsg* msg = nullptr;
            const auto r = NextChecked(splitter, msg);
            if (r == TFrameSplitter::fsNeedMore) break;
            if (r == TFrameSplitter::fsBadLength) {
                Require(!splitter.FailText().empty());
                refused = true;
                break;
            }
            Require(msg->Position() == 0);
            Encode(*msg, written);
            msg->release();
        }
    }
    // The frames are the stream's first bytes, unchanged.
    Require(written.size() <= fed);
    Require(std::equal(written.begin(), written.end(), stream));
    const std::size_t rest = fed - written.size();
    if (rest >= 12) {
        const std::uint32_t field = qel::platform::read_be32(stream + written.size());
        const bool bad = field < 8 || field - 8 > TSockConnection::MaxFrameLength;
        // A refusal names a bad length field; otherwise the rest is a frame
        // still missing bytes.
        Require(refused == bad);
        if (!bad) Require(rest - 12 < field - 8);
    } else {
        Require(!refused);
    }
    return 0;
}

}  // namespace quorvel::fuzz
