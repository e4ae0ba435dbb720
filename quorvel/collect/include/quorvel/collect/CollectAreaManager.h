// The collect areas of every logger of the network map and their settings:
// TCollectAreaManager keeps one device session per logger (TLoggerProxy),
// the logger's areas (TCollectArea) with the last reported value of each
// collect-area setting, and sends the create, reset, delete, poll, clone and
// setting commands whose answers it reports as events.
#pragma once

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/OrvaneDeviceProxy.h"
#include "quorvel/client/QelClientBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class TCollectAreaManager;
class TLoggerProxy;

// Compares names without regard to letter case (the client's one rule).
inline bool SameName(std::string_view a, std::string_view b) { return text::same(a, b); }

// A transaction and the area it is for, or an input-location number and
// its label.
struct TGenericRec {
    std::uint32_t Number = 0;
    std::string Name;
};

// Kinds of a scalar collect-area setting as it travels.
enum class TAreaValueKind { Bool, Int, Ascii };

// Scalar settings with a set operation: X(id, field, getter, setter, kind,
// default of the getter when the logger or the area is absent).
#define QEL_AREA_SETTABLE(X)                                                                             \
    X(2, FScheduleEnabled, GetScheduleEnabled, SetScheduleEnabled, Bool, false)                         \
    X(6, FFsOutputFormat, GetFsOutputFormat, SetFsOutputFormat, Int, -1)                                \
    X(8, FFsCollectMode, GetFsCollectMode, SetFsCollectMode, Int, -1)                                   \
    X(9, FFsCollectAllOnFirstPoll, GetFsCollectAllOnFirstPoll, SetFsCollectAllOnFirstPoll, Bool, false) \
    X(10, FFsArraysToCollectOnFirstPoll, GetFsArraysToCollectOnFirstPoll, SetFsArraysToCollectOnFirstPoll, Int, -1) \
    X(11, FFsMaxArraysToPoll, GetFsMaxArraysToPoll, SetFsMaxArraysToPoll, Int, -1)                      \
    X(12, FFsCurrentLoc, GetFsCurrentLoc, SetFsCurrentLoc, Int, -1)                                     \
    X(15, FCacheData, GetCacheData, SetCacheData, Bool, false)                                          \
    X(16, FDataFileOption, GetDataFileOption, SetDataFileOption, Int, -1)                               \
    X(17, FDataFileOutputName, GetDataFileOutputName, SetDataFileOutputName, Ascii, "")                 \
    X(18, FDataFileTimeStampResolution, GetDataFileTimeStampResolution, SetDataFileTimeStampResolution, Int, -1) \
    X(19, FDataFileOutputFormat, GetDataFileOutputFormat, SetDataFileOutputFormat, Int, -1)             \
    X(20, FDataFileTqaHeaderFormat, GetDataFileTqaHeaderFormat, SetDataFileTqaHeaderFormat, Int, -1)    \
    X(22, FUseDefaultDataFileOutputName, GetUseDefaultDataFileOutputName, SetUseDefaultDataFileOutputName, Bool, false) \
    X(23, FFSValuesToPoll, GetFSValuesToPoll, SetFSValuesToPoll, Int, -1)                               \
    X(24, FTableCollectMode, GetTableCollectMode, SetTableCollectMode, Int, -1)                         \
    X(25, FTableCollectAllOnFirstPoll, GetTableCollectAllOnFirstPoll, SetTableCollectAllOnFirstPoll, Bool, false) \
    X(26, FTableRecordsToCollectOnFirstPoll, GetTableRecordsToCollectOnFirstPoll, SetTableRecordsToCollectOnFirstPoll, Int, -1) \
    X(27, FTableMaxRecordsToPoll, GetTableMaxRecordsToPoll, SetTableMaxRecordsToPoll, Int, -1)          \
    X(28, FTableFileFormat, GetTableFileFormat, SetTableFileFormat, Int, -1)                            \
    X(29, FLoggerTableNum, GetLoggerTableNumber, SetLoggerTableNumber, Int, 0)                          \
    X(30, FCSVFormatOptions, GetCSVFormatOptions, SetTableFileFormatOptions, Int, 0)

