#include "quorvel/ui/MainWindowLogic.h"
#include "quorvel/ui/StatisticNumber.h"

#include "quorvel/client/QelAppInfo.h"
#include "quorvel/client/QelDebug.h"
#include "quorvel/client/QelMsg.h"
#include "quorvel/client/StringLoader.h"

#include "qel/platform/files.h"
#include "qel/platform/mainloop.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <type_traits>
#include <variant>

namespace quorvel {

namespace fs = std::filesystem;

namespace {

std::string MwTr(std::string_view key, const std::string& def) { return GetTranslatedString(key, "Main", def); }

std::string MwFormat1(const std::string& pattern, const std::string& arg) {
    const auto at = pattern.find("%s");
    return at == std::string::npos ? pattern : pattern.substr(0, at) + arg + pattern.substr(at + 2);
}

// "Quorvel 4.5 Datalogger Support Software" in the current language.
std::string MwTitleBarText() {
    return MwFormat1(MwTr("STR_Titlebar", "%s Datalogger Support Software"),
                     std::string(TMainWindowLogic::kProductName) + " " + TMainWindowLogic::kProductVersion);
}

// The link the states drive: the one set in Link (tests script it), else
// this window's station tools and statistics client.
class TStationLink final : public iLoggerLink {
public:
    TStationLink(iLoggerLink* const& link, TStationTools& stations, TStatisticTools& statistics,
                 const TQelNetworkMap& map)
        : FLink(link), FStations(stations), FStatistics(statistics), FMap(map) {}
    bool NetworkMapReceived() const override {
        return FLink ? FLink->NetworkMapReceived() : FMap.DeviceList() != nullptr;
    }
    bool ConnectToStation(const std::string& s, bool v) override {
        return FLink ? FLink->ConnectToStation(s, v) : FStations.ConnectToStation(s, v);
    }
    bool DisconnectFromStation(const std::string& s) override {
        return FLink ? FLink->DisconnectFromStation(s) : FStations.DisconnectFromStation(s);
    }
    bool UpdateTableDefs(const std::string& s, std::uint32_t a) override {
        return FLink ? FLink->UpdateTableDefs(s, a) : FStations.UpdateTableDefs(s, a);
    }
    std::optional<std::int64_t> Statistic(const std::string& s, const std::string& n) const override {
        return FLink ? FLink->Statistic(s, n) : StatisticNumber(FStatistics.GetStatusValue(s, n, false));
    }
    void MonitorStatistics(const std::string& s) override {
        if (FLink)
            FLink->MonitorStatistics(s);
        else
            FStatistics.MonitorStatistics(s, false);
    }
    void StopMonitoring(const std::string& s) override {
        if (FLink)
            FLink->StopMonitoring(s);
        else
            FStatistics.StopMonitoring(s, false);
    }

private:
    iLoggerLink* const& FLink;
    TStationTools& FStations;
    TStatisticTools& FStatistics;
    const TQelNetworkMap& FMap;
};

// The launch order of the known sibling programs.
const char* const kMwLaunchOrder[] = {"Split",          "BasicEditor",           "Vantor",
                                    "Rivelo",         "PellamWin",             "Monvara_Pro_Development",
                                    "Monvara_Development", "Monvara_Run-time", "TrellanGraph",
                                    "Kestane",        "Devorra"};

}  // namespace

std::uint32_t PortSwitch(std::string_view text, std::uint32_t def) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535)
        return def;
    return value;
}

void SetServerLogging(TServerSettings& settings, bool toDisc) {
    const TLogCtrl ctrl{toDisc, 5, 1440000};
    settings.SetTranSettings(ctrl);
    settings.SetCommsSettings(ctrl);
    settings.SetStateSettings(ctrl);
    settings.SetLowSettings(ctrl);
}

void SaveRegisteredClients(TMemIniFile& ini, const std::vector<std::string>& names) {
    ini.EraseSection("RegisteredClients");
    for (const auto& n : names) ini.WriteBool("RegisteredClients", n, true);
    ini.UpdateFile();
}

std::vector<std::string> SavedClientsToLaunch(const TMemIniFile& ini) {
    const auto keys = ini.ReadSection("RegisteredClients");
    std::vector<std::string> out;
    for (const char* name : kMwLaunchOrder)
        if (std::find(keys.begin(), keys.end(), name) != keys.end()) out.emplace_back(name);
    return out;
}

