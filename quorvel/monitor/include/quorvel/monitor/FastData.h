// TFastData: the live-data client. It follows the server's network map
// with one station per logger; for a station a form asks for it opens a
// data-broker session (table definitions, data advises) and a device session
// (data monitor, selective polls, variables, collection schedule), keeps the
// table definitions and hands every record notification on to its user,
// who reads the values with ReadData or ReadStrData.
#pragma once

#include "quorvel/monitor/FastDataDefs.h"

#include "quorvel/client/DeviceSupport.h"
#include "quorvel/client/OrvaneBrokerProxy.h"
#include "quorvel/client/OrvaneDeviceProxy.h"
#include "quorvel/client/QelClientBase.h"
#include "quorvel/netmap/QelDeviceSettings.h"  // TOVDPollSched

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace quorvel::FastData {

class TFastData;
class TStation;

enum class TOrderOpt { CollectedOrder, HolesFilled, HolesNotFilled, RealTime };
enum class TStartOpt { RecordNum, TimeStamp, AtNewest, AfterNewest, TimeRelative };

using TTblEvent = std::function<void(void* Sender, const std::string& station, const std::string& table)>;
using TTableEvent =
    std::function<void(void* Sender, const std::string& station, const std::string& table, std::uint32_t reason)>;
using TTableDataEvent = std::function<void(void* Sender, const std::string& station, const std::string& table,
                                           std::uint32_t numRecs, TQelMsg* msg)>;
using TStationEvent = std::function<void(void* Sender, const std::string& station)>;
using TResponseEvent = std::function<void(void* Sender, const std::string& table, std::uint32_t respCode)>;
using TUpdateEvent = std::function<void(void* Sender, const std::string& station, const std::string& table,
                                        std::uint32_t expected, std::uint32_t stored)>;
using TGetVarEvent = std::function<void(void* Sender, const std::string& station, const std::string& table,
                                        const std::string& field, const TQelVariant& value)>;
using TAccessLevelEvent = std::function<void(void* Sender, std::uint32_t level)>;
using TNotifyEvent = std::function<void(void* Sender)>;

// The collection schedule of a station (device setting "collectSched").
using quorvel::TOVDPollSched;

class TDevBrokerProxy : public TQelDataBrokerProxy {
public:
    TDevBrokerProxy(TQelOrvaneProxy* Server, const std::string& myName, TStation* aOwner);
    TStation* myOwner;
    std::int32_t numDefinedTables = 0;
    std::int32_t numTablesDefined = 0;
    // Definition requests (430) not yet answered, by transaction: the table
    // each was sent for. A table announced again while its request is in
    // flight joins that request; a table removed meanwhile leaves its
    // request here with no table, and the answer is dropped without an error.
    std::map<std::uint32_t, std::string> definitionsInFlight;

    void doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg* msg) override;
    void doSessionClosed(std::uint32_t Code, const std::string& reason) override;
    void doTableDefinitionsEnumerateNotification(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doMetaDataEnumerateNotification(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doExtendedTableDefinitionGetAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doDataAdviseStartAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doDataAdviseStartAckEx(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doDataAdviseNotification(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doTableResizeAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doDataBrokerException(std::uint32_t, TQelMsg*) override {}

private:
    void AdviseStarted(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg, bool extended);
};

class TDevDeviceProxy : public TQelOrvaneDeviceProxy {
public:
    TDevDeviceProxy(TQelOrvaneProxy* Server, const std::string& myName, TOvsDevType DevType, TStation* owner);
    TStation* myOwner;
    std::string stationName;

    void doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg* msg) override;
    void doSessionClosed(std::uint32_t Code, const std::string& reason) override;
    void doSetSettingsAck(std::uint32_t transNum, TQelMsg* msg) override;
    void doSetVariableAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doGetVariableAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doSelectiveManualPollAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doSelectiveManualPollStatusNotification(std::uint32_t transNum, TQelMsg* msg) override;
    void doDeviceAnnounceAccessLevel(std::uint32_t) override {}
    void doDataMonitorStartAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doDataMonitorNotification(std::uint32_t transNum, TQelMsg* msg) override;
    void doDataMonitorStopNotification(std::uint32_t transNum, std::uint32_t respCode) override;
};

class TStation {
public:
    TStation(TQelOrvaneProxy* svr, std::string myName, TOvsDevType devType, std::uint32_t devId, TFastData* aOwner);
    ~TStation();
    TStation(const TStation&) = delete;
    TStation& operator=(const TStation&) = delete;

    TFastData* myOwner;
    TQelOrvaneProxy* server;
    std::unique_ptr<TDevBrokerProxy> DataBroker;
    std::unique_ptr<TDevDeviceProxy> DeviceProxy;
    TNameList<TDataTable> TableList;
    std::string FName;
    TOvsDevType FStnType;
    std::uint32_t FStnId;
    bool FSessionWasLost = false;
    // Expires when the station is freed: a handler that fired an event asks
    // it before it touches the station again.
    std::shared_ptr<int> alive = std::make_shared<int>(0);

    // Frees both sessions and every table, then opens them anew.
    void OpenSessions();
    void FreeSessions();
    // The first table whose transaction of any kind is transNum.
    TDataTable* TableByTrans(std::uint32_t transNum) const;
    // The same; without one, error 2 with the text and the reply's name in
    // double quotes.
    TDataTable* TableOrError(std::uint32_t transNum, const char* text, const char* reply) const;
};

class TFastData : public TQelClientBase {
public:
    TFastData();
    ~TFastData() override;

    TNameList<TStation> StationList;
    TNotifyEvent OnNetworkMap;
    TTableEvent OnTableDefined;
    TStationEvent OnStationDefined;
    TTableDataEvent OnMonitoredData;
    TTableEvent OnMonitoringStopped;
    TAccessLevelEvent OnAccessLevel;
    TTableEvent OnTableDeleted;
    TResponseEvent OnVariableSet;
    std::uint32_t StartFileMark = 0;
    std::uint32_t StartRecNum = 0;
    std::uint32_t MaxRecs = 100;
    std::int64_t StartTimeStamp = 0;
    TOrderOpt OrderOpt = TOrderOpt::CollectedOrder;
    TStartOpt StartOpt = TStartOpt::RecordNum;
    TTableDataEvent OnDataCollected;
    TTableEvent OnCollectionStopped;
    TResponseEvent OnTablePolled;
    TTableEvent OnCollectionFailed;
    TUpdateEvent OnTablePollUpdate;
    TTableEvent OnTableResized;
    TGetVarEvent OnVariableGotten;
    TTblEvent OnCollectionStarted;

    bool LoadTableDefs(std::string_view stationName);
    bool FreeTableDefs(std::string_view stationName);
    std::string GetStations() const { return StationList.Text(); }
    TOvsDevType GetStationType(std::string_view stationName) const;
    std::uint32_t GetStationId(std::string_view stationName) const;
    std::string GetTables(std::string_view stationName) const;
    TDataTable* GetTable(std::string_view stationName, std::string_view tableName) const;
    std::string GetFields(std::string_view stationName, std::string_view tableName) const;
    std::string GetExpandedFields(std::string_view stationName, std::string_view tableName) const;
    std::string GetFieldOrderList(std::string_view stationName, std::string_view tableName) const;
    TDataField* GetField(std::string_view stationName, std::string_view tableName, std::string_view fieldName) const;
    std::string ExpandField(std::string_view stationName, std::string_view tableName, std::string_view fieldName) const;
    std::int32_t GetFieldType(std::string_view stationName, std::string_view tableName,
                              std::string_view fieldName) const;
    std::int32_t GetFieldModifyingCmd(std::string_view stationName, std::string_view tableName,
                                      std::string_view fieldName) const;
    std::string GetFieldUnits(std::string_view stationName, std::string_view tableName,
                              std::string_view fieldName) const;
    bool IsTableDefined(std::string_view stationName, std::string_view tableName) const;
    bool IsFieldDefined(std::string_view stationName, std::string_view tableName, std::string_view fieldName) const;
    bool ResizeTable(std::string_view stationName, std::string_view table, std::uint32_t numRecs);
    bool PollTable(std::string_view stationName, std::string_view tableName, bool sendUpdates);
    bool StartMonitoring(std::string_view stationName, std::string_view tableName);
    bool StopMonitoring(std::string_view stationName, std::string_view tableName);
    bool StartDataAdvise(std::string_view stationName, std::string_view tableName, bool saveSpace);
    bool StartDataAdvise(std::string_view stationName, std::string_view tableName, std::string_view fields,
                         bool saveSpace);
    bool ContinueDataAdvise(std::string_view stationName, std::string_view tableName);
    bool StopDataAdvise(std::string_view stationName, std::string_view tableName);
    bool SetCollectionSchedule(std::string_view stationName, const TOVDPollSched& pollSched);
    bool SetScheduledOn(bool ScheduleOn);
    // newValue: a number, a Boolean or a text ("NAN" and "INF" in any case
    // become not-a-number and infinity). Raises std::invalid_argument when
    // the value cannot be converted to the field's original type; nothing
    // is sent then.
    bool SetVariable(std::string_view stationName, std::string_view tableName, std::string_view fieldName,
                     const TQelVariant& newValue);
    bool GetVariable(std::string_view stationName, std::string_view tableName, std::string_view fieldName);
    TQelVariant ReadData(std::string_view stationName, std::string_view tableName, std::string_view fieldName,
                         TQelStream& msg) const;
    std::string ReadStrData(std::string_view stationName, std::string_view tableName, std::string_view fieldName,
                            TQelStream& msg) const;

    // ---- server-client handlers ----------------------------------------------
    void MessageRejectedNotification(TQelMsg*, std::uint32_t, const std::string&) override {}
    void QelMsgWasNotHandled(TQelMsg*) override {}
    void SessionClosedNotification(std::uint32_t reasonCode, const std::string& reasonText) override;
    void LogOnAck(std::uint32_t transNum, bool Status, bool AdminServer) override;
    void SettingsNotification(TQelMsg* msg) override;
    void SetSettingsAck(std::uint32_t transNum, TQelMsg* msg) override;
    void NetworkMapNotification(TQelMsg* msg) override;
    void AnnounceAccessLevel(std::uint32_t level) override;
    void OpenActiveDataBrokerSessionAck(std::uint32_t, std::uint32_t) override {}

    // Used by the station's proxies.
    void Error(std::int32_t code, const std::string& text);
    TStation* FindStation(std::string_view name) const { return StationList.Find(name); }

private:
    // The station, table and field of a variable request (the field by the
    // name's base); false when one is unknown or the station has no device
    // session.
    bool VariableTarget(std::string_view stationName, std::string_view tableName, std::string_view fieldName,
                        TStation*& s, TDataTable*& t, TDataField*& f, std::string& base,
                        std::vector<std::string>& subs) const;
    bool StartAdvise(TStation* s, TDataTable* t, const TQelStream& columns, bool saveSpace);
};

}  // namespace quorvel::FastData

namespace quorvel {
using FastData::TFastData;
}  // namespace quorvel
