#include "quorvel/netmap/LogMonitor.h"

#include "quorvel/client/StringLoader.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/DeviceSupport.h"

#include "qel/platform/codepage.h"
#include "qel/platform/qeltypes.h"
#include "quorvel/client/TextLines.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace quorvel {

namespace {
std::string LogText(const char* key, const char* def, std::initializer_list<std::string> args = {}) {
    return GetTranslatedText(key, "LogMonitor", def, args);
}
}  // namespace

namespace {

constexpr std::size_t kMinLogRecord = 12;      // Int8 time + AsciiString length
constexpr std::size_t kMinLowLevelRecord = 13; // Int8 time + Bool + Int4 count

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

}  // namespace

std::string FormatLogTimeStamp(bool withDate, bool withMs, std::int64_t time) {
    std::int32_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ns = 0;
    qel::platform::qelGetTimeComponents(&y, &mo, &d, &h, &mi, &s, &ns, &time);
    char date[32] = "", clock[32];
    if (withDate) std::snprintf(date, sizeof date, "%.4d-%.2d-%.2d ", y, mo, d);
    if (withMs)
        std::snprintf(clock, sizeof clock, "%.2d:%.2d:%.2d.%.3d", h, mi, s, ns / 1000000);
    else
        std::snprintf(clock, sizeof clock, "%.2d:%.2d:%.2d", h, mi, s);
    return std::string(date) + clock;
}

// ---- TLowLogDevice ------------------------------------------------------------------

TLowLogDevice::TLowLogDevice(TQelOrvaneProxy* server, const std::string& dName, TOvsDevType dType,
                             TLogMonitor* owner)
    : TQelOrvaneDeviceProxy(server, qel::platform::codepage::utf8_to_utf16(dName), dType),
      FDevName(dName),
      FDevType(dType),
      myOwner(owner) {}

TLowLogDevice::~TLowLogDevice() {
    FFreeing = true;
    closeSession();
}

bool TLowLogDevice::RenderLowLevelLog(TQelStream& msg, std::vector<std::string>& lines, bool& endOfLog) {
    std::int32_t count = msg.readInt4(true);
    std::int32_t read = 0;
    for (; read < count && msg.Remaining() >= kMinLowLevelRecord; ++read) {
        const std::int64_t time = msg.readInt8();
        const bool received = msg.readBool();
        std::string header = std::string(received ? "R: " : "T: ") + FormatLogTimeStamp(false, true, time) + "   ";
        const std::int32_t n = msg.readInt4(true);
        if (n < 0 || static_cast<std::size_t>(n) > msg.Remaining()) break;
        std::string printable, hex;
        for (std::int32_t i = 0; i < n; ++i) {
            std::uint8_t b = 0;
            msg.Read(&b, 1);
            printable += (b >= 32 && b <= 126) ? static_cast<char>(b) : '.';
            char pair[4];
            std::snprintf(pair, sizeof pair, "%.2X ", b);
            hex += pair;
        }
        std::string padded = printable.size() < 17 ? printable + std::string(17 - printable.size(), ' ') : printable;
        lines.push_back(header + " " + padded + " " + hex);
    }
    const bool complete = read == count && msg.Remaining() >= 1;
    endOfLog = complete ? msg.readBool() : true;
    return complete && msg.Remaining() == 0;
}

void TLowLogDevice::doLowLevelLogAdviseNotification(std::uint32_t, TQelMsg* msg) {
    LowLogMessages.clear();
    if (!msg || !msg->readBool()) return;
    bool endOfLog = true;
    const bool atEnd = RenderLowLevelLog(*msg, LowLogMessages, endOfLog);
    if (myOwner->OnLowLevelLogAdvise)
        myOwner->OnLowLevelLogAdvise(myOwner, FDevName, static_cast<std::uint32_t>(LowLogMessages.size()), endOfLog);
    if (!atEnd && myOwner->OnError) {
        msg->SetPosition(msg->Size());
        myOwner->OnError(myOwner, lmErrNotAtEnd,
                         LogText("STR_NotAtEndOfMessage", "Internal Error! Not at end of message in \"%s\"",
                                 {"LowLevelLogAdviseNotification"}));
    }
}

void TLowLogDevice::doGetLinkWFMsgsAck(std::uint32_t, TQelMsg* msg) {
    if (myOwner->OnWarningFaultMessages) myOwner->OnWarningFaultMessages(myOwner, FDevName, msg);
}

void TLowLogDevice::doSessionClosed(std::uint32_t, const std::string&) {
    FHasBeenClosed = true;
    if (!FFreeing && myOwner->OnLowLevelLogAdviseStopped) myOwner->OnLowLevelLogAdviseStopped(myOwner, FDevName);
}