TMainWindowLogic::TMainWindowLogic(iMainView& view, std::string progDir, std::string mapGlobal,
                                   std::string mapLocal)
    : ProgDir(std::move(progDir)),
      SocketServer(mapGlobal, mapLocal),
      SocketClient(mapGlobal, mapLocal),
      View(view),
      FLinkOf(std::make_unique<TStationLink>(Link, StnTool, StatisticTools, QelNetworkMap)) {
    FStates = std::make_unique<TConnectionStates>(*FLinkOf, static_cast<iConnectionHost&>(*this), TimedMessage);
    ServerConnection.SetHost("Localhost");
    ServerConnection.SetPort(6789);
    ServerConnection.SetAutoLogin(false);
    QelNetworkMap.UseBatchMode = true;
    QelNetworkMap.ImmediateApply = false;
    NetMapManipulator.SetQelNetworkMap(&QelNetworkMap);
    NetMapManipulator.SetQelDeviceSettings(&QelDeviceSettings);
    SocketServer.ServerName = "toolbar";
    SocketServer.ServerVersion = "0.0.0.1";
    SocketClient.ClientName = kProductName;
    MirexServer.SetEnforceSecurityOnStartup(false);
    MirexServer.SetSupportIPOnStartup(true);
    MirexServer.SetTasksSupported(false);
    MirexServer.SetIPV6ServiceEnabled(false);
    MirexServer.SetIpPort(6789);
    TitleBarText = MwTitleBarText();
    FCaption = TitleBarText;
}

TMainWindowLogic::~TMainWindowLogic() {
    FSerialPorts.reset();
    if (qel::platform::has_main_loop()) {
        if (FDblClickTimer) qel::platform::main_loop().cancel(FDblClickTimer);
        if (FAreaTimer) qel::platform::main_loop().cancel(FAreaTimer);
    }
    QelNetworkMap.UnSubscribe(this);
    QelDeviceSettings.UnSubscribe(this);
    SocketClient.setActive(false);
    SocketServer.setActive(false);
    ServerConnection.Disconnect();
    StnTool.OnConnected = StnTool.OnTablesUpdated = nullptr;
    StnTool.OnManageCommStopped = nullptr;
    StnTool.OnError = nullptr;
    StatisticTools.OnStatistic = nullptr;
    StatisticTools.OnDeviceReady = nullptr;
    caManager.OnSettingsReceived = nullptr;
    DataCollector.OnMapChanged = nullptr;
    DataCollector.OnVariableGotten = nullptr;
    FStates.reset();
}

void TMainWindowLogic::SetCaption(const std::string& c) {
    FCaption = c;
    View.SetCaption(c);
}

void TMainWindowLogic::ApplyStateTexts() {
    FStates->DisconnectedString = MwTr("STR_Disconnected", "Disconnected");
    FStates->ConnectingString = MwTr("STR_Connecting", "Connecting");
    FStates->ReconnectingString = MwTr("STR_Reconnecting", "Reconnecting");
    FStates->ConnectTimeString = MwTr("STR_ConnectTime", "Connection Time ");
    FStates->UpdateConnectTimeText();
}

void TMainWindowLogic::ApplyTexts() {
    TitleBarText = MwTitleBarText();
    ApplyStateTexts();
    if (Pages.TextsChanged) Pages.TextsChanged();
    View.StatusBarChanged();
    SetCaption(TitleBarText);
    UpdateLoggerCommands();
    UpdateLgrSettings();
}

