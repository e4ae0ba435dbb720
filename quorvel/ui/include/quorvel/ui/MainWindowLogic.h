// What the main window does without its widgets: start-up with the hosted
// server and the local IPC service, the observer hub, the logger list with
// its rename and delete commands and the connection summary, the link to
// the current logger, and the two-pass close. The wx frame (TFormMain) is a
// view over it through iMainView; tests drive it with a fake view.
#pragma once

#include "quorvel/client/MirexServer.h"
#include "quorvel/collect/CollectAreaManager.h"
#include "quorvel/collect/DataCollector.h"
#include "quorvel/collect/StatisticTools.h"
#include "quorvel/client/QelObserver.h"
#include "quorvel/client/ServerConnection.h"
#include "quorvel/netmap/NetMapManipulator.h"
#include "quorvel/netmap/QelDeviceSettings.h"
#include "quorvel/netmap/QelNetworkMap.h"
#include "quorvel/netmap/QelSocketIPCClient.h"
#include "quorvel/netmap/QelSocketIPCServer.h"
#include "quorvel/netmap/ServerSettings.h"
#include "quorvel/netmap/StationTools.h"
#include "quorvel/ui/ConnectionStates.h"
#include "quorvel/ui/LoggerList.h"
#include "quorvel/frame/QelIniFile.h"
#include "quorvel/frame/TimedMessage.h"

#include "qel/platform/devnotify.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// A command-line port switch ("toolbarport", "ipPort"): a decimal number
// from 1 to 65535, else `def`.
std::uint32_t PortSwitch(std::string_view text, std::uint32_t def);

// The server's four logs (transaction, communication, object state, low
// level) to disc or not, 5 bales of 1440000 bytes.
void SetServerLogging(TServerSettings& settings, bool toDisc);

// Section "RegisteredClients": every name as a key with the value true.
void SaveRegisteredClients(TMemIniFile& ini, const std::vector<std::string>& names);
// The saved names to relaunch, in the launch order of the known tools.
std::vector<std::string> SavedClientsToLaunch(const TMemIniFile& ini);

// The window around the logic.
class iMainView {
public:
    virtual ~iMainView() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // Yes (true) or No.
    virtual bool Confirm(const std::string& text) = 0;
    // A warning with Yes and No, or with Yes and Cancel; true on Yes.
    // A question whose Yes deletes something: Yes and No, No the default.
    virtual bool ConfirmDelete(const std::string& text) { return Confirm(text); }
    virtual bool ConfirmWarning(const std::string& text, bool yesCancel) {
        (void)yesCancel;
        return Confirm(text);
    }
    // OK with the entered text, or none on Cancel.
    virtual std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                                const std::string& value) = 0;
    // The list, its selection and the commands changed.
    virtual void ListChanged() = 0;
    virtual void CommandsChanged() = 0;
    virtual iSummaryTarget& Summary() = 0;
    virtual void EnableWindow(bool enabled) = 0;
    virtual void StatusBarChanged() = 0;
    virtual void ShowPage(int index) = 0;
    virtual void ShowCommFailed(const std::string& text, const std::string& station) = 0;
    virtual void CloseCommFailed() = 0;
    // Asks the window to close (runs CloseQuery again); never re-entrant.
    virtual void RequestClose() = 0;
    virtual void RestoreAndRaise() = 0;
};

class TMainWindowLogic : public iObserver, public iSubject, private iConnectionHost {
public:
    static constexpr const char* kProductName = "Quorvel";
    static constexpr const char* kProductVersion = "4.5";

    // The program's folder (the server library lies beside the program) and
    // the names of the local IPC map (tests use names of their own).
    TMainWindowLogic(iMainView& view, std::string progDir, std::string mapGlobal = ipcmap::kGlobalName,
                     std::string mapLocal = ipcmap::kLocalName);
    ~TMainWindowLogic() override;
    TMainWindowLogic(const TMainWindowLogic&) = delete;
    TMainWindowLogic& operator=(const TMainWindowLogic&) = delete;

    // ---- start-up and close --------------------------------------------------
    // Creation: false when the IPC map belongs to another program (the
    // message was shown; nothing started).
    bool FormCreate();
    bool failedToStart = false;
    bool starting = true;
    bool FirstLoad = true;
    // Whether the window may close now (two passes).
    bool FormCloseQuery();
    // A sibling program names a tool to relaunch (launcher of the tools).
    std::function<void(const std::string& clientName)> LaunchTool;
    // Text of the window's saved position ("WindowInfo"), read and written by the view.
    std::function<void(TMemIniFile& ini)> LoadWindowInfo, SaveWindowInfo;
    // Forwarded message from a sibling program.
    void SocketClientForwardedMsg(const std::string& source, std::uint32_t code, const std::string& text);
    bool sendingProgram = false;
    std::string monvaraFilename;
    std::function<void(const std::string& fileName)> OnSendProgramFile;
    // The server's settings arrived or changed: whether its low-level log
    // goes to disc (the check mark of "Save Logs to File").
    std::function<void(bool toDisc)> OnServerLoggingChanged;
    // The device-change pass-through (event of the device-change message).
    bool DeviceChange(std::uint32_t event);
    // Serial ports that come and go while the program runs (arrival 0x8000,
    // removal 0x8004); none before FormCreate.
    qel::platform::DeviceNotifier* SerialPorts() const { return FSerialPorts.get(); }

