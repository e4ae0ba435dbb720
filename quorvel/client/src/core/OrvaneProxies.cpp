#include "quorvel/client/OrvaneProxies.h"

#include "ProxyWire.h"

namespace quorvel {

void ReadTransResp(TQelMsg* msg, std::uint32_t& transNum, std::uint32_t& respCode) {
    transNum = msg->readUInt4(true);
    respCode = msg->readUInt4(true);
}

void ReadTransBool(TQelMsg* msg, std::uint32_t& transNum, bool& value) {
    transNum = msg->readUInt4(true);
    value = msg->readBool();
}

namespace {

using wire::Asc;
using wire::B1;
using wire::build;
using wire::I8;
using wire::U31;
using wire::Uni;
using wire::W2;

// The one little-endian field of the protocol (the challenge logon's token).
struct U4Host {
    std::uint32_t v;
    void put(TQelStream& s) const { s.appendUInt4(v, false); }
};

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace

TQelOrvaneProxy* TQelOrvaneProxy::Create_via_clone(TQelOrvaneProxy* serverProxy) {
    auto* p = new TQelOrvaneProxy();
    p->openSession(serverProxy->Router());
    serverProxy->CloneSessionCmd(p->SessionNumber());
    return p;
}

// ---- handlers ---------------------------------------------------------------

void TQelOrvaneProxy::doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg* msg) {
    if (OnMessageRejectedNotification) OnMessageRejectedNotification(msg, Code, reason);
}

void TQelOrvaneProxy::doSessionClosed(std::uint32_t Code, const std::string& reason) {
    if (OnSessionClosedNotification) OnSessionClosedNotification(Code, reason);
}

void TQelOrvaneProxy::doQueryServerResponse(const std::u16string& serverName,
                                            const std::u16string& releaseVersion) {
    if (OnQueryServerResponse) OnQueryServerResponse(serverName, releaseVersion);
}

void TQelOrvaneProxy::doLogonExChallenge(std::uint32_t transNum, TQelMsg* msg) {
    if (!OnLogonExChallenge) return;
    const std::uint32_t serverToken = msg->readUInt4(false);
    std::vector<std::uint8_t> digest(16);
    msg->readByteArray(digest.data(), digest.size());
    OnLogonExChallenge(transNum, serverToken, digest);
}

void TQelOrvaneProxy::doOpenDeviceSessionByIdAck(std::uint32_t transNum) {
    if (OnOpenDeviceSessionByIdAck) OnOpenDeviceSessionByIdAck(transNum);
}

#define QEL_PROXY_CLASS TQelOrvaneProxy
QEL_ORVANE_REPLIES(QEL_PROXY_DEFINE_HANDLER)
#undef QEL_PROXY_CLASS

// ---- dispatch ---------------------------------------------------------------

namespace {

// Leading fields of the reply kinds only the server session has; the
// others are shared with the other session proxies.
using wire::decodeANN;
using wire::decodeDEF;
using wire::decodeDEFMSG;
using wire::decodeTRANS;
using wire::decodeTRANSMSG;

template <class H>
void decodeDEF1(TQelMsg* m, H h) {
    h(m->readUInt4(true), 0u);
}
template <class H>
void decodeDEFSET(TQelMsg* m, H h) {
    decodeDEFMSG(m, h);
}
template <class H>
void decodeMSG(TQelMsg* m, H h) {
    h(m);
}
template <class H>
void decodeLOGON(TQelMsg* m, H h) {
    std::uint32_t t;
    bool status;
    ReadTransBool(m, t, status);
    const bool admin = m->cmpEnd() < 0 ? m->readBool() : false;
    h(t, status, admin);
}
template <class H>
void decodeLOGADV(TQelMsg* m, H h) {
    std::uint32_t t;
    bool more;
    ReadTransBool(m, t, more);
    h(t, more, m);
}
template <class H>
void decodeOPENSES(TQelMsg* m, H h) {
    std::uint32_t t, r;
    ReadTransResp(m, t, r);
    const std::uint32_t ses = m->readUInt31();
    h(t, r, ses);
}

}  // namespace

bool TQelOrvaneProxy::onMessage(TQelMsg* msg) {
    switch (msg->msgType) {
        QEL_ORVANE_REPLIES(QEL_PROXY_DISPATCH_CASE)
    case 930:
        decodeLOGON(msg, [this](auto... a) { this->doLogonAck(a...); });
        return true;
    case 928:
        doLogonExChallenge(msg->readUInt4(true), msg);
        return true;
    default:
        return TQelProxy::onMessage(msg);
    }
}

// ---- commands ---------------------------------------------------------------

void TQelOrvaneProxy::CloneSessionCmd(std::uint32_t newSesNum) { sendMsg(build(127, U31{newSesNum})); }

void TQelOrvaneProxy::LogOnCmd(std::uint32_t transNum, std::u16string_view acct,
                               std::u16string_view passwd, std::u16string_view client) {
    sendMsg(build(124, U31{transNum}, Uni{acct}, Uni{passwd}, Uni{client}));
}

void TQelOrvaneProxy::LogonExStartCmd(std::uint32_t transNum, std::u16string_view accountName,
                                      std::u16string_view applicationName) {
    sendMsg(build(927, U31{transNum}, Uni{accountName}, Uni{applicationName}));
}

void TQelOrvaneProxy::LogonExResponse(std::uint32_t transNum, std::u16string_view accountName,
                                      std::uint32_t clientToken,
                                      const std::array<std::uint8_t, 16>& digest) {
    TQelMsg* m = build(929, U31{transNum}, Uni{accountName}, U4Host{clientToken});
    m->appendByteArray(digest.data(), static_cast<std::uint32_t>(digest.size()));
    sendMsg(m);
}

void TQelOrvaneProxy::OpenDeviceSessionCmd(std::u16string_view DevName, std::uint32_t newSessNum) {
    sendMsg(build(114, Uni{DevName}, U31{newSessNum}));
}

void TQelOrvaneProxy::OpenDeviceSessionByIdCmd(std::uint32_t transNum, std::uint32_t DevObjID,
                                               std::uint32_t newSessNum) {
    sendMsg(build(905, U31{transNum}, U31{DevObjID}, U31{newSessNum}));
}

void TQelOrvaneProxy::OpenDataBrokerSessionCmd(std::uint32_t transNum, std::uint32_t brokerId,
                                               std::uint32_t newSesNum) {
    sendMsg(build(149, U31{transNum}, U31{brokerId}, U31{newSesNum}));
}

void TQelOrvaneProxy::OpenActiveDataBrokerSessionCmd(std::uint32_t transNum,
                                                     std::u16string_view devName,
                                                     std::uint32_t newSesNum) {
    sendMsg(build(151, U31{transNum}, Uni{devName}, U31{newSesNum}));
}

void TQelOrvaneProxy::OpenTrellanRouterSessionCmd(std::uint32_t transNum,
                                                  std::uint16_t RouterTrellanAddress,
                                                  std::uint32_t newSessNum) {
    sendMsg(build(182, U31{transNum}, W2{RouterTrellanAddress}, U31{newSessNum}));
}

void TQelOrvaneProxy::OpenNamedTrellanRouterSessionCommand(std::uint32_t transNum,
                                                           std::u16string_view Name,
                                                           std::uint32_t newSessNum) {
    sendMsg(build(197, U31{transNum}, Uni{Name}, U31{newSessNum}));
}

void TQelOrvaneProxy::OpenSecuritySessionCmd(std::uint32_t transNum, std::uint32_t sesNum) {
    sendMsg(build(187, U31{transNum}, U31{sesNum}));
}

void TQelOrvaneProxy::OpenTasksSessionCmd(std::uint32_t transNum, std::uint32_t sesNum) {
    sendMsg(build(943, U31{transNum}, U31{sesNum}));
}

void TQelOrvaneProxy::GetSettingsCmd() { sendMsg(build(101)); }

void TQelOrvaneProxy::SetSettingsCmd(std::uint32_t transNum, const TQelStream& settings) {
    sendMsg(build(103, U31{transNum}, wire::Raw{settings}));
}

void TQelOrvaneProxy::ListDeviceDefaultSettingsCmd(std::uint32_t transNum,
                                                   const Uint31Array& deviceTypes) {
    TQelMsg* m = build(185, U31{transNum});
    m->appendUint31Array(deviceTypes);
    sendMsg(m);
}

void TQelOrvaneProxy::EnumerateNetworkMapCmd() { sendMsg(build(104)); }

void TQelOrvaneProxy::AddDeviceCmd(std::uint32_t transNum, std::uint32_t netMapVersion,
                                   std::u16string_view anchorName, std::uint32_t anchorCode,
                                   TOvsDevType devtype, std::u16string_view name) {
    const auto code = static_cast<std::uint32_t>(TOrvaneDevice::DevTypeToInt(devtype));
    sendMsg(build(106, U31{transNum}, U31{netMapVersion}, Uni{anchorName}, U31{anchorCode}, U31{code},
                  Uni{name}));
}

void TQelOrvaneProxy::RenameDeviceCmd(std::uint32_t transNum, std::uint32_t netMapVersion,
                                      std::u16string_view DevName, std::u16string_view NewName) {
    sendMsg(build(110, U31{transNum}, U31{netMapVersion}, Uni{DevName}, Uni{NewName}));
}

void TQelOrvaneProxy::DeleteBranchCmd(std::uint32_t transNum, std::uint32_t netMapVersion,
                                      std::u16string_view DevName) {
    sendMsg(build(112, U31{transNum}, U31{netMapVersion}, Uni{DevName}));
}

void TQelOrvaneProxy::MoveBranchCmd(std::uint32_t transNum, std::uint32_t netMapVersion,
                                    std::u16string_view DevName, std::u16string_view AnchorName,
                                    std::uint32_t anchorCode) {
    sendMsg(build(119, U31{transNum}, U31{netMapVersion}, Uni{DevName}, Uni{AnchorName},
                  U31{anchorCode}));
}

void TQelOrvaneProxy::DescribeDeviceRelationsCmd(std::uint32_t transNum) {
    sendMsg(build(153, U31{transNum}));
}

void TQelOrvaneProxy::DescribeDeviceRelationsCmd(std::uint32_t transNum, bool sendSlotInfo) {
    sendMsg(build(153, U31{transNum}, B1{sendSlotInfo}));
}

void TQelOrvaneProxy::LogAdviseStartCmd(std::uint32_t transNum, std::uint32_t logId,
                                        std::uint32_t maxRecs, std::uint32_t backupcnt,
                                        bool showAtEnd) {
    sendMsg(build(115, U31{transNum}, U31{logId}, U31{maxRecs}, U31{backupcnt}, B1{showAtEnd}));
}

void TQelOrvaneProxy::AddLogMessageCmd(std::uint32_t transNum, std::uint32_t logId,
                                       std::int64_t recDate, std::string_view msgStr) {
    sendMsg(build(140, U31{transNum}, U31{logId}, I8{recDate}, Asc{msgStr}));
}

void TQelOrvaneProxy::ZipLogFilesCmd(std::uint32_t transNum, std::string_view Filename) {
    sendMsg(build(921, U31{transNum}, Asc{Filename}));
}

void TQelOrvaneProxy::ModemGetInformationCmd(std::uint32_t transNum, std::u16string_view typeName) {
    sendMsg(build(130, U31{transNum}, Uni{typeName}));
}

void TQelOrvaneProxy::ModemChangeCmd(std::uint32_t transNum, std::u16string_view modemTypeName,
                                     std::string_view reset, std::string_view init) {
    sendMsg(build(132, U31{transNum}, Uni{modemTypeName}, Asc{reset}, Asc{init}));
}

void TQelOrvaneProxy::ModemAddCmd(std::uint32_t transNum, std::u16string_view modemTypeName,
                                  std::string_view reset, std::string_view init) {
    sendMsg(build(135, U31{transNum}, Uni{modemTypeName}, Asc{reset}, Asc{init}));
}

void TQelOrvaneProxy::ModemDeleteCmd(std::uint32_t transNum, std::u16string_view typeName) {
    sendMsg(build(137, U31{transNum}, Uni{typeName}));
}

void TQelOrvaneProxy::TranslateDialingStringCmd(std::uint32_t transNum, std::string_view LineName,
                                                std::uint32_t CountryCode,
                                                std::string_view AreaCode,
                                                std::string_view PhoneNumber) {
    sendMsg(build(175, U31{transNum}, Asc{LineName}, U31{CountryCode}, Asc{AreaCode},
                  Asc{PhoneNumber}));
}

void TQelOrvaneProxy::ListComPortsCmd(std::uint32_t transNum, bool sendFriendlyNames) {
    TQelMsg* m = TQelMsg::createMsg(190);
    m->appendUInt4(transNum, true);
    m->appendBool(sendFriendlyNames);
    sendMsg(m);
}

void TQelOrvaneProxy::ListDirectoryFilesCmd(std::uint32_t transNum, std::string_view path,
                                            bool listPathParent) {
    sendMsg(build(909, U31{transNum}, Asc{path}, B1{listPathParent}));
}

void TQelOrvaneProxy::CreateDirectoryCmd(std::uint32_t transNum, std::string_view path) {
    sendMsg(build(911, U31{transNum}, Asc{path}));
}

void TQelOrvaneProxy::CreateBackupFileCmd(std::uint32_t transNum, std::string_view Filename,
                                          std::string_view AddedFileNames,
                                          bool includeBrokerTables) {
    const auto names = splitLines(AddedFileNames);
    TQelMsg* m = build(915, U31{transNum}, Asc{Filename}, B1{includeBrokerTables},
                       U31{static_cast<std::uint32_t>(names.size())});
    for (auto n : names) m->appendAsciiString(n);
    sendMsg(m);
}

void TQelOrvaneProxy::RestoreSnapshotCmd(std::uint32_t transNum, std::string_view Filename,
                                         bool ClearBeforeRestore) {
    sendMsg(build(917, U31{transNum}, Asc{Filename}, B1{ClearBeforeRestore}));
}

void TQelOrvaneProxy::RetrieveFileCmd(std::uint32_t transNum, std::string_view fileName) {
    sendMsg(build(923, U31{transNum}, Asc{fileName}));
}

void TQelOrvaneProxy::RetrieveFileContinueCmd(std::uint32_t transNum, bool stop) {
    sendMsg(build(925, U31{transNum}, B1{stop}));
}

void TQelOrvaneProxy::MonitorViewStartCmd(std::uint32_t transNum, std::uint32_t viewId) {
    sendMsg(build(949, U31{transNum}, U31{viewId}));
}

void TQelOrvaneProxy::AddViewCmd(std::uint32_t transNum, std::string_view viewDescXML) {
    sendMsg(build(953, U31{transNum}, Asc{viewDescXML}));
}

void TQelOrvaneProxy::ChangeViewCmd(std::uint32_t transNum, std::uint32_t viewId,
                                    std::string_view viewDescXML) {
    sendMsg(build(955, U31{transNum}, U31{viewId}, Asc{viewDescXML}));
}

void TQelOrvaneProxy::RemoveViewCmd(std::uint32_t transNum, std::uint32_t viewId) {
    sendMsg(build(957, U31{transNum}, U31{viewId}));
}

void TQelOrvaneProxy::EnumerateViewMapStartCmd(std::uint32_t transNum, std::uint32_t viewID,
                                               std::uint32_t viewOption) {
    sendMsg(build(959, U31{transNum}, U31{viewID}, U31{viewOption}));
}

void TQelOrvaneProxy::UDPDiscoverStartCmd(std::uint32_t transNum, std::uint16_t devicePort,
                                          std::uint16_t deviceMask) {
    sendMsg(build(965, U31{transNum}, W2{devicePort}, W2{deviceMask}));
}

#define QEL_DEFINE_TRANS_COMMAND(Name, Type) \
    void TQelOrvaneProxy::Name(std::uint32_t transNum) { sendMsg(build(Type, U31{transNum})); }
QEL_ORVANE_TRANS_COMMANDS(QEL_DEFINE_TRANS_COMMAND)
#undef QEL_DEFINE_TRANS_COMMAND

}  // namespace quorvel
