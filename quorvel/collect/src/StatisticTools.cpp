#include "quorvel/collect/StatisticTools.h"

#include "quorvel/client/QelStream.h"
#include "quorvel/collect/CollectAreaManager.h"  // SameName
#include "quorvel/collect/DataTables.h"          // AppendColumnList

#include "quorvel/client/StringLoader.h"

#include "qel/platform/codepage.h"

#include <algorithm>

namespace quorvel {

namespace cp = qel::platform::codepage;

namespace {

constexpr std::size_t kMinDevice = 16;  // type, id, name count, level
constexpr std::size_t kMinBroker = 16;  // two values, type, name count
constexpr std::size_t kMinField = 24;   // name, type, unused, units, process, subscript count

struct Caption {
    const char* key;
    const char* english;
    const char* name;
};

// The 35 statistics (captions and server names at the same position), then the history's three.
constexpr Caption kCaptions[] = {
    {"COMMENABLED", "Comm Enabled", "Communication Enabled"},
    {"AVGERR", "Avg Err %", "Avg Err Rate"},
    {"TOTRETRIES", "Total Retries", "Total Retries"},
    {"TOTFAILURES", "Total Failures", "Total Failures"},
    {"TOTATTEMPTS", "Total Attempts", "Total Attempts"},
    {"COMSTAT", "Comm Status", "Communication Status"},
    {"LASTCLKCHK", "Last Clk Chk", "Last Clock Check"},
    {"LASTCLKSET", "Last Clk Set", "Last Clock Set"},
    {"LASTCLKDIF", "Last Clk Diff", "Last Clock Diff"},
    {"COLENABLED", "Coll Enabled", "Collection Enabled"},
    {"LASTDATACOL", "Last Data Coll", "Last Data Collection"},
    {"NEXTDATACOL", "Next Data Coll", "Next Data Collection"},
    {"LASTCOLATT", "Last Coll Attempt", "Last_Collect_Attempt"},
    {"COLSTATE", "Coll State", "Collection State"},
    {"VALLASTCOL", "Vals Last Coll", "Vals in Last Collect"},
    {"VALTOCOL", "Vals to Coll", "Values to Collect"},
    {"HOLES", "Holes", "Values In Holes"},
    {"UNC0LHOLES", "Uncoll Holes", "Values in Uncollectable Holes"},
    {"LINESTATE", "Line State", "Line State"},
    {"POLACTIVE", "Polling Active", "Polling_Active"},
    {"FS1TOCOL", "FS1 to Collect", "FS1_Values_to_Collect"},
    {"FS1COL", "FS1 Collected", "FS1_Values_Collected"},
    {"FS2TOCOL", "FS2 to Collect", "FS2_Values_to_Collect"},
    {"FS2COL", "FS2 Collected", "FS2_Values_Collected"},
    {"LOGGERVER", "Logger Ver", "Logger_Interface_Version"},
    {"WATCHDOG", "Watchdog Err", "Watchdog_Timer_Reset Count"},
    {"OVERRUNS", "Prog Overrun", "Program_Table_Overruns_Count"},
    {"MEMCODE", "Mem Code", "Memory_Size_Code"},
    {"COLRETRY", "Coll Retries", "Collect_Retries"},
    {"VOLTSTOPPED", "Low Volt Stopped", "Low_Volt_Stopped"},
    {"LOW5V", "Low 5v", "Low_5v"},
    {"LITHBATVOLT", "Lith Batt Volt", "Lith_Batt_Volt"},
    {"TBLDEFSTATE", "Table Defs State", "TableDefsState"},
    {"LINKTIMEREMAINING", "Link Time Remaining", "Link Time Remaining"},
    {"RFTDBLACKLISTED", "RFTD Blacklisted", "RFTD Blacklisted"},
    {"ATTEMPTS", "Attempts", "Attempts"},
    {"FAILURES", "Failures", "Failures"},
    {"RETRIES", "Retries", "Retries"},
};
constexpr std::size_t kStatCount = 35;

std::string Translated(const Caption& c) { return GetTranslatedString(c.key, "StatisticTools", c.english); }

std::string Lines(const std::vector<std::string>& v) {
    std::string s;
    for (auto& x : v) s += x + "\n";
    return s;
}

}  // namespace

std::string StatTableDevice(std::string_view table, bool historical) {
    const std::size_t at = table.find(historical ? "_hist" : "_std");
    return std::string(at == std::string_view::npos ? table : table.substr(0, at));
}

// ---- stats::TTable -----------------------------------------------------------------------------

stats::TTable::TTable(TStatisticTools* owner, std::string name)
    : FName(std::move(name)), FHistorical(FName.find("_hist") != std::string::npos), myOwner(owner) {}

stats::TField* stats::TTable::FieldByDescription(std::string_view description) const {
    for (auto& f : statFields)
        if (SameName(f->Description(), description)) return f.get();
    return nullptr;
}

stats::TField* stats::TTable::FindStatistic(std::string_view statistic) const {
    if (TField* f = FieldByDescription(statistic)) return f;
    for (auto& f : statFields)
        if (f->Name() == statistic) return f.get();
    return nullptr;
}

// ---- TDevice -----------------------------------------------------------------------------------

TDevice::TDevice(TStatisticTools* owner, TQelOrvaneProxy* server, std::string name, TOvsDevType type,
                 std::uint32_t objId, std::int32_t level)
    : TQelOrvaneDeviceProxy(server, cp::utf8_to_utf16(name), type),
      FObjId(objId),
      FLevel(level),
      FDevType(type),
      FName(std::move(name)),
      myOwner(owner) {}

void TDevice::doCollectScheduleResetAck(std::uint32_t, std::uint32_t respCode) {
    if (myOwner->OnCollectSchedReset) myOwner->OnCollectSchedReset(myOwner, FName, respCode);
}

void TDevice::doDeviceAnnounceAccessLevel(std::uint32_t level) {
    if (TOrvaneDevice::IsALogger(FDevType) && myOwner->OnDeviceAccessLevel)
        myOwner->OnDeviceAccessLevel(myOwner, FName, level);
}

void TDevice::doMessageRejected(std::uint32_t, const std::string& reason, TQelMsg* msg) {
    SkipRest(msg);
    myOwner->Error(stErrRejected, reason);
}

void TDevice::onMessageNotHandled(TQelMsg* msg) {
    SkipRest(msg);
    myOwner->Error(stErrNotHandled, "The server was unable to handle a message from the client.");
}

// The component does not react to a closed device session: the next map replaces it.
void TDevice::doSessionClosed(std::uint32_t, const std::string&) {}

// ---- TStatDevice -------------------------------------------------------------------------------

TStatDevice::TStatDevice(TStatisticTools* owner, TQelOrvaneProxy* server, std::string name)
    : TQelDataBrokerProxy(server, cp::utf8_to_utf16(name)), myOwner(owner), FName(std::move(name)) {
    for (std::size_t i = 0; i < kStatCount; ++i) {
        descriptions.push_back(Translated(kCaptions[i]));
        statistics.push_back(kCaptions[i].name);
    }
}

stats::TTable* TStatDevice::FindTable(std::string_view name) const {
    for (auto& t : statTables)
        if (SameName(t->FName, name)) return t.get();
    return nullptr;
}

stats::TTable* TStatDevice::TableByTrans(std::uint32_t transNum) const {
    for (auto& t : statTables)
        if (t->FTransNum == transNum) return t.get();
    return nullptr;
}

void TStatDevice::doTableDefinitionsEnumerateNotification(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    if (respCode == 3) {
        SkipRest(msg);
        myOwner->Error(stErrTransaction,
                       "The transaction number for TableDefinitionsEnumerateNotification was not unique.");
        return;
    }
    if (respCode != 1 || !msg) {
        SkipRest(msg);
        return;
    }
    std::vector<std::pair<std::string, std::int32_t>> tables;
    ReadTableChanges(*msg, tables);
    numTables = std::int32_t(tables.size());
    for (auto& [name, change] : tables) {
        if (change == 1) {
            stats::TTable* t = FindTable(name);
            if (!t) {
                statTables.push_back(std::make_unique<stats::TTable>(myOwner, name));
                t = statTables.back().get();
            }
            TStatMsgInfo info{StatTableDevice(name, t->FHistorical), t->FHistorical, false};
            myOwner->NotifySubscribers(myOwner, 40, reinterpret_cast<std::intptr_t>(&info));
            if (myOwner->OnDeviceReady) myOwner->OnDeviceReady(myOwner, info.device, info.historical);
        } else if (change == 2) {
            statTables.erase(std::remove_if(statTables.begin(), statTables.end(),
                                            [&n = name](const auto& t) { return SameName(t->FName, n); }),
                             statTables.end());
        }
    }
    SkipRest(msg);
}

void stats::ReadFieldList(TTable& table, TQelStream& m, bool extended, const std::vector<std::string>& current) {
    std::vector<std::string> captions, names;
    for (std::size_t i = kStatCount; i < std::size(kCaptions); ++i) {
        captions.push_back(Translated(kCaptions[i]));
        names.push_back(kCaptions[i].name);
    }
    captions.insert(captions.end(), current.begin(), current.end());
    for (std::size_t i = 0; i < kStatCount; ++i) names.push_back(kCaptions[i].name);

    std::uint32_t count = m.readUInt31();
    if (count > m.Remaining() / kMinField) count = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string name = cp::utf16_to_utf8(m.readUnicodeString());
        const std::int32_t type = m.readInt4(true);
        m.readUInt31();
        const std::string units = cp::utf16_to_utf8(m.readUnicodeString());
        const std::string process = cp::utf16_to_utf8(m.readUnicodeString());
        std::string description = name;
        if (table.FSendDescription) {
            description = cp::utf16_to_utf8(m.readUnicodeString());
            if (SameName(description, "LithiumBattery")) description = "Lith Batt Volt";
        }
        for (std::size_t k = 0; k < names.size(); ++k)
            if (SameName(names[k], name)) {
                description = captions[k];
                break;
            }
        std::int32_t subs = m.readInt4(true);
        if (subs < 0 || std::size_t(subs) > m.Remaining() / 4) subs = 0;
        m.SetPosition(m.Position() + std::size_t(subs) * 4);
        std::uint32_t textLength = 0;
        if (extended) {
            textLength = m.readUInt31();
            m.readUInt31();
        }
        if (m.cmpEnd() > 0) break;
        if (TField* f = table.FieldByDescription(description)) {
            f->SetName(name);
            continue;
        }
        auto f = std::make_unique<TField>(name, type, description, units, textLength);
        f->SetProcess(process);
        table.statFields.push_back(std::move(f));
    }
}

