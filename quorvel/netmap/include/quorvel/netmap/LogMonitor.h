// The server's logs as the program reads them: one event log followed by
// advise (its latest batch of records kept), the low-level byte log of a
// device rendered as text lines, a device's link warnings and faults, a
// message added to an event log, and the server's log files cleared,
// zipped or handed over in fragments.
#pragma once

#include "quorvel/client/OrvaneDeviceProxy.h"
#include "quorvel/client/QelClientBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

enum class TLogType { Transaction, CommStatus, ObjectState };

struct TTimeStamp {
    std::int64_t FTimeStamp = 0;
};

class TLogMonitor;

using TMsgLogType = std::function<void(void* Sender, std::uint32_t numRecs, bool endOfLog)>;
using TLowLevelLogType =
    std::function<void(void* Sender, const std::string& device, std::uint32_t numRecs, bool endOfLog)>;
using TLogStoppedType = std::function<void(void* Sender, const std::string& device)>;
using TMsgType = std::function<void(void* Sender, std::uint32_t code)>;
using TWFMsgEvent = std::function<void(void* Sender, const std::string& device, TQelMsg* msg)>;
using TLogFilesZippedEventType =
    std::function<void(void* Sender, std::uint32_t outcome, const std::string& zipFilename)>;
using TFileRetrieveEventType = std::function<void(void* Sender, std::uint32_t code, std::int64_t fileSize)>;
using TFileFragmentEvent = std::function<void(void* Sender, bool last, TQelMsg* msg)>;
using TLogNotifyEvent = std::function<void(void* Sender)>;
using TAccessLevelEvent = std::function<void(void* Sender, std::uint32_t level)>;

// OnError codes of the log monitor.
enum : std::int32_t {
    lmErrLogonRefused = 0,
    lmErrNotHandled = 1,
    lmErrRejected = 2,
    lmErrNotAtEnd = 3,
};

// The server time as "yyyy-mm-dd " (withDate) and "hh:nn:ss" or
// "hh:nn:ss.zzz" (withMs).
std::string FormatLogTimeStamp(bool withDate, bool withMs, std::int64_t time);

// A device session of the log monitor: the device's low-level log and its
// link warnings and faults.
class TLowLogDevice : public TQelOrvaneDeviceProxy {
public:
    TLowLogDevice(TQelOrvaneProxy* server, const std::string& dName, TOvsDevType dType, TLogMonitor* owner);
    ~TLowLogDevice() override;

    std::string FDevName;
    TOvsDevType FDevType;
    TLogMonitor* myOwner;
    std::uint32_t FTransNum = 0;
    bool FHasBeenClosed = false;
    std::vector<std::string> LowLogMessages;

    void doLowLevelLogAdviseNotification(std::uint32_t transNum, TQelMsg* msg) override;
    // Renders the records of a low-level batch (the body after its leading
    // Bool) as lines appended to the list; endOfLog gets the batch's last
    // flag (true when the batch is cut short). True when the body was read
    // exactly to its end.
    static bool RenderLowLevelLog(TQelStream& msg, std::vector<std::string>& lines, bool& endOfLog);
    void doGetLinkWFMsgsAck(std::uint32_t transNum, TQelMsg* msg) override;
    void doSessionClosed(std::uint32_t Code, const std::string& reason) override;
    void doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg* msg) override;
    void onMessageNotHandled(TQelMsg* msg) override;
    void doDeviceAnnounceAccessLevel(std::uint32_t) override {}

private:
    bool FFreeing = false;
};

class TLogMonitor : public TQelClientBase {
public:
    TLogMonitor();
    ~TLogMonitor() override;

    // ---- properties ----------------------------------------------------------------
    TLogType LogToWriteTo() const { return FLogToWriteTo; }
    void SetLogToWriteTo(TLogType v) { FLogToWriteTo = v; }
    TLogType LogToMonitor() const { return FLogToMonitor; }
    void SetLogToMonitor(TLogType v) { FLogToMonitor = v; }
    std::uint32_t MaxRecs() const { return FMaxRecs; }
    void SetMaxRecs(std::uint32_t v) { FMaxRecs = v; }
    std::uint32_t NumOldRecs() const { return FNumOldRecs; }
    void SetNumOldRecs(std::uint32_t v) { FNumOldRecs = v; }
    bool ShowMilliSeconds() const { return FShowMilliSeconds; }
    void SetShowMilliSeconds(bool v) { FShowMilliSeconds = v; }
    std::string RootDevices() const;
    std::uint32_t LoggingTransNum() const { return FLoggingTransNum; }
    // Record texts of the latest batch (with their times), in order.
    std::size_t RecordCount() const { return RecordList.size(); }
    std::size_t DeviceCount() const { return DeviceList.size(); }
    std::size_t LoggerCount() const { return LoggerList.size(); }