// Scalar settings the server alone changes: X(id, field, getter, kind, default).
#define QEL_AREA_READONLY(X)                                                        \
    X(3, FFsArea, GetFsArea, Int, -1)                                               \
    X(13, FTableLastRecNo, GetTableLastRecNum, Int, 0)                              \
    X(21, FExtendedDataFileOutputName, GetExtendedDataFileOutputName, Ascii, "")    \
    X(31, FTQA5FormatOptions, GetTQA5FormatOptions, Int, 0)                         \
    X(32, FTQB1FormatOptions, GetTQB1FormatOptions, Int, 0)                         \
    X(33, FNOHFormatOptions, GetNOHFormatOptions, Int, 0)                           \
    X(34, FQELXMLFormatOptions, GetQELXMLFormatOptions, Int, 0)                     \
    X(36, FLastDataFileOutputName, GetLastDataFileOutputName, Ascii, "")

#define QEL_AREA_FIELD_Bool bool
#define QEL_AREA_FIELD_Int std::uint32_t
#define QEL_AREA_FIELD_Ascii std::string
#define QEL_AREA_GET_Bool bool
#define QEL_AREA_GET_Int std::int64_t
#define QEL_AREA_GET_Ascii std::string
#define QEL_AREA_SET_Bool bool
#define QEL_AREA_SET_Int std::uint32_t
#define QEL_AREA_SET_Ascii const std::string&

// One collect area of a logger with its cached settings (0, false or empty
// until the server reports them).
class TCollectArea {
public:
    TCollectArea(std::string name, std::uint32_t persistence) : FName(std::move(name)), FPersistence(persistence) {}

    std::string FName;
    std::uint32_t FPersistence = 0;
    std::uint32_t FTransNum = 0;        // running settings enumeration, 0 when none
    std::uint32_t FClonedTransNum = 0;  // last clone command with this area as source

#define QEL_AREA_DECLARE_FIELD(Id, Field, Getter, Setter, Kind, Default) QEL_AREA_FIELD_##Kind Field{};
    QEL_AREA_SETTABLE(QEL_AREA_DECLARE_FIELD)
#undef QEL_AREA_DECLARE_FIELD
#define QEL_AREA_DECLARE_RO_FIELD(Id, Field, Getter, Kind, Default) QEL_AREA_FIELD_##Kind Field{};
    QEL_AREA_READONLY(QEL_AREA_DECLARE_RO_FIELD)
#undef QEL_AREA_DECLARE_RO_FIELD
    std::vector<std::string> FTablesWritten;  // setting 1
    std::vector<TGenericRec> FInlocIds;       // setting 14: number and field name
    std::vector<std::string> FSnapShots;      // setting 35
};

using TSettingsEvent = std::function<void(void* Sender, const std::string& logger, const std::string& area)>;
using TSetSettingsEvent =
    std::function<void(void* Sender, const std::string& logger, const std::string& area, int id, int code)>;
using TCollectAreaEvent =
    std::function<void(void* Sender, const std::string& logger, const std::string& area, int code)>;
using TClonedEvent = std::function<void(void* Sender, const std::string& logger, const std::string& area,
                                        const std::string& clone, int code)>;
using TPollUpdateEvent = std::function<void(void* Sender, const std::string& logger, const std::string& area,
                                            std::uint32_t expected, std::uint32_t stored)>;
using TAccessLevelEvent = std::function<void(void* Sender, std::uint32_t level)>;
using TDeviceAccessLevelEvent = std::function<void(void* Sender, const std::string& devName, std::uint32_t level)>;

// Error codes of TCollectAreaManager::OnError.
enum : std::int32_t {
    caErrLogon = 0,
    caErrRejected = 1,
    caErrNotHandled = 2,
    caErrNotAtEnd = 3,
    caErrSessionOpen = 4,  // a logger's device session could not be opened; the logger is skipped
};

// The device session of one logger with its collect areas.
class TLoggerProxy : public TQelOrvaneDeviceProxy {
public:
    TLoggerProxy(TQelOrvaneProxy* Server, const std::string& name, TOvsDevType DevType,
                 TCollectAreaManager* owner);
    ~TLoggerProxy() override;