bool stats::ReadRecord(TTable& t, TQelStream& m) {
    m.readUInt31();
    m.readUInt31();
    t.FLastTimeStamp = m.readInt8();
    m.readUInt31();
    for (auto& f : t.statFields) f->ReadValue(m);
    return m.cmpEnd() <= 0;
}

namespace {
void AdviseStartAck(TStatDevice* self, std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg, bool extended) {
    TStatisticTools* owner = self->myOwner;
    stats::TTable* t = self->TableByTrans(transNum);
    if (!t) {
        SkipRest(msg);
        owner->Error(stErrNoTable, "Unable to find the table in the data advise start ack.");
        return;
    }
    if (respCode == 1 && msg) {
        stats::ReadFieldList(*t, *msg, extended, self->descriptions);
    } else {
        SkipRest(msg);
        t->FActive = false;
        if (owner->OnStoppedMonitoring) owner->OnStoppedMonitoring(owner, t->FName, respCode);
    }
}
}  // namespace

void TStatDevice::doDataAdviseStartAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) {
    AdviseStartAck(this, transNum, respCode, msg, false);
}

void TStatDevice::doDataAdviseStartAckEx(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) {
    AdviseStartAck(this, transNum, respCode, msg, true);
}

void TStatDevice::doDataAdviseNotification(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) {
    FHasData = true;
    stats::TTable* t = TableByTrans(transNum);
    if (!t) {
        SkipRest(msg);
        myOwner->Error(stErrNoTable, "Unable to find the table in the data advise notification.");
        return;
    }
    if (respCode != 1 || !msg) {
        SkipRest(msg);
        if (myOwner->OnStoppedMonitoring) myOwner->OnStoppedMonitoring(myOwner, t->FName, respCode + 6);
        return;
    }
    const std::string device = StatTableDevice(t->FName, t->FHistorical);
    std::uint32_t count = msg->readUInt31();
    if (count > msg->Remaining() / 20) count = 0;  // a record holds at least its 20-byte head
    for (std::uint32_t i = 1; i <= count; ++i) {
        if (!stats::ReadRecord(*t, *msg)) break;
        const bool more = i < count;
        if (t->FHistorical) {
            if (myOwner->OnHistoricalStats) myOwner->OnHistoricalStats(myOwner, device, more);
        } else if (myOwner->OnStatistic) {
            myOwner->OnStatistic(myOwner, device, more);
        }
    }
    if (myOwner->OnRawStatistics) {
        msg->SetPosition(8);
        myOwner->OnRawStatistics(myOwner, device, t->FHistorical, msg);
    }
    SkipRest(msg);
    myOwner->StopDelayTimer();
    if (myOwner->DelayedMonitoring()) {
        myOwner->AddDelayedMonitoring(t->FTransNum);
        myOwner->StartDelayTimer();
    } else {
        myOwner->ContinueAdvise(*t);
    }
}

