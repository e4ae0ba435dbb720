// The data collector: one station per logger of the network map, each with a
// data-broker session (table definitions, data) and a device session
// (manual polls). Stations follow the map order; a station whose session
// the server closes is rebuilt with fresh sessions at the next map.
#pragma once

#include "quorvel/collect/DataTables.h"

#include "quorvel/client/OrvaneBrokerProxy.h"
#include "quorvel/client/OrvaneDeviceProxy.h"
#include "quorvel/client/QelClientBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class TDataCollector;
class TStation;

enum class TOrderOpt { CollectedOrder, HolesFilled, HolesNotFilled, RealTime };
enum class TStartOpt { RecordNum, TimeStamp, AtNewest, AfterNewest, TimeRelative, FromNewest };
enum class TFileFormat { TQACI1, TQA5, TQB1, ODxP, CSV, XML, NOHEAD };

using TMapEvent = std::function<void(void* Sender, std::uint32_t reason)>;
using TStationEvent = std::function<void(void* Sender, const std::string& station, std::uint32_t code)>;
using TStnPollUpdateEvent =
    std::function<void(void* Sender, const std::string& station, std::uint32_t expected, std::uint32_t stored)>;
using TTableEvent =
    std::function<void(void* Sender, const std::string& station, const std::string& table, std::uint32_t code)>;
using TTblPollUpdateEvent = std::function<void(void* Sender, const std::string& station, const std::string& table,
                                               std::uint32_t expected, std::uint32_t stored)>;
using TDataEvent =
    std::function<void(void* Sender, const std::string& station, const std::string& table, std::uint32_t numRecs)>;
using TQueryEvent = std::function<void(void* Sender, const std::string& station, const std::string& table,
                                       const std::string& newTable, std::uint32_t code, std::uint32_t numRecs,
                                       std::uint32_t beginRec, std::uint32_t endRec)>;
using TFormattedHeader = std::function<void(void* Sender, const std::string& station, const std::string& table,
                                            std::uint32_t respCode, TQelMsg* msg)>;
using TCacheData =
    std::function<void(void* Sender, const std::string& station, const std::string& table, TQelMsg* msg)>;
using TFieldEvent = std::function<void(void* Sender, const std::string& station, const std::string& table,
                                       const std::string& field, std::uint32_t code)>;
using TGotVarEvent = std::function<void(void* Sender, std::uint32_t code, const std::string& station,
                                        const std::string& table, const std::string& field,
                                        const std::string& startIdx, const std::vector<TQelVariant>& values)>;

// Error codes of TDataCollector::OnError.
enum : std::int32_t {
    dcErrLogon = 0,
    dcErrUnexpected = 1,
    dcErrTransaction = 2,
    dcErrNoTable = 3,
    dcErrRejected = 4,
    dcErrNotHandled = 5,
    dcErrNotAtEnd = 7,
    dcErrSessionOpen = 8,  // a station's session could not be opened; the station is skipped
};

// The station's data-broker session.
class TDevBrokerProxy : public TQelDataBrokerProxy {
public:
    TDevBrokerProxy(TQelOrvaneProxy* server, TStation* owner);
    TStation* myOwner;
    std::int32_t numTables = 0;
    std::uint32_t definedTables = 0;
    bool Stopping = false;
    std::string stationName;

    void doDataBrokerException(std::uint32_t transNum, TQelMsg* msg) override;
    void doTableDefinitionsEnumerateNotification(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doExtendedTableDefinitionGetAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doDataAdviseStartAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doDataAdviseNotification(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doFormattedDataAdviseStartAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doFormattedDataAdviseNotification(std::uint32_t transNum, TQelMsg* msg) override;
    void doFormattedDataAdviseStoppedNotification(std::uint32_t transNum, std::uint32_t respCode) override;
    void doGetTableDataIndexAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg* msg) override;
    void onMessageNotHandled(TQelMsg* msg) override;
    void doSessionClosed(std::uint32_t Code, const std::string& reason) override;
};

// The station's device session.
class TDevSettingsProxy : public TQelOrvaneDeviceProxy {
public:
    TDevSettingsProxy(TQelOrvaneProxy* server, TStation* owner);
    TStation* myOwner;
    std::string stationName;

