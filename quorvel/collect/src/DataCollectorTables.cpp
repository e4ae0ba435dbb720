// The data collector's tables: definitions from the station's data broker,
// table polls and resets on its device session, data advises and the values
// of their records.
#include "quorvel/collect/DataCollector.h"

#include "quorvel/client/QelStream.h"
#include "quorvel/collect/CollectAreaManager.h"  // SameName

#include "qel/platform/codepage.h"

#include <algorithm>

namespace quorvel {

namespace cp = qel::platform::codepage;

namespace {

// Reports and skips what a handler left unread.
void CheckEnd(TDataCollector* c, TQelMsg* msg, const char* where) {
    if (!msg || msg->cmpEnd() == 0) return;
    msg->SetPosition(msg->Size());
    c->Error(dcErrNotAtEnd, std::string("Internal Error! Not at end of message in \"") + where + "\"");
}

}  // namespace

// ---- TStation's tables -------------------------------------------------------------------------

TTable* TStation::FindTable(std::string_view name) const {
    for (auto& t : TableList)
        if (SameName(t->FName, name)) return t.get();
    return nullptr;
}

TTable* TStation::TableBy(std::uint32_t TTable::*which, std::uint32_t transNum) const {
    for (auto& t : TableList)
        if ((*t).*which == transNum) return t.get();
    return nullptr;
}

TTable& TStation::AddTable(const std::string& name) {
    if (TTable* t = FindTable(name)) return *t;
    TableList.push_back(std::make_unique<TTable>(this, name, myOwner->NextTransNumber()));
    return *TableList.back();
}

void TStation::RemoveTable(std::string_view name) {
    TableList.erase(std::remove_if(TableList.begin(), TableList.end(),
                                   [&](const auto& t) { return SameName(t->FName, name); }),
                    TableList.end());
}

// ---- data-broker replies -----------------------------------------------------------------------

void TDevBrokerProxy::doTableDefinitionsEnumerateNotification(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    TDataCollector* c = myOwner->myOwner;
    if (!msg) return;
    constexpr const char* where = "TableDefinitionsEnumerateNotification";
    if (respCode == 1) {
        std::vector<std::pair<std::string, std::int32_t>> tables;
        if (!ReadTableChanges(*msg, tables)) msg->SetPosition(msg->Size() + 1);  // reported below
        numTables = std::int32_t(tables.size());
        if (tables.empty()) {
            if (c->OnStationDefined) c->OnStationDefined(c, stationName, 1);
        } else {
            definedTables = 0;
        }
        for (auto& [name, change] : tables) {
            TTable* table = nullptr;
            switch (change) {
            case 1: table = &myOwner->AddTable(name); break;
            case 2:
                myOwner->RemoveTable(name);
                if (c->OnTableDeleted) c->OnTableDeleted(c, stationName, name, 2);
                continue;
            case 3: table = myOwner->FindTable(name); break;
            default:
                c->Error(dcErrUnexpected, "Invalid change code of (" + std::to_string(change) +
                                              ") in \"TableDefinitionsEnumerateNotification.\"");
                break;
            }
            if (!table || table->GettingDefs) {
                c->Error(dcErrNoTable, "Could not find the table in \"TableDefinitionsEnumerateNotification\"");
                continue;
            }
            table->GettingDefs = true;
            table->HaveDefs = false;
            ExtendedTableDefinitionGetCmd(table->TransNum, cp::utf8_to_utf16(table->FName));
        }
    } else if (respCode == 3) {
        c->Error(dcErrTransaction, "Invalid transaction number used in \"TableDefinitionsEnumerateNotification\"");
    } else if (respCode != 2) {
        c->Error(dcErrUnexpected, "Invalid response code (" + std::to_string(respCode) +
                                      ") in \"TableDefinitionsEnumerateNotification\"");
    }
    CheckEnd(c, msg, where);
}

void TDevBrokerProxy::doExtendedTableDefinitionGetAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) {
    TDataCollector* c = myOwner->myOwner;
    constexpr const char* where = "ExtendedTableDefinitionGetAck";
    if (respCode == 1 || respCode == 2) {
        TTable* table = respCode == 1 ? myOwner->TableBy(&TTable::TransNum, transNum) : nullptr;
        if (!table) {
            SkipRest(msg);
            c->Error(dcErrNoTable, "Could not find the table in \"ExtendedTableDefinitionGetAck\"");
        } else {
            table->GettingDefs = false;
            if (msg && table->StoreDefinition(*msg)) {
                if (c->OnTableDefinitions) c->OnTableDefinitions(c, stationName, table->FName, 1);
            } else if (msg && msg->cmpEnd() == 0) {
                msg->SetPosition(msg->Size() + 1);  // short: reported as not read to its end
            }
        }
    } else {
        c->Error(dcErrUnexpected,
                 "Invalid response code (" + std::to_string(respCode) + ") in \"ExtendedTableDefinitionGetAck\"");
    }
    CheckEnd(c, msg, where);
    if (std::int32_t(++definedTables) >= numTables) {
        definedTables = 0;
        if (c->OnStationDefined) c->OnStationDefined(c, stationName, respCode);
    }
}

