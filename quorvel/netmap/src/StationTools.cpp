#include "quorvel/netmap/StationTools.h"

#include "qel/platform/codepage.h"
#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/QelStream.h"
#include "quorvel/client/StringLoader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quorvel {

namespace {

namespace fs = std::filesystem;

// The largest program image that fits one message beside its other fields.
constexpr std::uintmax_t kMaxProgramFile = 16u * 1024 * 1024 - 4096;

// Device-type codes that get a station proxy without being loggers.
constexpr std::int32_t kStationType10 = 10, kStationType60 = 60;
// The type given to the proxy of a device that blocks a connection.
constexpr std::int32_t kBlockingDeviceType = 16;

// Settings read from the station's settings notification.
constexpr std::uint32_t kProgramSetting = 13, kCurrentProgramSetting = 89, kTableDefsSetting = 28;

// OnError codes.
enum : std::int32_t {
    stErrLogon = 0,
    stErrRejected = 1,
    stErrNotHandled = 2,
    stErrConnection = 3,
    stErrFileOpen = 4,
    stErrNotAtEnd = 5,
};

// Outcome of a receive whose file could not be written or created.
constexpr std::int32_t kReceiveWriteFailed = 10;

// Reads a program file whole; false when it cannot be opened or read or
// does not fit one message.
bool ReadProgramFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size > kMaxProgramFile) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad() && bytes.size() == size;
}

std::string StationText(const char* key, const char* def, std::initializer_list<std::string> args = {}) {
    return GetTranslatedText(key, "StationTools", def, args);
}

std::string NotAtEndText(const char* handler) {
    return StationText("STR_NotAtEndOfMessage", "Internal Error! Not at end of message in \"%s\"", {handler});
}

// Reads an Int4 count of entries of at least minEntry bytes each, bounded
// by what remains of the message.

}  // namespace

// ---- TStationProxy --------------------------------------------------------------

TStationProxy::TStationProxy(TQelOrvaneProxy* server, TStationTools* owner, std::uint32_t objId,
                             TOvsDevType devType, const std::string& name)
    : TQelOrvaneDeviceProxy(server, qel::platform::codepage::utf8_to_utf16(name), devType),
      myOwner(owner),
      FDevType(devType),
      FName(name),
      FObjId(objId) {}

TStationProxy::~TStationProxy() {
    FFreeing = true;
    if (myOwner->dldOwner == this) {
        myOwner->dldFile.reset();
        myOwner->dldOwner = nullptr;
    }
    blockingDevice.reset();
    closeSession();
}

void TStationProxy::endCheck(TQelMsg* msg, const char* handler) {
    if (msg && msg->Remaining() > 0 && myOwner->OnError) {
        msg->SetPosition(msg->Size());
        myOwner->Error(stErrNotAtEnd, NotAtEndText(handler));
    }
}

void TStationProxy::doManageCommResourceStartAck(std::uint32_t) {
    if (FVerifyConnection) {
        FPinging = true;
        FClockCheckNum = myOwner->NextTransNumber();
        ClockCheckCmd(FClockCheckNum);
    } else if (myOwner->OnConnected) {
        myOwner->OnConnected(myOwner, FName, 0);
    }
}

void TStationProxy::doManageCommResourceStoppedNotification(std::uint32_t, std::uint32_t respCode) {
    if (myOwner->OnManageCommStopped) myOwner->OnManageCommStopped(myOwner, static_cast<std::int32_t>(respCode));
}

void TStationProxy::doConnectionManagementStartAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) {
    switch (respCode) {
    case 2:
        myOwner->Error(stErrConnection, StationText("STR_TransactionInUse", "Transaction Number in Use"));
        break;
    case 3:
        myOwner->Error(stErrConnection, StationText("STR_ConnectionManagementUnsupported",
                                                    "Connection management not supported for this device"));
        break;
    case 4: {
        const std::string blocker = qel::platform::codepage::utf16_to_utf8(msg->readUnicodeString());
        try {
            blockingDevice = std::make_unique<TStationProxy>(myOwner->Server(), myOwner, 0,
                                                             TOrvaneDevice::IntToDevType(kBlockingDeviceType),
                                                             blocker);
            blockingDevice->ConnectionManagementStartCmd(transNum, 1, true, false);
        } catch (const ELgrDeviceProxy&) {
            blockingDevice.reset();
        }
        FPinging = true;
        break;
    }
    default:
        break;
    }
    endCheck(msg, "ConnectionManagementStartAck");
}