void TStatDevice::doStatisticsResetAck(std::uint32_t transNum, std::uint32_t respCode) {
    // An acknowledgement that matches no device names none: it is dropped.
    if (TDevice* d = myOwner->DeviceByResetTrans(transNum))
        if (myOwner->OnStatisticsReset) myOwner->OnStatisticsReset(myOwner, d->FName, respCode);
}

void TStatDevice::doDataBrokerException(std::uint32_t transNum, TQelMsg* msg) {
    SkipRest(msg);
    myOwner->Error(stErrException, "The data broker experienced an exception. Code of " + std::to_string(transNum));
}

void TStatDevice::doMessageRejected(std::uint32_t, const std::string& reason, TQelMsg* msg) {
    SkipRest(msg);
    myOwner->Error(stErrRejected, reason);
}

void TStatDevice::onMessageNotHandled(TQelMsg* msg) {
    SkipRest(msg);
    myOwner->Error(stErrNotHandled, "The server did not handle a message.");
}

void TStatDevice::doSessionClosed(std::uint32_t, const std::string&) {}

// ---- TStatisticTools ---------------------------------------------------------------------------

TStatisticTools::TStatisticTools() = default;

TStatisticTools::~TStatisticTools() { StopDelayTimer(); }

void TStatisticTools::Error(std::int32_t code, const std::string& text) {
    if (OnError) OnError(this, code, text);
}

