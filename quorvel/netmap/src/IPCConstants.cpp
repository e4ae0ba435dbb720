#include "quorvel/netmap/IPCConstants.h"

#include <algorithm>
#include <cstring>

#include "qel/platform/os.h"
#include "qel/platform/shm.h"
#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/QelDebug.h"
#include "quorvel/client/QelStream.h"

namespace quorvel {

// ---- shared block ----------------------------------------------------------

TQelIPCMap::TQelIPCMap(bool asServer, std::string globalName, std::string localName) {
    using qel::platform::SharedMemory;
    DebugTrace("IPCMap.Create 1");
    hMap = SharedMemory::open(globalName, ipcmap::kSize);
    DebugTrace("IPCMap.Create 2");
    if (!hMap) hMap = SharedMemory::open(localName, ipcmap::kSize);
    DebugTrace("IPCMap.Create 3");
    if (!hMap && asServer) {
        DebugTraceChannel("OrvaneService", "Initializing IPCMap");
        DebugTrace("CreateFileMapping");
        hMap = SharedMemory::create(globalName, ipcmap::kSize);
        if (!hMap) hMap = SharedMemory::create(localName, ipcmap::kSize);
        // The platform's mapping keeps no handle of its own: 1 when the
        // block was created, 0 when not.
        DebugTrace(std::string("CreateFileMapping hMap = ") + (hMap ? "1" : "0"));
    }
    DebugTrace("IPCMap.Create 4");
    if (hMap && asServer) FHoldsBlock = hMap->try_hold();
    if (hMap) {
        DebugTrace("MapViewOfFile");
        pServerInfo = hMap->data();
        setIPCActive(true);
        DebugTrace("MapViewOfFile Done");
    }
}

TQelIPCMap::~TQelIPCMap() {
    DebugTrace("IPCMap Destroy");
    DebugTrace("IPCMap UnMapViewOfFile");
    pServerInfo = nullptr;
    DebugTrace("IPCMap CloseHandle");
    hMap.reset();
    DebugTrace("IPCMap Destroyed");
}

std::string TQelIPCMap::readText(std::size_t offset) const {
    if (!pServerInfo) return {};
    const char* p = reinterpret_cast<const char*>(pServerInfo + offset);
    return std::string(p, strnlen(p, ipcmap::kMaxText));
}

void TQelIPCMap::writeText(std::size_t offset, std::string_view v) {
    if (!pServerInfo) return;
    unsigned char* p = pServerInfo + offset;
    std::memset(p, 0, ipcmap::kMaxText);
    std::memcpy(p, v.data(), std::min(v.size(), ipcmap::kMaxText));
}

std::uint32_t TQelIPCMap::readU32(std::size_t offset) const {
    if (!pServerInfo) return 0;
    const unsigned char* p = pServerInfo + offset;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void TQelIPCMap::writeU32(std::size_t offset, std::uint32_t v) {
    if (!pServerInfo) return;
    unsigned char* p = pServerInfo + offset;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

bool TQelIPCMap::IPCActive() const { return pServerInfo && pServerInfo[ipcmap::kIPCActive] != 0; }

void TQelIPCMap::setIPCActive(bool v) {
    if (!pServerInfo) return;
    pServerInfo[ipcmap::kIPCActive] = v ? 1 : 0;
    FIPCActive = v;
}

bool TQelIPCMap::OperationMode() const {
    if (!pServerInfo) return true;
    return pServerInfo[ipcmap::kOperationMode] != 0;
}

// ---- frames ----------------------------------------------------------------

namespace {
void putBE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t bytes[4];
    qel::platform::write_be32(bytes, v);
    out.insert(out.end(), bytes, bytes + 4);
}
using qel::platform::read_be32;
}  // namespace

std::vector<std::uint8_t> EncodeIPCFrame(std::uint32_t session, std::uint32_t type,
                                         const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> out;
    out.reserve(ipcmsg::kHeaderSize + body.size());
    putBE32(out, static_cast<std::uint32_t>(body.size() + 8));
    putBE32(out, session);
    putBE32(out, type);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::optional<TIPCFrameHeader> DecodeIPCHeader(const std::uint8_t* h) {
    std::uint32_t len = read_be32(h);
    if (len < 8 || len - 8 > ipcmsg::kMaxBody) return std::nullopt;
    return TIPCFrameHeader{len - 8, read_be32(h + 4), read_be32(h + 8)};
}

// ---- bodies ----------------------------------------------------------------

std::optional<std::uint32_t> ReadIPCUInt4(TQelStream& s) {
    if (s.Remaining() < 4) return std::nullopt;
    return s.readUInt4(true);
}

std::optional<bool> ReadIPCBool(TQelStream& s) {
    if (s.Remaining() < 1) return std::nullopt;
    return s.readBool();
}

std::optional<std::string> ReadIPCString(TQelStream& s) {
    auto n = ReadIPCUInt4(s);
    if (!n || *n > s.Remaining()) return std::nullopt;
    return s.readAsciiStringLen(*n);
}

std::optional<std::u16string> ReadIPCUnicode(TQelStream& s) {
    auto n = ReadIPCUInt4(s);
    if (!n || *n > s.Remaining() / 2) return std::nullopt;
    return s.readUnicodeStringLen(*n);
}

void EncodeRegisterClientCmd(TQelStream& s, const TIPCRegisterClientCmd& m) {
    s.appendAsciiString(m.name);
    if (m.path) s.appendAsciiString(*m.path);
}

std::optional<TIPCRegisterClientCmd> DecodeRegisterClientCmd(TQelStream& s) {
    TIPCRegisterClientCmd m;
    auto name = ReadIPCString(s);
    if (!name) return std::nullopt;
    m.name = std::move(*name);
    if (s.Remaining() > 0) {
        auto path = ReadIPCString(s);
        if (!path) return std::nullopt;
        m.path = std::move(*path);
    }
    return m;
}

void EncodeRegisterClientAck(TQelStream& s, const TIPCRegisterClientAck& m) {
    s.appendBool(m.registered);
    s.appendAsciiString(m.workingDirectory);
    if (!m.server) return;
    s.appendAsciiString(m.server->host);
    s.appendUInt31(m.server->port);
    s.appendUnicodeString(m.server->userName);
    s.appendUnicodeString(m.server->password);
    s.appendUInt31(m.server->operationMode);
    if (m.applicationDirectory) s.appendAsciiString(*m.applicationDirectory);
}

std::optional<TIPCRegisterClientAck> DecodeRegisterClientAck(TQelStream& s) {
    TIPCRegisterClientAck m;
    auto flag = ReadIPCBool(s);
    auto dir = flag ? ReadIPCString(s) : std::nullopt;
    if (!dir) return std::nullopt;
    m.registered = *flag;
    m.workingDirectory = std::move(*dir);
    if (s.Remaining() == 0) return m;
    TIPCServerAddress a;
    auto host = ReadIPCString(s);
    auto port = host ? ReadIPCUInt4(s) : std::nullopt;
    auto user = port ? ReadIPCUnicode(s) : std::nullopt;
    auto pass = user ? ReadIPCUnicode(s) : std::nullopt;
    auto mode = pass ? ReadIPCUInt4(s) : std::nullopt;
    if (!mode) return std::nullopt;
    a.host = std::move(*host);
    a.port = *port;
    a.userName = std::move(*user);
    a.password = std::move(*pass);
    a.operationMode = static_cast<std::uint8_t>(*mode & 0xFF);
    m.server = std::move(a);
    if (s.Remaining() == 0) return m;
    auto app = ReadIPCString(s);
    if (!app) return std::nullopt;
    m.applicationDirectory = std::move(*app);
    return m;
}

void EncodeForward(TQelStream& s, const TIPCForward& m) {
    s.appendAsciiString(m.clientName);
    s.appendUInt4(m.tranNo, true);
    if (!m.payload.empty()) s.Write(m.payload.data(), m.payload.size());
}

std::optional<TIPCForward> DecodeForward(TQelStream& s) {
    TIPCForward m;
    auto name = ReadIPCString(s);
    auto tran = name ? ReadIPCUInt4(s) : std::nullopt;
    if (!tran) return std::nullopt;
    m.clientName = std::move(*name);
    m.tranNo = *tran;
    m.payload.resize(s.Remaining());
    s.Read(m.payload.data(), m.payload.size());
    return m;
}

void EncodeClientList(TQelStream& s, const std::vector<std::string>& names) {
    s.appendUInt4(static_cast<std::uint32_t>(names.size()), true);
    for (const auto& n : names) s.appendAsciiString(n);
}

std::optional<std::vector<std::string>> DecodeClientList(TQelStream& s) {
    auto count = ReadIPCUInt4(s);
    // Every name takes at least its 4-byte length.
    if (!count || *count > ipcmsg::kMaxNames || *count > s.Remaining() / 4) return std::nullopt;
    std::vector<std::string> names;
    names.reserve(*count);
    for (std::uint32_t i = 0; i < *count; ++i) {
        auto n = ReadIPCString(s);
        if (!n) return std::nullopt;
        names.push_back(std::move(*n));
    }
    return names;
}

void EncodeQueryServerAck(TQelStream& s, std::u16string_view name, std::u16string_view version) {
    s.appendUnicodeString(name);
    s.appendUnicodeString(version);
}

// ---- registration names ----------------------------------------------------

bool SameClientName(std::string_view a, std::string_view b) { return text::same(a, b); }

std::string UniqueClientName(std::string_view name, const std::vector<std::string>& taken,
                             const std::function<unsigned()>& digit) {
    auto isTaken = [&](const std::string& n) {
        return std::any_of(taken.begin(), taken.end(),
                           [&](const std::string& t) { return SameClientName(t, n); });
    };
    std::string result(name);
    if (!isTaken(result)) return result;
    result += '_';
    do {
        result += static_cast<char>('0' + digit() % 9);
    } while (isTaken(result));
    return result;
}

}  // namespace quorvel