bool TMainWindowLogic::FormCreate() {
    starting = true;
    FStates->ProductName = kProductName;
    ApplyStateTexts();
    QelNetworkMap.Subscribe(this);
    QelDeviceSettings.Subscribe(this);

    SocketServer.ProductName = kProductName;
    if (!SocketServer.isMapOwner()) {
        View.ShowMessage(MwFormat1(MwTr("STR_UnableToStart", "Unable to start %s."), kProductName) + "\r\n" +
                         MwTr("STR_ServerRunning", "The communications server is already running."));
        failedToStart = true;
        return false;
    }
    MirexServer.SetDLLFilename((fs::path(ProgDir) / "libmirexlib3.so").string());

    ServerConnection.SetApplicationName(u"Quorvel");
    ServerConnection.SetUsername(u"Quorvel");
    ServerConnection.SetAutoLogin(false);
    ServerConnection.SetAutoReconnect(true);
    ServerConnection.SetAutoReconnectInterval(1000);
    ServerConnection.SetUseLoopbackConnection(true);
    ServerConnection.SetDLLFilename(MirexServer.DLLFilename());
    ServerConnection.OnConnected = [this](void*) { ServerConnectionConnected(); };
    ServerConnection.OnConnectionClosed = [this](void*, std::uint32_t, const std::string&) {
        ServerConnectionClosed();
    };
    QelNetworkMap.SetServerConnection(&ServerConnection);
    // A map that arrives while edits are being applied is told only by the
    // end of the apply.
    QelNetworkMap.OnApplyFinished = [this](void*) {
        if (!wizardShowing) RebuildLoggerList();
    };
    QelNetworkMap.OnError = [this](void*, std::int32_t, const std::string& text) {
        View.EnableWindow(true);
        View.ShowMessage(text);
    };
    QelDeviceSettings.SetServerConnection(&ServerConnection);
    QelDeviceSettings.SetNetworkMap(&QelNetworkMap);
    // The link to the current logger (its events go to the link states).
    StnTool.SetServerConnection(&ServerConnection);
    StnTool.OnConnected = [this](void*, const std::string& station, std::int32_t code) {
        FStates->StnToolConnected(station, std::uint32_t(code));
    };
    StnTool.OnTablesUpdated = [this](void*, const std::string& station, std::int32_t code) {
        FStates->StnToolTablesUpdated(station, std::uint32_t(code));
    };
    StnTool.OnManageCommStopped = [this](void*, std::int32_t code) {
        FStates->StnToolManageCommStopped(std::uint32_t(code));
    };
    StnTool.OnError = [this](void*, std::int32_t code, const std::string& text) {
        FStates->StnToolError(std::uint32_t(code), text);
    };
    StatisticTools.SetServerConnection(&ServerConnection);
    StatisticTools.OnStatistic = [this](void*, const std::string& device, bool) {
        FStates->StatisticToolsStatistic(device);
    };
    // A connect made before the status data broker announced the logger's
    // table starts the watch once the table is there.
    StatisticTools.OnDeviceReady = [this](void*, const std::string& device, bool historical) {
        if (!historical && !Link && FStates->ConnState() != TConnectionState::csDisconnected &&
            SameName(device, FStates->CurrLgrName))
            StatisticTools.MonitorStatistics(device, false);
    };
    caManager.SetMonitorSettings(true);
    caManager.SetServerConnection(&ServerConnection);
    caManager.OnSettingsReceived = [this](void*, const std::string& logger, const std::string&) {
        if (Loggers.CurrLgr() && SameName(logger, Loggers.CurrLgrName())) RestartAreaTimer();
    };
    // The current logger's table definitions, loaded when it becomes
    // current; the station name is read from its status table on connect.
    DataCollector.MaxRecs = 25;
    DataCollector.OrderOpt = TOrderOpt::CollectedOrder;
    DataCollector.StartOpt = TStartOpt::RecordNum;
    DataCollector.StartRecordNum = 0;
    DataCollector.FileFormat = TFileFormat::TQACI1;
    DataCollector.GetTableDefs = false;
    DataCollector.ShowTemporaryTables = true;
    DataCollector.SetServerConnection(&ServerConnection);
    DataCollector.OnMapChanged = [this](void*, std::uint32_t) {
        if (Loggers.CurrLgr()) DataCollector.LoadTableDefinitions(Loggers.CurrLgrName());
        if (starting) {
            starting = false;
            RefreshSummary();
        }
    };
    DataCollector.OnVariableGotten = [this](void*, std::uint32_t code, const std::string& station, const std::string&,
                                            const std::string& field, const std::string&,
                                            const std::vector<TQelVariant>& values) {
        if (field == "StationName") VariableGotten(code, station, values);
    };
    ServerSettings.SetServerConnection(&ServerConnection);
    ServerSettings.SetMonitorSettings(true);
    ServerSettings.OnSettingsChanged = [this](void*, const TServerSettingSet&) {
        if (OnServerLoggingChanged) OnServerLoggingChanged(ServerSettings.LowSettings().toDisc);
        // The first-run settings go once the settings client has its session.
        if (FFirstRunPending && !FSettingsApplied) {
            FSettingsApplied = true;
            FFirstRunPending = false;
            ServerSettings.SetSystemClk(2);
            ServerSettings.SetTrellanComputerID(4092);
            SetServerLogging(ServerSettings, true);
        }
    };

    WorkDir = TQelAppInfo::getWorkDir(kProductName, kProductVersion);
    IniDir = TQelAppInfo::getIniDir(kProductName, kProductVersion);
    Loggers.IniDir = IniDir;
    Loggers.OnCurrentChanged = [this](const TKiroLogger& l) {
        if (!FTableDefsLogger.empty()) DataCollector.FreeTableDefinitions(FTableDefsLogger);
        FTableDefsLogger = l.Name;
        DataCollector.LoadTableDefinitions(l.Name);
        FStates->CurrLgrName = l.Name;
        FStates->CurrLgrTableBased = TOrvaneDevice::IsTableBased(l.DeviceType);
        NotifySubscribers(this, 1, reinterpret_cast<std::intptr_t>(l.Name.c_str()));
        if (Pages.LoggerChanged) Pages.LoggerChanged();
        UpdateLgrSettings();
    };
    SetCaption(TitleBarText);
    InifileApp = std::make_unique<TMemIniFile>(IniDir + kProductName + ".ini");
    LoadAppSettings();

    // The server's folder holds its state (the manager key among it) and
    // the network backups: its owner's alone, as the server makes it itself.
    // Should this fail, the server tries again when it starts.
    qel::platform::create_private_directories(WorkDir + "sys/bin", nullptr);
    MirexServer.SetWorkingDirectory(WorkDir + "sys/bin");
    MirexServer.SetApplicationDirectory(WorkDir);
    MirexServer.SetSupportIPOnStartup(true);
    MirexServer.SetIpBindAddress("127.0.0.1");
    MirexServer.SetIpPort(PortSwitch(TQelAppInfo::GetCommandLineSwitch("ipPort"), ServerConnection.Port()));
    MirexServer.OnStartServerPaused = [this](bool ok, const std::string& error) {
        MirexServerStartServerPaused(ok, error);
    };
    MirexServer.SetOnServerStopped([this](void*) {
        SetCaption(TitleBarText + MwTr("STR_ConnectionsClosed", " (Connections Closed)"));
        View.RequestClose();
    });
    SocketServer.OnPortSet = [this] { SocketServerPortSet(); };
    SocketServer.OnCloseApproved = [this] { SocketServerCloseApproved(); };
    SocketClient.OnCloseQuery = [](TIPCCloseResponse& r) { r = TIPCCloseResponse::crOk; };
    SocketClient.OnForwardedMsg = [this](const std::string& source, TQelMsg* msg) {
        if (!msg || msg->Remaining() < 4) return;  // a short message: ignored
        const std::uint32_t code = msg->readUInt31();
        std::string text;
        if (code == 1 || code == 4) text = msg->readAsciiString();
        if (msg->cmpEnd() > 0) return;
        SocketClientForwardedMsg(source, code, text);
    };
    // A serial port that comes or goes (a USB adapter plugged in or out)
    // is told to the hosted server, which looks at its ports again.
    FSerialPorts = std::make_unique<qel::platform::DeviceNotifier>("tty");
    FSerialPorts->OnDeviceArrival = [this](const std::string&) { DeviceChange(0x8000); };
    FSerialPorts->OnDeviceRemoval = [this](const std::string&) { DeviceChange(0x8004); };
    MirexServer.StartServerPaused();
    return true;
}