    // ---- events --------------------------------------------------------------------
    TMsgLogType OnLogAdvise;
    TLogNotifyEvent OnLogAdviseStopped;
    TMsgType OnMessageAdded;
    TLowLevelLogType OnLowLevelLogAdvise;
    TLogStoppedType OnLowLevelLogAdviseStopped;
    TMsgType OnNetworkMap;
    TAccessLevelEvent OnAnnounceAccessLevel;
    TWFMsgEvent OnWarningFaultMessages;
    TMsgType OnLogFilesCleared;
    TLogFilesZippedEventType OnLogFilesZipped;
    TFileRetrieveEventType OnRetrieveFile;
    TFileFragmentEvent OnRetrieveFileFragment;

    // ---- operations ----------------------------------------------------------------
    void MonitorLogs();
    void ContinueMonitoring();
    void StopMonitoring();
    void AddToServerLog(std::string_view msg);
    std::string GetMessage(int index);
    std::string GetMessageOnly(int index) const;
    std::int64_t GetTimeStamp(int index) const;
    void SetMessageFilter(const std::vector<std::uint32_t>& indexes) { MsgFilter = indexes; }
    void SetLoggerFilter(std::string_view loggers);
    std::string GetFilteredMessages();
    static void ParseMessage(std::string_view source, std::uint32_t& msgType, std::string& msgTime,
                             std::string& station, std::string& msg);
    bool MonitorLowLevelLog(std::string_view devName);
    bool ContinueLowLevelMonitoring(std::string_view devName);
    bool StopMonitoringLowLevelLog(std::string_view devName);
    std::string GetLowLevelLog(std::string_view devName, int index) const;
    bool GetWarningFaultMessages(std::string_view devName);
    void ClearLogFiles();
    void ZipLogFiles(std::string_view filename);
    void RetrieveFile(std::string_view fileName);
    void ContinueRetrieveFile(bool stop);

    // ---- handlers of the client base -----------------------------------------------
    void LogOnAck(std::uint32_t transNum, bool Status, bool AdminServer) override;
    void AnnounceAccessLevel(std::uint32_t level) override;
    void NetworkMapNotification(TQelMsg* msg) override;
    void AddLogMessageAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void LogAdviseNotification(std::uint32_t transNum, bool MoreToCome, TQelMsg* msg) override;
    void ClearLogFilesAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void ZipLogFilesAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void RetrieveFileAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void RetrieveFileFragmentAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void OpenActiveDataBrokerSessionAck(std::uint32_t, std::uint32_t) override {}
    void QelMsgWasNotHandled(TQelMsg* msg) override;
    void MessageRejectedNotification(TQelMsg* msg, std::uint32_t Code, const std::string& reason) override;

private:
    friend class TLowLogDevice;
    using TDeviceEntry = std::pair<std::string, std::unique_ptr<TLowLogDevice>>;
    TLowLogDevice* FindDevice(std::string_view devName) const;
    TLowLogDevice* FindOrOpenDevice(std::string_view devName);
    static TDeviceEntry* Find(std::vector<TDeviceEntry>& list, std::string_view name);
    std::string StampedLine(std::size_t index) const;
    void Error(std::int32_t code, const std::string& text);

    std::vector<std::pair<std::string, TTimeStamp>> RecordList;
    std::vector<TDeviceEntry> DeviceList;
    std::vector<TDeviceEntry> LoggerList;
    // Devices between a logger and its root get a session when first asked
    // for (their warnings and faults along a connection path); the last map
    // tells which names exist.
    std::vector<TDeviceEntry> LinkDeviceList;
    std::vector<std::pair<std::string, TOvsDevType>> FMapDevices;
    std::uint32_t FLoggingTransNum = 0;
    std::uint32_t retrieveTransNum = 0;
    std::vector<std::uint32_t> MsgFilter;
    std::vector<std::string> StationFilter;
    TLogType FLogToWriteTo = TLogType::Transaction;
    TLogType FLogToMonitor = TLogType::Transaction;
    std::uint32_t FMaxRecs = 20;
    std::uint32_t FNumOldRecs = 0;
    bool FShowMilliSeconds = false;
};

}  // namespace quorvel