void TDevBrokerProxy::doDataAdviseStartAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) {
    TDataCollector* c = myOwner->myOwner;
    TTable* table = myOwner->TableBy(&TTable::TransNum, transNum);
    if (!table) {
        SkipRest(msg);
        DataAdviseContinueStopCmd(transNum, true);
        if (c->OnDataAdviseFailed) c->OnDataAdviseFailed(c, stationName, "Unknown Table", 2);
        return;
    }
    if (respCode == 1) {
        if (msg && !table->ReadAdviseAck(*msg) && msg->cmpEnd() == 0) msg->SetPosition(msg->Size() + 1);
    } else if (c->OnDataAdviseFailed) {
        c->OnDataAdviseFailed(c, stationName, table->FName, respCode);
    }
    CheckEnd(c, msg, "DataAdviseStartAck");
}

void TDevBrokerProxy::doDataAdviseNotification(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) {
    TDataCollector* c = myOwner->myOwner;
    TTable* table = myOwner->TableBy(&TTable::TransNum, transNum);
    if (respCode != 1) {
        Stopping = false;
        SkipRest(msg);
        if (c->OnDataAdviseStopped) c->OnDataAdviseStopped(c, stationName, table ? table->FName : "Unknown Table", respCode);
        return;
    }
    if (!table) {
        SkipRest(msg);
        DataAdviseContinueStopCmd(transNum, true);
        return;
    }
    if (Stopping) {
        Stopping = false;
        SkipRest(msg);
        if (c->OnDataAdviseStopped) c->OnDataAdviseStopped(c, stationName, table->FName, 2);
        return;
    }
    if (!msg) return;
    const std::uint32_t count = msg->readUInt31();
    if (msg->cmpEnd() > 0 || !table->StoreRecords(*msg, count)) {
        // A batch that cannot be read as announced (a collected field gone
        // with a newer definition, or a short body) is dropped whole.
        for (auto& f : table->FieldList)
            for (auto& [index, data] : f->FDataList) data.ValueList.clear();
        msg->SetPosition(msg->Size() + 1);
        CheckEnd(c, msg, "DataAdviseNotification");
        return;
    }
    if (c->OnData) c->OnData(c, stationName, table->FName, count);
    CheckEnd(c, msg, "DataAdviseNotification");
}

// ---- device-session replies of table polls and resets ------------------------------------------

void TDevSettingsProxy::doSelectiveManualPollAck(std::uint32_t transNum, std::uint32_t respCode) {
    TDataCollector* c = myOwner->myOwner;
    TTable* table = myOwner->TableBy(&TTable::PollingTransNum, transNum);
    if (!table) {
        c->Error(dcErrNoTable, "Table was not found for \"SelectiveManualPollAck\"");
        return;
    }
    table->PollingActive = false;
    if (c->OnTablePolled) c->OnTablePolled(c, stationName, table->FName, respCode);
}

void TDevSettingsProxy::doSelectiveManualPollStatusNotification(std::uint32_t transNum, TQelMsg* msg) {
    TDataCollector* c = myOwner->myOwner;
    TTable* table = myOwner->TableBy(&TTable::PollingTransNum, transNum);
    if (!table) {
        SkipRest(msg);
        c->Error(dcErrNoTable, "Table was not found for \"SelectiveManualPollStatusNotification\"");
        return;
    }
    if (!msg) return;
    const std::uint32_t expected = msg->readUInt31();
    const std::uint32_t stored = msg->readUInt31();
    if (msg->cmpEnd() > 0) return;
    if (c->OnTablePollUpdate) c->OnTablePollUpdate(c, stationName, table->FName, expected, stored);
}

void TDevSettingsProxy::doTableResetAck(std::uint32_t transNum, std::uint32_t respCode) {
    TDataCollector* c = myOwner->myOwner;
    TTable* table = myOwner->TableBy(&TTable::TransNum, transNum);
    if (!table) {
        c->Error(dcErrNoTable, "Table was not found for \"TableResetAck\"");
        return;
    }
    if (c->OnTableReset) c->OnTableReset(c, stationName, table->FName, respCode);
}

// ---- operations --------------------------------------------------------------------------------

TTable* TDataCollector::FindTable(std::string_view stationName, std::string_view tableName) const {
    TStation* s = FindStation(stationName);
    return s ? s->FindTable(tableName) : nullptr;
}

std::string TDataCollector::GetTables(std::string_view stationName) const {
    std::string out;
    if (TStation* s = FindStation(stationName))
        for (auto& t : s->TableList) out += t->FName + "\n";
    return out;
}

bool TDataCollector::PollTable(std::string_view stationName, std::string_view tableName, bool sendUpdates) {
    TStation* s = FindStation(stationName);
    TTable* t = s ? s->FindTable(tableName) : nullptr;
    if (!t || t->PollingActive || t->CollectArea.empty() || !s->DeviceProxy) return false;
    t->PollingTransNum = NextTransNumber();
    s->DeviceProxy->SelectiveManualPollCmd(t->PollingTransNum, cp::utf8_to_utf16(t->CollectArea), 3, sendUpdates);
    t->PollingActive = true;
    return true;
}