TDevice* TStatisticTools::FindDevice(std::string_view name) const {
    for (auto& d : deviceList)
        if (SameName(d->FName, name)) return d.get();
    return nullptr;
}

TDevice* TStatisticTools::DeviceByResetTrans(std::uint32_t transNum) const {
    for (auto& d : deviceList)
        if (d->FTransNum == transNum && transNum != 0) return d.get();
    return nullptr;
}

std::string TStatisticTools::Devices() const {
    std::string s;
    for (auto& d : deviceList) s += d->FName + "\n";
    return s;
}

std::string TStatisticTools::Statistics() const { return statDevice ? Lines(statDevice->statistics) : std::string(); }

std::string TStatisticTools::HistoricalStats() const { return "Attempts\nFailures\nRetries\n"; }

std::string TStatisticTools::GetDescriptions() const {
    return statDevice ? Lines(statDevice->descriptions) : std::string();
}

std::string TStatisticTools::GetHistStatStrings() const {
    std::string s;
    for (std::size_t i = kStatCount; i < std::size(kCaptions); ++i) s += Translated(kCaptions[i]) + "\n";
    return s;
}

void TStatisticTools::SetDelayedMonitoring(bool on) {
    FDelayedMonitoring = on;
    delayedMonitoringList.clear();
    StopDelayTimer();
}