void TStationProxy::doConnectionManagementStatusNotification(std::uint32_t, TQelMsg* msg) {
    const bool first = msg->readBool();
    msg->readBool();
    if (first) {
        if (myOwner->OnConnected) {
            myOwner->OnConnected(myOwner, FName, 2);
        } else {
            FPinging = true;
            ClockCheckCmd(myOwner->NextTransNumber());
        }
    }
    endCheck(msg, "ConnectionManagementStatusNotification");
}

namespace {

struct ClockTimes {
    std::int64_t svrTime = 0, lgrTime = 0, timeDiff = 0;
};

ClockTimes ReadClockTimes(std::uint32_t respCode, TQelMsg* msg) {
    ClockTimes t;
    if (respCode == 1 || respCode == 2) {
        t.lgrTime = msg->readInt8();
        t.timeDiff = msg->readInt8();
        t.svrTime = static_cast<std::int64_t>(static_cast<std::uint64_t>(t.lgrTime) +
                                              static_cast<std::uint64_t>(t.timeDiff));
    }
    return t;
}

}  // namespace

void TStationProxy::doClockCheckAck(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    const ClockTimes t = ReadClockTimes(respCode, msg);
    const auto code = static_cast<std::int32_t>(respCode);
    if (FPinging) {
        FPinging = false;
        if (myOwner->OnConnected) myOwner->OnConnected(myOwner, FName, code);
    }
    if (myOwner->OnClockChecked) myOwner->OnClockChecked(myOwner, FName, t.svrTime, t.lgrTime, t.timeDiff, code);
    endCheck(msg, "ClockCheckAck");
}

void TStationProxy::doClockSetAck(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    const ClockTimes t = ReadClockTimes(respCode, msg);
    if (myOwner->OnClockSet)
        myOwner->OnClockSet(myOwner, FName, t.svrTime, t.lgrTime, t.timeDiff, static_cast<std::int32_t>(respCode));
    endCheck(msg, "ClockSetAck");
}

void TStationProxy::doClockSetStopAck(std::uint32_t, std::uint32_t respCode) {
    if (myOwner->OnStopSetError) myOwner->OnStopSetError(myOwner, FName, static_cast<std::int32_t>(respCode));
}

void TStationProxy::doProgFileSendAck(std::uint32_t, std::uint32_t respCode) {
    if (respCode != 0 && myOwner->OnFileSendFailed)
        myOwner->OnFileSendFailed(myOwner, FName, static_cast<std::int32_t>(respCode));
}

void TStationProxy::doProgFileSendStatusNotification(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    if (respCode == 1) {
        const auto sent = static_cast<std::int32_t>(msg->readUInt4(true));
        const auto total = static_cast<std::int32_t>(msg->readUInt4(true));
        if (myOwner->OnSendingUpdate) myOwner->OnSendingUpdate(myOwner, FName, sent, total);
    } else if (myOwner->OnFileSent) {
        myOwner->OnFileSent(myOwner, FName, static_cast<std::int32_t>(respCode));
    }
    endCheck(msg, "ProgFileSendStatusNotification");
}

void TStationProxy::doProgFileSendExtendedStatusNotification(std::uint32_t, std::uint32_t respCode) {
    const auto code = static_cast<std::int32_t>(respCode);
    if (myOwner->OnSendingUpdate) myOwner->OnSendingUpdate(myOwner, FName, code, code);
}

void TStationProxy::doProgFileAssociateStartAck(std::uint32_t transNum, std::uint32_t respCode) {
    if (respCode != 1) {
        if (myOwner->OnFileAssociated)
            myOwner->OnFileAssociated(myOwner, FName, static_cast<std::int32_t>(respCode));
        return;
    }
    // The file is read whole now. One that has gone or cannot be read since
    // the start is not sent (an empty file would replace the association).
    std::vector<std::uint8_t> bytes;
    if (!ReadProgramFile(FFileToAssociate, bytes)) {
        myOwner->Error(stErrFileOpen, StationText("STR_FileOpenError", "File Open Error"));
        return;
    }
    ProgramFileAssociateSendCmd(transNum, true, TQelStream(std::move(bytes)));
}

