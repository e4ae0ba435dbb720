// One-shot operations on the stations (dataloggers) of the network map:
// open and close a station's link, check and set its clock, send, receive
// and associate its program, poll it by hand, its program statistics and
// table definitions, a watch on its program settings, and the classic
// models' statistics. One device session per station follows the map;
// results come back as events.
#pragma once

#include "quorvel/client/OrvaneDeviceProxy.h"
#include "quorvel/client/QelClientBase.h"
#include "qel/platform/files.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel {

class TStationTools;

// A station's device session: sends the station's commands and turns its
// replies into the owner's events.
class TStationProxy : public TQelOrvaneDeviceProxy {
public:
    TStationProxy(TQelOrvaneProxy* server, TStationTools* owner, std::uint32_t objId, TOvsDevType devType,
                  const std::string& name);
    ~TStationProxy() override;

    TStationTools* myOwner;
    bool checkSettings = false;
    std::unique_ptr<TStationProxy> blockingDevice;
    std::uint32_t FConnTransNum = 0;
    std::string FCompileResults;
    TOvsDevType FDevType;
    std::string FName;
    std::string FProgramName;
    std::string FFileToAssociate;
    bool FPinging = false;
    std::uint32_t FClockCheckNum = 0;
    std::uint32_t FClockSetNum = 0;
    bool FHasBeenClosed = false;
    std::uint32_t FObjId;
    std::string FReceivingFileName;
    std::uint32_t FPollTransNum = 0;
    std::string FCurrentProgramName;
    std::uint32_t FProgTransNum = 0;
    bool FVerifyConnection = false;
    std::uint32_t FMonitorTransNum = 0;
    bool FMonitoringSettings = false;
    std::uint32_t FDumpStatTransNum = 0;
    std::uint32_t FChangeStatTransNum = 0;
    bool writeFailed = false;
    std::uint32_t FRetrieveTransNum = 0;

    // ---- handlers of the device proxy --------------------------------------------
    void doManageCommResourceStartAck(std::uint32_t transNum) override;
    void doManageCommResourceStoppedNotification(std::uint32_t transNum, std::uint32_t respCode) override;
    void doConnectionManagementStartAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doConnectionManagementStatusNotification(std::uint32_t transNum, TQelMsg* msg) override;
    void doClockCheckAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doClockSetAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doClockSetStopAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doProgFileSendAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doProgFileSendStatusNotification(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doProgFileSendExtendedStatusNotification(std::uint32_t transNum, std::uint32_t respCode) override;
    void doProgFileAssociateStartAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doProgFileAssociateSendAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doProgFileReceiveAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doGetLoggerTableDefinitionsAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doManualPollAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doManualPollStatusNotification(std::uint32_t transNum, TQelMsg* msg) override;
    void doGetProgramStatisticsAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doDumpClassicLoggerStatisticsAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doChangeClassicLoggerStatAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doResetLinkTimeRemainingAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doClassicSendAAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doDeviceAnnounceAccessLevel(std::uint32_t level) override;
    void doSettingsEnumerateNotification(std::uint32_t transNum, TQelMsg* msg) override;
    void doSettingsEnumerateStoppedNotification(std::uint32_t transNum, std::uint32_t respCode) override;
    void doSettingsEnumerateOverrideNotification(std::uint32_t transNum, TQelMsg* msg) override;
    void doSettingsEnumerateOverrideStopNotification(std::uint32_t transNum) override;
    void doSetSettingsAck(std::uint32_t transNum, TQelMsg* msg) override;
    void doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg* msg) override;
    void doSessionClosed(std::uint32_t Code, const std::string& reason) override;
    void onMessageNotHandled(TQelMsg* msg) override;

private:
    // Appends a received fragment (Int4 length, bytes) to the download
    // file; false when it could not be written.
    bool writeFragment(TQelMsg* msg);
    void endCheck(TQelMsg* msg, const char* handler);
    bool FFreeing = false;
};

class TStationTools : public TQelClientBase {
public:
    // ---- event types ---------------------------------------------------------------
    using TServerEvent = std::function<void(void* Sender, std::int32_t code)>;
    using TStationEvent = std::function<void(void* sender, const std::string& station, std::int32_t code)>;
    using TClockEvent = std::function<void(void* Sender, const std::string& Station, std::int64_t svrTime,
                                           std::int64_t lgrTime, std::int64_t timeDiff, std::int32_t code)>;
    using TSendingEvent = std::function<void(void* Sender, const std::string& Station, std::int32_t bytesSent,
                                             std::int32_t TotalBytes)>;
    using TReceivingEvent = std::function<void(void* Sender, const std::string& Station, std::int32_t numBytes)>;
    using TStopCmdError = std::function<void(void* Sender, const std::string& station, std::int32_t code)>;
    using TGenericEvent = std::function<void(void* Sender, std::int32_t code)>;
    using TSettingsEvent = std::function<void(void* Sender, const std::string& Logger)>;
    using TPollEvent = std::function<void(void* Sender, const std::string& Station, std::int32_t code)>;
    using TPollNotification =
        std::function<void(void* Sender, const std::string& Station, std::uint32_t expected, std::uint32_t stored)>;
    using TCurrProgramEvent =
        std::function<void(void* Sender, const std::string& Station, const std::string& currProgName)>;
    using TDumpClassicLoggerStatsEvent =
        std::function<void(void* Sender, std::uint32_t outcome, const std::vector<std::string>& values)>;
    using TProgramStatsEvent = std::function<void(void* Sender, std::uint32_t outcome, TQelMsg* msg)>;
    using TAccessLevelEvent = std::function<void(void* Sender, std::uint32_t level)>;
    using TDeviceAccessLevelEvent =
        std::function<void(void* Sender, const std::string& devName, std::uint32_t level)>;