stats::TTable* TStatisticTools::TableFor(std::string_view devName, bool historical) const {
    if (!statDevice) return nullptr;
    if (devName == kControllerName) return statDevice->FindTable(devName);
    return statDevice->FindTable(std::string(devName) + (historical ? "_hist" : "_std"));
}

bool TStatisticTools::StartAdvise(stats::TTable& t, const TQelStream& columns, std::uint32_t order,
                                  std::uint32_t start, bool sendDescripts, bool extended) {
    if (t.FActive) return false;
    t.FTransNum = NextTransNumber();
    statDevice->DataAdviseStartCmd(t.FTransNum, cp::utf8_to_utf16(t.FName), columns, 72, order, true, start, 0, 0,
                                   0, sendDescripts, extended);
    t.FSendDescription = sendDescripts;
    t.FActive = true;
    return true;
}

bool TStatisticTools::MonitorStatistics(std::string_view devName, bool sendDescripts) {
    stats::TTable* t = TableFor(devName, false);
    if (!t) return false;
    TQelStream columns;
    columns.appendUInt4(0, true);
    return StartAdvise(*t, columns, 4, 3, sendDescripts, true);
}

bool TStatisticTools::MonitorStatistics(std::string_view devName, std::string_view fields, bool sendDescripts) {
    stats::TTable* t = TableFor(devName, false);
    if (!t) return false;
    TQelStream columns;
    AppendColumnList(columns, fields);
    return StartAdvise(*t, columns, 4, 3, sendDescripts, false);
}

bool TStatisticTools::MonitorHistoricalStats(std::string_view devName, bool sendDescripts) {
    stats::TTable* t = statDevice ? statDevice->FindTable(std::string(devName) + "_hist") : nullptr;
    if (!t) return false;
    TQelStream columns;
    columns.appendUInt4(0, true);
    return StartAdvise(*t, columns, 1, 1, sendDescripts, false);
}

bool TStatisticTools::StopMonitoring(std::string_view devName, bool historical) {
    if (!statDevice) return false;
    stats::TTable* t = statDevice->FindTable(devName);
    if (!t || t->FName != devName) t = TableFor(devName, historical);
    if (!t) return false;
    statDevice->DataAdviseContinueStopCmd(t->FTransNum, true);
    t->FActive = false;
    const std::string trans = std::to_string(t->FTransNum);
    delayedMonitoringList.erase(std::remove(delayedMonitoringList.begin(), delayedMonitoringList.end(), trans),
                                delayedMonitoringList.end());
    return true;
}

TQelVariant TStatisticTools::GetStatusValue(std::string_view devName, std::string_view statistic,
                                            bool historical) const {
    const TQelVariant none = std::int16_t(-1);
    if (!statDevice || !statDevice->FHasData) return none;
    stats::TTable* t = TableFor(devName, historical);
    stats::TField* f = t ? t->FindStatistic(statistic) : nullptr;
    return f ? f->StatValue() : none;
}

