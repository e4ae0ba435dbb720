#include "quorvel/monitor/FastData.h"

#include "quorvel/client/QelLocale.h"
#include "quorvel/client/QelStream.h"
#include "quorvel/collect/DataTables.h"  // AppendColumnList

#include "qel/platform/codepage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace quorvel::FastData {

namespace {

namespace fdccp = qel::platform::codepage;

// The rename-device command: a map notification with it as agent
// transaction renames stations in place.
constexpr std::uint32_t kFastRenameDevice = 110;
// Bytes a map entry takes at least: type, id, name count, level.
constexpr std::size_t kFastMapEntryBytes = 16;

std::string FastQuoted(const char* text, const char* reply) { return std::string(text) + "\"" + reply + "\""; }

// Keeps the remaining bytes of a message from being read again.

}  // namespace

// ---- data-broker session --------------------------------------------------------------------

TDevBrokerProxy::TDevBrokerProxy(TQelOrvaneProxy* Server, const std::string& myName, TStation* aOwner)
    : TQelDataBrokerProxy(Server, fdccp::utf8_to_utf16(myName)), myOwner(aOwner) {}

void TDevBrokerProxy::doMessageRejected(std::uint32_t, const std::string&, TQelMsg*) {}

void TDevBrokerProxy::doSessionClosed(std::uint32_t Code, const std::string&) {
    if (Code == 3) myOwner->FSessionWasLost = true;
}

void TDevBrokerProxy::doMetaDataEnumerateNotification(std::uint32_t transNum, std::uint32_t respCode,
                                                       TQelMsg* msg) {
    doTableDefinitionsEnumerateNotification(transNum, respCode, msg);
}

void TDevBrokerProxy::doTableDefinitionsEnumerateNotification(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    TStation* s = myOwner;
    TFastData* owner = s->myOwner;
    if (respCode == 3) {
        owner->Error(1, "The transaction number specified is not unique");
        return;
    }
    if (respCode != 1 || !msg) return;
    std::vector<std::pair<std::string, std::int32_t>> changes;
    if (!ReadTableChanges(*msg, changes)) {
        owner->Error(3, "Malformed message in \"TableDefinitionsEnumerateNotification\"");
        return;
    }
    numTablesDefined = std::int32_t(changes.size());
    std::weak_ptr<int> alive = s->alive;
    const std::string station = s->FName;
    // The request in flight for a table of that name, if any.
    auto inFlight = [this, s](const std::string& name) {
        for (auto it = definitionsInFlight.begin(); it != definitionsInFlight.end(); ++it)
            if (!it->second.empty() && FoldName(it->second) == FoldName(name) && s->TableList.Find(name)) return it;
        return definitionsInFlight.end();
    };
    for (auto& [name, change] : changes) {
        if (change == 1) {
            // Announced again before its definition came: the answer on its
            // way is the definition of now, so the table waits for it.
            if (inFlight(name) != definitionsInFlight.end()) continue;
            s->TableList.Remove(name);
            const std::uint32_t trans = owner->NextTransNumber();
            s->TableList.Add(name, std::make_unique<TDataTable>(name, trans));
            definitionsInFlight[trans] = name;
            ExtendedTableDefinitionGetCmd(trans, fdccp::utf8_to_utf16(name));
        } else if (change == 2 || change == 3) {
            auto pending = inFlight(name);
            if (pending != definitionsInFlight.end()) pending->second.clear();  // answered into nothing
            s->TableList.Remove(name);
            // The change code goes with the event, so that a removed table
            // (2) shows as gone at once.
            if (owner->OnTableDeleted) owner->OnTableDeleted(owner, station, name, std::uint32_t(change));
            if (alive.expired()) return;
        }
    }
    if (changes.empty() && owner->OnStationDefined) owner->OnStationDefined(owner, station);
}