void TLowLogDevice::doMessageRejected(std::uint32_t, const std::string&, TQelMsg*) {
    myOwner->Error(lmErrRejected, LogText("STR_MessageRejected", "The message was rejected by the server."));
}

void TLowLogDevice::onMessageNotHandled(TQelMsg*) {
    myOwner->Error(lmErrNotHandled,
                   LogText("STR_DeviceMessageNotHandled", "The message could not be handled by the server."));
}

// ---- TLogMonitor --------------------------------------------------------------------

TLogMonitor::TLogMonitor() = default;

TLogMonitor::~TLogMonitor() {
    LinkDeviceList.clear();
    DeviceList.clear();
    LoggerList.clear();
}

void TLogMonitor::Error(std::int32_t code, const std::string& text) {
    if (OnError) OnError(this, code, text);
}

TLogMonitor::TDeviceEntry* TLogMonitor::Find(std::vector<TDeviceEntry>& list, std::string_view name) {
    for (auto& e : list)
        if (text::same(e.first, name)) return &e;
    return nullptr;
}

TLowLogDevice* TLogMonitor::FindDevice(std::string_view devName) const {
    auto& self = const_cast<TLogMonitor&>(*this);
    if (auto* e = Find(self.DeviceList, devName)) return e->second.get();
    if (auto* e = Find(self.LoggerList, devName)) return e->second.get();
    return nullptr;
}

TLowLogDevice* TLogMonitor::FindOrOpenDevice(std::string_view devName) {
    if (TLowLogDevice* d = FindDevice(devName)) return d;
    if (auto* e = Find(LinkDeviceList, devName)) return e->second.get();
    if (!Server()) return nullptr;
    for (const auto& [name, type] : FMapDevices)
        if (text::same(name, devName))
            return LinkDeviceList.emplace_back(name, std::make_unique<TLowLogDevice>(Server(), name, type, this))
                .second.get();
    return nullptr;
}

std::string TLogMonitor::RootDevices() const {
    std::string out;
    for (const auto& e : DeviceList) out += e.first + "\n";
    return out;
}

void TLogMonitor::MonitorLogs() {
    if (!Server()) return;
    if (FLoggingTransNum != 0) Server()->LogAdviseStopCmd(FLoggingTransNum);
    FLoggingTransNum = NextTransNumber();
    Server()->LogAdviseStartCmd(FLoggingTransNum, static_cast<std::uint32_t>(FLogToMonitor) + 1, FMaxRecs,
                                FNumOldRecs, true);
}

void TLogMonitor::ContinueMonitoring() {
    if (Server()) Server()->LogAdviseContinueCmd(FLoggingTransNum);
}

void TLogMonitor::StopMonitoring() {
    if (Server()) Server()->LogAdviseStopCmd(FLoggingTransNum);
    FLoggingTransNum = 0;
}

void TLogMonitor::AddToServerLog(std::string_view msg) {
    // The communication-status log is the server's own: messages go to the
    // transaction log instead.
    if (FLogToWriteTo == TLogType::CommStatus) FLogToWriteTo = TLogType::Transaction;
    if (Server()) Server()->AddLogMessageCmd(NextTransNumber(), static_cast<std::uint32_t>(FLogToWriteTo) + 1, 0, msg);
}

std::string TLogMonitor::StampedLine(std::size_t index) const {
    return FormatLogTimeStamp(true, FShowMilliSeconds, RecordList[index].second.FTimeStamp) + " | " +
           RecordList[index].first;
}

std::string TLogMonitor::GetMessage(int index) {
    if (index >= static_cast<int>(RecordList.size())) return LogText("STR_InvalidIndex", "Invalid index specified");
    if (index < 0) {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < RecordList.size(); ++i) {
            RecordList[i].first = StampedLine(i);
            lines.push_back(RecordList[i].first);
        }
        return JoinLines(lines);
    }
    return StampedLine(static_cast<std::size_t>(index));
}

std::string TLogMonitor::GetMessageOnly(int index) const {
    if (index >= static_cast<int>(RecordList.size())) return LogText("STR_InvalidIndex", "Invalid index specified");
    if (index < 0) {
        std::vector<std::string> lines;
        for (const auto& r : RecordList) lines.push_back(r.first);
        return JoinLines(lines);
    }
    return RecordList[static_cast<std::size_t>(index)].first;
}

std::int64_t TLogMonitor::GetTimeStamp(int index) const {
    if (index < 0 || index >= static_cast<int>(RecordList.size())) return 0;
    return RecordList[static_cast<std::size_t>(index)].second.FTimeStamp;
}

void TLogMonitor::SetLoggerFilter(std::string_view loggers) {
    StationFilter = text::split_lines(loggers, text::EmptyLines::Skip);
}