    TCollectAreaManager* myOwner;
    std::vector<std::unique_ptr<TCollectArea>> CollectAreas;
    std::vector<TGenericRec> TransList;
    std::vector<TGenericRec> InLocList;
    bool FIsClosing = false;
    std::string FName;
    TOvsDevType FLgrType;

    TCollectArea* FindArea(std::string_view name) const;
    // The first area whose settings enumeration or last clone has the number.
    TCollectArea* AreaByTrans(std::uint32_t transNum) const;

    // ---- replies ------------------------------------------------------------------
    void doSettingsEnumerateNotification(std::uint32_t transNum, TQelMsg* msg) override;
    void doCollectAreasEnumerateAddedNotification(std::uint32_t transNum, TQelMsg* msg) override;
    void doCollectAreasEnumerateDeletedNotification(std::uint32_t transNum, TQelMsg* msg) override;
    void doCollectAreaSettingsEnumerateNotification(std::uint32_t transNum, TQelMsg* msg) override;
    void doCollectAreaSettingsEnumerateStoppedNotification(std::uint32_t transNum, std::uint32_t reason) override;
    void doCollectAreaSettingsSetAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doInputLocationsAreaCreateAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doFinalStorageAreaCreateAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doCollectAreaDeleteAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doSelectiveManualPollAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doSelectiveManualPollStatusNotification(std::uint32_t transNum, TQelMsg* msg) override;
    void doCollectAreaResetAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doTableAreaCloneAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doDeviceAnnounceAccessLevel(std::uint32_t level) override;
    void doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg* msg) override;
    void onMessageNotHandled(TQelMsg* msg) override;
    void doSessionClosed(std::uint32_t Code, const std::string& reason) override;
    bool onMessage(TQelMsg* msg) override;

private:
    // Takes the TransList record of the number (the first one), if any.
    bool TakeRec(std::uint32_t transNum, TGenericRec& rec);
    void NotAtEnd(TQelMsg* msg, const char* where);
};

class TCollectAreaManager : public TQelClientBase {
public:
    TCollectAreaManager();
    ~TCollectAreaManager() override;

    // ---- events -------------------------------------------------------------------
    TSettingsEvent OnSettingsReceived;
    TSetSettingsEvent OnSettingsSet;
    TCollectAreaEvent OnFSAreaCreated, OnInLocsCreated, OnAreaDeleted, OnAreaPolled, OnAreaReset;
    TClonedEvent OnAreaCloned;
    TPollUpdateEvent OnAreaPollUpdate;
    TAccessLevelEvent OnAnnounceAccessLevel;
    TDeviceAccessLevelEvent OnDeviceAccessLevel;

    // ---- loggers and areas ----------------------------------------------------------
    void Clear();
    TLoggerProxy* FindLogger(std::string_view LoggerName) const;
    const std::vector<std::unique_ptr<TLoggerProxy>>& LoggerList() const { return FLoggerList; }
    std::string GetCollectAreas(std::string_view LoggerName) const;
    std::int64_t ViewPersistence(std::string_view LoggerName, std::string_view AreaName) const;
    std::string ViewDefinedInLocLabels(std::string_view LoggerName) const;
    int ViewInLocLabelId(std::string_view LoggerName, std::string_view InLocLabel) const;

    // ---- commands ---------------------------------------------------------------------
    bool CreateFSCollectArea(std::string_view LoggerName, std::string_view AreaName, std::uint32_t fsArea,
                             bool permanent);
    bool CreateInLocsCollectArea(std::string_view LoggerName, std::string_view AreaName,
                                 std::string_view inLocLabels);
    bool ResetCollectArea(std::string_view LoggerName, std::string_view AreaName);
    bool DeleteCollectArea(std::string_view LoggerName, std::string_view AreaName);
    bool PollCollectArea(std::string_view LoggerName, std::string_view AreaName, bool sendUpdates);
    bool StopAreaPoll(std::string_view LoggerName, std::string_view AreaName);
    bool CloneCollectArea(std::string_view LoggerName, std::string_view AreaName, std::string_view CloneName,
                          bool copyCache);
    bool CloneCollectArea(std::string_view LoggerName, std::string_view AreaName, std::string_view CloneName,
                          std::string_view fields, std::uint32_t startOpt, std::uint32_t fileMark,
                          std::uint32_t recNum, std::int64_t startDate);

