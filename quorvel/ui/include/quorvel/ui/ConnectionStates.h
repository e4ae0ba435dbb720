// The main window's link to its current logger: the four link states, the
// connect with its wait message and outcome codes, silent reconnects, the
// disconnect as the user sees it, table-definition updates, the line watch
// and the connection-time text. Plain C++ on the main loop; the station
// operations and the statistics come through iLoggerLink, the windows and
// tabs around the link through iConnectionHost.
#pragma once

#include "quorvel/frame/QelTimer.h"
#include "quorvel/frame/TimedMessage.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel {

enum class TConnectionState { csDisconnected = 0, csConnecting = 1, csConnected = 2, csReconnecting = 3 };

// The link operations of the station tools and the statistics client.
class iLoggerLink {
public:
    virtual ~iLoggerLink() = default;
    virtual bool NetworkMapReceived() const = 0;
    virtual bool ConnectToStation(const std::string& station, bool verify) = 0;
    virtual bool DisconnectFromStation(const std::string& station) = 0;
    virtual bool UpdateTableDefs(const std::string& station, std::uint32_t action) = 0;
    // A statistics value of the station ("Line State", "Table Defs State",
    // "Link Time Remaining"); none while it is not known.
    virtual std::optional<std::int64_t> Statistic(const std::string& station, const std::string& name) const = 0;
    virtual void MonitorStatistics(const std::string& station) = 0;
    virtual void StopMonitoring(const std::string& station) = 0;
};

// What the link needs of the window and its tabs.
class iConnectionHost {
public:
    virtual ~iConnectionHost() = default;
    virtual void EnableMainWindow(bool enabled) = 0;
    virtual void ShowCommFailed(const std::string& text, const std::string& station) = 0;
    virtual void CloseCommFailed() = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void Beep() {}
    // After every SetConnState: commands, pages, observer code 3.
    virtual void StateChanged(TConnectionState previous, TConnectionState now) = 0;
    // A collect event changed what the link's commands and pages allow
    // (CollectBusy, TabsEnabled); the state itself stayed.
    virtual void CollectStateChanged() {}
    virtual void ShowPage(int index) = 0;
    virtual void StatusBarChanged() = 0;
    virtual bool Collecting() const { return false; }
    virtual bool Monitoring() const { return false; }
    virtual void StopMonitor() {}
    virtual void AbortCollection() {}
    virtual bool ChangingRunOptions() const { return false; }
    virtual bool ActivityVisible() const { return false; }
    virtual bool SendingProgram() const { return false; }
    virtual bool WizardShowing() const { return false; }
    virtual void SetUpdatingTableDefs(bool) {}
    virtual void InitializeMonitor() {}
    // The maximum time on-line, file control and station status windows.
    virtual void CloseLinkWindows() {}
    // Response code of the current program information ("lgrProg").
    virtual std::uint32_t ProgramResponseCode() const { return 0; }
    virtual void LinkTimeRemaining(std::uint32_t) {}
    // A connect was asked of the station tools: read the station name.
    virtual void ReadStationName() {}
};

// "%d:%.2d:%.2d", hours not limited.
std::string FormatElapsed(std::uint32_t seconds);
// The failure text of a connect outcome: "Failed to connect to %s." and
// its reason.
std::string ConnectErrorText(std::uint32_t code, const std::string& logger, const std::string& product);

class TConnectionStates {
public:
    static constexpr std::uint32_t kCancelled = 9999;
    static constexpr std::uint32_t kNoLinkTime = 2147483647;
    static constexpr int kMaxReconnects = 5;

    TConnectionStates(iLoggerLink& link, iConnectionHost& host, TTimedMessage& waitMessage);
    TConnectionStates(const TConnectionStates&) = delete;
    TConnectionStates& operator=(const TConnectionStates&) = delete;

    std::string ProductName = "Quorvel";
    std::string DisconnectedString = "Disconnected";
    std::string ConnectingString = "Connecting";
    std::string ReconnectingString = "Reconnecting";
    std::string ConnectTimeString = "Connection Time ";

    // The current logger (none: empty name).
    std::string CurrLgrName;
    bool CurrLgrTableBased = false;

    TConnectionState ConnState() const { return FConnState; }
    void SetConnState(TConnectionState state);
    void ConnectCurrentLogger(bool show);
    void DisconnectCurrentLogger();
    void GoToDisconnectState(bool error, const std::string& text = {});
    void userDisconnect() { GoToDisconnectState(false, {}); }
    bool TryReconnect();
    void BtnConnectClick();
    // Alt+C; true when handled.
    bool ShortCut(bool alt, char key, bool connectEnabled);

    // Events of the station tools and the statistics client.
    void StnToolConnected(const std::string& station, std::uint32_t code);
    void StnToolTablesUpdated(const std::string& station, std::uint32_t code);
    void StnToolManageCommStopped(std::uint32_t code);
    void StnToolError(std::uint32_t code, const std::string& text);
    void StatisticToolsStatistic(const std::string& device);
    // The collect event of the Collect and Monitor tabs.
    void CollectEvent(const std::string& name, std::uint32_t code);
    // Between a collect event 1 (collection or monitoring started) and its
    // event 2 (ended) or the end of the link.
    bool CollectBusy() const { return FCollectBusy; }

    bool TableDefsUsable(bool checkProgram) const;
    void UpdateTableDefinitions();

    // Pages: 0 Clock/Program, 1 Monitor, 2 Collect.
    struct TTabs {
        bool setup, monitor, collect;
    };
    TTabs TabsEnabled() const;
    // Whether the page control may change pages now; shows the message
    // when a collection runs.
    bool PageChanging();
    // A mouse press on a tab while disconnected.
    void TabMouseDown(int index);
    void ShowPage(int index);
    int currTabIndex = 0;
    int jumpToPage = -1;

    // Status bar panel text and colour (0xRRGGBB; 0 for the button face).
    struct TStatusLook {
        std::string text;
        std::uint32_t colour;
    };
    TStatusLook StatusLook() const;
    std::uint32_t ConnectTime = 0;
    std::string ConnectTimeText;
    void UpdateConnectTimeText();
    void ConnectTimerTick();

    int reconnectCount = 0;
    bool silentConnect = false;
    bool MonitorInitialized = false;
    std::uint32_t lastLinkTimeRemaining = kNoLinkTime;
    std::uint32_t LastOutcome() const { return FLastOutcome; }

private:
    void ConnectMessageClosed();
    void ConnectMessageCancel();
    void EndWait();

    iLoggerLink& Link;
    iConnectionHost& Host;
    bool FCollectBusy = false;
    TTimedMessage& Wait;
    TConnectionState FConnState = TConnectionState::csDisconnected;
    TQelTimer ConnectTimer;
    std::uint32_t FLastOutcome = 0;
};

}  // namespace quorvel