void TLogMonitor::ParseMessage(std::string_view source, std::uint32_t& msgType, std::string& msgTime,
                               std::string& station, std::string& msg) {
    // [time | ]"station","type",rest; anything else leaves type 0, no
    // station and the whole line as the message.
    msgType = 0;
    msgTime.clear();
    station.clear();
    msg.assign(source);
    const std::size_t p = source.find(" | ");
    const std::string_view text = p == std::string_view::npos ? source : source.substr(p + 3);
    const std::size_t q = text.find(',');
    if (q == std::string_view::npos || q < 2 || text.front() != '"' || text[q - 1] != '"') return;
    const std::string_view rest = text.substr(q + 1);
    const std::size_t r = rest.find(',');
    if (r == std::string_view::npos || r < 2 || rest.front() != '"' || rest[r - 1] != '"') return;
    if (p != std::string_view::npos) msgTime.assign(source.substr(0, p));
    station.assign(text.substr(1, q - 2));
    const std::string_view type = rest.substr(1, r - 2);
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(type.data(), type.data() + type.size(), value);
    msgType = (ec == std::errc() && end == type.data() + type.size()) ? value : 0;
    msg.assign(rest.substr(r + 1));
}

std::string TLogMonitor::GetFilteredMessages() {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < RecordList.size(); ++i) {
        std::uint32_t type = 0;
        std::string time, station, msg;
        ParseMessage(RecordList[i].first, type, time, station, msg);
        const bool stationKept = std::any_of(StationFilter.begin(), StationFilter.end(),
                                             [&](const std::string& s) { return text::same(s, station); });
        const bool typeKept = std::find(MsgFilter.begin(), MsgFilter.end(), type) != MsgFilter.end();
        const bool keep = (MsgFilter.empty() && StationFilter.empty()) || (MsgFilter.empty() && stationKept) ||
                          (typeKept && (StationFilter.empty() || stationKept));
        if (keep) lines.push_back(GetMessage(static_cast<int>(i)));
    }
    return JoinLines(lines);
}

bool TLogMonitor::MonitorLowLevelLog(std::string_view devName) {
    TLowLogDevice* d = FindDevice(devName);
    if (!d) return false;
    d->FTransNum = NextTransNumber();
    d->LowLevelLogAdviseStartCmd(d->FTransNum, FMaxRecs, FNumOldRecs, true);
    return true;
}

bool TLogMonitor::ContinueLowLevelMonitoring(std::string_view devName) {
    TLowLogDevice* d = FindDevice(devName);
    if (!d) return false;
    d->LowLevelLogAdviseContinueCmd(d->FTransNum);
    return true;
}

bool TLogMonitor::StopMonitoringLowLevelLog(std::string_view devName) {
    TLowLogDevice* d = FindDevice(devName);
    if (!d) return false;
    d->LowLevelLogAdviseStopCmd(d->FTransNum);
    if (OnLowLevelLogAdviseStopped) OnLowLevelLogAdviseStopped(this, d->FDevName);
    return true;
}

std::string TLogMonitor::GetLowLevelLog(std::string_view devName, int index) const {
    TLowLogDevice* d = FindDevice(devName);
    if (!d || index < 0 || index >= static_cast<int>(d->LowLogMessages.size())) return {};
    return d->LowLogMessages[static_cast<std::size_t>(index)];
}

bool TLogMonitor::GetWarningFaultMessages(std::string_view devName) {
    TLowLogDevice* d = FindOrOpenDevice(devName);
    if (!d) return false;
    d->GetLinkWFMsgsCmd(d->FTransNum);
    return true;
}

void TLogMonitor::ClearLogFiles() {
    if (Server()) Server()->ClearLogFilesCmd(NextTransNumber());
}

void TLogMonitor::ZipLogFiles(std::string_view filename) {
    if (Server()) Server()->ZipLogFilesCmd(NextTransNumber(), filename);
}

void TLogMonitor::RetrieveFile(std::string_view fileName) {
    retrieveTransNum = NextTransNumber();
    if (Server()) Server()->RetrieveFileCmd(retrieveTransNum, fileName);
}

void TLogMonitor::ContinueRetrieveFile(bool stop) {
    if (Server()) Server()->RetrieveFileContinueCmd(retrieveTransNum, stop);
}

// ---- handlers -------------------------------------------------------------------------

void TLogMonitor::LogOnAck(std::uint32_t, bool Status, bool) {
    if (Status) {
        if (Server()) Server()->EnumerateNetworkMapCmd();
    } else {
        Error(lmErrLogonRefused, LogText("STR_LogonFailed", "Failed to log on to the server."));
    }
}