    void doManualPollAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doManualPollStatusNotification(std::uint32_t transNum, TQelMsg* msg) override;
    void doSelectiveManualPollAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doSelectiveManualPollStatusNotification(std::uint32_t transNum, TQelMsg* msg) override;
    void doTableResetAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doLoggerQueryStatusNotification(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doLoggerQueryStoppedNotification(std::uint32_t transNum, std::uint32_t respCode) override;
    void doSetVariableAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doGetVariableAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doDeviceAnnounceAccessLevel(std::uint32_t level) override;
    void doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg* msg) override;
    void onMessageNotHandled(TQelMsg* msg) override;
    void doSessionClosed(std::uint32_t Code, const std::string& reason) override;
};

// One logger of the map.
class TStation {
public:
    TStation(TDataCollector* owner, std::string name, TOvsDevType type, std::uint32_t objId);
    ~TStation();
    TStation(const TStation&) = delete;
    TStation& operator=(const TStation&) = delete;

    // Open the sessions not open yet (broker first); raise the proxy's
    // error when the server session is missing or not connected.
    void OpenSessions();
    void CloseSessions();
    TTable* FindTable(std::string_view name) const;
    // The first table whose transaction of that kind matches.
    TTable* TableBy(std::uint32_t TTable::*which, std::uint32_t transNum) const;
    TTable& AddTable(const std::string& name);
    void RemoveTable(std::string_view name);

    TDataCollector* myOwner;
    std::unique_ptr<TDevBrokerProxy> DataBroker;
    std::unique_ptr<TDevSettingsProxy> DeviceProxy;
    std::vector<std::unique_ptr<TTable>> TableList;
    std::string stationName;
    TOvsDevType stnType;
    std::uint32_t pollTransNum = 0;
    bool PollActive = false;
    std::uint32_t ObjId = 0;
};

class TDataCollector : public TQelClientBase {
public:
    TDataCollector();
    ~TDataCollector() override;

    // ---- properties ---------------------------------------------------------------
    std::uint32_t MaxRecs = 25;
    TOrderOpt OrderOpt = TOrderOpt::CollectedOrder;
    TStartOpt StartOpt = TStartOpt::RecordNum;
    std::uint32_t StartFileMark = 0;
    std::uint32_t StartRecordNum = 0;
    std::int64_t StartTimeStamp = 0;
    TFileFormat FileFormat = TFileFormat::TQACI1;
    std::uint32_t RecordOffset = 0;
    bool GetTableDefs = true;
    bool ShowTemporaryTables = true;

    // ---- events ---------------------------------------------------------------------
    TMapEvent OnMapChanged;
    TStationEvent OnStationPolled;
    TStnPollUpdateEvent OnStationPollUpdate;
    TStationEvent OnDataBrokerException;
    TTableEvent OnTableDefinitions;
    TStationEvent OnStationDefined;
    TTableEvent OnTableDeleted;
    TTableEvent OnTablePolled;
    TTblPollUpdateEvent OnTablePollUpdate;
    TTableEvent OnTableReset;
    TDataEvent OnData;
    TTableEvent OnDataAdviseFailed;
    TTableEvent OnDataAdviseStopped;
    TQueryEvent OnTableQueried;
    TTableEvent OnTableQueryStopped;
    TFormattedHeader OnFormattedHeader;
    TCacheData OnFormattedData;
    TTableEvent OnFormattedDataStopped;
    TCacheData OnCacheInfo;
    TFieldEvent OnVariableSet;
    TGotVarEvent OnVariableGotten;
    std::function<void(void* Sender, std::uint32_t level)> OnAnnounceAccessLevel;
    std::function<void(void* Sender, const std::string& devName, std::uint32_t level)> OnDeviceAccessLevel;

    // ---- stations -----------------------------------------------------------------------
    std::string GetStations() const;
    std::int32_t GetStationType(std::string_view stationName) const;
    TStation* FindStation(std::string_view stationName) const;
    bool LoadTableDefinitions(std::string_view stationName);
    bool FreeTableDefinitions(std::string_view stationName);
    bool PollStation(std::string_view stationName, bool sendUpdates);
    bool StopStationPoll(std::string_view stationName);
    const std::vector<std::string>& DeletedStations() const { return FDeletedStations; }
    std::string GetTables(std::string_view stationName) const;
    bool PollTable(std::string_view stationName, std::string_view tableName, bool sendUpdates);
    bool StopTablePoll(std::string_view stationName, std::string_view tableName);
    bool ResetTable(std::string_view stationName, std::string_view tableName);