void TDevBrokerProxy::doExtendedTableDefinitionGetAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) {
    TStation* s = myOwner;
    TFastData* owner = s->myOwner;
    std::weak_ptr<int> alive = s->alive;
    const std::string station = s->FName;
    ++numDefinedTables;
    const auto request = definitionsInFlight.find(transNum);
    const bool ours = request != definitionsInFlight.end();
    const std::string requested = ours ? request->second : std::string();
    if (ours) definitionsInFlight.erase(request);
    if (ours && requested.empty()) {
        // The table was removed while its definition was on its way.
    } else if (respCode == 1) {
        TDataTable* t = ours ? s->TableList.Find(requested) : s->TableByTrans(transNum);
        if (t && msg) {
            if (!t->ReadDefinition(*msg)) {
                owner->Error(3, "Malformed message in \"ExpandedTableDefinitionGetAck\"");
            } else if (owner->OnTableDefined) {
                owner->OnTableDefined(owner, station, t->FName, 0);
                if (alive.expired()) return;
            }
        } else {
            owner->Error(2, FastQuoted("Unable to find the table object in the ", "ExpandedTableDefinitionGetAck"));
        }
    } else {
        owner->Error(2, FastQuoted("The server was unable to find the table for the ", "ExpandedTableDefinitionGetAck"));
    }
    if (alive.expired()) return;
    // The station is defined once no request of its enumerations is left
    // (an enumeration's count takes in its removals and joined tables too,
    // which bring no answer of their own).
    if (definitionsInFlight.empty() && (ours || numDefinedTables >= numTablesDefined)) {
        numDefinedTables = 0;
        if (owner->OnStationDefined) owner->OnStationDefined(owner, station);
    }
}

void TDevBrokerProxy::AdviseStarted(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg, bool extended) {
    TStation* s = myOwner;
    TFastData* owner = s->myOwner;
    TDataTable* t = s->TableByTrans(transNum);
    if (respCode == 1) {
        if (!t) {
            owner->Error(2, FastQuoted("Unable to find the table object in the ", "DataAdviseStartAck"));
            return;
        }
        if (!msg || !t->ReadAdviseDescription(*msg, extended)) {
            owner->Error(3, "Malformed message in \"DataAdviseStartAck\"");
            return;
        }
        if (owner->OnCollectionStarted) owner->OnCollectionStarted(owner, s->FName, t->FName);
    } else if (respCode >= 2 && respCode <= 7) {
        if (owner->OnCollectionFailed) owner->OnCollectionFailed(owner, s->FName, t ? t->FName : "Unknown table", respCode);
    }
}

void TDevBrokerProxy::doDataAdviseStartAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) {
    AdviseStarted(transNum, respCode, msg, false);
}

void TDevBrokerProxy::doDataAdviseStartAckEx(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) {
    AdviseStarted(transNum, respCode, msg, true);
}

void TDevBrokerProxy::doDataAdviseNotification(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) {
    TStation* s = myOwner;
    TFastData* owner = s->myOwner;
    TDataTable* t = s->TableOrError(transNum, "Unable to find the table in ", "DataAdviseNotification");
    if (!t) return;
    if (respCode == 1) {
        if (!msg || msg->Remaining() < 4) {
            owner->Error(3, "Malformed message in \"DataAdviseNotification\"");
            return;
        }
        const std::uint32_t n = msg->readUInt31();
        if (owner->OnDataCollected) owner->OnDataCollected(owner, s->FName, t->FName, n, msg);
    } else if (owner->OnCollectionStopped) {
        owner->OnCollectionStopped(owner, s->FName, t->FName, respCode);
    }
}

void TDevBrokerProxy::doTableResizeAck(std::uint32_t transNum, std::uint32_t respCode) {
    TStation* s = myOwner;
    TFastData* owner = s->myOwner;
    TDataTable* t = s->TableOrError(transNum, "Unable to find the table in ", "TableResizeAck");
    if (!t) return;
    if (owner->OnTableResized) owner->OnTableResized(owner, s->FName, t->FName, respCode);
}

// ---- device session -------------------------------------------------------------------------

TDevDeviceProxy::TDevDeviceProxy(TQelOrvaneProxy* Server, const std::string& myName, TOvsDevType DevType,
                                 TStation* owner)
    : TQelOrvaneDeviceProxy(Server, fdccp::utf8_to_utf16(myName), DevType), myOwner(owner), stationName(myName) {}

