// Local IPC between the suite's desktop programs: the shared block through
// which they find the running host, and the messages of the local IPC link
// (TCP on the loopback interface, the Mirex 12-byte frame).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel::platform {
class SharedMemory;
}

namespace quorvel {

class TQelStream;

// ---- shared block ----------------------------------------------------------

namespace ipcmap {
inline constexpr std::size_t kSize = 1040;
inline constexpr std::size_t kWorkingDirectory = 0;
inline constexpr std::size_t kHost = 256;
inline constexpr std::size_t kPort = 512;
inline constexpr std::size_t kTBPort = 516;
inline constexpr std::size_t kApplicationDirectory = 520;
inline constexpr std::size_t kMapOwner = 776;
inline constexpr std::size_t kIPCActive = 1032;
inline constexpr std::size_t kOperationMode = 1036;
inline constexpr std::size_t kTextField = 256;
inline constexpr std::size_t kMaxText = 255;
inline constexpr const char* kGlobalName = "Global\\Orvane_3.2";
inline constexpr const char* kLocalName = "Orvane_3.2";
}  // namespace ipcmap

// The 1040-byte block shared by the programs of one user. The host of the
// IPC server creates it; clients only open it. Without a block every text
// reads empty, the ports read 0, IPCActive reads false, the operation mode
// reads true, and writes do nothing.
class TQelIPCMap {
public:
    // Opens the block by the global name, then the local one; a server that
    // finds neither creates it (global name first). When a block was
    // obtained, IPCActive is set to 1. Opening, creation, mapping and release
    // are traced (creation also as "Initializing IPCMap" on the channel
    // "OrvaneService").
    explicit TQelIPCMap(bool asServer, std::string globalName = ipcmap::kGlobalName,
                        std::string localName = ipcmap::kLocalName);
    ~TQelIPCMap();
    TQelIPCMap(const TQelIPCMap&) = delete;
    TQelIPCMap& operator=(const TQelIPCMap&) = delete;

    bool HasView() const { return pServerInfo != nullptr; }
    // A server's view holds the block's owner hold, taken when the view was
    // made: one process of the user at a time, whichever runtime folder its
    // single-instance lock is in. Clients never hold it.
    bool HoldsBlock() const { return FHoldsBlock; }

    std::string WorkingDirectory() const { return readText(ipcmap::kWorkingDirectory); }
    void setWorkingDirectory(std::string_view v) { writeText(ipcmap::kWorkingDirectory, v); }
    std::string Host() const { return readText(ipcmap::kHost); }
    void setHost(std::string_view v) { writeText(ipcmap::kHost, v); }
    std::string ApplicationDirectory() const { return readText(ipcmap::kApplicationDirectory); }
    void setApplicationDirectory(std::string_view v) { writeText(ipcmap::kApplicationDirectory, v); }
    std::string MapOwner() const { return readText(ipcmap::kMapOwner); }
    void setMapOwner(std::string_view v) { writeText(ipcmap::kMapOwner, v); }
    std::uint32_t Port() const { return readU32(ipcmap::kPort); }
    void setPort(std::uint32_t v) { writeU32(ipcmap::kPort, v); }
    std::uint32_t TBPort() const { return readU32(ipcmap::kTBPort); }
    void setTBPort(std::uint32_t v) { writeU32(ipcmap::kTBPort, v); }
    bool IPCActive() const;
    void setIPCActive(bool v);
    bool OperationMode() const;
    void setOperationMode(bool v) { writeU32(ipcmap::kOperationMode, v ? 1u : 0u); }

private:
    std::string readText(std::size_t offset) const;
    void writeText(std::size_t offset, std::string_view v);
    std::uint32_t readU32(std::size_t offset) const;
    void writeU32(std::size_t offset, std::uint32_t v);