void TMainWindowLogic::LoadAppSettings() {
    FirstLoad = InifileApp->ReadBool("Main", "FirstLoad", true);
    Loggers.LgrToSelect = InifileApp->ReadString("Main", "currLgr", "");
    if (Pages.LoadSettings) Pages.LoadSettings(*InifileApp);
    if (LoadWindowInfo) LoadWindowInfo(*InifileApp);
}

void TMainWindowLogic::SaveAppSettings() {
    if (!InifileApp) return;
    if (SaveWindowInfo) SaveWindowInfo(*InifileApp);
    InifileApp->WriteBool("Main", "FirstLoad", false);
    InifileApp->WriteString("Main", "currLgr", Loggers.CurrLgrName());
    if (Pages.SaveSettings) Pages.SaveSettings(*InifileApp);
    InifileApp->UpdateFile();
}

void TMainWindowLogic::MirexServerStartServerPaused(bool started, const std::string& error) {
    if (!started) {
        // The server's own reason, not "already running": a read-only work
        // folder or a bad state file fails the start too.
        View.ShowMessage(MwFormat1(MwTr("STR_UnableToStart", "Unable to start %s."), kProductName) + "\r\n" +
                         MwFormat1(MwTr("STR_ServerError", "Server Error: %s"), error));
        View.RequestClose();
        return;
    }
    MirexServer.EnableServer();
    ServerConnection.SetPort(MirexServer.ipPort());
    ServerConnection.Connect();
    SocketServer.setPort(PortSwitch(TQelAppInfo::GetCommandLineSwitch("toolbarport"), 0));
    SocketServer.ProductName = kProductName;
    SocketServer.setMapOwner(kProductName);
    SocketServer.setServerWorkingDirectory(WorkDir);
    SocketServer.setHostIP("Localhost");
    SocketServer.setHostPort(MirexServer.ipPort());
    SocketServer.setOperationMode(true);
    SocketServer.setActive(true);
    TimedMessage.DLGType = TQelMsgDlgType::mt_Information;
    TimedMessage.Buttons = {};
    TimedMessage.minShowTime = 2000;
    SocketClient.ClientName = kProductName;
    for (const auto& name : SavedClientsToLaunch(*InifileApp))
        if (LaunchTool) LaunchTool(name);
}

void TMainWindowLogic::SocketServerPortSet() {
    const std::string port = std::to_string(SocketServer.Port());
    ::setenv("ToolbarPort", port.c_str(), 1);
    SocketClient.IpPort = SocketServer.Port();
    SocketClient.setActive(true);
}

void TMainWindowLogic::SocketClientForwardedMsg(const std::string& source, std::uint32_t code,
                                                const std::string& text) {
    // Only the programs registered at this program's own IPC server may ask.
    if (source.empty() || !SocketServer.ClientIsRegistered(source)) return;
    switch (code) {
    case 1:
        if (OnSendProgramFile) OnSendProgramFile(text);  // the send dialog asks the user first
        break;
    case 4: monvaraFilename = text; break;
    case 5: sendingProgram = true; break;
    case 6: sendingProgram = false; break;
    default: break;
    }
}