void TDevDeviceProxy::doMessageRejected(std::uint32_t, const std::string&, TQelMsg*) {}

void TDevDeviceProxy::doSessionClosed(std::uint32_t Code, const std::string&) {
    if (Code == 3) myOwner->FSessionWasLost = true;
}

void TDevDeviceProxy::doSetSettingsAck(std::uint32_t, TQelMsg* msg) { SkipRest(msg); }

void TDevDeviceProxy::doSetVariableAck(std::uint32_t transNum, std::uint32_t respCode) {
    TFastData* owner = myOwner->myOwner;
    TDataTable* t = myOwner->TableByTrans(transNum);
    if (owner->OnVariableSet) owner->OnVariableSet(owner, t ? t->FName : std::string(), respCode);
}

void TDevDeviceProxy::doGetVariableAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) {
    TFastData* owner = myOwner->myOwner;
    TDataTable* t = myOwner->TableByTrans(transNum);
    if (respCode != 1 || !t || !msg) {
        SkipRest(msg);
        return;
    }
    TDataField* field = nullptr;
    for (std::size_t i = 0; i < t->FieldList.Count() && !field; ++i)
        if (t->FieldList.At(i)->FVarTransNum == transNum) field = t->FieldList.At(i);
    TQelVariant value;
    if (!ReadVariableReply(*msg, value)) {
        owner->Error(3, "Malformed message in \"GetVariableAck\"");
        SkipRest(msg);
        return;
    }
    SkipRest(msg);
    if (owner->OnVariableGotten)
        owner->OnVariableGotten(owner, myOwner->FName, t->FName, field ? field->FName : std::string(), value);
}

void TDevDeviceProxy::doSelectiveManualPollAck(std::uint32_t transNum, std::uint32_t respCode) {
    TFastData* owner = myOwner->myOwner;
    if (!owner->OnTablePolled) return;
    TDataTable* t = myOwner->TableByTrans(transNum);
    owner->OnTablePolled(owner, t ? t->FName : std::string(), respCode);
}

void TDevDeviceProxy::doSelectiveManualPollStatusNotification(std::uint32_t transNum, TQelMsg* msg) {
    TFastData* owner = myOwner->myOwner;
    TDataTable* t = myOwner->TableByTrans(transNum);
    if (!t) {
        owner->Error(2, FastQuoted("Table was not found for ", "SelectiveManualPollStatusNotification"));
        SkipRest(msg);
        return;
    }
    if (!msg || msg->Remaining() < 8) {
        owner->Error(3, "Malformed message in \"SelectiveManualPollStatusNotification\"");
        SkipRest(msg);
        return;
    }
    const std::int32_t expected = msg->readInt4(true);
    const std::int32_t stored = msg->readInt4(true);
    if (owner->OnTablePollUpdate)
        owner->OnTablePollUpdate(owner, myOwner->FName, t->FName, std::uint32_t(expected), std::uint32_t(stored));
}

void TDevDeviceProxy::doDataMonitorStartAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) {
    TFastData* owner = myOwner->myOwner;
    if (respCode == 2) {
        owner->Error(1, "The transaction number specified was not unique.");
        return;
    }
    if (respCode == 3) {
        owner->Error(2, "The specified table is not defined.");
        return;
    }
    if (respCode != 1) return;
    TDataTable* t = myOwner->TableOrError(transNum, "Unable to find the table object in the ", "DataMonitorStartAck");
    if (!t) return;
    if (!msg || !t->ReadMonitorDescription(*msg)) owner->Error(3, "Malformed message in \"DataMonitorStartAck\"");
}

void TDevDeviceProxy::doDataMonitorNotification(std::uint32_t transNum, TQelMsg* msg) {
    TFastData* owner = myOwner->myOwner;
    TDataTable* t = myOwner->TableByTrans(transNum);
    if (!t) {
        owner->Error(2, FastQuoted("Unable to find the table in ", "DataMonitorNotification"));
        DataMonitorStopCmd(transNum);
        SkipRest(msg);
        return;
    }
    if (!msg || msg->Remaining() < 4) {
        owner->Error(3, "Malformed message in \"DataMonitorNotification\"");
        return;
    }
    const std::uint32_t n = msg->readUInt31();
    if (owner->OnMonitoredData) owner->OnMonitoredData(owner, myOwner->FName, t->FName, n, msg);
}