std::string TStatisticTools::GetStatusValueStr(std::string_view devName, std::string_view statistic,
                                               bool historical) const {
    if (!statDevice || !statDevice->FHasData) return {};
    stats::TTable* t = TableFor(devName, historical);
    stats::TField* f = t ? t->FindStatistic(statistic) : nullptr;
    return f ? f->ToString() : std::string();
}

std::int32_t TStatisticTools::GetStatusType(std::string_view tableName, std::string_view statistic) const {
    stats::TTable* t = statDevice ? statDevice->FindTable(tableName) : nullptr;
    stats::TField* f = t ? t->FindStatistic(statistic) : nullptr;
    return f ? f->FieldType() : -1;
}

std::int64_t TStatisticTools::GetStatusTimeStamp(std::string_view tableName) const {
    stats::TTable* t = statDevice ? statDevice->FindTable(tableName) : nullptr;
    return t ? t->FLastTimeStamp : 0;
}

stats::TTable* TStatisticTools::getDeviceTable(std::string_view devName) const {
    return statDevice && statDevice->FHasData ? TableFor(devName, false) : nullptr;
}

std::string TStatisticTools::ListFields(std::string_view devName, bool historical) const {
    std::string s;
    if (stats::TTable* t = TableFor(devName, historical))
        for (auto& f : t->statFields) s += f->Description() + "\n";
    return s;
}

std::int32_t TStatisticTools::GetDeviceId(std::string_view devName) const {
    TDevice* d = FindDevice(devName);
    return d ? std::int32_t(d->FObjId) : -1;
}

std::int32_t TStatisticTools::GetDevType(std::string_view devName) const {
    TDevice* d = FindDevice(devName);
    return d ? std::int32_t(d->FDevType) : 0;
}

std::int32_t TStatisticTools::GetDeviceLevel(std::string_view devName) const {
    TDevice* d = FindDevice(devName);
    return d ? d->FLevel : -1;
}

void TStatisticTools::EnableSchedule(bool enabled) {
    if (!Server()) return;
    TQelStream block;
    block.appendUInt4(1, true);  // one setting
    block.appendUInt4(1, true);  // "scheduleOn"
    block.appendUInt4(1, true);  // its length
    block.appendBool(enabled);
    Server()->SetSettingsCmd(NextTransNumber(), block);
}

bool TStatisticTools::ResetCollectionSched(std::string_view devName, bool pollNow) {
    TDevice* d = FindDevice(devName);
    if (!d) return false;
    d->CollectScheduleResetCmd(NextTransNumber(), pollNow);
    return true;
}

bool TStatisticTools::ResetRetries(std::string_view devName) {
    TDevice* d = FindDevice(devName);
    if (!d) return false;
    if (statDevice) {
        d->FTransNum = NextTransNumber();
        statDevice->StatisticsResetCmd(d->FTransNum, cp::utf8_to_utf16(d->FName + "_std"));
    }
    return true;
}

void TStatisticTools::AddDelayedMonitoring(std::uint32_t transNum) {
    const std::string trans = std::to_string(transNum);
    if (std::find(delayedMonitoringList.begin(), delayedMonitoringList.end(), trans) == delayedMonitoringList.end())
        delayedMonitoringList.push_back(trans);
}

void TStatisticTools::ContinueAdvise(stats::TTable& t) {
    if (statDevice) statDevice->DataAdviseContinueStopCmd(t.FTransNum, false);
}

void TStatisticTools::StartDelayTimer() {
    if (DelayedMonitoringTimer == 0)
        DelayedMonitoringTimer = qel::platform::main_loop().schedule(200, [this] {
            DelayedMonitoringTimer = 0;
            DelayedMonitoringTick();
        });
}

void TStatisticTools::StopDelayTimer() {
    if (DelayedMonitoringTimer != 0) qel::platform::main_loop().cancel(DelayedMonitoringTimer);
    DelayedMonitoringTimer = 0;
}

