#include "quorvel/client/OrvaneDeviceProxy.h"

#include "../core/ProxyWire.h"

#include <charconv>

namespace quorvel {

using namespace wire;

void TQelOrvaneDeviceProxy::checkServer(TQelOrvaneProxy* serverProxy) {
    if (!serverProxy)
        throw ELgrDeviceProxy("Failed to create the device proxy. Server proxy does not exist");
    if (!serverProxy->isConnected())
        throw ELgrDeviceProxy("Failed to create the device proxy. Server proxy is not connected");
}

TQelOrvaneDeviceProxy::TQelOrvaneDeviceProxy(TQelOrvaneProxy* serverProxy,
                                             std::u16string_view devName, TOvsDevType devType)
    : DevType(devType) {
    checkServer(serverProxy);
    DevName = devName;
    openSession(serverProxy->Router());
    serverProxy->OpenDeviceSessionCmd(devName, SessionNumber());
}

TQelOrvaneDeviceProxy::TQelOrvaneDeviceProxy(TQelOrvaneProxy* serverProxy, std::uint32_t transNum,
                                             std::uint32_t DevObjID, TOvsDevType devType)
    : DevType(devType) {
    checkServer(serverProxy);
    openSession(serverProxy->Router());
    serverProxy->OpenDeviceSessionByIdCmd(transNum, DevObjID, SessionNumber());
}

// ---- handlers ---------------------------------------------------------------

void TQelOrvaneDeviceProxy::doMessageRejected(std::uint32_t Code, const std::string& reason,
                                              TQelMsg* msg) {
    if (OnMessageRejectedNotification) OnMessageRejectedNotification(msg, Code, reason);
}

void TQelOrvaneDeviceProxy::doSessionClosed(std::uint32_t Code, const std::string& reason) {
    if (OnSessionClosedNotification) OnSessionClosedNotification(Code, reason);
}

void TQelOrvaneDeviceProxy::doQueryServerResponse(const std::u16string& serverName,
                                                  const std::u16string& releaseVersion) {
    if (OnQueryServerResponse) OnQueryServerResponse(serverName, releaseVersion);
}

#define QEL_PROXY_CLASS TQelOrvaneDeviceProxy
QEL_DEVICE_REPLIES(QEL_PROXY_DEFINE_HANDLER)
#undef QEL_PROXY_CLASS

bool TQelOrvaneDeviceProxy::onMessage(TQelMsg* msg) {
    switch (msg->msgType) {
        QEL_DEVICE_REPLIES(QEL_PROXY_DISPATCH_CASE)
    case 1022:  // the extended clone's acknowledgement
        decodeDEFMSG(msg, [this](auto... a) { this->doTableAreaCloneAck(a...); });
        return true;
    default:
        return TQelProxy::onMessage(msg);
    }
}

// ---- commands ---------------------------------------------------------------

#define QEL_DEFINE_TRANS_COMMAND(Name, Type) \
    void TQelOrvaneDeviceProxy::Name(std::uint32_t transNum) { sendMsg(build(Type, U31{transNum})); }
QEL_DEVICE_TRANS_COMMANDS(QEL_DEFINE_TRANS_COMMAND)
#undef QEL_DEFINE_TRANS_COMMAND

void TQelOrvaneDeviceProxy::SettingsEnumerateStartCmd(std::uint32_t transNum, bool sendOverrides,
                                                      bool SendStatus) {
    TQelMsg* m = build(304, U31{transNum}, B1{sendOverrides});
    if (SendStatus) m->appendBool(true);
    sendMsg(m);
}

void TQelOrvaneDeviceProxy::SetSettingsCmd(std::uint32_t transNum, const TQelStream& settings) {
    sendMsg(build(203, U31{transNum}, Raw{settings}));
}

void TQelOrvaneDeviceProxy::OverrideSettingsStartCmd(std::uint32_t transNum,
                                                     const TQelStream& settings) {
    sendMsg(build(287, U31{transNum}, Raw{settings}));
}

void TQelOrvaneDeviceProxy::ManageCommResourceStartCmd(std::uint32_t transNum,
                                                       std::uint32_t priority) {
    sendMsg(build(356, U31{transNum}, U31{priority}));
}

void TQelOrvaneDeviceProxy::ConnectionManagementStartCmd(std::uint32_t transNum,
                                                         std::uint32_t priority, bool keepOpen,
                                                         bool forceOpen) {
    sendMsg(build(273, U31{transNum}, U31{priority}, B1{keepOpen}, B1{forceOpen}));
}

void TQelOrvaneDeviceProxy::ClockSetCmd(std::uint32_t transNum, std::int64_t LgrTime) {
    TQelMsg* m = build(206, U31{transNum});
    if (LgrTime != 0) m->appendInt8(LgrTime);
    sendMsg(m);
}

void TQelOrvaneDeviceProxy::ProgramFileSendCmd(std::uint32_t transNum, bool isLastFrag,
                                               const TQelStream& frag, bool abort,
                                               std::string_view progName, std::uint8_t compileOpts,
                                               bool extended) {
    sendMsg(build(232, U31{transNum}, B1{isLastFrag}, Arr{frag}, B1{abort}, Asc{progName},
                  Byte{compileOpts}, B1{extended}));
}

void TQelOrvaneDeviceProxy::ProgramFileAssociateStartCmd(std::uint32_t transNum,
                                                         std::string_view progFile,
                                                         bool onlyForLabels) {
    sendMsg(build(335, U31{transNum}, Asc{progFile}, B1{onlyForLabels}));
}

void TQelOrvaneDeviceProxy::ProgramFileAssociateSendCmd(std::uint32_t transNum, bool isLastFrag,
                                                        const TQelStream& frag) {
    sendMsg(build(337, U31{transNum}, B1{isLastFrag}, Arr{frag}));
}

void TQelOrvaneDeviceProxy::ProgramFileReceiveCmd(std::uint32_t transNum, bool useCache,
                                                  std::uint32_t maxChunkSize) {
    sendMsg(build(235, U31{transNum}, B1{useCache}, U31{maxChunkSize}));
}

void TQelOrvaneDeviceProxy::ProgramFileReceiveContinueCmd(std::uint32_t transNum, bool abort) {
    sendMsg(build(237, U31{transNum}, B1{abort}));
}

void TQelOrvaneDeviceProxy::GetLoggerTableDefinitionsCmd(std::uint32_t transNum,
                                                         std::uint32_t action) {
    sendMsg(build(252, U31{transNum}, U31{action}));
}

void TQelOrvaneDeviceProxy::CollectScheduleResetCmd(std::uint32_t transNum, bool startNow) {
    sendMsg(build(352, U31{transNum}, B1{startNow}));
}

void TQelOrvaneDeviceProxy::ManualPollCmd(std::uint32_t transNum, bool sendStatus) {
    sendMsg(build(230, U31{transNum}, B1{sendStatus}));
}

void TQelOrvaneDeviceProxy::LoggerQueryStartCmd(std::uint32_t transNum,
                                                std::u16string_view tableName,
                                                std::uint32_t queryMode, std::int64_t beginDate,
                                                std::int64_t endDate, std::uint32_t numRecs,
                                                std::uint32_t beginRecNum, std::uint32_t endRecNum,
                                                bool useTable) {
    sendMsg(build(310, U31{transNum}, Uni{tableName}, U31{queryMode}, I8{beginDate}, I8{endDate},
                  U31{numRecs}, U31{beginRecNum}, U31{endRecNum}, B1{useTable}));
}

void TQelOrvaneDeviceProxy::ManualQueryCmd(std::uint32_t transNum, std::uint32_t queryMode,
                                           std::u16string_view tableName, const TQelStream& rest) {
    sendMsg(build(246, U31{transNum}, U31{queryMode}, Uni{tableName}, Raw{rest}));
}

void TQelOrvaneDeviceProxy::SetvariableCmd(std::uint32_t transNum, std::u16string_view tableName,
                                           std::u16string_view colName, std::uint32_t dataType,
                                           const TQelStream& IdxValues) {
    sendMsg(build(276, U31{transNum}, Uni{tableName}, Uni{colName}, U31{dataType}, Raw{IdxValues}));
}

namespace {

// Comma-separated subscripts: every piece before a comma counts, the piece
// after the last comma only when not empty; a piece that is no decimal
// integer counts as 1.
std::vector<std::uint32_t> subscripts(std::string_view text) {
    std::vector<std::uint32_t> out;
    auto value = [](std::string_view piece) -> std::uint32_t {
        std::int32_t v = 0;
        const char* b = piece.data();
        const char* e = b + piece.size();
        if (b != e && *b == '+') ++b;
        auto [p, ec] = std::from_chars(b, e, v);
        if (piece.empty() || ec != std::errc() || p != e) return 1;
        return static_cast<std::uint32_t>(v);
    };
    std::size_t start = 0;
    for (std::size_t comma; (comma = text.find(',', start)) != std::string_view::npos;
         start = comma + 1)
        out.push_back(value(text.substr(start, comma - start)));
    if (start < text.size()) out.push_back(value(text.substr(start)));
    return out;
}

std::string drivePath(std::string_view device, std::string_view fileName) {
    std::string s(device);
    s += ':';
    s += fileName;
    return s;
}

}  // namespace

void TQelOrvaneDeviceProxy::GetVariableCmd(std::uint32_t transNum, std::u16string_view tableName,
                                           std::u16string_view colName,
                                           std::string_view arrayIndex, std::uint32_t swath) {
    TQelMsg* m = build(1010, U31{transNum}, Uni{tableName}, Uni{colName});
    const auto subs = subscripts(arrayIndex);
    m->appendUInt4(static_cast<std::uint32_t>(subs.size()), true);
    for (std::uint32_t s : subs) m->appendUInt31(s);
    m->appendUInt31(swath);
    sendMsg(m);
}

void TQelOrvaneDeviceProxy::TogglePortOrFlagCmd(std::uint32_t transNum, std::u16string_view column,
                                                std::uint32_t arrayIndex) {
    sendMsg(build(339, U31{transNum}, Uni{column}, U31{arrayIndex}));
}

void TQelOrvaneDeviceProxy::LowLevelLogAdviseStartCmd(std::uint32_t transNum,
                                                      std::uint32_t maxRecs,
                                                      std::uint32_t backUpCnt, bool sendAtEnd) {
    sendMsg(build(248, U31{transNum}, U31{maxRecs}, U31{backUpCnt}, B1{sendAtEnd}));
}

void TQelOrvaneDeviceProxy::HoleAdviseStartCmd(std::uint32_t transNum, std::uint32_t maxRecs) {
    sendMsg(build(257, U31{transNum}, U31{maxRecs}));
}

void TQelOrvaneDeviceProxy::TerminalEmulationStartCmd(std::uint32_t transNum,
                                                      std::int32_t baudRate) {
    TQelMsg* m = build(268, U31{transNum});
    if (baudRate != -1) m->appendUInt4(static_cast<std::uint32_t>(baudRate), true);
    sendMsg(m);
}

void TQelOrvaneDeviceProxy::TerminalEmulationSendCmd(std::uint32_t transNum,
                                                     std::string_view bytes) {
    sendMsg(build(270, U31{transNum}, Asc{bytes}));
}

void TQelOrvaneDeviceProxy::FileSendCmd(std::uint32_t transNum, bool abort,
                                        const TQelStream& Fragment, bool isLast,
                                        std::string_view device, std::string_view FileName,
                                        bool runProgNow, bool RunProgOnPowerup) {
    if (abort) {
        sendMsg(build(292, U31{transNum}, B1{true}));
        return;
    }
    const std::string path = drivePath(device, FileName);
    sendMsg(build(292, U31{transNum}, B1{false}, Raw{Fragment}, B1{isLast}, Asc{path},
                  B1{runProgNow}, B1{RunProgOnPowerup}));
}

void TQelOrvaneDeviceProxy::FileReceiveCmd(std::uint32_t transNum, std::string_view fileName,
                                           std::uint32_t MaxChunkSize) {
    sendMsg(build(295, U31{transNum}, Asc{fileName}, U31{MaxChunkSize}));
}

void TQelOrvaneDeviceProxy::FileReceiveContinueCmd(std::uint32_t transNum, bool abort) {
    sendMsg(build(297, U31{transNum}, B1{abort}));
}

void TQelOrvaneDeviceProxy::FileDeleteCmd(std::uint32_t transNum, std::string_view device,
                                          std::string_view fileName) {
    const std::string path = drivePath(device, fileName);
    sendMsg(build(298, U31{transNum}, Asc{path}));
}

void TQelOrvaneDeviceProxy::FileControlCmd(std::uint32_t transNum, std::uint32_t command,
                                           std::string_view argument,
                                           std::string_view argument2) {
    TQelMsg* m = build(386, U31{transNum}, U31{command}, Asc{argument});
    if (!argument2.empty()) m->appendAsciiString(argument2);
    sendMsg(m);
}

void TQelOrvaneDeviceProxy::FileAttributesChangeCmd(std::uint32_t transNum,
                                                    std::string_view device,
                                                    std::string_view fileName,
                                                    const TQelStream& attributes) {
    const std::string path = drivePath(device, fileName);
    sendMsg(build(300, U31{transNum}, Asc{path}, Raw{attributes}));
}

void TQelOrvaneDeviceProxy::DiskFormatCmd(std::uint32_t transNum, std::string_view deviceName) {
    sendMsg(build(302, U31{transNum}, Asc{deviceName}));
}

void TQelOrvaneDeviceProxy::CollectAreaSettingsEnumerateStartCmd(std::uint32_t transNum,
                                                                 std::u16string_view AreaName) {
    sendMsg(build(319, U31{transNum}, Uni{AreaName}));
}

void TQelOrvaneDeviceProxy::CollectAreaSettingsSetCmd(std::uint32_t transNum,
                                                      std::u16string_view AreaName,
                                                      const TQelStream& settings) {
    sendMsg(build(324, U31{transNum}, Uni{AreaName}, Raw{settings}));
}

void TQelOrvaneDeviceProxy::InputLocationsAreaCreateCmd(std::uint32_t transNum,
                                                        std::u16string_view AreaName,
                                                        bool permanent,
                                                        const TQelStream& identifiers,
                                                        bool uniqueName) {
    sendMsg(build(326, U31{transNum}, Uni{AreaName}, B1{permanent}, Raw{identifiers},
                  B1{uniqueName}));
}

void TQelOrvaneDeviceProxy::FinalStorageAreaCreateCmd(std::uint32_t transNum,
                                                      std::u16string_view AreaName,
                                                      std::uint32_t fsArea, bool permanent,
                                                      bool uniqueName) {
    sendMsg(build(328, U31{transNum}, Uni{AreaName}, U31{fsArea}, B1{permanent}, B1{uniqueName}));
}

void TQelOrvaneDeviceProxy::CollectAreaDeleteCmd(std::uint32_t transNum,
                                                 std::u16string_view AreaName) {
    sendMsg(build(330, U31{transNum}, Uni{AreaName}));
}

void TQelOrvaneDeviceProxy::CollectAreaResetCmd(std::uint32_t transNum,
                                                std::u16string_view AreaName) {
    sendMsg(build(388, U31{transNum}, Uni{AreaName}));
}

void TQelOrvaneDeviceProxy::SelectiveManualPollCmd(std::uint32_t transNum,
                                                   std::u16string_view AreaName,
                                                   std::uint32_t priority, bool sendStatus) {
    sendMsg(build(332, U31{transNum}, Uni{AreaName}, U31{priority}, B1{sendStatus}));
}

void TQelOrvaneDeviceProxy::TableResetCmd(std::uint32_t transNum, std::u16string_view TableName) {
    sendMsg(build(354, U31{transNum}, Uni{TableName}));
}

void TQelOrvaneDeviceProxy::TableAreaCloneCmd(std::uint32_t transNum,
                                              std::u16string_view sourceName,
                                              std::u16string_view cloneName, bool permenant,
                                              bool cloneData) {
    sendMsg(build(390, U31{transNum}, Uni{sourceName}, Uni{cloneName}, B1{permenant},
                  B1{cloneData}));
}

void TQelOrvaneDeviceProxy::TableAreaCloneExCmd(std::uint32_t transNum,
                                                std::u16string_view sourceName,
                                                std::u16string_view cloneName, bool permenant,
                                                const TQelStream& fields, std::uint32_t numFields,
                                                std::uint32_t startOpt, std::uint32_t fileMark,
                                                std::uint32_t recNum, std::int64_t startDate) {
    sendMsg(build(1021, U31{transNum}, Uni{sourceName}, Uni{cloneName}, B1{permenant},
                  U31{numFields}, Raw{fields}, U31{startOpt}, U31{fileMark}, U31{recNum},
                  I8{startDate}));
}

void TQelOrvaneDeviceProxy::HolesDeleteCmd(std::uint32_t transNum, std::uint32_t deleteMode,
                                           std::u16string_view tableName) {
    sendMsg(build(350, U31{transNum}, U31{deleteMode}, Uni{tableName}));
}

void TQelOrvaneDeviceProxy::IdentifyCmd(std::uint32_t transNum, std::string_view StationName) {
    sendMsg(build(1001, U31{transNum}, Asc{StationName}));
}

void TQelOrvaneDeviceProxy::IdentifyLoggerProtocolCmd(std::uint32_t transNum) {
    sendMsg(build(1003, U31{transNum}, U31{9600}, B1{true}));
}

void TQelOrvaneDeviceProxy::DataMonitorStartCmd(std::uint32_t transNum,
                                                std::u16string_view tableName, bool translate) {
    sendMsg(build(1016, U31{transNum}, Uni{tableName}, B1{translate}));
}

void TQelOrvaneDeviceProxy::RFQualityTestCmd(std::uint32_t transNum,
                                             const std::vector<std::uint8_t>& repeaterList) {
    TQelMsg* m = build(238, U31{transNum}, U31{static_cast<std::uint32_t>(repeaterList.size())});
    for (std::uint8_t b : repeaterList) m->appendByte(b);
    sendMsg(m);
}

void TQelOrvaneDeviceProxy::DumpClassicLoggerStatisticsCmd(std::uint32_t transNum, char starMode) {
    sendMsg(build(1042, U31{transNum}, Chr{starMode}));
}

void TQelOrvaneDeviceProxy::ChangeClassicLoggerStatCmd(std::uint32_t transNum, char starMode,
                                                       std::uint32_t window,
                                                       std::string_view value) {
    sendMsg(build(1044, U31{transNum}, Chr{starMode}, U31{window}, Asc{value}));
}

void TQelOrvaneDeviceProxy::ClassicSendACmd(std::uint32_t transNum, bool doReset) {
    sendMsg(build(1051, U31{transNum}, B1{doReset}));
}

void TQelOrvaneDeviceProxy::MonitorPoolStartCmd(std::uint32_t transNum,
                                                std::uint32_t historyInterval) {
    sendMsg(build(1053, U31{transNum}, U31{historyInterval}));
}

void TQelOrvaneDeviceProxy::GetProgramStatisticsCmd(std::uint32_t transNum, bool useCachedInfo) {
    sendMsg(build(1030, U31{transNum}, B1{useCachedInfo}));
}

}  // namespace quorvel