    std::string TitleBarText;
    std::string WorkDir, IniDir, ProgDir;
    std::string Caption() const { return FCaption; }

    // ---- logger list -----------------------------------------------------------
    TLoggerList Loggers;
    void RebuildLoggerList();
    void ListClick(int index);
    void ListDoubleClick(int index);
    // The system's double-click time: a click on another logger while
    // connected asks before switching only once it has passed.
    std::uint32_t DoubleClickTime = 500;
    // The list's pop-up menu: a right click on a line (-1: none) and the
    // state of its items when it opens.
    struct TPopupItems {
        bool connect = false, edit = false, del = false, rename = false, add = false;
        std::string connectCaption = "&Connect";
    };
    void ListRightClick(int index);
    TPopupItems PopupItems() const;
    void PopupConnectClick();
    int PopupLgr = -1;
    void BtnDeleteClick();
    void BtnRenameClick();
    bool doRename(const std::string& oldName, const std::string& newName);
    void RefreshSummary();
    void UpdateLoggerCommands();
    void UpdateLgrSettings();
    bool wizardShowing = false;
    // Runs the setup wizard (the window's); add: a new logger with the
    // welcome text on its first page, else the current logger's setup.
    std::function<void(bool add, const std::string& welcome)> OnRunWizard;
    // Whether the main window shows on the screen (the first-run welcome
    // waits for it).
    std::function<bool()> IsShowing;
    void AddLogger(const std::string& welcome);
    // First run with an empty network map: the wizard opens with "Welcome
    // to Quorvel." once, when Add is possible and the window shows.
    void WelcomeOnFirstRun();
    // The wizard closed: the logger it set up is selected; after a finish
    // the list is rebuilt, and a finish that left the logger connected asks
    // whether to stay connected (the link then goes on with the wizard's
    // connection time).
    void KiroWizardDialogWizardClose(const std::string& name, bool finished, bool connected,
                                     std::uint32_t connectTime);
    // The program display's hint: the running program, or the program file
    // associated with the logger.
    std::string ProgramHint;

    // Enabled state of the list-dependent and link-dependent commands.
    struct TCommands {
        bool connect = false, add = false, del = false, edit = false, rename = false, pages = false;
        // Only while connected: Station Status, and File Control for a logger
        // with drives (not the LX105).
        bool stationStatus = false, fileControl = false;
        // A collection or monitoring runs (collect events 1 and 2): Update
        // Table Definitions, Terminal Emulator and the computer's Trellan
        // address wait.
        bool collectBusy = false;
        // Update Table Definitions (connected to a table-based logger),
        // Terminal Emulator and Computer's Global Trellan Address (server
        // link up).
        bool updateTableDefs = false, terminal = false, computerAddress = false;
        // Retrieve Program and Calibration Wizard (connected; the logger's type).
        bool retrieve = false, calibrate = false;
        std::string connectCaption = "&Connect";
        std::string connectHint = "Connect to Datalogger";
    } Commands;
    // A language change: the title, the link's status texts, the commands'
    // captions, the pages' texts (TextsChanged), the status bar and summary.
    void ApplyTexts();

    // ---- link ----------------------------------------------------------------------
    // A station link in place of this window's station tools and statistics
    // (tests script it); none: StnTool and StatisticTools.
    iLoggerLink* Link = nullptr;
    TConnectionStates& States() { return *FStates; }

    // ---- observer hub ----------------------------------------------------------
    void Subscribe(iObserver* o) override { FObservers.add(o); }
    void UnSubscribe(iObserver* o) override { FObservers.remove(o); }
    void NotifySubscribers(void* Sender, std::uint32_t code, std::intptr_t tag) override {
        FObservers.notify(Sender, code, tag);
    }
    void ObserverNotify(void* Sender, std::uint32_t code, std::intptr_t tag) override;
    TObsMessages GetSubscribedMessages() override;

    // ---- components ------------------------------------------------------------
    TMirexServer MirexServer;
    TServerConnection ServerConnection;
    TQelNetworkMap QelNetworkMap;
    TQelDeviceSettings QelDeviceSettings;
    TNetMapManipulator NetMapManipulator;
    TNetMapSummary NMSummary{&NetMapManipulator};
    TServerSettings ServerSettings;
    // The link to the current logger, its line and table-definition
    // statistics, and the collect areas of the summary's data-file paths.
    TStationTools StnTool;
    TStatisticTools StatisticTools;
    TCollectAreaManager caManager;
    TQelSocketIPCServer SocketServer;
    TQelSocketIPCClient SocketClient;
    TTimedMessage TimedMessage;
    std::unique_ptr<TMemIniFile> InifileApp;
    // The Monitor tab (set by the window that docks it): initialized on its
    // first activation after a connection, stopped when the logger
    // disconnects, left (finalize) when the connection state falls to
    // disconnected from another state.
    std::function<void()> OnInitializeMonitor, OnStopMonitor, OnFinalizeMonitor;
    std::function<bool()> OnMonitoring;
    // The current logger's table definitions and the station name read from
    // its status table on connect (shown in the summary).
    TDataCollector DataCollector;
    std::string reportedStationName;
    bool reportedStationNameValid = false;