    // ---- tables, fields and values ------------------------------------------------------
    TTable* FindTable(std::string_view stationName, std::string_view tableName) const;
    std::string GetFields(std::string_view stationName, std::string_view tableName) const;
    std::string GetExpandedFields(std::string_view stationName, std::string_view tableName) const;
    TField* GetField(std::string_view stationName, std::string_view tableName, std::string_view field) const;
    std::int32_t GetNumDims(std::string_view stationName, std::string_view tableName, std::string_view field) const;
    std::int32_t GetDimSize(std::string_view stationName, std::string_view tableName, std::string_view field,
                            std::int32_t dim) const;
    std::int64_t GetTableInterval(std::string_view stationName, std::string_view tableName) const;
    std::uint32_t GetTableOriginalSize(std::string_view stationName, std::string_view tableName) const;
    bool StartDataAdvise(std::string_view stationName, std::string_view tableName);
    // fields: one per line, a name alone or with its subscripts: Temp(2,3).
    bool StartDataAdvise(std::string_view stationName, std::string_view tableName, std::string_view fields);
    bool ContinueDataAdvise(std::string_view stationName, std::string_view tableName);
    bool StopDataAdvise(std::string_view stationName, std::string_view tableName);
    static void ParseArray(std::string_view arrayName, std::string& fieldName, std::string& index) {
        quorvel::ParseArray(arrayName, fieldName, index);
    }
    TQelVariant GetDataValue(std::string_view stationName, std::string_view tableName, std::uint32_t recNum,
                             std::string_view arrayName) const;
    std::string GetStrDataValue(std::string_view stationName, std::string_view tableName, std::uint32_t recNum,
                                std::string_view arrayName) const;

    // ---- queries, formatted collection, cache information, variables -------------------
    bool QueryTableByRec(std::string_view stationName, std::string_view tableName, std::uint32_t Mode,
                         std::uint32_t numRecs, std::uint32_t beginRec, std::uint32_t endRec, bool useTable);
    bool QueryTableByTime(std::string_view stationName, std::string_view tableName, std::int64_t beginTime,
                          std::int64_t endTime, bool useTable);
    bool StopTableQuery(std::string_view stationName, std::string_view tableName);
    bool CollectFormattedData(std::string_view stationName, std::string_view tableName,
                              std::string_view reportedTableName, std::string_view reportedStationName,
                              std::uint32_t formatOptFlag);
    bool ContinueFormatCollection(std::string_view stationName, std::string_view tableName);
    bool StopFormatCollection(std::string_view stationName, std::string_view tableName);
    bool GetCacheInfo(std::string_view stationName, std::string_view tableName);
    // index: the subscripts, "2,3" (empty or "0" for a scalar). A subscript
    // that is not a number raises std::invalid_argument before anything is sent.
    bool SetVariable(std::string_view stationName, std::string_view tableName, std::string_view field,
                     std::string_view index, float value);
    bool SetVariable(std::string_view stationName, std::string_view tableName, std::string_view field,
                     std::string_view index, bool value);
    // field may carry its subscripts: "Name(3)".
    bool SetVariable(std::string_view stationName, std::string_view tableName, std::string_view field,
                     std::string_view value);
    bool SetArrayVariable(std::string_view stationName, std::string_view tableName, std::string_view arrayName,
                          float value);
    bool SetArrayVariable(std::string_view stationName, std::string_view tableName, std::string_view arrayName,
                          bool value);
    bool GetVariable(std::string_view stationName, std::string_view tableName, std::string_view fieldName,
                     std::uint32_t swath);

    // ---- client-base handlers -----------------------------------------------------------
    void LogOnAck(std::uint32_t transNum, bool Status, bool Admin) override;
    void NetworkMapNotification(TQelMsg* msg) override;
    void AnnounceAccessLevel(std::uint32_t level) override;
    void OpenActiveDataBrokerSessionAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void QelMsgWasNotHandled(TQelMsg* msg) override;
    void MessageRejectedNotification(TQelMsg* msg, std::uint32_t Code, const std::string& reason) override;
    void SessionClosedNotification(std::uint32_t reasonCode, const std::string& reasonText) override;

    void Error(std::int32_t code, const std::string& text);
    void StationLost(const std::string& name) { FDeletedStations.push_back(name); }

    // A variable set (276) with its value block; false when station, table
    // or field is missing.
    bool SendSetVariable(std::string_view stationName, std::string_view tableName, std::string_view field,
                         std::string_view index, const std::function<void(TQelStream&, const TField&)>& value);

private:
    std::vector<std::unique_ptr<TStation>> FStationList;
    std::vector<std::string> FDeletedStations;
};

}  // namespace quorvel
