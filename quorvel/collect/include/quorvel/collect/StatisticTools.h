// The communication statistics client: finds the server's status data
// broker, advises the statistics tables of the devices ("<device>_std",
// "<device>_hist", and the controller's own table) and keeps the latest
// value of every statistic; one device session per device of the map for
// collection-schedule resets and access levels.
#pragma once

#include "quorvel/collect/StatField.h"

#include "quorvel/client/OrvaneBrokerProxy.h"
#include "quorvel/client/OrvaneDeviceProxy.h"
#include "quorvel/client/QelClientBase.h"

#include "qel/platform/mainloop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class TStatisticTools;

// The server controller's statistics table.
inline constexpr const char* kControllerName = "__Orvane_____controller__";

// Error codes of TStatisticTools::OnError.
enum : std::int32_t {
    stErrLogon = 0,
    stErrTransaction = 1,
    stErrNoTable = 2,
    stErrRejected = 3,
    stErrNotHandled = 4,
    stErrException = 5,
    stErrNotAtEnd = 6,
    stErrSessionOpen = 8,  // a device session could not be opened; the device is skipped
};

// Passed to subscribers with notification 40 (a statistics table is ready).
struct TStatMsgInfo {
    std::string device;
    bool historical = false;
    bool more = false;
};

namespace stats {

// One statistics table of the status data broker.
class TTable {
public:
    TTable(TStatisticTools* owner, std::string name);

    const std::string& Name() const { return FName; }
    std::uint32_t TransNum() const { return FTransNum; }
    bool Historical() const { return FHistorical; }
    bool Active() const { return FActive; }
    bool SendDescription() const { return FSendDescription; }
    std::int64_t LastTimeStamp() const { return FLastTimeStamp; }
    // The statistic by caption (letter case ignored), or else by server name (exact).
    TField* FindStatistic(std::string_view statistic) const;
    TField* FieldByDescription(std::string_view description) const;
    const std::vector<std::unique_ptr<TField>>& Fields() const { return statFields; }

    std::string FName;
    std::vector<std::unique_ptr<TField>> statFields;  // in the order they were added
    std::uint32_t FTransNum = 0;
    bool FHistorical = false;
    bool FActive = false;
    TStatisticTools* myOwner;
    bool FSendDescription = true;
    std::int64_t FLastTimeStamp = 0;
};

// The field list of a statistics advise acknowledgement (406, or 439 when
// extended) after its outcome, into the table; captions are the 35
// translated captions in server-name order.
void ReadFieldList(TTable& table, TQelStream& msg, bool extended, const std::vector<std::string>& captions);
// One record of a statistics notification (407): its head and a value per
// field; false when the body ends within it.
bool ReadRecord(TTable& table, TQelStream& msg);

}  // namespace stats

// One device of the map (an open device session).
class TDevice : public TQelOrvaneDeviceProxy {
public:
    TDevice(TStatisticTools* owner, TQelOrvaneProxy* server, std::string name, TOvsDevType type, std::uint32_t objId,
            std::int32_t level);

    const std::string& Name() const { return FName; }
    TOvsDevType DevType() const { return FDevType; }
    std::uint32_t ObjId() const { return FObjId; }
    std::int32_t Level() const { return FLevel; }
    std::uint32_t TransNum() const { return FTransNum; }

    std::uint32_t FObjId;
    std::int32_t FLevel;
    TOvsDevType FDevType;
    std::string FName;
    std::uint32_t FTransNum = 0;
    TStatisticTools* myOwner;

    void doCollectScheduleResetAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doDeviceAnnounceAccessLevel(std::uint32_t level) override;
    void doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg* msg) override;
    void onMessageNotHandled(TQelMsg* msg) override;
    void doSessionClosed(std::uint32_t Code, const std::string& reason) override;
};

// The session on the status data broker.
class TStatDevice : public TQelDataBrokerProxy {
public:
    TStatDevice(TStatisticTools* owner, TQelOrvaneProxy* server, std::string name);

    const std::string& Name() const { return FName; }
    bool HasData() const { return FHasData; }
    stats::TTable* FindTable(std::string_view name) const;
    stats::TTable* TableByTrans(std::uint32_t transNum) const;

    TStatisticTools* myOwner;
    std::string FName;
    std::vector<std::unique_ptr<stats::TTable>> statTables;
    std::int32_t numTables = 0;
    bool FHasData = false;
    std::vector<std::string> descriptions;  // the 35 translated captions
    std::vector<std::string> statistics;    // the 35 server statistic names