void TDevDeviceProxy::doDataMonitorStopNotification(std::uint32_t transNum, std::uint32_t respCode) {
    TFastData* owner = myOwner->myOwner;
    TDataTable* t = myOwner->TableOrError(transNum, "Unable to find the table in ", "DataMonitorStopNotification");
    if (!t) return;
    if (owner->OnMonitoringStopped) owner->OnMonitoringStopped(owner, myOwner->FName, t->FName, respCode);
}

// ---- station ----------------------------------------------------------------------------------

TStation::TStation(TQelOrvaneProxy* svr, std::string myName, TOvsDevType devType, std::uint32_t devId,
                   TFastData* aOwner)
    : myOwner(aOwner), server(svr), FName(std::move(myName)), FStnType(devType), FStnId(devId) {}

TStation::~TStation() { FreeSessions(); }

void TStation::FreeSessions() {
    DataBroker.reset();
    DeviceProxy.reset();
    TableList.Clear();
}

void TStation::OpenSessions() {
    FreeSessions();
    DataBroker.reset(new TDevBrokerProxy(server, FName, this));
    DataBroker->numDefinedTables = 0;
    DataBroker->numTablesDefined = 0;
    DataBroker->TableDefinitionsEnumerateCmd(myOwner->NextTransNumber(), true);
    try {
        DeviceProxy.reset(new TDevDeviceProxy(server, FName, FStnType, this));
    } catch (const ELgrDeviceProxy&) {
        return;  // no device session; FSessionWasLost keeps its value
    }
    FSessionWasLost = false;
}

TDataTable* TStation::TableOrError(std::uint32_t transNum, const char* text, const char* reply) const {
    TDataTable* t = TableByTrans(transNum);
    if (!t) myOwner->Error(2, FastQuoted(text, reply));
    return t;
}

TDataTable* TStation::TableByTrans(std::uint32_t transNum) const {
    for (std::size_t i = 0; i < TableList.Count(); ++i) {
        TDataTable* t = TableList.At(i);
        if (t->FTransNum == transNum || t->FPollTransNum == transNum || t->FTempTransNum == transNum ||
            t->FVarTransNum == transNum)
            return t;
    }
    return nullptr;
}

// ---- the component ----------------------------------------------------------------------------

TFastData::TFastData() = default;

TFastData::~TFastData() { StationList.Clear(); }

void TFastData::Error(std::int32_t code, const std::string& text) {
    if (OnError) OnError(this, code, text);
}

void TFastData::SessionClosedNotification(std::uint32_t reasonCode, const std::string& reasonText) {
    StationList.Clear();
    TQelClientBase::SessionClosedNotification(reasonCode, reasonText);
}

void TFastData::LogOnAck(std::uint32_t, bool Status, bool) {
    if (Status) {
        if (Server()) Server()->EnumerateNetworkMapCmd();
    } else {
        Error(0, "Failed to log on to the server");
    }
}

void TFastData::SettingsNotification(TQelMsg* msg) { SkipRest(msg); }
void TFastData::SetSettingsAck(std::uint32_t, TQelMsg* msg) { SkipRest(msg); }

void TFastData::AnnounceAccessLevel(std::uint32_t level) {
    if (OnAccessLevel) OnAccessLevel(this, level);
}

