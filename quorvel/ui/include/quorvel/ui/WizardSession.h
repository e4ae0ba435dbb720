// The setup wizard's server session without widgets: the six server
// clients the wizard places (a front of the server connection, station
// tools, Trellan tool, statistics client, device options, data collector),
// its own link (TWizardConnect with its timed message) and what follows
// their events for the wizard's station: the clock read, the program sent,
// the reported station name read and written, the server's defaults and a
// lost server connection. The window subscribes to the On* events and
// shows what they carry; messages and the form's state go to the
// iWizardConnectHost it passes in.
#pragma once

#include "quorvel/collect/DataCollector.h"
#include "quorvel/collect/StatisticTools.h"
#include "quorvel/netmap/QelDeviceOptions.h"
#include "quorvel/netmap/StationTools.h"
#include "quorvel/netmap/TrellanTool.h"
#include "quorvel/frame/TimedMessage.h"
#include "quorvel/ui/WizardConnect.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

class TServerConnection;

class TWizardSession {
public:
    TWizardSession(TServerConnection& connection, iWizardConnectHost& host);
    ~TWizardSession();
    TWizardSession(const TWizardSession&) = delete;
    TWizardSession& operator=(const TWizardSession&) = delete;

    // The station the wizard sets up and its logger type; the events below
    // are for this station only.
    void SetStation(const std::string& station, TOvsDevType loggerType);
    const std::string& Station() const { return FStation; }

    // ---- the link ----
    TWizardConnect& Link() { return Connect; }
    TTimedMessage& Message() { return TimedMessage; }
    bool Connected() const { return Connect.Connected(); }

    // ---- clock (page 18) ----
    // A check while the link is up; CheckingClock stays set until it answers.
    void CheckClock();
    void SetClock();
    // Outcomes 1 and 2 of a check or set: the two clocks (server times).
    std::function<void(std::int64_t loggerTime, std::int64_t serverTime)> OnClockTimes;

    // ---- program (page 19) ----
    // Send: the file waits for the link when it is down (a connect for the
    // send starts); with it up the window starts its progress and calls
    // SendWaitingProgram.
    void SendProgram(const std::string& file);
    // Sends the waiting file; false when the station tools refused at once
    // (nothing is being sent then).
    bool SendWaitingProgram();
    void StopProgramSend();
    void AssociateProgram(const std::string& file);
    const std::string& ProgramToSend() const { return FProgramToSend; }
    bool SendingProgram() const { return FSendingProgram; }
    // The station tools' current program of the station.
    std::string CurrentProgram() const;
    std::function<void(std::int32_t sent, std::int32_t total)> OnSendProgress;
    // The send ended (refused or finished): the progress window closes.
    std::function<void()> OnSendEnded;
    // The logger could not compile the program (the text names why).
    std::function<void(const std::string& text)> OnCompileFailed;
    std::function<void()> OnCurrentProgram;

    // ---- reported station name (page 19) ----
    // Asks the logger for "Status"."StationName" (types that keep it there).
    void ReadStationName();
    // Writes a new name; OnReportedName follows.
    void WriteStationName(const std::string& name);
    const std::string& ReportedStationName() const { return FReportedName; }
    // Forgets the name read (the link went down).
    void ClearReportedStationName() { FReportedName.clear(); }
    // The name read or written, or put back after a refused write.
    std::function<void()> OnReportedName;

    // ---- server defaults (pages 2 to 13, 18, 22, 23) ----
    void RequestDefaults(const std::vector<std::vector<TOvsDevType>>& chains);
    std::function<void(TOvsDevType head, std::uint32_t outcome, TQelMsg& reply)> OnDefaultSettings;

    // ---- table definitions and statistics ----
    void LoadTableDefinitions();
    void FreeTableDefinitions();
    std::optional<std::int64_t> Statistic(const std::string& name) const;
    // Watches the statistics of a logger being edited (an earlier watch
    // stops); the watch starts again whenever the logger's statistics
    // become ready and stops with Reset. Each update for the station fires
    // OnStatistics, and a failed line ends the link (TWizardConnect).
    void WatchStatistics(const std::string& station);
    std::function<void()> OnStatistics;

    // The server connection closed while the wizard runs: the link's
    // message is gone, the window shows why and closes.
    std::function<void()> OnConnectionLost;
    bool Active = false;

    // ---- the clients, for the windows the wizard opens on them ----
    TStationTools& StationTools() { return StnTool; }
    TQelDeviceOptions& DeviceOptions() { return FDeviceOptions; }
    TServerConnection& ServerConnection() { return FConnection; }

    // A new run: no send waiting, no name read, the link ended.
    void Reset();

private:
    TServerConnection& FConnection;
    iWizardConnectHost& FHost;
    TServerConnection FConnectionFront;  // its connection-closed event
    TStationTools StnTool;
    TTrellanTool NTool;
    TStatisticTools StatTools;
    TQelDeviceOptions FDeviceOptions;
    TDataCollector DataCollector;
    TWizardStationLink FLink{StnTool, NTool, StatTools};
    TTimedMessage TimedMessage;
    TWizardConnect Connect{FLink, FHost, TimedMessage};
    std::string FStation;
    TOvsDevType FLoggerType = TOvsDevType::ldiNull;
    std::string FReportedName;
    std::string FWritingName;  // the name a write waits to confirm
    std::string FProgramToSend;
    bool FSendingProgram = false;
    std::string FWatched;  // the station whose statistics are watched
};

}  // namespace quorvel