void TStationProxy::doProgFileAssociateSendAck(std::uint32_t, std::uint32_t respCode) {
    if (myOwner->OnFileAssociated)
        myOwner->OnFileAssociated(myOwner, FName, static_cast<std::int32_t>(respCode + 5));
}

bool TStationProxy::writeFragment(TQelMsg* msg) {
    const std::int32_t len = msg->readInt4(true);
    if (len < 0 || static_cast<std::size_t>(len) > msg->Remaining()) {
        msg->SetPosition(msg->Size());
        return false;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(msg->Memory() + msg->Position()),
                                 static_cast<std::size_t>(len));
    msg->SetPosition(msg->Position() + static_cast<std::size_t>(len));
    if (myOwner->dldOwner != this) return false;
    if (!myOwner->dldFile || !myOwner->dldFile->write(bytes)) {
        myOwner->dldFile.reset();
        myOwner->dldOwner = nullptr;
        return false;
    }
    if (myOwner->OnReceivingUpdate) myOwner->OnReceivingUpdate(myOwner, FName, len);
    return true;
}

void TStationProxy::doProgFileReceiveAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) {
    auto outcome = static_cast<std::int32_t>(respCode);
    if ((respCode == 0 || respCode == 1) && !myOwner->dldFile && !writeFailed) {
        auto file = std::make_unique<qel::platform::AtomicFile>();
        if (file->open(FReceivingFileName)) {
            myOwner->dldFile = std::move(file);
            myOwner->dldOwner = this;
        }
    }
    if (respCode == 1) {
        if (writeFragment(msg)) {
            ProgramFileReceiveContinueCmd(transNum, false);
            writeFailed = false;
        } else {
            // The receive is stopped; its end reports the failure.
            ProgramFileReceiveContinueCmd(transNum, true);
            writeFailed = true;
        }
    } else if (respCode == 0) {
        if (writeFailed || !writeFragment(msg) || !myOwner->dldFile->commit()) outcome = kReceiveWriteFailed;
    } else {
        msg->SetPosition(msg->Size());
        if (writeFailed) outcome = kReceiveWriteFailed;
    }
    if (outcome != 1) {
        // Without a commit the temporary file goes and the old file stays.
        if (myOwner->dldOwner == this) {
            myOwner->dldFile.reset();
            myOwner->dldOwner = nullptr;
        }
        writeFailed = false;
        if (myOwner->OnFileReceived) myOwner->OnFileReceived(myOwner, FName, outcome);
    }
    endCheck(msg, "ProgFileReceiveAck");
}

void TStationProxy::doGetLoggerTableDefinitionsAck(std::uint32_t, std::uint32_t respCode) {
    if (myOwner->OnTablesUpdated) myOwner->OnTablesUpdated(myOwner, FName, static_cast<std::int32_t>(respCode));
}

void TStationProxy::doManualPollAck(std::uint32_t, std::uint32_t respCode) {
    if (myOwner->OnStationPolled) myOwner->OnStationPolled(myOwner, FName, static_cast<std::int32_t>(respCode));
}

void TStationProxy::doManualPollStatusNotification(std::uint32_t, TQelMsg* msg) {
    const std::uint32_t expected = msg->readUInt4(true);
    const std::uint32_t stored = msg->readUInt4(true);
    if (myOwner->OnPollNotification) myOwner->OnPollNotification(myOwner, FName, expected, stored);
}

void TStationProxy::doGetProgramStatisticsAck(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    if (myOwner->OnProgramStatsUpdated) myOwner->OnProgramStatsUpdated(myOwner, respCode, msg);
}