    // ---- the pages and small windows around the link ---------------------------
    // Bound by the pages (Collect, Clock/Program, the maximum-time window and
    // the status checks); unbound hooks do nothing.
    struct TPageHooks {
        std::function<bool()> Collecting;
        std::function<void()> AbortCollection;
        std::function<void(bool updating)> SetUpdatingTableDefs;
        std::function<bool()> ActivityVisible;
        // The maximum time on-line, file control and station status windows.
        std::function<void()> CloseLinkWindows;
        std::function<void(std::uint32_t milliseconds)> LinkTimeRemaining;
        std::function<void(TConnectionState previous, TConnectionState now)> StateChanged;
        // A program send of the Clock/Program page runs (the line watch
        // leaves the link alone meanwhile).
        std::function<bool()> Downloading;
        // The file control window runs a run-option change, stop or format
        // that may drop the link (a lost link or invalid table definitions
        // are no failures meanwhile).
        std::function<bool()> ChangingRunOptions;
        // The language changed: the pages show their texts again.
        std::function<void()> TextsChanged;
        std::function<void(int index)> PageShown;
        // The current logger changed (its ini file is open).
        std::function<void()> LoggerChanged;
        // The program ini file read at creation and written at exit.
        std::function<void(TMemIniFile& ini)> LoadSettings, SaveSettings;
    } Pages;

private:
    void MirexServerStartServerPaused(bool started, const std::string& error);
    void SocketServerPortSet();
    void SocketServerCloseApproved();
    void ServerConnectionConnected();
    void ServerConnectionClosed();
    void LoadAppSettings();
    void SaveAppSettings();
    void SetCaption(const std::string& c);
    void ApplyStateTexts();
    void SelectEntry(int index);
    void DblClickTimerElapsed(int index);
    qel::platform::TimerId FDblClickTimer = 0;
    // Collect-area settings of the current logger arrived: the summary is
    // refreshed once they have settled.
    qel::platform::TimerId FAreaTimer = 0;
    void RestartAreaTimer();

    // iConnectionHost
    void EnableMainWindow(bool enabled) override { View.EnableWindow(enabled); }
    void ShowCommFailed(const std::string& text, const std::string& station) override {
        View.ShowCommFailed(text, station);
    }
    void CloseCommFailed() override { View.CloseCommFailed(); }
    void ShowMessage(const std::string& text) override { View.ShowMessage(text); }
    void StateChanged(TConnectionState previous, TConnectionState now) override;
    void CollectStateChanged() override;
    void ShowPage(int index) override;
    void StatusBarChanged() override { View.StatusBarChanged(); }
    bool WizardShowing() const override { return wizardShowing; }
    bool SendingProgram() const override {
        return sendingProgram || (Pages.Downloading && Pages.Downloading());
    }
    void InitializeMonitor() override {
        if (OnInitializeMonitor) OnInitializeMonitor();
    }
    void StopMonitor() override {
        if (OnStopMonitor) OnStopMonitor();
    }
    bool Monitoring() const override { return OnMonitoring && OnMonitoring(); }
    bool Collecting() const override { return Pages.Collecting && Pages.Collecting(); }
    void AbortCollection() override {
        if (Pages.AbortCollection) Pages.AbortCollection();
    }
    void SetUpdatingTableDefs(bool updating) override {
        if (Pages.SetUpdatingTableDefs) Pages.SetUpdatingTableDefs(updating);
    }
    bool ActivityVisible() const override { return Pages.ActivityVisible && Pages.ActivityVisible(); }
    bool ChangingRunOptions() const override { return Pages.ChangingRunOptions && Pages.ChangingRunOptions(); }
    void CloseLinkWindows() override {
        if (Pages.CloseLinkWindows) Pages.CloseLinkWindows();
    }
    void LinkTimeRemaining(std::uint32_t ms) override {
        if (Pages.LinkTimeRemaining) Pages.LinkTimeRemaining(ms);
    }
    void ReadStationName() override;
    void VariableGotten(std::uint32_t code, const std::string& station, const std::vector<TQelVariant>& values);

    iMainView& View;
    std::unique_ptr<iLoggerLink> FLinkOf;
    std::unique_ptr<TConnectionStates> FStates;
    TObserverList FObservers;
    std::string FCaption;
    bool FFirstRunPending = false;
    bool FSettingsApplied = false;
    std::string FTableDefsLogger;
    std::unique_ptr<qel::platform::DeviceNotifier> FSerialPorts;
};

}  // namespace quorvel