void TFastData::NetworkMapNotification(TQelMsg* msg) {
    if (!msg) return;
    msg->readUInt31();
    const std::uint32_t agent = msg->readUInt31();
    std::uint32_t count = msg->readUInt31();
    if (msg->cmpEnd() > 0 || count > msg->Remaining() / kFastMapEntryBytes) {
        Error(3, "Malformed message in \"NetworkMapNotification\"");
        return;
    }
    struct Entry {
        TOvsDevType type;
        std::uint32_t id;
        std::string name;
    };
    std::vector<Entry> loggers;
    for (std::uint32_t i = 0; i < count; ++i) {
        Entry e{TOvsDevType(msg->readUInt31()), msg->readUInt31(), fdccp::utf16_to_utf8(msg->readUnicodeString())};
        msg->readUInt31();
        if (msg->cmpEnd() > 0) {
            Error(3, "Malformed message in \"NetworkMapNotification\"");
            return;
        }
        if (TOrvaneDevice::IsALogger(e.type)) loggers.push_back(std::move(e));
    }
    SkipRest(msg);
    if (agent == kFastRenameDevice) {
        for (auto& e : loggers)
            for (std::size_t i = 0; i < StationList.Count(); ++i) {
                TStation* s = StationList.At(i);
                if (s->FStnId != e.id || s->FName == e.name) continue;
                const std::string old = StationList.NameAt(i);
                s->FName = e.name;
                if (s->DeviceProxy) s->DeviceProxy->stationName = e.name;
                StationList.Rename(old, e.name);
                break;
            }
    } else {
        for (auto& e : loggers) {
            TStation* s = StationList.Find(e.name);
            if (!s) s = StationList.Add(e.name, std::make_unique<TStation>(Server(), e.name, e.type, e.id, this));
            if (s->FSessionWasLost) {
                try {
                    s->OpenSessions();
                } catch (const std::exception& ex) {
                    Error(0, ex.what());
                }
            }
        }
        for (std::size_t i = StationList.Count(); i-- > 0;) {
            const std::string name = StationList.NameAt(i);
            const bool listed = std::any_of(loggers.begin(), loggers.end(),
                                            [&](const Entry& e) { return FoldName(e.name) == FoldName(name); });
            if (!listed) StationList.Remove(name);
        }
    }
    if (OnNetworkMap) OnNetworkMap(this);
}

bool TFastData::LoadTableDefs(std::string_view stationName) {
    TStation* s = FindStation(stationName);
    if (!s) return false;
    s->OpenSessions();
    return true;
}

bool TFastData::FreeTableDefs(std::string_view stationName) {
    TStation* s = FindStation(stationName);
    if (!s) return false;
    s->FreeSessions();
    return true;
}

TOvsDevType TFastData::GetStationType(std::string_view stationName) const {
    TStation* s = FindStation(stationName);
    return s ? s->FStnType : TOvsDevType(0);
}

std::uint32_t TFastData::GetStationId(std::string_view stationName) const {
    TStation* s = FindStation(stationName);
    return s ? s->FStnId : 0;
}

std::string TFastData::GetTables(std::string_view stationName) const {
    TStation* s = FindStation(stationName);
    return s ? s->TableList.Text() : std::string();
}

TDataTable* TFastData::GetTable(std::string_view stationName, std::string_view tableName) const {
    TStation* s = FindStation(stationName);
    return s ? s->TableList.Find(tableName) : nullptr;
}

std::string TFastData::GetFields(std::string_view stationName, std::string_view tableName) const {
    TDataTable* t = GetTable(stationName, tableName);
    return t ? t->FieldNames() : std::string();
}

std::string TFastData::GetExpandedFields(std::string_view stationName, std::string_view tableName) const {
    TDataTable* t = GetTable(stationName, tableName);
    return t ? t->ExpandedNames() : std::string();
}

std::string TFastData::GetFieldOrderList(std::string_view stationName, std::string_view tableName) const {
    TDataTable* t = GetTable(stationName, tableName);
    return t ? t->ElementOrder() : std::string();
}

TDataField* TFastData::GetField(std::string_view stationName, std::string_view tableName,
                                std::string_view fieldName) const {
    TDataTable* t = GetTable(stationName, tableName);
    return t ? t->FindField(fieldName) : nullptr;
}

std::string TFastData::ExpandField(std::string_view stationName, std::string_view tableName,
                                   std::string_view fieldName) const {
    TDataField* f = GetField(stationName, tableName, fieldName);
    return f ? f->ExpandArray() : std::string();
}

std::int32_t TFastData::GetFieldType(std::string_view st, std::string_view tb, std::string_view fl) const {
    TDataField* f = GetField(st, tb, fl);
    return f ? f->FDataType : 0;
}