void TStationProxy::doDumpClassicLoggerStatisticsAck(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    std::vector<std::string> values;
    if (respCode == 1) {
        const std::uint32_t count = ReadClampedCount(*msg, 4);
        for (std::uint32_t i = 0; i < count && msg->Remaining() >= 4; ++i) values.push_back(msg->readAsciiString());
    }
    if (myOwner->OnDumpClassicLoggerStats) myOwner->OnDumpClassicLoggerStats(myOwner, respCode, values);
}

void TStationProxy::doChangeClassicLoggerStatAck(std::uint32_t, std::uint32_t respCode) {
    if (myOwner->OnChangeClassicLoggerStat)
        myOwner->OnChangeClassicLoggerStat(myOwner, static_cast<std::int32_t>(respCode));
}

void TStationProxy::doResetLinkTimeRemainingAck(std::uint32_t, std::uint32_t respCode) {
    if (myOwner->OnResetLinkTimeRemaining)
        myOwner->OnResetLinkTimeRemaining(myOwner, static_cast<std::int32_t>(respCode));
}

void TStationProxy::doClassicSendAAck(std::uint32_t, std::uint32_t respCode) {
    if (myOwner->OnClassicSendA) myOwner->OnClassicSendA(myOwner, static_cast<std::int32_t>(respCode));
}

void TStationProxy::doDeviceAnnounceAccessLevel(std::uint32_t level) {
    if (myOwner->OnDeviceAccessLevel) myOwner->OnDeviceAccessLevel(myOwner, FName, level);
}

void TStationProxy::doSettingsEnumerateNotification(std::uint32_t, TQelMsg* msg) {
    const std::uint32_t count = ReadClampedCount(*msg, 8);
    for (std::uint32_t i = 0; i < count && msg->Remaining() >= 8; ++i) {
        const std::uint32_t id = msg->readUInt31();
        const std::uint32_t length = msg->readUInt31();
        const std::size_t start = msg->Position();
        if (length > msg->Remaining()) {
            msg->SetPosition(msg->Size());
            break;
        }
        if (id == kProgramSetting) {
            msg->readInt4(true);
            FProgramName = msg->readAsciiString();
            msg->readInt8();
            FCompileResults = msg->readAsciiString();
            if (myOwner->OnProgSettingsChanged) myOwner->OnProgSettingsChanged(myOwner, FName);
        } else if (id == kCurrentProgramSetting) {
            FCurrentProgramName = msg->readAsciiString();
            if (myOwner->OnCurrentProgram) myOwner->OnCurrentProgram(myOwner, FName, FCurrentProgramName);
        }
        // Every value ends where its length says.
        msg->SetPosition(start + length);
    }
    checkSettings = false;
    endCheck(msg, "SettingsEnumerateNotification");
}

void TStationProxy::doSettingsEnumerateStoppedNotification(std::uint32_t, std::uint32_t) {
    FMonitoringSettings = false;
}

void TStationProxy::doSettingsEnumerateOverrideNotification(std::uint32_t, TQelMsg* msg) {
    msg->SetPosition(msg->Size());
}

void TStationProxy::doSettingsEnumerateOverrideStopNotification(std::uint32_t) {}

void TStationProxy::doSetSettingsAck(std::uint32_t, TQelMsg* msg) {
    const std::uint32_t count = ReadClampedCount(*msg, 8);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t id = msg->readUInt31();
        msg->readUInt31();
        if (id == kTableDefsSetting && myOwner->OnTablesUpdated) myOwner->OnTablesUpdated(myOwner, FName, 1);
    }
    endCheck(msg, "SetSettingsAck");
}

void TStationProxy::doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg*) {
    myOwner->Error(stErrRejected, StationText("STR_StationMessageRejected", "Message rejected for %s! %s Code:%s",
                                              {FName, reason, std::to_string(Code)}));
}

void TStationProxy::doSessionClosed(std::uint32_t, const std::string&) {
    if (!FFreeing) FHasBeenClosed = true;
}

void TStationProxy::onMessageNotHandled(TQelMsg*) {
    myOwner->Error(stErrNotHandled,
                   StationText("STR_StationMessageNotHandled", "Qel message was not handled for %s!", {FName}));
}

// ---- TStationTools ---------------------------------------------------------------

TStationTools::TStationTools() = default;