void TStatisticTools::DelayedMonitoringTick() {
    StopDelayTimer();
    if (!statDevice || delayedMonitoringList.empty()) return;
    ++delayIndex;
    if (delayIndex >= std::int32_t(delayedMonitoringList.size())) delayIndex = 0;
    const std::string trans = delayedMonitoringList[std::size_t(delayIndex)];
    for (auto& t : statDevice->statTables)
        if (std::to_string(t->FTransNum) == trans) {
            ContinueAdvise(*t);
            delayedMonitoringList.erase(delayedMonitoringList.begin() + delayIndex);
            break;
        }
    if (!delayedMonitoringList.empty()) StartDelayTimer();
}

void TStatisticTools::LogOnAck(std::uint32_t, bool Status, bool) {
    if (!Status) {
        Error(stErrLogon, "Failed to log on to the specified server.");
        return;
    }
    starting = true;
    if (Server()) Server()->EnumerateNetworkMapCmd();
}

void TStatisticTools::NetworkMapNotification(TQelMsg* msg) {
    if (!msg) return;
    msg->readUInt31();  // version
    const std::uint32_t reason = msg->readUInt31();
    std::uint32_t count = msg->Remaining() >= 4 ? msg->readUInt31() : 0;
    if (count > msg->Remaining() / kMinDevice) count = 0;
    deviceList.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int32_t type = static_cast<std::int32_t>(msg->readUInt31());
        const std::uint32_t objId = msg->readUInt31();
        std::string name = ReadUtf8Text(*msg);
        const std::int32_t level = static_cast<std::int32_t>(msg->readUInt31());
        if (msg->cmpEnd() > 0) break;
        try {
            deviceList.push_back(std::make_unique<TDevice>(this, Server(), name, TOrvaneDevice::IntToDevType(type),
                                                           objId, level));
        } catch (const std::exception& e) {
            Error(stErrSessionOpen, e.what());  // skipped; the next map tries again
        }
    }
    SkipRest(msg);
    if (starting && Server()) {
        Server()->DataBrokersEnumerateCmd(NextTransNumber());
        starting = false;
    }
    NotifySubscribers(this, 3, 0);
    if (OnMap) OnMap(this, reason);
}

void TStatisticTools::DataBrokersEnumerateNotification(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    if (!msg) return;
    if (respCode != 1) {
        SkipRest(msg);
        return;
    }
    std::uint32_t count = msg->readUInt31();
    if (count > msg->Remaining() / kMinBroker) count = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        msg->readUInt31();
        msg->readUInt31();
        const std::uint32_t type = msg->readUInt31();
        std::string name = ReadUtf8Text(*msg);
        if (msg->cmpEnd() > 0) break;
        if (type != 4) continue;
        statDevice.reset();
        delayedMonitoringList.clear();
        try {
            statDevice = std::make_unique<TStatDevice>(this, Server(), name);
            statDevice->TableDefinitionsEnumerateCmd(NextTransNumber(), true);
        } catch (const std::exception& e) {
            Error(stErrSessionOpen, e.what());
        }
        SkipRest(msg);
        return;
    }
    if (msg->cmpEnd() != 0) {
        SkipRest(msg);
        if (OnError) Error(stErrNotAtEnd, "Internal Error! Not at end of message in \"DataBrokersEnumerateNotification\"");
    }
}

void TStatisticTools::AnnounceAccessLevel(std::uint32_t level) {
    if (OnAnnounceAccessLevel) OnAnnounceAccessLevel(this, level);
}

void TStatisticTools::QelMsgWasNotHandled(TQelMsg*) {
    Error(stErrNotHandled, "The server was unable to handle a message from the client.");
}

void TStatisticTools::MessageRejectedNotification(TQelMsg*, std::uint32_t, const std::string& reason) {
    Error(stErrRejected, reason);
}

}  // namespace quorvel
