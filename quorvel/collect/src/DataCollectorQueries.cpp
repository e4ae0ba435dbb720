// The data collector's logger queries, formatted collection, cache
// information and logger variables.
#include "quorvel/collect/DataCollector.h"

#include "quorvel/client/QelStream.h"
#include "quorvel/collect/CollectAreaManager.h"  // SameName

#include "qel/platform/codepage.h"

#include <algorithm>

namespace quorvel {

namespace cp = qel::platform::codepage;

// ---- queries ------------------------------------------------------------------------------------

bool TDataCollector::QueryTableByRec(std::string_view stationName, std::string_view tableName, std::uint32_t Mode,
                                     std::uint32_t numRecs, std::uint32_t beginRec, std::uint32_t endRec,
                                     bool useTable) {
    TStation* s = FindStation(stationName);
    TTable* t = s ? s->FindTable(tableName) : nullptr;
    if (!t || !s->DeviceProxy) return false;
    t->QueryTransNum = NextTransNumber();
    s->DeviceProxy->LoggerQueryStartCmd(t->QueryTransNum, cp::utf8_to_utf16(t->FName), Mode, 0, 0, numRecs, beginRec,
                                        endRec, useTable);
    return true;
}

bool TDataCollector::QueryTableByTime(std::string_view stationName, std::string_view tableName,
                                      std::int64_t beginTime, std::int64_t endTime, bool useTable) {
    TStation* s = FindStation(stationName);
    TTable* t = s ? s->FindTable(tableName) : nullptr;
    if (!t || !s->DeviceProxy) return false;
    t->QueryTransNum = NextTransNumber();
    s->DeviceProxy->LoggerQueryStartCmd(t->QueryTransNum, cp::utf8_to_utf16(t->FName), 1, beginTime, endTime, 0, 0, 0,
                                        useTable);
    return true;
}

bool TDataCollector::StopTableQuery(std::string_view stationName, std::string_view tableName) {
    TStation* s = FindStation(stationName);
    TTable* t = s ? s->FindTable(tableName) : nullptr;
    if (!t || !s->DeviceProxy) return false;
    s->DeviceProxy->LoggerQueryStopCmd(t->QueryTransNum);
    return true;
}

void TDevSettingsProxy::doLoggerQueryStatusNotification(std::uint32_t transNum, std::uint32_t respCode,
                                                        TQelMsg* msg) {
    TDataCollector* c = myOwner->myOwner;
    TTable* t = myOwner->TableBy(&TTable::QueryTransNum, transNum);
    if (!t) {
        SkipRest(msg);
        c->Error(dcErrNoTable, "Table was not found for \"LoggerQueryStatusNotification\"");
        return;
    }
    if (!msg) return;
    const std::string newTable = cp::utf16_to_utf8(msg->readUnicodeString());
    const std::uint32_t count = msg->readUInt31();
    std::uint32_t begin = 0, end = 0;
    if (count != 0) {
        begin = msg->readUInt31();
        end = msg->readUInt31();
    }
    if (msg->cmpEnd() != 0) {
        SkipRest(msg);
        c->Error(dcErrNotHandled, "Internal Error! Not at end of message in \"LoggerQueryStatusNotification\"");
    }
    if (c->OnTableQueried) c->OnTableQueried(c, stationName, t->FName, newTable, respCode, count, begin, end);
}

void TDevSettingsProxy::doLoggerQueryStoppedNotification(std::uint32_t transNum, std::uint32_t respCode) {
    TDataCollector* c = myOwner->myOwner;
    TTable* t = myOwner->TableBy(&TTable::QueryTransNum, transNum);
    if (!t) {
        c->Error(dcErrNoTable, "Table was not found for \"LoggerQueryStoppedNotification\"");
        return;
    }
    if (c->OnTableQueryStopped) c->OnTableQueryStopped(c, stationName, t->FName, respCode);
}

// ---- formatted collection and cache information -------------------------------------------------

bool TDataCollector::CollectFormattedData(std::string_view stationName, std::string_view tableName,
                                          std::string_view reportedTableName, std::string_view reportedStationName,
                                          std::uint32_t formatOptFlag) {
    TStation* s = FindStation(stationName);
    TTable* t = s ? s->FindTable(tableName) : nullptr;
    if (!t || !s->DataBroker) return false;
    t->FormatTransNum = NextTransNumber();
    TQelStream columns;
    columns.appendUInt4(0, true);  // all columns
    s->DataBroker->FormattedDataAdviseStartCmd(
        t->FormatTransNum, cp::utf8_to_utf16(t->FName), columns, MaxRecs, std::uint32_t(OrderOpt) + 1,
        std::uint32_t(StartOpt) + 1, StartFileMark, StartRecordNum, StartTimeStamp, std::uint32_t(FileFormat) + 1,
        RecordOffset, cp::utf8_to_utf16(reportedStationName), cp::utf8_to_utf16(reportedTableName), formatOptFlag);
    return true;
}

bool TDataCollector::ContinueFormatCollection(std::string_view stationName, std::string_view tableName) {
    TStation* s = FindStation(stationName);
    TTable* t = s ? s->FindTable(tableName) : nullptr;
    if (!t || !t->HaveDefs || !s->DataBroker) return false;
    s->DataBroker->FormattedDataAdviseContinueStopCmd(t->FormatTransNum, false);
    return true;
}

bool TDataCollector::StopFormatCollection(std::string_view stationName, std::string_view tableName) {
    TStation* s = FindStation(stationName);
    TTable* t = s ? s->FindTable(tableName) : nullptr;
    if (!t || !s->DataBroker) return false;
    s->DataBroker->FormattedDataAdviseContinueStopCmd(t->FormatTransNum, true);
    return true;
}

bool TDataCollector::GetCacheInfo(std::string_view stationName, std::string_view tableName) {
    TStation* s = FindStation(stationName);
    TTable* t = s ? s->FindTable(tableName) : nullptr;
    if (!t || !s->DataBroker) return false;
    t->CacheTransNum = NextTransNumber();
    s->DataBroker->getTableDataIndexCmd(t->CacheTransNum, cp::utf8_to_utf16(t->FName));
    return true;
}

namespace {
void FormattedReply(TStation* station, std::uint32_t transNum, TQelMsg* msg, const char* where,
                    const std::function<void(TTable&)>& fire) {
    TDataCollector* c = station->myOwner;
    TTable* t = station->TableBy(&TTable::FormatTransNum, transNum);
    if (!t) {
        SkipRest(msg);
        c->Error(dcErrNoTable, std::string("Table was not found for \"") + where + "\"");
        return;
    }
    fire(*t);
    if (msg && msg->cmpEnd() != 0) {
        SkipRest(msg);
        c->Error(dcErrNotHandled, std::string("Internal Error! Not at end of message in \"") + where + "\"");
    }
}
}  // namespace

void TDevBrokerProxy::doFormattedDataAdviseStartAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) {
    TDataCollector* c = myOwner->myOwner;
    FormattedReply(myOwner, transNum, msg, "FormattedDataAdviseStartAck", [&](TTable& t) {
        if (c->OnFormattedHeader) c->OnFormattedHeader(c, stationName, t.FName, respCode, msg);
    });
}