std::int32_t TFastData::GetFieldModifyingCmd(std::string_view st, std::string_view tb, std::string_view fl) const {
    TDataField* f = GetField(st, tb, fl);
    return f ? std::int32_t(f->FModifyingCmd) : 0;
}

std::string TFastData::GetFieldUnits(std::string_view st, std::string_view tb, std::string_view fl) const {
    TDataField* f = GetField(st, tb, fl);
    return f ? f->FUnits : std::string();
}

bool TFastData::IsTableDefined(std::string_view stationName, std::string_view tableName) const {
    return GetTable(stationName, tableName) != nullptr;
}

bool TFastData::IsFieldDefined(std::string_view stationName, std::string_view tableName,
                               std::string_view fieldName) const {
    TDataTable* t = GetTable(stationName, tableName);
    const std::string folded = FoldName(fieldName);
    if (!t || folded == "recnum" || folded == "timestamp") return false;
    TDataField* f = t->FindField(fieldName);
    if (!f) return false;
    for (auto& e : f->Expansion())
        if (FoldName(e) == folded) return true;
    return false;
}

bool TFastData::ResizeTable(std::string_view stationName, std::string_view table, std::uint32_t numRecs) {
    TStation* s = FindStation(stationName);
    TDataTable* t = s ? s->TableList.Find(table) : nullptr;
    if (!t || !s->DataBroker) return false;
    t->FTempTransNum = NextTransNumber();
    s->DataBroker->TableResizeCmd(t->FTempTransNum, fdccp::utf8_to_utf16(t->FName), numRecs);
    return true;
}

bool TFastData::PollTable(std::string_view stationName, std::string_view tableName, bool sendUpdates) {
    TStation* s = FindStation(stationName);
    if (!s || !s->DeviceProxy) return false;
    const std::uint32_t trans = NextTransNumber();
    if (TDataTable* t = s->TableList.Find(tableName)) t->FPollTransNum = trans;
    s->DeviceProxy->SelectiveManualPollCmd(trans, fdccp::utf8_to_utf16(tableName), 3, sendUpdates);
    return true;
}

bool TFastData::StartMonitoring(std::string_view stationName, std::string_view tableName) {
    TStation* s = FindStation(stationName);
    TDataTable* t = s ? s->TableList.Find(tableName) : nullptr;
    if (!t || !s->DeviceProxy) return false;
    t->FTransNum = NextTransNumber();
    s->DeviceProxy->DataMonitorStartCmd(t->FTransNum, fdccp::utf8_to_utf16(t->FName), true);
    return true;
}

bool TFastData::StopMonitoring(std::string_view stationName, std::string_view tableName) {
    TStation* s = FindStation(stationName);
    TDataTable* t = s ? s->TableList.Find(tableName) : nullptr;
    if (!t || !s->DeviceProxy) return false;
    s->DeviceProxy->DataMonitorStopCmd(t->FTransNum);
    return true;
}

bool TFastData::StartAdvise(TStation* s, TDataTable* t, const TQelStream& columns, bool saveSpace) {
    t->FTransNum = NextTransNumber();
    s->DataBroker->DataAdviseStartCmd(t->FTransNum, fdccp::utf8_to_utf16(t->FName), columns, MaxRecs,
                                      std::uint32_t(OrderOpt) + 1, true, std::uint32_t(StartOpt) + 1, StartFileMark,
                                      StartRecNum, StartTimeStamp, true, saveSpace);
    return true;
}

bool TFastData::StartDataAdvise(std::string_view stationName, std::string_view tableName, bool saveSpace) {
    TStation* s = FindStation(stationName);
    TDataTable* t = s ? s->TableList.Find(tableName) : nullptr;
    if (!t || !s->DataBroker) return false;
    TQelStream columns;
    columns.appendUInt31(0);
    return StartAdvise(s, t, columns, saveSpace);
}