bool TMainWindowLogic::DeviceChange(std::uint32_t event) {
    const char* name = nullptr;
    switch (event) {
    case 7: name = "DBT_DEVNODES_CHANGED"; break;
    case 24: name = "DBT_CONFIGCHANGED"; break;
    case 0x8000: name = "DBT_DEVICEARRIVAL"; break;
    case 0x8004: name = "DBT_DEVICEREMOVECOMPLETE"; break;
    default: return false;
    }
    MirexServer.OnDeviceChange();
    DebugTrace(name);
    return true;
}

void TMainWindowLogic::ServerConnectionConnected() {
    if (FirstLoad && !FSettingsApplied) FFirstRunPending = true;
    UpdateLoggerCommands();
}

void TMainWindowLogic::ServerConnectionClosed() {
    FStates->DisconnectCurrentLogger();
    Loggers.ClearLoggerList();
    View.ListChanged();
    UpdateLoggerCommands();
}

bool TMainWindowLogic::FormCloseQuery() {
    if (failedToStart) return true;
    if (FStates->ConnState() == TConnectionState::csConnected) {
        if (Collecting()) {
            // Yes ends the collection here; the link goes below.
            if (!View.ConfirmWarning(MwFormat1(MwTr("STR_AbortCollectAndDisconnect",
                                             "You are currently collecting data from %s.\r\nAbort data "
                                             "collection and disconnect?"),
                                               Loggers.CurrLgrName()),
                                     false))
                return false;
            AbortCollection();
        } else if (!View.Confirm(MwFormat1(MwTr("STR_CurrentlyConnected", "You are currently connected to %s."),
                                           Loggers.CurrLgrName()) +
                                 "\r\n" + MwTr("STR_DisconnectExit", "Disconnect and exit?"))) {
            return false;
        }
    }
    FStates->GoToDisconnectState(false);
    if (!SocketServer.CloseApproved()) {
        if (InifileApp) SaveRegisteredClients(*InifileApp, SocketServer.RegisteredClients());
        SocketServer.RestoreClients();
        SocketServer.CloseClients();
        return false;
    }
    if (ServerConnection.Connected()) ServerConnection.Disconnect();
    if (MirexServer.ServerRunning()) {
        SetCaption(TitleBarText + MwTr("STR_ClosingConnections", " (Closing Connections...)"));
        MirexServer.SetOnServerStopped(nullptr);
        MirexServer.StopServer();
    }
    return true;
}

void TMainWindowLogic::SocketServerCloseApproved() {
    SocketClient.setActive(false);
    SocketServer.setActive(false);
    ServerConnection.Disconnect();
    SaveAppSettings();
    View.RequestClose();
}

// ---- observer ----------------------------------------------------------------------

TObsMessages TMainWindowLogic::GetSubscribedMessages() {
    TObsMessages m;
    m.set(1), m.set(3), m.set(201);
    return m;
}

void TMainWindowLogic::ObserverNotify(void*, std::uint32_t code, std::intptr_t tag) {
    switch (code) {
    case 3:
        if (!wizardShowing) {
            RebuildLoggerList();
            WelcomeOnFirstRun();
        }
        if (starting) {
            starting = false;
            RefreshSummary();
        }
        break;
    case 201:
        if (starting) {
            starting = false;
            RefreshSummary();
        }
        break;
    case 1:
        // The current logger's own settings show in its summary; while no
        // link is up, those of a device on its path (its port, a modem) too.
        if (wizardShowing || !Loggers.CurrLgr()) break;
        if (std::uint32_t(tag) == Loggers.CurrLgr()->ID)
            RefreshSummary();
        else if (FStates->ConnState() == TConnectionState::csDisconnected &&
                 NetMapManipulator.isDeviceInLoggerChain(std::uint32_t(tag), Loggers.CurrLgrName()))
            UpdateLgrSettings();
        break;
    default: break;
    }
}

// ---- logger list -------------------------------------------------------------------

void TMainWindowLogic::RebuildLoggerList() {
    Loggers.RebuildLoggerList(QelNetworkMap.DeviceList());
    View.ListChanged();
    UpdateLoggerCommands();
    View.EnableWindow(true);
}

void TMainWindowLogic::SelectEntry(int index) {
    Loggers.SetSelected(index);
    Loggers.SelectCurrentLogger();
    View.ListChanged();
}

void TMainWindowLogic::ListClick(int index) {
    auto* current = Loggers.CurrLgr();
    if (!current || index < 0 || index >= Loggers.Count()) return;
    if (Loggers.Entries()[std::size_t(index)]->ID == current->ID) return;
    if (FStates->ConnState() == TConnectionState::csDisconnected) {
        SelectEntry(index);
    } else if (FStates->ConnState() == TConnectionState::csConnected) {
        // A double click may still follow: it wins over the question.
        qel::platform::main_loop().cancel(FDblClickTimer);
        FDblClickTimer = qel::platform::main_loop().schedule(DoubleClickTime, [this, index] {
            FDblClickTimer = 0;
            DblClickTimerElapsed(index);
        });
    }
}