TStationTools::~TStationTools() {
    StationList.clear();
    dldFile.reset();
}

void TStationTools::Error(std::int32_t code, const std::string& text) {
    if (OnError) OnError(this, code, text);
}

TStationProxy* TStationTools::Station(std::string_view stationName) const {
    for (auto& [name, proxy] : StationList)
        if (text::same(name, stationName)) return proxy.get();
    return nullptr;
}

std::string TStationTools::Stations() const {
    std::string out;
    for (auto& [name, proxy] : StationList) out += name + "\n";
    return out;
}

void TStationTools::startWatch(TStationProxy& p) {
    p.FMonitorTransNum = NextTransNumber();
    p.FMonitoringSettings = true;
    p.SettingsEnumerateStartCmd(p.FMonitorTransNum, false, false);
}

void TStationTools::SetMonitorSettings(bool value) {
    FMonitorSettings = value;
    for (auto& [name, p] : StationList) {
        if (value && !p->FMonitoringSettings) startWatch(*p);
        else if (!value) p->SettingsEnumerateStopCmd(p->FMonitorTransNum);
    }
}

bool TStationTools::ConnectToStation(std::string_view stationName, bool pingStation) {
    TStationProxy* p = Station(stationName);
    if (!p) return false;
    p->FVerifyConnection = pingStation;
    p->FConnTransNum = NextTransNumber();
    p->ManageCommResourceStartCmd(p->FConnTransNum, 0);
    return true;
}

bool TStationTools::DisconnectFromStation(std::string_view stationName) {
    TStationProxy* p = Station(stationName);
    if (!p) return false;
    p->FPinging = false;
    p->ClockCheckStopCmd(p->FClockCheckNum);
    p->ManageCommResourceStopCmd(p->FConnTransNum);
    return true;
}

bool TStationTools::CheckClock(std::string_view StationName) {
    TStationProxy* p = Station(StationName);
    if (!p) return false;
    p->FClockCheckNum = NextTransNumber();
    p->ClockCheckCmd(p->FClockCheckNum);
    return true;
}

bool TStationTools::StopClockCheck(std::string_view stationName) {
    TStationProxy* p = Station(stationName);
    if (!p) return false;
    p->ClockCheckStopCmd(p->FClockCheckNum);
    return true;
}

bool TStationTools::SetClock(std::string_view stationName, std::int64_t newTime) {
    TStationProxy* p = Station(stationName);
    if (!p) return false;
    p->FClockSetNum = NextTransNumber();
    p->ClockSetCmd(p->FClockSetNum, newTime);
    return true;
}

bool TStationTools::StopClockSet(std::string_view stationName) {
    TStationProxy* p = Station(stationName);
    if (!p) return false;
    p->ClockSetStopCmd(p->FClockSetNum);
    return true;
}

bool TStationTools::SendProgramToStation(std::string_view stationName, const std::string& filePath) {
    std::error_code ec;
    if (!fs::is_regular_file(filePath, ec)) return false;
    TStationProxy* p = Station(stationName);
    if (!p) return false;
    // A file that cannot be read whole sends nothing: an empty image would
    // cost the logger its program.
    std::vector<std::uint8_t> bytes;
    if (!ReadProgramFile(filePath, bytes)) {
        Error(stErrFileOpen, StationText("STR_FileOpenError", "File Open Error"));
        return false;
    }
    const TQelStream image(std::move(bytes));
    p->FProgTransNum = NextTransNumber();
    p->ProgramFileSendCmd(p->FProgTransNum, true, image, false, fs::path(filePath).filename().string(), 0, true);
    return true;
}

bool TStationTools::StopProgramSend(std::string_view stationName) {
    TStationProxy* p = Station(stationName);
    if (!p) return false;
    p->ProgramFileSendAbortCmd(p->FProgTransNum);
    return true;
}

bool TStationTools::GetProgramFromStation(std::string_view stationName, const std::string& fileName,
                                          bool useCache) {
    TStationProxy* p = Station(stationName);
    if (!p) return false;
    p->FReceivingFileName = fileName;
    p->FRetrieveTransNum = NextTransNumber();
    p->ProgramFileReceiveCmd(p->FRetrieveTransNum, useCache, 65535);
    return true;
}