void TDevBrokerProxy::doFormattedDataAdviseNotification(std::uint32_t transNum, TQelMsg* msg) {
    TDataCollector* c = myOwner->myOwner;
    FormattedReply(myOwner, transNum, msg, "FormattedDataAdviseNotification", [&](TTable& t) {
        if (c->OnFormattedData) c->OnFormattedData(c, stationName, t.FName, msg);
    });
}

void TDevBrokerProxy::doFormattedDataAdviseStoppedNotification(std::uint32_t transNum, std::uint32_t respCode) {
    TDataCollector* c = myOwner->myOwner;
    if (!c->OnFormattedDataStopped) return;
    TTable* t = myOwner->TableBy(&TTable::FormatTransNum, transNum);
    if (!t) {
        c->Error(dcErrNoTable, "Table was not found for \"FormattedDataAdviseStoppedNotification\"");
        return;
    }
    c->OnFormattedDataStopped(c, stationName, t->FName, respCode);
}

void TDevBrokerProxy::doGetTableDataIndexAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) {
    TDataCollector* c = myOwner->myOwner;
    TTable* t = myOwner->TableBy(&TTable::CacheTransNum, transNum);
    if (!t || respCode != 1) {
        SkipRest(msg);
        c->Error(dcErrNoTable, "Unable to find the table in GetTableDataIndexAck");
        return;
    }
    if (c->OnCacheInfo) c->OnCacheInfo(c, stationName, t->FName, msg);
}

// ---- variables ----------------------------------------------------------------------------------

bool TDataCollector::SendSetVariable(std::string_view stationName, std::string_view tableName,
                                     std::string_view field, std::string_view index,
                                     const std::function<void(TQelStream&, const TField&)>& value) {
    TStation* s = FindStation(stationName);
    TTable* t = s ? s->FindTable(tableName) : nullptr;
    TField* f = t ? t->FindField(field) : nullptr;
    if (!f || !s->DeviceProxy) return false;
    TQelStream block;
    value(block, *f);  // may raise on a bad index: nothing is registered or sent then
    const std::uint32_t trans = NextTransNumber();
    const bool scalar = index.empty() || f->NumDims() == 0;
    f->transactionList.emplace_back(scalar ? f->FName : f->FName + "(" + std::string(index) + ")", trans);
    s->DeviceProxy->SetvariableCmd(trans, cp::utf8_to_utf16(t->FName), cp::utf8_to_utf16(f->FName), f->FOrigDataType,
                                   block);
    return true;
}