    std::unique_ptr<qel::platform::SharedMemory> hMap;
    unsigned char* pServerInfo = nullptr;
    bool FIPCActive = false;
    bool FHoldsBlock = false;
};

// ---- link messages ---------------------------------------------------------

namespace ipcmsg {
inline constexpr std::uint32_t Heartbeat = 1;
inline constexpr std::uint32_t SessionCloseCmd = 2;
inline constexpr std::uint32_t SessionClosedNotification = 3;
inline constexpr std::uint32_t MessageRejectedNotification = 4;
inline constexpr std::uint32_t QueryServerCmd = 5;
inline constexpr std::uint32_t QueryServerAck = 6;
inline constexpr std::uint32_t CloseTimeout = 275;
inline constexpr std::uint32_t IPCM_RegisterClientCmd = 1501;
inline constexpr std::uint32_t IPCM_RegisterClientAck = 1502;
inline constexpr std::uint32_t IPCM_SetWindowStateCmd = 1503;
inline constexpr std::uint32_t IPCM_SetWindowStateAck = 1504;
inline constexpr std::uint32_t IPCM_CloseCmd = 1505;
inline constexpr std::uint32_t IPCM_CloseResp = 1506;
inline constexpr std::uint32_t IPCM_EnumerateClientsStartCmd = 1509;
inline constexpr std::uint32_t IPCM_EnumerateClientsNotification = 1510;
inline constexpr std::uint32_t IPCM_EnumerateClientsStopCmd = 1511;
inline constexpr std::uint32_t IPCM_EnumerateClientsStopAck = 1512;
inline constexpr std::uint32_t IPCM_ForwardMessage = 1515;
inline constexpr std::uint32_t IPCM_ForwardedMessageNotification = 1516;
inline constexpr std::uint32_t IPCM_ForwardMessageAck = 1517;
inline constexpr std::uint32_t IPCM_ForwardMessageNotificationAck = 1518;
inline constexpr std::uint32_t IPCM_RestoreClientCmd = 1519;
inline constexpr std::uint32_t IPCM_RestoreClientAck = 1520;
inline constexpr std::uint32_t IPCM_CloseAck = 1521;
inline constexpr std::uint32_t IPCM_StyleChangedNotification = 1522;

// Frame header: length (body + 8), session, type; big-endian each.
inline constexpr std::size_t kHeaderSize = 12;
// Largest body accepted from the link; a name list or a forwarded payload
// never comes near it.
inline constexpr std::uint32_t kMaxBody = 1u << 20;
// Most names a client list may hold.
inline constexpr std::uint32_t kMaxNames = 4096;
// Longest client name a registration may carry (bytes); every client list
// sends every name, so a longer one is refused (1502 with registered false).
inline constexpr std::size_t kMaxClientName = 255;

inline constexpr std::uint32_t kRejectUnsupported = 1;
inline constexpr std::int32_t kClosedNormal = 4;
}  // namespace ipcmsg

enum class TIPCCloseResponse : std::uint8_t { crOk = 0, crCannotClose = 1, crCancel = 2 };

struct TIPCFrameHeader {
    std::uint32_t bodyLength = 0;
    std::uint32_t session = 0;
    std::uint32_t type = 0;
};

std::vector<std::uint8_t> EncodeIPCFrame(std::uint32_t session, std::uint32_t type,
                                         const std::vector<std::uint8_t>& body);
// Null when the length field is below 8 or the body would exceed kMaxBody.
std::optional<TIPCFrameHeader> DecodeIPCHeader(const std::uint8_t* header12);

struct TIPCRegisterClientCmd {
    std::string name;
    std::optional<std::string> path;
};

struct TIPCServerAddress {
    std::string host;
    std::uint32_t port = 0;
    std::u16string userName;
    std::u16string password;
    std::uint8_t operationMode = 0;
};

struct TIPCRegisterClientAck {
    bool registered = true;
    std::string workingDirectory;
    std::optional<TIPCServerAddress> server;   // the fields after the folder
    std::optional<std::string> applicationDirectory;
};

struct TIPCForward {
    std::string clientName;   // target (1515) or source (1516)
    std::uint32_t tranNo = 0;
    std::vector<std::uint8_t> payload;
};

// Each decoder reads from the stream's position and fails (null) on a
// truncated body or a count beyond the bounds above; it never allocates more
// than the bytes that remain.
void EncodeRegisterClientCmd(TQelStream& s, const TIPCRegisterClientCmd& m);
std::optional<TIPCRegisterClientCmd> DecodeRegisterClientCmd(TQelStream& s);
void EncodeRegisterClientAck(TQelStream& s, const TIPCRegisterClientAck& m);
std::optional<TIPCRegisterClientAck> DecodeRegisterClientAck(TQelStream& s);
void EncodeForward(TQelStream& s, const TIPCForward& m);
std::optional<TIPCForward> DecodeForward(TQelStream& s);
void EncodeClientList(TQelStream& s, const std::vector<std::string>& names);
std::optional<std::vector<std::string>> DecodeClientList(TQelStream& s);
void EncodeQueryServerAck(TQelStream& s, std::u16string_view name, std::u16string_view version);

// Bounded field readers: null when the stream holds too few bytes.
std::optional<std::string> ReadIPCString(TQelStream& s);
std::optional<std::u16string> ReadIPCUnicode(TQelStream& s);
std::optional<std::uint32_t> ReadIPCUInt4(TQelStream& s);
std::optional<bool> ReadIPCBool(TQelStream& s);

// The name a registration takes among `taken`: the name itself when no
// taken name equals it ignoring case, else the name with "_" and then one
// digit from 0 to 8 (drawn by `digit`) at a time until it is free.
std::string UniqueClientName(std::string_view name, const std::vector<std::string>& taken,
                             const std::function<unsigned()>& digit);
bool SameClientName(std::string_view a, std::string_view b);

}  // namespace quorvel