bool TStationTools::StopProgramRetrieve(std::string_view stationName) {
    TStationProxy* p = Station(stationName);
    if (!p) return false;
    p->ProgramFileReceiveContinueCmd(p->FRetrieveTransNum, true);
    return true;
}

bool TStationTools::AssociateProgamWithStation(std::string_view stationName, const std::string& filePath,
                                               bool forLabels) {
    TStationProxy* p = Station(stationName);
    if (!p) return false;
    std::error_code ec;
    if (!fs::is_regular_file(filePath, ec)) return false;
    p->FFileToAssociate = filePath;
    p->ProgramFileAssociateStartCmd(NextTransNumber(), fs::path(filePath).filename().string(), forLabels);
    return true;
}

bool TStationTools::GetProgramStats(std::string_view stationName, bool useCache) {
    TStationProxy* p = Station(stationName);
    if (!p) return false;
    p->GetProgramStatisticsCmd(NextTransNumber(), useCache);
    return true;
}

bool TStationTools::UpdateTableDefs(std::string_view Stationname, std::uint32_t action) {
    TStationProxy* p = Station(Stationname);
    if (!p) return false;
    p->GetLoggerTableDefinitionsCmd(NextTransNumber(), action);
    return true;
}

bool TStationTools::PollStation(std::string_view stationName, bool sendUpdates) {
    TStationProxy* p = Station(stationName);
    if (!p) return false;
    p->FPollTransNum = NextTransNumber();
    p->ManualPollCmd(p->FPollTransNum, sendUpdates);
    return true;
}

bool TStationTools::StopStationPoll(std::string_view stationName) {
    TStationProxy* p = Station(stationName);
    if (!p) return false;
    p->ManualPollStopCmd(p->FPollTransNum);
    return true;
}

bool TStationTools::DumpClassicLoggerStatistics(std::string_view stationName, char starMode) {
    TStationProxy* p = Station(stationName);
    if (!p) return false;
    p->FDumpStatTransNum = NextTransNumber();
    p->DumpClassicLoggerStatisticsCmd(p->FDumpStatTransNum, starMode);
    return true;
}

bool TStationTools::ChangeClassicLoggerStat(std::string_view StationName, char starMode, std::uint32_t window,
                                            std::string_view value) {
    TStationProxy* p = Station(StationName);
    if (!p) return false;
    p->FChangeStatTransNum = NextTransNumber();
    p->ChangeClassicLoggerStatCmd(p->FChangeStatTransNum, starMode, window, value);
    return true;
}

bool TStationTools::ResetLinkTimeRemaining(std::string_view stationName) {
    TStationProxy* p = Station(stationName);
    if (!p) return false;
    p->ResetLineTimeRemainingCmd(NextTransNumber());
    return true;
}

bool TStationTools::ClassicSendA(std::string_view stationName, bool doReset) {
    TStationProxy* p = Station(stationName);
    if (!p) return false;
    p->ClassicSendACmd(NextTransNumber(), doReset);
    return true;
}

bool TStationTools::StartMonitoringSettings(std::string_view stationName) {
    TStationProxy* p = Station(stationName);
    if (!p) return false;
    if (!p->FMonitoringSettings) startWatch(*p);
    return true;
}

void TStationTools::StopMonitoringSettings(std::string_view stationName) {
    if (TStationProxy* p = Station(stationName)) p->SettingsEnumerateStopCmd(p->FMonitorTransNum);
}

TOvsDevType TStationTools::GetStationType(std::string_view stationName) const {
    const TStationProxy* p = Station(stationName);
    return p ? p->FDevType : TOrvaneDevice::IntToDevType(0);
}

std::uint32_t TStationTools::GetStationId(std::string_view stationName) const {
    const TStationProxy* p = Station(stationName);
    return p ? p->FObjId : 0;
}

std::string TStationTools::GetStationName(std::uint32_t stnId) const {
    for (auto& [name, p] : StationList)
        if (p->FObjId == stnId) return name;
    return {};
}