void TLogMonitor::AnnounceAccessLevel(std::uint32_t level) {
    if (OnAnnounceAccessLevel) OnAnnounceAccessLevel(this, level);
}

void TLogMonitor::NetworkMapNotification(TQelMsg* msg) {
    if (!msg || msg->Remaining() < 12) return;
    msg->readUInt31();  // version
    const std::uint32_t agentTran = msg->readUInt31();
    const std::uint32_t count = msg->readUInt31();
    for (std::size_t i = DeviceList.size(); i-- > 0;)
        if (DeviceList[i].second->FHasBeenClosed) DeviceList.erase(DeviceList.begin() + static_cast<std::ptrdiff_t>(i));
    std::vector<std::string> seen;
    FMapDevices.clear();
    for (std::size_t i = LinkDeviceList.size(); i-- > 0;)
        if (LinkDeviceList[i].second->FHasBeenClosed)
            LinkDeviceList.erase(LinkDeviceList.begin() + static_cast<std::ptrdiff_t>(i));
    for (std::uint32_t i = 0; i < count && msg->Remaining() >= 16; ++i) {
        const auto type = TOrvaneDevice::IntToDevType(static_cast<std::int32_t>(msg->readUInt31()));
        msg->readUInt31();  // object id
        const std::uint32_t units = msg->readUInt31();
        if (units > (msg->Remaining() - 4) / 2) break;
        const std::string name = qel::platform::codepage::utf16_to_utf8(msg->readUnicodeStringLen(units));
        const std::uint32_t level = msg->readUInt31();
        if (!Server()) continue;
        FMapDevices.emplace_back(name, type);
        if (level == 0) {
            if (!Find(DeviceList, name))
                DeviceList.emplace_back(name, std::make_unique<TLowLogDevice>(Server(), name, type, this));
            seen.push_back(name);
        } else if (TOrvaneDevice::IsALogger(type) && !Find(LoggerList, name)) {
            LoggerList.emplace_back(name, std::make_unique<TLowLogDevice>(Server(), name, type, this));
        }
    }
    for (std::size_t i = DeviceList.size(); i-- > 0;) {
        const bool kept = std::any_of(seen.begin(), seen.end(),
                                      [&](const std::string& s) { return text::same(s, DeviceList[i].first); });
        if (!kept) DeviceList.erase(DeviceList.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (OnNetworkMap) OnNetworkMap(this, agentTran);
}

void TLogMonitor::AddLogMessageAck(std::uint32_t, std::uint32_t respCode) {
    if (OnMessageAdded) OnMessageAdded(this, respCode);
}

void TLogMonitor::LogAdviseNotification(std::uint32_t, bool MoreToCome, TQelMsg* msg) {
    if (!MoreToCome) {
        if (OnLogAdviseStopped) OnLogAdviseStopped(this);
        FLoggingTransNum = 0;
        return;
    }
    RecordList.clear();
    if (!msg) return;
    const std::int32_t count = msg->readInt4(true);
    for (std::int32_t i = 0; i < count && msg->Remaining() >= kMinLogRecord; ++i) {
        TTimeStamp stamp{msg->readInt8()};
        RecordList.emplace_back(msg->readAsciiString(), stamp);
    }
    const bool endOfLog = msg->Remaining() >= 1 ? msg->readBool() : true;
    if (OnLogAdvise) OnLogAdvise(this, static_cast<std::uint32_t>(std::max(count, 0)), endOfLog);
}

void TLogMonitor::ClearLogFilesAck(std::uint32_t, std::uint32_t respCode) {
    if (OnLogFilesCleared) OnLogFilesCleared(this, respCode);
}

void TLogMonitor::ZipLogFilesAck(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    const std::string name = (respCode == 1 && msg) ? msg->readAsciiString() : std::string();
    if (OnLogFilesZipped) OnLogFilesZipped(this, respCode, name);
}

void TLogMonitor::RetrieveFileAck(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    const std::int64_t size = (respCode == 1 && msg) ? msg->readInt8() : 0;
    if (OnRetrieveFile) OnRetrieveFile(this, respCode, size);
}

void TLogMonitor::RetrieveFileFragmentAck(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    if (respCode != 1 || !msg) return;
    const bool last = msg->readBool();
    if (OnRetrieveFileFragment) OnRetrieveFileFragment(this, last, msg);
}

void TLogMonitor::QelMsgWasNotHandled(TQelMsg*) {
    Error(lmErrNotHandled, LogText("STR_MessageNotHandled", "The server could not handle a message from the client."));
}

void TLogMonitor::MessageRejectedNotification(TQelMsg*, std::uint32_t, const std::string& reason) {
    Error(lmErrRejected, reason);
}

}  // namespace quorvel