void TMainWindowLogic::DblClickTimerElapsed(int index) {
    if (index < 0 || index >= Loggers.Count()) return;
    if (FStates->ConnState() == TConnectionState::csDisconnected) {
        SelectEntry(index);
        return;
    }
    if (FStates->ConnState() != TConnectionState::csConnected) return;
    const std::string target = Loggers.Entries()[std::size_t(index)]->Name;
    if (View.Confirm(MwFormat1(MwTr("STR_CurrentlyConnected", "You are currently connected to %s."),
                             Loggers.CurrLgrName()) +
                     "\r\n" + MwFormat1(MwTr("STR_DisconnectConnect", "Disconnect and connect to %s?"), target))) {
        FStates->jumpToPage = FStates->currTabIndex;
        FStates->DisconnectCurrentLogger();
        SelectEntry(index);
        FStates->ConnectCurrentLogger(true);
    } else {
        Loggers.SetSelected(Loggers.IndexOf(Loggers.CurrLgrName()));
        View.ListChanged();
    }
}

void TMainWindowLogic::ListDoubleClick(int index) {
    qel::platform::main_loop().cancel(FDblClickTimer);
    FDblClickTimer = 0;
    if (index < 0 || index >= Loggers.Count()) return;
    const auto* entry = Loggers.Entries()[std::size_t(index)].get();
    const auto* current = Loggers.CurrLgr();
    if (current && entry->ID == current->ID && FStates->ConnState() == TConnectionState::csConnected) return;
    FStates->jumpToPage = FStates->currTabIndex;
    FStates->DisconnectCurrentLogger();
    SelectEntry(index);
    FStates->ConnectCurrentLogger(true);
}

void TMainWindowLogic::ListRightClick(int index) {
    PopupLgr = index >= 0 && index < Loggers.Count() ? index : -1;
    if (PopupLgr >= 0 && FStates->ConnState() == TConnectionState::csDisconnected) SelectEntry(PopupLgr);
}

TMainWindowLogic::TPopupItems TMainWindowLogic::PopupItems() const {
    TPopupItems items;
    const bool disconnected = FStates->ConnState() == TConnectionState::csDisconnected;
    items.add = disconnected;
    if (PopupLgr < 0) return items;
    items.edit = items.del = items.rename = disconnected;
    items.connect = true;
    const auto* current = Loggers.CurrLgr();
    if (FStates->ConnState() == TConnectionState::csConnected && current &&
        Loggers.Entries()[std::size_t(PopupLgr)]->ID == current->ID)
        items.connectCaption = "Dis&connect";
    return items;
}

void TMainWindowLogic::PopupConnectClick() {
    if (PopupLgr < 0 || PopupLgr >= Loggers.Count()) return;
    const auto* current = Loggers.CurrLgr();
    if (!current || Loggers.Entries()[std::size_t(PopupLgr)]->ID == current->ID) {
        FStates->BtnConnectClick();
        return;
    }
    const std::string target = Loggers.Entries()[std::size_t(PopupLgr)]->Name;
    if (!View.Confirm(MwFormat1(MwTr("STR_CurrentlyConnected", "You are currently connected to %s."), current->Name) +
                      "\r\n" + MwFormat1(MwTr("STR_DisconnectConnect", "Disconnect and connect to %s?"), target)))
        return;
    FStates->DisconnectCurrentLogger();
    Loggers.SelectLoggerByName(target);
    View.ListChanged();
    FStates->ConnectCurrentLogger(true);
}

void TMainWindowLogic::AddLogger(const std::string& welcome) {
    if (OnRunWizard) OnRunWizard(true, welcome);
}

void TMainWindowLogic::WelcomeOnFirstRun() {
    const auto* list = QelNetworkMap.DeviceList();
    if (!FirstLoad || !list || list->Count() != 0 || wizardShowing || !Commands.add || !IsShowing || !IsShowing())
        return;
    FirstLoad = false;
    AddLogger(MwFormat1(MwTr("STR_Welcome", "Welcome to %s."), kProductName));
}

void TMainWindowLogic::KiroWizardDialogWizardClose(const std::string& name, bool finished, bool connected,
                                                   std::uint32_t connectTime) {
    wizardShowing = false;
    Loggers.LgrToSelect = name;
    if (finished) {
        Loggers.forceSelection = true;
        RebuildLoggerList();
    } else {
        UpdateLoggerCommands();
    }
    if (!finished || !connected) return;
    if (!View.Confirm(MwFormat1(MwTr("STR_CurrentlyConnected", "You are currently connected to %s."), name) +
                      "\r\n" + MwTr("STR_StayConnected", "Do you wish to stay connected?")))
        return;
    FStates->ConnectCurrentLogger(false);
    FStates->ConnectTime = connectTime;
    FStates->UpdateConnectTimeText();
    View.StatusBarChanged();
}