std::string TStationTools::GetFileName(std::string_view stationName) const {
    const TStationProxy* p = Station(stationName);
    return p ? p->FProgramName : std::string();
}

std::string TStationTools::GetCompileResults(std::string_view stationName) const {
    const TStationProxy* p = Station(stationName);
    return p ? p->FCompileResults : std::string();
}

std::string TStationTools::GetCurrentProgram(std::string_view stationName) const {
    const TStationProxy* p = Station(stationName);
    return p ? p->FCurrentProgramName : std::string();
}

// ---- handlers of the client base -----------------------------------------------------

void TStationTools::LogOnAck(std::uint32_t, bool Status, bool) {
    if (Status) {
        if (Server()) Server()->EnumerateNetworkMapCmd();
    } else {
        Error(stErrLogon, StationText("STR_ServerLogonAttempt", "Server Logon Attempt"));
    }
}

void TStationTools::AnnounceAccessLevel(std::uint32_t level) {
    if (OnAnnounceAccessLevel) OnAnnounceAccessLevel(this, level);
}

void TStationTools::NetworkMapNotification(TQelMsg* msg) {
    if (!msg) return;
    msg->readUInt31();  // version
    const std::uint32_t agentTran = msg->readUInt31();
    // A device record holds at least its type, id, name length and level.
    const std::uint32_t count = ReadClampedCount(*msg, 16);
    for (std::size_t i = StationList.size(); i-- > 0;)
        if (StationList[i].second->FHasBeenClosed) StationList.erase(StationList.begin() + static_cast<std::ptrdiff_t>(i));
    std::vector<std::string> seen;
    for (std::uint32_t i = 0; i < count && msg->Remaining() >= 16; ++i) {
        const std::int32_t typeCode = static_cast<std::int32_t>(msg->readUInt31());
        const std::uint32_t objId = msg->readUInt31();
        const std::uint32_t units = msg->readUInt31();
        if (units > (msg->Remaining() - 4) / 2) {
            msg->SetPosition(msg->Size());
            break;
        }
        const std::string name = qel::platform::codepage::utf16_to_utf8(msg->readUnicodeStringLen(units));
        msg->readUInt31();  // level
        const TOvsDevType type = TOrvaneDevice::IntToDevType(typeCode);
        if (!TOrvaneDevice::IsALogger(type) && typeCode != kStationType10 && typeCode != kStationType60) continue;
        seen.push_back(name);
        auto it = std::find_if(StationList.begin(), StationList.end(),
                               [&](const auto& e) { return text::same(e.first, name); });
        if (it != StationList.end() && it->second->FObjId != objId) {
            StationList.erase(it);
            it = StationList.end();
        }
        if (it == StationList.end()) {
            if (!Server()) continue;
            std::unique_ptr<TStationProxy> proxy;
            try {
                proxy = std::make_unique<TStationProxy>(Server(), this, objId, type, name);
            } catch (const ELgrDeviceProxy&) {
                continue;
            }
            const std::size_t at = std::min(seen.size() - 1, StationList.size());
            it = StationList.emplace(StationList.begin() + static_cast<std::ptrdiff_t>(at), name, std::move(proxy));
        }
        if (FMonitorSettings && !it->second->FMonitoringSettings) startWatch(*it->second);
    }
    for (std::size_t i = StationList.size(); i-- > 0;) {
        const bool kept = std::any_of(seen.begin(), seen.end(),
                                      [&](const std::string& s) { return text::same(s, StationList[i].first); });
        if (!kept) StationList.erase(StationList.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (OnMapChanged) OnMapChanged(this, static_cast<std::int32_t>(agentTran));
    if (msg->Remaining() > 0 && OnError) {
        msg->SetPosition(msg->Size());
        Error(stErrNotAtEnd, NotAtEndText("NetworkMapNotification"));
    }
}

void TStationTools::QelMsgWasNotHandled(TQelMsg*) {
    Error(stErrNotHandled,
          StationText("STR_MessageNotHandled", "The server could not handle a message from the client."));
}

void TStationTools::MessageRejectedNotification(TQelMsg*, std::uint32_t, const std::string& reason) {
    Error(stErrRejected, reason);
}

}  // namespace quorvel