    void doTableDefinitionsEnumerateNotification(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doDataAdviseStartAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doDataAdviseStartAckEx(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doDataAdviseNotification(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doStatisticsResetAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doDataBrokerException(std::uint32_t transNum, TQelMsg* msg) override;
    void doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg* msg) override;
    void onMessageNotHandled(TQelMsg* msg) override;
    void doSessionClosed(std::uint32_t Code, const std::string& reason) override;

};

using TDeviceReadyEvent = std::function<void(void* Sender, const std::string& device, bool historical)>;
using TStatusEvent = std::function<void(void* Sender, const std::string& device, bool more)>;
using TRawStatsEvent =
    std::function<void(void* Sender, const std::string& device, bool historical, TQelMsg* msg)>;
using TStoppedEvent = std::function<void(void* Sender, const std::string& device, std::uint32_t code)>;
using TStatStationEvent = std::function<void(void* Sender, const std::string& station, std::uint32_t code)>;

class TStatisticTools : public TQelClientBase {
public:
    TStatisticTools();
    ~TStatisticTools() override;

    // ---- events ---------------------------------------------------------------------
    std::function<void(void* Sender, std::uint32_t reason)> OnMap;
    TDeviceReadyEvent OnDeviceReady;
    TStatusEvent OnStatistic;
    TStatusEvent OnHistoricalStats;
    TRawStatsEvent OnRawStatistics;
    TStoppedEvent OnStoppedMonitoring;
    TStatStationEvent OnCollectSchedReset;
    TStatStationEvent OnStatisticsReset;
    std::function<void(void* Sender, std::uint32_t level)> OnAnnounceAccessLevel;
    std::function<void(void* Sender, const std::string& devName, std::uint32_t level)> OnDeviceAccessLevel;

    // ---- properties -----------------------------------------------------------------------
    std::string Devices() const;
    std::string Statistics() const;
    std::string HistoricalStats() const;
    std::string GetDescriptions() const;
    std::string GetHistStatStrings() const;
    bool DelayedMonitoring() const { return FDelayedMonitoring; }
    void SetDelayedMonitoring(bool on);
    TStatDevice* StatDevice() const { return statDevice.get(); }
    const std::vector<std::string>& DelayedMonitoringList() const { return delayedMonitoringList; }

    // ---- operations -----------------------------------------------------------------------
    bool MonitorStatistics(std::string_view devName, bool sendDescripts);
    // fields: one per line, a name optionally with subscripts in parentheses.
    bool MonitorStatistics(std::string_view devName, std::string_view fields, bool sendDescripts);
    bool MonitorHistoricalStats(std::string_view devName, bool sendDescripts);
    bool StopMonitoring(std::string_view devName, bool historical);
    // The latest value; std::int16_t(-1) when there is none.
    TQelVariant GetStatusValue(std::string_view devName, std::string_view statistic, bool historical) const;
    std::string GetStatusValueStr(std::string_view devName, std::string_view statistic, bool historical) const;
    std::int32_t GetStatusType(std::string_view tableName, std::string_view statistic) const;
    // 0 for a table that does not exist.
    std::int64_t GetStatusTimeStamp(std::string_view tableName) const;
    stats::TTable* getDeviceTable(std::string_view devName) const;
    std::string ListFields(std::string_view devName, bool historical) const;
    std::int32_t GetDeviceId(std::string_view devName) const;
    std::int32_t GetDevType(std::string_view devName) const;
    std::int32_t GetDeviceLevel(std::string_view devName) const;
    void EnableSchedule(bool enabled);
    bool ResetCollectionSched(std::string_view devName, bool pollNow);
    bool ResetRetries(std::string_view devName);
    void AddDelayedMonitoring(std::uint32_t transNum);
    // One tick of the delayed-monitoring timer (every 200 ms while advises wait).
    void DelayedMonitoringTick();

    // ---- client-base handlers -----------------------------------------------------------
    void LogOnAck(std::uint32_t transNum, bool Status, bool Admin) override;
    void NetworkMapNotification(TQelMsg* msg) override;
    void DataBrokersEnumerateNotification(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void AnnounceAccessLevel(std::uint32_t level) override;
    void QelMsgWasNotHandled(TQelMsg* msg) override;
    void MessageRejectedNotification(TQelMsg* msg, std::uint32_t Code, const std::string& reason) override;

    void Error(std::int32_t code, const std::string& text);
    TDevice* FindDevice(std::string_view name) const;
    TDevice* DeviceByResetTrans(std::uint32_t transNum) const;
    // The table a caller means: the controller's by its exact name, else the
    // device's history or current table.
    stats::TTable* TableFor(std::string_view devName, bool historical) const;
    // Sends the continue of a waiting advise (command 408, abort false).
    virtual void ContinueAdvise(stats::TTable& table);
    void StartDelayTimer();
    void StopDelayTimer();

private:
    bool StartAdvise(stats::TTable& table, const TQelStream& columns, std::uint32_t order, std::uint32_t start,
                     bool sendDescripts, bool extended);

    std::vector<std::unique_ptr<TDevice>> deviceList;
    std::vector<std::string> delayedMonitoringList;
    std::unique_ptr<TStatDevice> statDevice;
    bool starting = false;
    bool FDelayedMonitoring = false;
    std::int32_t delayIndex = -1;
    qel::platform::TimerId DelayedMonitoringTimer = 0;
};

// The device a statistics table belongs to: the name before "_hist" (a
// history table) or "_std", or the whole name.
std::string StatTableDevice(std::string_view table, bool historical);

}  // namespace quorvel