bool TDataCollector::SetVariable(std::string_view stationName, std::string_view tableName, std::string_view field,
                                 std::string_view index, float value) {
    return SendSetVariable(stationName, tableName, field, index,
                           [&](TQelStream& b, const TField& f) { AppendVariableValue(b, f, index, value); });
}

bool TDataCollector::SetVariable(std::string_view stationName, std::string_view tableName, std::string_view field,
                                 std::string_view index, bool value) {
    return SendSetVariable(stationName, tableName, field, index,
                           [&](TQelStream& b, const TField& f) { AppendVariableValue(b, f, index, value); });
}

bool TDataCollector::SetVariable(std::string_view stationName, std::string_view tableName, std::string_view field,
                                 std::string_view value) {
    std::string_view name = field, index;
    const std::size_t open = field.find('('), close = field.find(')');
    if (open != std::string_view::npos && (close == std::string_view::npos || open < close)) {
        name = field.substr(0, open);
        index = field.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
    }
    return SendSetVariable(stationName, tableName, name, index,
                           [&](TQelStream& b, const TField& f) { AppendVariableText(b, f, index, value); });
}

bool TDataCollector::SetArrayVariable(std::string_view stationName, std::string_view tableName,
                                      std::string_view arrayName, float value) {
    std::string name, index;
    quorvel::ParseArray(arrayName, name, index);
    return SetVariable(stationName, tableName, name, index, value);
}

bool TDataCollector::SetArrayVariable(std::string_view stationName, std::string_view tableName,
                                      std::string_view arrayName, bool value) {
    std::string name, index;
    quorvel::ParseArray(arrayName, name, index);
    return SetVariable(stationName, tableName, name, index, value);
}

void TDevSettingsProxy::doSetVariableAck(std::uint32_t transNum, std::uint32_t respCode) {
    TDataCollector* c = myOwner->myOwner;
    for (auto& t : myOwner->TableList)
        for (auto& f : t->FieldList)
            for (auto it = f->transactionList.begin(); it != f->transactionList.end(); ++it) {
                if (it->second != transNum) continue;
                const std::string element = it->first;
                f->transactionList.erase(it);
                if (c->OnVariableSet) c->OnVariableSet(c, stationName, t->FName, element, respCode);
                return;
            }
    if (c->OnVariableSet) c->OnVariableSet(c, stationName, "", "", respCode);
}

bool TDataCollector::GetVariable(std::string_view stationName, std::string_view tableName,
                                 std::string_view fieldName, std::uint32_t swath) {
    TStation* s = FindStation(stationName);
    if (!s || !s->DeviceProxy) return false;
    TTable& t = s->AddTable(std::string(tableName));
    std::string_view name = fieldName, index;
    const std::size_t open = fieldName.find('('), close = fieldName.find(')');
    if (open != std::string_view::npos && (close == std::string_view::npos || open < close)) {
        name = fieldName.substr(0, open);
        index = fieldName.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
    }
    TField* f = t.FindField(name);
    if (!f) {
        f = &t.AddField(std::string(name));
        f->FTemporary = true;
    }
    f->TransNum = NextTransNumber();
    f->FGetVarStartIdx = std::string(index);
    s->DeviceProxy->GetVariableCmd(f->TransNum, cp::utf8_to_utf16(t.FName), cp::utf8_to_utf16(f->FName), index, swath);
    return true;
}

void TDevSettingsProxy::doGetVariableAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) {
    TDataCollector* c = myOwner->myOwner;
    TTable* table = nullptr;
    TField* field = nullptr;
    for (auto& t : myOwner->TableList) {
        for (auto& f : t->FieldList)
            if (f->TransNum == transNum) {
                table = t.get();
                field = f.get();
                break;
            }
        if (field) break;
    }
    std::vector<TQelVariant> values;
    if (!field) {
        SkipRest(msg);
        if (c->OnVariableGotten) c->OnVariableGotten(c, respCode, stationName, "", "", "", values);
        return;
    }
    if (respCode == 1 && msg &&
        !ReadVariableValues(*msg, std::uint32_t(std::max(field->GetDimSize(0), 0)), values)) {
        values.clear();
        c->Error(dcErrNotAtEnd, "Internal Error! Not at end of message in \"GetVariableAck\"");
    }
    SkipRest(msg);
    if (c->OnVariableGotten)
        c->OnVariableGotten(c, respCode, stationName, table->FName, field->FName, field->FGetVarStartIdx, values);
}

}  // namespace quorvel