    // ---- settings ---------------------------------------------------------------------
    bool MonitorSettings() const { return FMonitorSettings; }
    void SetMonitorSettings(bool Value);
    const std::string& DeviceToMonitor() const { return FDeviceToMonitor; }
    void SetDeviceToMonitor(std::string_view name) { FDeviceToMonitor = name; }
    bool MonitorAreaSettings(std::string_view LoggerName, std::string_view areaName);
    bool StopMonitoringArea(std::string_view LoggerName, std::string_view areaName);

#define QEL_AREA_DECLARE_ACCESSORS(Id, Field, Getter, Setter, Kind, Default)                             \
    bool Setter(std::string_view LoggerName, std::string_view AreaName, QEL_AREA_SET_##Kind Value);       \
    QEL_AREA_GET_##Kind Getter(std::string_view LoggerName, std::string_view AreaName) const;
    QEL_AREA_SETTABLE(QEL_AREA_DECLARE_ACCESSORS)
#undef QEL_AREA_DECLARE_ACCESSORS
#define QEL_AREA_DECLARE_RO_ACCESSORS(Id, Field, Getter, Kind, Default) \
    QEL_AREA_GET_##Kind Getter(std::string_view LoggerName, std::string_view AreaName) const;
    QEL_AREA_READONLY(QEL_AREA_DECLARE_RO_ACCESSORS)
#undef QEL_AREA_DECLARE_RO_ACCESSORS
    // Input-location labels, one per line; those without a number are dropped.
    bool SetInlocIds(std::string_view LoggerName, std::string_view AreaName, std::string_view labels);
    std::string GetTablesWritten(std::string_view LoggerName, std::string_view AreaName) const;
    std::string GetInlocIds(std::string_view LoggerName, std::string_view AreaName) const;
    std::string GetSnapShots(std::string_view LoggerName, std::string_view AreaName) const;

    // ---- virtual handlers of the client base -----------------------------------------
    void LogOnAck(std::uint32_t transNum, bool Status, bool Admin) override;
    void NetworkMapNotification(TQelMsg* msg) override;
    void AnnounceAccessLevel(std::uint32_t level) override;
    void MessageRejectedNotification(TQelMsg* msg, std::uint32_t Code, const std::string& reason) override;
    void QelMsgWasNotHandled(TQelMsg* msg) override;
    void OpenActiveDataBrokerSessionAck(std::uint32_t transNum, std::uint32_t respCode) override;

    // ---- shared with the logger proxies -------------------------------------------------
    void Error(std::int32_t code, const std::string& text);
    // The body of message 326 and of setting 14 from labels, one per line.
    static TQelStream InLocList(const TLoggerProxy* logger, std::string_view labels, std::uint32_t* count = nullptr);
    // The field list of message 1021 and its number of fields.
    static TQelStream CloneFieldList(std::string_view fields, std::uint32_t& numFields);
    // Reads the settings block of a 320 notification into the area; false when it
    // does not fit the message.
    static bool ReadAreaSettings(TQelStream& msg, TCollectArea& area);

private:
    TCollectArea* Area(std::string_view LoggerName, std::string_view AreaName, TLoggerProxy** logger) const;
    bool SendSetting(std::string_view LoggerName, std::string_view AreaName, std::uint32_t id,
                     const TQelStream& value);
    void StartAreaMonitor(TLoggerProxy& logger, TCollectArea& area);
    // The first area (list order) whose table list holds the name.
    TCollectArea* AreaByTable(std::string_view LoggerName, std::string_view TableName) const;
    void NotAtEndOfMap(TQelMsg* msg);

    std::vector<std::unique_ptr<TLoggerProxy>> FLoggerList;
    bool FMonitorSettings = false;
    std::string FDeviceToMonitor;
    friend class TLoggerProxy;
};

}  // namespace quorvel