void TMainWindowLogic::BtnDeleteClick() {
    if (!Loggers.CurrLgr()) {
        View.ShowMessage(MwTr("STR_SELECTDATALOGGER", "Select a datalogger."));
        return;
    }
    const std::string name = Loggers.CurrLgrName();
    if (!View.ConfirmDelete(MwFormat1(MwTr("STR_Remove", "Remove %s?"), name))) return;
    View.EnableWindow(false);
    QelNetworkMap.DeleteBranch(name);
    QelNetworkMap.Apply();
    Loggers.RemoveCurrentAfterDelete();
    View.ListChanged();
    UpdateLoggerCommands();
}

void TMainWindowLogic::BtnRenameClick() {
    if (!Loggers.CurrLgr()) {
        View.ShowMessage(MwTr("STR_SELECTDATALOGGER", "Select a datalogger."));
        return;
    }
    if (!Loggers.OkToRename([this](const std::string& q) { return View.ConfirmWarning(q, true); })) return;
    for (;;) {
        const std::string current = Loggers.CurrLgrName();
        auto entered = View.InputBox(GetTranslatedString("STR_RenameDatalogger", "main", "Rename Datalogger"),
                                     GetTranslatedString("STR_EnterNewDataloggerName", "main",
                                                         "Enter a new name for the datalogger."),
                                     current);
        if (!entered || doRename(current, *entered)) return;
    }
}

bool TMainWindowLogic::doRename(const std::string& oldName, const std::string& newName) {
    if (oldName == newName) return true;
    const auto result = canRenameDevice(QelNetworkMap.DeviceList(), oldName, newName);
    if (result != 0 && result != 5) {
        View.ShowMessage(RenameResultText(result));
        return false;
    }
    // 5: the new name is the logger's name in the map as it stands.
    if (result == 5) return true;
    View.EnableWindow(false);
    if (!QelNetworkMap.RenameDevice(oldName, newName)) {
        View.EnableWindow(true);
        return true;
    }
    QelNetworkMap.Apply();
    Loggers.LgrToSelect = newName;
    Loggers.RenameStationFiles(oldName, newName);
    if (auto* ini = Loggers.IniFileLgr()) {
        ini->WriteBool("DataCollection", "DataCollected", false);
        ini->UpdateFile();
    }
    return true;
}

void TMainWindowLogic::UpdateLoggerCommands() {
    const bool any = Loggers.Count() > 0;
    const bool linkUp = ServerConnection.Connected();
    const bool disconnected = !FStates || FStates->ConnState() == TConnectionState::csDisconnected;
    Commands.connect = any;
    Commands.del = any && disconnected;
    Commands.edit = any && disconnected;
    Commands.rename = any && disconnected;
    Commands.pages = any;
    Commands.add = linkUp && disconnected;
    const TKiroLogger* current = Loggers.CurrLgr();
    const bool connected = FStates && FStates->ConnState() == TConnectionState::csConnected && current;
    Commands.stationStatus = connected;
    Commands.fileControl = connected && TOrvaneDevice::supportsFileSystem(current->DeviceType) &&
                           current->DeviceType != TOvsDevType::ldiLX105;
    // The link's commands: a running collection or monitoring holds back
    // the table-definition update, the terminal and the computer's address.
    Commands.collectBusy = FStates && FStates->CollectBusy();
    Commands.updateTableDefs =
        connected && !Commands.collectBusy && TOrvaneDevice::IsTableBased(current->DeviceType);
    Commands.terminal = linkUp && !Commands.collectBusy;
    Commands.computerAddress = linkUp && !Commands.collectBusy;
    Commands.retrieve = connected && current->DeviceType != TOvsDevType::ldiLX105 &&
                        current->DeviceType != TOvsDevType::ldiLX122c;
    Commands.calibrate = connected && TOrvaneDevice::supportsCalibration(current->DeviceType);
    Commands.connectCaption = disconnected ? MwTr("STR_ConnectCaption", "&Connect")
                                           : MwTr("STR_DisconnectCaption", "Dis&connect");
    Commands.connectHint = disconnected ? MwTr("STR_ConnectHint", "Connect to Datalogger")
                                        : MwTr("STR_DisconnectHint", "Disconnect from Datalogger");
    if (!any) {
        TSummaryDocument doc;
        if (linkUp) TNetMapSummary::AddHeading(doc, MwTr("STR_ClickAdd", "Click the \"Add Datalogger\" button."));
        TNetMapSummary::UpdateRichEditSummary(View.Summary(), doc);
        SetCaption(TitleBarText);
    }
    View.CommandsChanged();
}