bool TFastData::StartDataAdvise(std::string_view stationName, std::string_view tableName, std::string_view fields,
                                bool saveSpace) {
    TStation* s = FindStation(stationName);
    TDataTable* t = s ? s->TableList.Find(tableName) : nullptr;
    if (!t || !s->DataBroker) return false;
    std::string list(fields);
    while (!list.empty() && (list.back() == '\n' || list.back() == '\r')) list.pop_back();
    TQelStream columns;
    if (list.empty()) columns.appendUInt31(0);
    else AppendColumnList(columns, list);
    return StartAdvise(s, t, columns, saveSpace);
}

bool TFastData::ContinueDataAdvise(std::string_view stationName, std::string_view tableName) {
    TStation* s = FindStation(stationName);
    TDataTable* t = s ? s->TableList.Find(tableName) : nullptr;
    if (!t || !s->DataBroker) return false;
    s->DataBroker->DataAdviseContinueStopCmd(t->FTransNum, false);
    return true;
}

bool TFastData::StopDataAdvise(std::string_view stationName, std::string_view tableName) {
    TStation* s = FindStation(stationName);
    TDataTable* t = s ? s->TableList.Find(tableName) : nullptr;
    if (!t || !s->DataBroker) return false;
    s->DataBroker->DataAdviseContinueStopCmd(t->FTransNum, true);
    return true;
}

bool TFastData::SetCollectionSchedule(std::string_view stationName, const TOVDPollSched& p) {
    TStation* s = FindStation(stationName);
    if (!s || !s->DeviceProxy) return false;
    TQelStream b;
    b.appendUInt31(1);
    b.appendInt4(5, true);
    b.appendUInt31(25);
    b.appendBool(p.pollOn);
    b.appendInt8(p.pollBase);
    b.appendUInt31(p.pollInt);
    b.appendUInt31(p.primPollInt);
    b.appendUInt31(p.primMaxRetryCnt);
    b.appendUInt31(p.secPollInt);
    s->DeviceProxy->SetSettingsCmd(NextTransNumber(), b);
    return true;
}

bool TFastData::SetScheduledOn(bool ScheduleOn) {
    if (!Server()) return false;
    TQelStream b;
    b.appendUInt4(1, true);
    b.appendUInt4(1, true);
    b.appendInt4(1, true);
    b.appendBool(ScheduleOn);
    Server()->SetSettingsCmd(NextTransNumber(), b);
    return true;
}

namespace {

// A number of the value for a numeric or Boolean field; raises
// std::invalid_argument for a text that is no number.
double FastNumberOf(const TQelVariant& v) {
    return std::visit(
        [](const auto& x) -> double {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>) {
                throw std::invalid_argument("An empty value cannot be converted to a number");
            } else if constexpr (std::is_same_v<X, std::string>) {
                const std::string f = FoldName(x);
                if (f == "nan") return std::numeric_limits<double>::quiet_NaN();
                if (f == "inf") return std::numeric_limits<double>::infinity();
                if (f == "true") return 1;
                if (f == "false") return 0;
                double d = 0;
                if (!TryStrToFloat(x, d)) throw std::invalid_argument("'" + x + "' is not a valid floating point value");
                return d;
            } else {
                return double(x);
            }
        },
        v);
}

std::string FastTextOf(const TQelVariant& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>) return {};
            else if constexpr (std::is_same_v<X, std::string>) return x;
            else if constexpr (std::is_same_v<X, bool>) return x ? "true" : "false";
            else if constexpr (std::is_same_v<X, double>) return FloatToStr(x);
            else return std::to_string(x);
        },
        v);
}

std::uint32_t FastSubscript(const std::string& s) {
    std::uint32_t v = 0;
    std::string t = s;
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    while (!t.empty() && t.back() == ' ') t.pop_back();
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size())
        throw std::invalid_argument("'" + s + "' is not a valid integer value");
    return v;
}

}  // namespace

bool TFastData::VariableTarget(std::string_view stationName, std::string_view tableName, std::string_view fieldName,
                               TStation*& s, TDataTable*& t, TDataField*& f, std::string& base,
                               std::vector<std::string>& subs) const {
    s = FindStation(stationName);
    t = s ? s->TableList.Find(tableName) : nullptr;
    if (!t || !s->DeviceProxy) return false;
    SplitElementName(fieldName, base, subs);
    f = t->FieldList.Find(base);
    return f != nullptr;
}