bool TDataCollector::StopTablePoll(std::string_view stationName, std::string_view tableName) {
    TStation* s = FindStation(stationName);
    TTable* t = s ? s->FindTable(tableName) : nullptr;
    if (!t || !t->PollingActive || !s->DeviceProxy) return false;
    s->DeviceProxy->SelectiveManualPollStopCmd(t->PollingTransNum);
    return true;
}

bool TDataCollector::ResetTable(std::string_view stationName, std::string_view tableName) {
    TStation* s = FindStation(stationName);
    TTable* t = s ? s->FindTable(tableName) : nullptr;
    if (!t) return false;
    if (!s->DeviceProxy) return true;  // nothing can be sent without the device session
    t->TransNum = NextTransNumber();
    s->DeviceProxy->TableResetCmd(t->TransNum, cp::utf8_to_utf16(t->FName));
    return true;
}

std::string TDataCollector::GetFields(std::string_view stationName, std::string_view tableName) const {
    TTable* t = FindTable(stationName, tableName);
    return t ? t->GetFields() : std::string();
}

std::string TDataCollector::GetExpandedFields(std::string_view stationName, std::string_view tableName) const {
    TTable* t = FindTable(stationName, tableName);
    return t ? t->GetExpandedFields() : std::string();
}

TField* TDataCollector::GetField(std::string_view stationName, std::string_view tableName,
                                 std::string_view field) const {
    TTable* t = FindTable(stationName, tableName);
    return t ? t->FindField(field) : nullptr;
}

std::int32_t TDataCollector::GetNumDims(std::string_view stationName, std::string_view tableName,
                                        std::string_view field) const {
    TField* f = GetField(stationName, tableName, field);
    return f ? f->NumDims() : -1;
}

std::int32_t TDataCollector::GetDimSize(std::string_view stationName, std::string_view tableName,
                                        std::string_view field, std::int32_t dim) const {
    TField* f = GetField(stationName, tableName, field);
    return f ? f->GetDimSize(dim) : -1;
}

std::int64_t TDataCollector::GetTableInterval(std::string_view stationName, std::string_view tableName) const {
    TTable* t = FindTable(stationName, tableName);
    return t ? t->Interval : -1;  // all bits set
}

std::uint32_t TDataCollector::GetTableOriginalSize(std::string_view stationName, std::string_view tableName) const {
    TTable* t = FindTable(stationName, tableName);
    return t ? t->OriginalSize : 0;
}

bool TDataCollector::StartDataAdvise(std::string_view stationName, std::string_view tableName) {
    return StartDataAdvise(stationName, tableName, std::string_view());
}

bool TDataCollector::StartDataAdvise(std::string_view stationName, std::string_view tableName,
                                     std::string_view fields) {
    TStation* s = FindStation(stationName);
    TTable* t = s ? s->FindTable(tableName) : nullptr;
    if (!t || !t->HaveDefs || !s->DataBroker) return false;
    TQelStream columns;
    AppendColumnList(columns, fields);
    t->TransNum = NextTransNumber();
    s->DataBroker->DataAdviseStartCmd(t->TransNum, cp::utf8_to_utf16(t->FName), columns, MaxRecs,
                                      std::uint32_t(OrderOpt) + 1, true, std::uint32_t(StartOpt) + 1, StartFileMark,
                                      StartRecordNum, StartTimeStamp, false, false);
    return true;
}

bool TDataCollector::ContinueDataAdvise(std::string_view stationName, std::string_view tableName) {
    TStation* s = FindStation(stationName);
    TTable* t = s ? s->FindTable(tableName) : nullptr;
    if (!t || !t->HaveDefs || !s->DataBroker) return false;
    s->DataBroker->DataAdviseContinueStopCmd(t->TransNum, false);
    return true;
}

bool TDataCollector::StopDataAdvise(std::string_view stationName, std::string_view tableName) {
    TStation* s = FindStation(stationName);
    TTable* t = s ? s->FindTable(tableName) : nullptr;
    if (!t || !s->DataBroker) return false;
    s->DataBroker->DataAdviseContinueStopCmd(t->TransNum, true);
    s->DataBroker->Stopping = true;
    return true;
}

TQelVariant TDataCollector::GetDataValue(std::string_view stationName, std::string_view tableName,
                                         std::uint32_t recNum, std::string_view arrayName) const {
    TTable* t = FindTable(stationName, tableName);
    if (!t) return {};
    std::string name, index;
    quorvel::ParseArray(arrayName, name, index);
    TField* f = t->FindField(name);
    return f ? f->GetDataValue(index, recNum) : TQelVariant{};
}

std::string TDataCollector::GetStrDataValue(std::string_view stationName, std::string_view tableName,
                                            std::uint32_t recNum, std::string_view arrayName) const {
    TTable* t = FindTable(stationName, tableName);
    if (!t) return {};
    std::string name, index;
    quorvel::ParseArray(arrayName, name, index);
    TField* f = t->FindField(name);
    if (!f || (f->FDataType != 11 && !f->FindData(index))) return {};
    return f->GetStrDataValue(index, recNum);
}

}  // namespace quorvel