void TMainWindowLogic::UpdateLgrSettings() {
    auto* l = Loggers.CurrLgr();
    if (l)
        SetCaption(TitleBarText + " - " + l->Name + " ( " + TOrvaneDevice::GetDeviceTypeName(l->DeviceType) + " )");
    ProgramHint = l && TOrvaneDevice::reportsRunningProgram(l->DeviceType)
                      ? MwTr("STR_ProgramRunning", "Program Running in Datalogger")
                      : MwTr("STR_ProgramAssociated", "Program File Associated with Selected Datalogger");
    View.CommandsChanged();
    RefreshSummary();
}

void TMainWindowLogic::CollectStateChanged() { UpdateLoggerCommands(); }

void TMainWindowLogic::RefreshSummary() {
    if (starting || wizardShowing) return;
    auto* l = Loggers.CurrLgr();
    auto* list = QelNetworkMap.DeviceList();
    bool known = false;
    if (l && list)
        for (int i = 0; i < list->Count() && !known; ++i) known = list->GetItem(i)->DevObjID == l->ID;
    if (!known) {
        UpdateLoggerCommands();
        return;
    }
    NMSummary.includeMaxTimeOnline = false;
    TSummaryDocumentTarget doc;
    NMSummary.summarizePath(doc, l->Name, false, ComTypes({TComType::ctPhoneToNX221, TComType::ctTAPIToNX221}),
                            reportedStationName, reportedStationNameValid, true);
    // The data file paths of the logger's collect areas, in the collect-area
    // manager's order (the lines come last area first).
    std::vector<TDataFileArea> areas;
    const std::string names = caManager.GetCollectAreas(l->Name);
    for (std::size_t at = 0; at < names.size();) {
        const std::size_t end = std::min(names.find('\n', at), names.size());
        const std::string area = names.substr(at, end - at);
        at = end + 1;
        if (area.empty()) continue;
        areas.push_back({area, std::int32_t(std::uint32_t(caManager.ViewPersistence(l->Name, area))),
                         caManager.GetExtendedDataFileOutputName(l->Name, area)});
    }
    const auto lines = DataFilePathLines(areas);
    TSummaryDocument d = doc.Document;
    if (!lines.empty()) {
        d.push_back({TSummaryRun{" " + MwTr("STR_FILEPATHS", "Data File Paths"), 10, true, 0}});
        for (const auto& line : lines) d.push_back({TSummaryRun{"    " + line, 8, false, 0}});
    }
    TNetMapSummary::UpdateRichEditSummary(View.Summary(), d);
}

void TMainWindowLogic::RestartAreaTimer() {
    auto& loop = qel::platform::main_loop();
    if (FAreaTimer) loop.cancel(FAreaTimer);
    FAreaTimer = loop.schedule(250, [this] {
        FAreaTimer = 0;
        RefreshSummary();
    });
}

void TMainWindowLogic::StateChanged(TConnectionState previous, TConnectionState now) {
    if (now == TConnectionState::csDisconnected) {
        reportedStationName.clear();
        reportedStationNameValid = false;
    }
    NotifySubscribers(this, 3, std::intptr_t(now));
    if (now == TConnectionState::csDisconnected && previous != now && OnFinalizeMonitor) OnFinalizeMonitor();
    if (Pages.StateChanged) Pages.StateChanged(previous, now);
    UpdateLoggerCommands();
    if (now == TConnectionState::csDisconnected && previous != now) RefreshSummary();
}

void TMainWindowLogic::ShowPage(int index) {
    View.ShowPage(index);
    NotifySubscribers(this, 2, std::intptr_t(index));
    if (Pages.PageShown) Pages.PageShown(index);
}

// Connect step 5: loggers that keep their station name in the status table
// are asked for it; the answer comes to VariableGotten.
void TMainWindowLogic::ReadStationName() {
    const TKiroLogger* l = Loggers.CurrLgr();
    if (!l || !TOrvaneDevice::hasStatusStationName(l->DeviceType)) return;
    DataCollector.GetVariable(l->Name, "Status", "StationName", 1);
}

void TMainWindowLogic::VariableGotten(std::uint32_t code, const std::string& station,
                                      const std::vector<TQelVariant>& values) {
    if (!Loggers.CurrLgr() || !SameName(station, Loggers.CurrLgrName())) return;
    reportedStationName.clear();
    if (code == 1) {
        // One character a value, up to the first NUL.
        for (const auto& v : values) {
            const auto* text = std::get_if<std::string>(&v);
            if (!text || text->empty() || (*text)[0] == '\0') break;
            reportedStationName += *text;
        }
        reportedStationNameValid = true;
        NotifySubscribers(this, 4, reinterpret_cast<std::intptr_t>(reportedStationName.c_str()));
    } else {
        reportedStationNameValid = false;
    }
    RefreshSummary();
}

}  // namespace quorvel