bool TFastData::SetVariable(std::string_view stationName, std::string_view tableName, std::string_view fieldName,
                            const TQelVariant& newValue) {
    TStation* s = nullptr;
    TDataTable* t = nullptr;
    TDataField* f = nullptr;
    std::string base;
    std::vector<std::string> subs;
    if (!VariableTarget(stationName, tableName, fieldName, s, t, f, base, subs)) return false;
    const std::int32_t type = f->FOrigDataType;
    // The subscripts written: those given, trailing ones filled with 1 up to
    // the field's dimensions (a text: its dimensions less the string length).
    const std::int32_t dims = type == 11 ? std::max(f->FNumDims - 1, 0) : f->FNumDims;
    std::vector<std::uint32_t> written;
    for (auto& sub : subs) written.push_back(FastSubscript(sub));
    if (std::int32_t(written.size()) > dims && dims > 0) written.resize(std::size_t(dims));
    while (std::int32_t(written.size()) < dims) written.push_back(1);
    if (dims == 0) written.clear();
    TQelStream block;
    if (type == 11) {
        const std::string text = FastTextOf(newValue);
        block.appendUInt4(std::uint32_t(written.size()) + (f->FNumDims > 0 ? 1 : 0), true);
        for (auto w : written) block.appendUInt4(w, true);
        if (f->FNumDims > 0) block.appendUInt4(1, true);
        block.appendAsciiString(text);
    } else {
        const double number = FastNumberOf(newValue);
        block.appendUInt4(std::uint32_t(written.size()), true);
        for (auto w : written) block.appendUInt4(w, true);
        WriteVariableValue(block, type, number);
    }
    t->FVarTransNum = NextTransNumber();
    s->DeviceProxy->SetvariableCmd(t->FVarTransNum, fdccp::utf8_to_utf16(t->FName), fdccp::utf8_to_utf16(base),
                                   std::uint32_t(type), block);
    return true;
}

bool TFastData::GetVariable(std::string_view stationName, std::string_view tableName, std::string_view fieldName) {
    TStation* s = nullptr;
    TDataTable* t = nullptr;
    TDataField* f = nullptr;
    std::string base;
    std::vector<std::string> subs;
    if (!VariableTarget(stationName, tableName, fieldName, s, t, f, base, subs)) return false;
    std::string index;
    for (std::size_t i = 0; i < subs.size(); ++i) index += (i ? "," : "") + subs[i];
    const std::uint32_t trans = NextTransNumber();
    f->FVarTransNum = trans;
    t->FVarTransNum = trans;
    s->DeviceProxy->GetVariableCmd(trans, fdccp::utf8_to_utf16(t->FName), fdccp::utf8_to_utf16(base), index, 1);
    return true;
}

TQelVariant TFastData::ReadData(std::string_view stationName, std::string_view tableName, std::string_view fieldName,
                                TQelStream& msg) const {
    TDataField* f = GetField(stationName, tableName, fieldName);
    if (!f) return std::string();
    if (f->FDataType == 11) {
        if (f->FNumDims == 0) return std::string(1, char(msg.readByte()));
        const std::int32_t len = std::max(f->GetDimSize(f->FNumDims - 1), 0);
        std::string text = msg.readAsciiStringLen(std::uint32_t(std::min<std::size_t>(std::size_t(len), msg.Remaining())));
        const std::size_t nul = text.find('\0');
        if (nul != std::string::npos) text.resize(nul);
        return text;
    }
    return ReadValue(msg, f->FDataType);
}

std::string TFastData::ReadStrData(std::string_view stationName, std::string_view tableName,
                                   std::string_view fieldName, TQelStream& msg) const {
    TDataField* f = GetField(stationName, tableName, fieldName);
    if (!f) return std::string();
    if (f->FDataType == 11) return std::get<std::string>(ReadData(stationName, tableName, fieldName, msg));
    return ReadValueText(msg, f->FDataType);
}

}  // namespace quorvel::FastData
