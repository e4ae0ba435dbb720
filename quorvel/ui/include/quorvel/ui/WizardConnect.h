// The setup wizard's own link to the logger: a connect started for a task,
// its outcome read from the timed message's close code, one automatic
// retry, the packet-network neighbour search and the protocol
// identification that explain a failure, the address chooser, the
// communication-failure window, the table-definitions update and what
// follows a connect. Plain C++ on the main loop; the station tools, the
// Trellan tool and the statistics come through iWizardStation, the wizard
// form through iWizardConnectHost.
#pragma once

#include "quorvel/client/DeviceSupport.h"
#include "quorvel/frame/TimedMessage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

class TStationTools;
class TStatisticTools;
class TTrellanTool;
class TWizardConnect;

enum class TConnectTask { ctNone, ctConnect, ctCheckClock, ctSetClock, ctSendProgram, ctUpdateTableDefs, ctGetStationName };

class iWizardStation {
public:
    virtual ~iWizardStation() = default;
    virtual bool ConnectToStation(const std::string& station, bool verify) = 0;
    virtual bool DisconnectFromStation(const std::string& station) = 0;
    virtual bool FindTrellanNeighbors(const std::string& port, std::uint32_t excludeAddress, std::uint32_t time) = 0;
    // False when no search runs on the port.
    virtual bool StopFindingTrellanNeighbors(const std::string& port, std::uint32_t delayMs) = 0;
    virtual bool IdentifyLoggerProtocol(const std::string& device) = 0;
    virtual bool StopIdentifyLoggerProtocol(const std::string& device) = 0;
    virtual bool UpdateTableDefs(const std::string& station, std::uint32_t action) = 0;
    virtual std::optional<std::int64_t> Statistic(const std::string& station, const std::string& name) const = 0;
};

// The wizard's station operations over its own station tools, Trellan tool
// and statistics client.
class TWizardStationLink final : public iWizardStation {
public:
    TWizardStationLink(TStationTools& stations, TTrellanTool& trellan, TStatisticTools& statistics)
        : FStations(stations), FTrellan(trellan), FStatistics(statistics) {}
    bool ConnectToStation(const std::string& station, bool verify) override;
    bool DisconnectFromStation(const std::string& station) override;
    bool FindTrellanNeighbors(const std::string& port, std::uint32_t excludeAddress, std::uint32_t time) override;
    bool StopFindingTrellanNeighbors(const std::string& port, std::uint32_t delayMs) override;
    bool IdentifyLoggerProtocol(const std::string& device) override;
    bool StopIdentifyLoggerProtocol(const std::string& device) override;
    bool UpdateTableDefs(const std::string& station, std::uint32_t action) override;
    std::optional<std::int64_t> Statistic(const std::string& station, const std::string& name) const override;
    // Passes the tools' connect, link-stop, table-update, neighbour-search
    // and identification events on to the link; Unbind stops that.
    void Bind(TWizardConnect& link);
    void Unbind();

private:
    TStationTools& FStations;
    TTrellanTool& FTrellan;
    TStatisticTools& FStatistics;
};

class iWizardConnectHost {
public:
    virtual ~iWizardConnectHost() = default;
    virtual void EnableForm(bool enabled) = 0;
    // The connected look: test radios, clock button, connection time,
    // station-name row.
    virtual void ConnectedChanged(bool connected) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void ShowCommFailed(const std::string& text, const std::string& station) = 0;
    virtual void ShowAddressChooser(const std::vector<std::string>& addresses) = 0;
    // Page 17 with its failure text.
    virtual void ShowFailurePage(const std::string& text) = 0;
    virtual void ShowSucceededPage() = 0;
    virtual void CheckClock() = 0;
    virtual void SetClock() = 0;
    virtual void SendWaitingProgram() = 0;
    virtual void ReadStationName() = 0;
    virtual bool SendingProgram() const { return false; }
    // The logger's parent device in the map; empty when none.
    virtual std::string ParentName() const = 0;
    // The packet-network address of the path (page 12).
    virtual std::uint32_t PathTrellanAddress() const = 0;
    // Setting 55 of the logger's settings; none when they do not exist.
    virtual bool LoggerSettingsExist() const = 0;
    virtual std::uint32_t LoggerTrellanAddress() const = 0;
    // The chooser's address becomes page 12's; JumpPage the active page;
    // the connection is applied.
    virtual void ApplyChosenAddress(std::uint32_t address) = 0;
};

class TWizardConnect {
public:
    static constexpr std::int32_t kWaiting = -1;
    static constexpr std::int32_t kIdentified = 9997;
    static constexpr std::int32_t kAddressesOffered = 9998;
    static constexpr std::int32_t kCancelled = 9999;
    static constexpr std::uint32_t kSearchStopDelay = 5000;
    // Table-definition updates started for one task: the first and one
    // automatic repeat.
    static constexpr int kMaxTableDefUpdates = 2;

    TWizardConnect(iWizardStation& station, iWizardConnectHost& host, TTimedMessage& message);
    TWizardConnect(const TWizardConnect&) = delete;
    TWizardConnect& operator=(const TWizardConnect&) = delete;

    std::string Station;
    TOvsDevType LoggerType = TOvsDevType::ldiNull;

    bool Connected() const { return FConnected; }
    bool Connecting() const { return FConnecting; }
    TConnectTask connectTask = TConnectTask::ctNone;
    int autoRetryConnectCount = 0;
    bool findingNeighbors = false;
    std::string findNeighborTrellanPort;
    bool identifyingProtocol = false;
    std::string identifyProtocolDevice;
    std::string commFailedMsg;
    bool CheckingClock = false;
    std::uint32_t ConnectTime() const { return FConnectTime; }

    void startConnect(TConnectTask task);
    void setConnected(bool connected);
    // Stops a search and an identification, sets the disconnected state and
    // ends the station's link.
    void EndLink();
    void UpdateTableDefs();
    // One tick of the clock timer: the connection time as "h:mm:ss".
    std::string Tick();

    // Events of the station tools, the Trellan tool, the chooser and the
    // statistics client.
    void StnToolConnected(const std::string& station, std::uint32_t code);
    void StnToolManageCommStopped(std::uint32_t code);
    void StnToolTablesUpdated(const std::string& station, std::uint32_t code);
    void StnToolError(std::uint32_t code, const std::string& text);
    void NeighborsStopped(std::uint32_t reason, const std::string& found, const std::string& port);
    void IdentifyProtocolStopped(const std::string& device, TOvsDevType model, std::uint32_t address,
                                 std::uint32_t protocol, std::uint32_t outcome);
    void ChooserClosed(bool applied, const std::string& address);
    void StatisticsChanged(const std::string& station);

    // The text of a connect close code; whether it allows the retry.
    static std::string CloseCodeText(std::int32_t code);
    // The lead-in of the failure message of a task.
    static std::string TaskFailureLead(TConnectTask task);
    // The addresses of a found-addresses text: split at commas, trimmed.
    static std::vector<std::string> SplitAddresses(const std::string& found);

private:
    void connectFinished();
    void tablesUpdateFinished();
    void afterConnect();
    void identifyLoggerProtocol();
    bool TableDefsOutOfDate() const;

    iWizardStation& FStation;
    iWizardConnectHost& FHost;
    TTimedMessage& FMessage;
    bool FConnected = false;
    bool FConnecting = false;  // the connect's timed message is up
    bool FUpdating = false;    // the table-definitions message is up
    std::uint32_t FConnectTime = 0;
    int FTableDefUpdates = 0;
};

}  // namespace quorvel