    TStationTools();
    ~TStationTools() override;

    // ---- properties ----------------------------------------------------------------
    bool AllCaps() const { return FAllCaps; }
    void SetAllCaps(bool on) { FAllCaps = on; }
    bool MonitorSettings() const { return FMonitorSettings; }
    void SetMonitorSettings(bool value);
    // The listed station names, one per line, in list order.
    std::string Stations() const;
    // The station's proxy, or null when the station is not listed.
    TStationProxy* Station(std::string_view stationName) const;

    // ---- events --------------------------------------------------------------------
    TServerEvent OnMapChanged;
    TStationEvent OnConnected;
    TClockEvent OnClockChecked;
    TClockEvent OnClockSet;
    TStopCmdError OnStopSetError;
    TStationEvent OnFileSendFailed;
    TSendingEvent OnSendingUpdate;
    TStationEvent OnFileSent;
    TReceivingEvent OnReceivingUpdate;
    TStationEvent OnFileReceived;
    TStationEvent OnFileAssociated;
    TStationEvent OnTablesUpdated;
    TGenericEvent OnManageCommStopped;
    TPollEvent OnStationPolled;
    TPollNotification OnPollNotification;
    TSettingsEvent OnProgSettingsChanged;
    TCurrProgramEvent OnCurrentProgram;
    TProgramStatsEvent OnProgramStatsUpdated;
    TDumpClassicLoggerStatsEvent OnDumpClassicLoggerStats;
    TGenericEvent OnChangeClassicLoggerStat;
    TGenericEvent OnResetLinkTimeRemaining;
    TGenericEvent OnClassicSendA;
    TAccessLevelEvent OnAnnounceAccessLevel;
    TDeviceAccessLevelEvent OnDeviceAccessLevel;

    // ---- operations ----------------------------------------------------------------
    bool ConnectToStation(std::string_view stationName, bool pingStation);
    bool DisconnectFromStation(std::string_view stationName);
    bool CheckClock(std::string_view StationName);
    bool StopClockCheck(std::string_view stationName);
    // newTime: the server's time (nanoseconds since 1990); 0 sets the
    // server's own time.
    bool SetClock(std::string_view stationName, std::int64_t newTime);
    bool StopClockSet(std::string_view stationName);
    // False, sending nothing, when the file does not exist or cannot be read
    // (then OnError 4 "File Open Error") or the station is unknown.
    bool SendProgramToStation(std::string_view stationName, const std::string& filePath);
    bool StopProgramSend(std::string_view stationName);
    // The program arrives in a temporary file beside fileName, which
    // replaces fileName only when the receive ends with outcome 0. A target
    // that cannot be created or written ends the receive with
    // OnFileReceived 10, as does a receive while another station's receive
    // writes the download file.
    bool GetProgramFromStation(std::string_view stationName, const std::string& fileName, bool useCache);
    bool StopProgramRetrieve(std::string_view stationName);
    // False when the file does not exist or the station is unknown. The file
    // is read whole when the server asks for it; one that has gone or cannot
    // be read by then sends nothing (OnError 4).
    bool AssociateProgamWithStation(std::string_view stationName, const std::string& filePath, bool forLabels);
    bool GetProgramStats(std::string_view stationName, bool useCache);
    bool UpdateTableDefs(std::string_view Stationname, std::uint32_t action);
    bool PollStation(std::string_view stationName, bool sendUpdates);
    bool StopStationPoll(std::string_view stationName);
    bool DumpClassicLoggerStatistics(std::string_view stationName, char starMode);
    bool ChangeClassicLoggerStat(std::string_view StationName, char starMode, std::uint32_t window,
                                 std::string_view value);
    bool ResetLinkTimeRemaining(std::string_view stationName);
    bool ClassicSendA(std::string_view stationName, bool doReset);
    // The watch reports the program setting (13) through
    // OnProgSettingsChanged and the current program (89) through
    // OnCurrentProgram.
    bool StartMonitoringSettings(std::string_view stationName);
    void StopMonitoringSettings(std::string_view stationName);
    TOvsDevType GetStationType(std::string_view stationName) const;
    std::uint32_t GetStationId(std::string_view stationName) const;
    std::string GetStationName(std::uint32_t stnId) const;
    std::string GetFileName(std::string_view stationName) const;
    std::string GetCompileResults(std::string_view stationName) const;
    std::string GetCurrentProgram(std::string_view stationName) const;

    // ---- handlers of the client base -----------------------------------------------
    void LogOnAck(std::uint32_t transNum, bool Status, bool AdminServer) override;
    void AnnounceAccessLevel(std::uint32_t level) override;
    void NetworkMapNotification(TQelMsg* msg) override;
    void QelMsgWasNotHandled(TQelMsg* msg) override;
    void MessageRejectedNotification(TQelMsg* msg, std::uint32_t Code, const std::string& reason) override;

    // OnError when assigned.
    void Error(std::int32_t code, const std::string& text);
    // The download file of a running program receive (null between
    // receives): a temporary file beside the target, put in its place only
    // when the receive ends with outcome 0.
    std::unique_ptr<qel::platform::AtomicFile> dldFile;
    // The station whose receive writes dldFile; another station's receive
    // meanwhile fails rather than write into it.
    TStationProxy* dldOwner = nullptr;

private:
    friend class TStationProxy;
    void startWatch(TStationProxy& p);

    // One entry per station: its name with its proxy, in map order.
    std::vector<std::pair<std::string, std::unique_ptr<TStationProxy>>> StationList;
    bool FAllCaps = true;
    bool FMonitorSettings = true;
};

}  // namespace quorvel
