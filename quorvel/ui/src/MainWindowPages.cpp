#include "quorvel/ui/MainWindowPages.h"

#include "PageTexts.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/DeviceSupport.h"
#include "quorvel/client/StringLoader.h"
#include "quorvel/netmap/Settings.h"
#include "quorvel/ui/ToolsOptions.h"

#include "qel/platform/codepage.h"
#include "qel/platform/desktop.h"
#include "qel/platform/registry.h"

#include <algorithm>
#include <filesystem>

namespace quorvel {

namespace {

// The program generator's argument for the current logger's type.
std::vector<std::string> MwpGeneratorParams(TOvsDevType type) {
    switch (int(type)) {
    case 8: return {"5"};
    case 7:
    case 53: return {"9"};
    default: return {};
    }
}

}  // namespace

const std::vector<TToolEntry>& ToolTable() {
    static const std::vector<TToolEntry> table = {
        {"Monvara", "Monvara Development", "Monvara Dev", "Monvara Development", "Monvara", "Monvara Development",
         "Monvara_Development", 7, false, true},
        {"MonvaraPro", "Monvara Pro Development", "Monvara Pro Development", "Monvara Pro Development", "Monvara Pro",
         "Monvara Development Pro", "Monvara_Pro_Development", 8, false, true},
        {"MonvaraRunTime", "Monvara Run-time", "Monvara RT", "Monvara Run-time", "Monvara RT", "Monvara Runtime",
         "Monvara_Run-time", 9, false, true},
        {"Pembrix", "&Pembrix", "Pembrix", "View Data Files via Pembrix", "Pembrix", "Pembrix", "Pembrix", 1, true,
         true},
        {"Caldrix", "&Caldrix", "Caldrix", "Caldrix", "", "Caldrix", "", 13, false, true},
        {"Norvash", "&Norvash", "Norvash", "Norvash", "", "Norvash", "", 14, false, true},
        {"Kestane", "&Kestane", "Kestane", "Kestane", "Kestane", "Kestane", "Kestane", 11, true, true},
        {"Pellam", "&Pellam", "Pellam", "Create Program via Pellam", "PellamWin", "Pellam", "PellamWin", 4, true, true},
        {"Vantor", "&Vantor", "Vantor", "Create Program via Vantor", "VantorW", "Vantor", "Vantor", 2, false, true},
        {"TalBasic", "&TalBasic Editor", "TalBasic", "Create Program via TalBasic Editor", "TalBasicEditor",
         "TalBasic Editor", "BasicEditor", 3, false, true},
        {"LX117PG", "LX111/LX117c Program &Generator...", "LX117g Gen",
         "Create Program via LX111/LX117c Program Generator", "", "Zephrum Program Generator", "ProgGen", 10, false,
         true},
        // Devorra keeps its own handle; slot 15 stands for it.
        {"Devorra", "&Devorra", "Devorra", "Configure Hardware Settings via Devorra", "Devorra", "Devorra", "Devorra",
         15, true, true},
        {"Rivelo", "&Rivelo", "", "", "Rivelo", "Rivelo", "Rivelo", 5, false, false},
        {"TrellanGraph", "&Trellan Graph", "", "", "TrellanGraph", "TrellanGraph", "TrellanGraph", 6, false, false},
    };
    return table;
}

const TToolEntry* FindTool(const std::string& command) {
    for (const auto& t : ToolTable())
        if (command == t.command) return &t;
    return nullptr;
}

TMainWindowPages::TMainWindowPages(TMainWindowLogic& main) : Main(main) {
    auto& hooks = Main.Pages;
    hooks.Collecting = [this] { return Collect && Collect->CollectingData(); };
    hooks.AbortCollection = [this] {
        if (Collect) Collect->AbortDataCollection();
    };
    hooks.SetUpdatingTableDefs = [this](bool updating) {
        if (Collect) Collect->UpdatingTableDefs = updating;
    };
    hooks.CloseLinkWindows = [this] {
        if (MaxTime.Showing()) MaxTime.Close();
        if (CloseOtherLinkWindows) CloseOtherLinkWindows();
    };
    hooks.LinkTimeRemaining = [this](std::uint32_t ms) { LinkWatch.LinkTimeRemainingChanged(ms); };
    hooks.StateChanged = [this](TConnectionState previous, TConnectionState now) { StateChanged(previous, now); };
    hooks.PageShown = [this](int index) { PageShown(index); };
    hooks.LoggerChanged = [this] { LoggerChanged(); };
    hooks.LoadSettings = [this](TMemIniFile& ini) {
        Options = ReadAppOptions(ini);
        StatusChecks.statusOnConnect = Options.StatusOnConnect;
        StatusChecks.statusOnProgram = Options.StatusOnProgram;
        StatusChecks.statusOnInterval = Options.StatusOnInterval;
        StatusChecks.statusInterval = Options.StatusInterval;
        if (Clock) Clock->statusOnProgram = Options.StatusOnProgram;
        if (Clock) Clock->SetClockPaused(Options.ClockPaused);
        if (OnHintsChanged) OnHintsChanged(Options.Hints);
    };
    hooks.SaveSettings = [this](TMemIniFile& ini) {
        Options.StatusOnConnect = StatusChecks.statusOnConnect;
        Options.StatusOnProgram = StatusChecks.statusOnProgram;
        Options.StatusOnInterval = StatusChecks.statusOnInterval;
        Options.StatusInterval = StatusChecks.statusInterval;
        WriteAppOptions(ini, Options);
    };
    hooks.ActivityVisible = [] { return false; };
    hooks.Downloading = [this] { return Clock && Clock->downloading; };
    hooks.TextsChanged = [this] {
        if (Clock) Clock->ShowCurrentProgram();
        if (Collect) Collect->TextsChanged();
    };
    if (!Main.LaunchTool) Main.LaunchTool = [this](const std::string& client) { RelaunchClient(client); };

    LinkWatch.DisconnectNow = [this] { Main.States().GoToDisconnectState(false); };
    LinkWatch.StayConnected = [this] {
        if (Main.Loggers.CurrLgr()) Main.StnTool.ResetLinkTimeRemaining(Main.Loggers.CurrLgrName());
    };

    StatusChecks.IsConnected = [this] { return Connected(); };
    StatusChecks.HasLogger = [this] { return Main.Loggers.CurrLgr() != nullptr; };
    StatusChecks.CheckStatus = [this] {
        if (CheckStatus) CheckStatus();
    };
    StatusChecks.SetContinuousChecking = [this](bool on) {
        if (SetContinuousChecking) SetContinuousChecking(on);
    };

    Launcher.ClientIsRegistered = [this](const std::string& client) {
        return Main.SocketServer.ClientIsRegistered(client);
    };
    Launcher.RestoreClient = [this](const std::string& client) { Main.SocketServer.RestoreClient(client); };
    Launcher.ShowMessage = [this](const std::string& text) {
        if (ShowMessage) ShowMessage(text);
    };
}

TMainWindowPages::~TMainWindowPages() {
    auto& hooks = Main.Pages;
    hooks = {};
    Main.LaunchTool = nullptr;
    if (Clock) Clock->CheckLoggerStatus = nullptr;
    if (Collect) Collect->OnCollectEvent = nullptr;
}

bool TMainWindowPages::Connected() {
    return Main.States().ConnState() == TConnectionState::csConnected;
}

void TMainWindowPages::Attach(TClockProgramTab* clock, TCollectTab* collect) {
    Clock = clock;
    Collect = collect;
    if (Clock) {
        Clock->DeviceSettings = &Main.QelDeviceSettings;
        Clock->IsConnected = [this] { return Connected(); };
        Clock->DisconnectWithError = [this](const std::string& text) { Main.States().GoToDisconnectState(true, text); };
        Clock->Collecting = [this] { return Collect && Collect->CollectingData(); };
        Clock->AbortCollection = [this] {
            if (Collect) Collect->AbortDataCollection();
        };
        Clock->CheckLoggerStatus = [this](std::uint32_t delay) { StatusChecks.checkLoggerStatus(delay); };
        Clock->statusOnProgram = StatusChecks.statusOnProgram;
        Clock->SetClockPaused(Options.ClockPaused);
    }
    if (Collect) {
        Collect->OnCollectEvent = [this](const std::string& logger, int code) {
            Main.States().CollectEvent(logger, std::uint32_t(code));
        };
    }
    LoggerChanged();
}

void TMainWindowPages::LoggerChanged() {
    const TKiroLogger* logger = Main.Loggers.CurrLgr();
    if (Clock) {
        Clock->CurrLgr = logger ? logger->Name : std::string();
        Clock->CurrLgrType = logger ? logger->DeviceType : TOvsDevType(0);
        Clock->LoggerIni = Main.Loggers.IniFileLgr();
        Clock->WorkDir = Main.WorkDir;
        Clock->ShowCurrentProgram();
        Clock->ShowClockOffset();
    }
    if (Collect) Collect->LoggerIni = Main.Loggers.IniFileLgr();
}

void TMainWindowPages::StateChanged(TConnectionState previous, TConnectionState now) {
    const bool changed = previous != now;
    const TKiroLogger* logger = Main.Loggers.CurrLgr();
    if (now == TConnectionState::csDisconnected || now == TConnectionState::csConnecting) LinkWatch.Reset();
    if (now == TConnectionState::csDisconnected) {
        if (Clock) Clock->ClearClocks();
        if (changed && Collect) Collect->finalize();
    }
    if (now == TConnectionState::csConnected && changed) {
        if (Collect && logger) {
            Collect->LoggerIni = Main.Loggers.IniFileLgr();
            Collect->Initialize(logger->Name, logger->DeviceType, Main.WorkDir);
            if (FPage == 2) Collect->PageShown(2);
        }
        StatusChecks.Connected();
        // The logger's settings are known once it is connected.
        if (Clock) Clock->ShowClockOffset();
    }
    if (Clock) {
        Clock->ApplyClockTimer();
        if (changed) Clock->ShowCurrentProgram();
    }
    if (changed) StatusChecks.ApplyStatusCheckTimer();
}

void TMainWindowPages::PageShown(int index) {
    FPage = index;
    if (Clock) {
        Clock->PageShown = index == 0;
        Clock->ApplyClockTimer();
    }
    if (Collect) Collect->PageShown(index);
}

void TMainWindowPages::OptionsAccepted(const TAppOptions& values) {
    const bool paused = Options.ClockPaused;
    Options = values;
    Options.ClockPaused = paused;
    StatusChecks.statusOnConnect = values.StatusOnConnect;
    StatusChecks.statusOnProgram = values.StatusOnProgram;
    StatusChecks.statusOnInterval = values.StatusOnInterval;
    StatusChecks.statusInterval = std::max<std::uint32_t>(values.StatusInterval, 1000);
    if (Clock) Clock->statusOnProgram = values.StatusOnProgram;
    if (OnHintsChanged) OnHintsChanged(values.Hints);
    StatusChecks.ApplyStatusCheckTimer();
}

void TMainWindowPages::SetClockPaused(bool paused) {
    Options.ClockPaused = paused;
    if (Clock) Clock->SetClockPaused(paused);
}

void TMainWindowPages::DownloadDialogSendStart() { Main.sendingProgram = true; }

void TMainWindowPages::DownloadDialogSendFinished(bool /*succeeded*/) {
    Main.sendingProgram = false;
    // Whatever became of the send, the logger's state is looked at again.
    StatusChecks.checkLoggerStatus(5000);
}

bool TMainWindowPages::ComputerAddressClick() {
    if (!AskComputerAddress) return false;
    for (;;) {
        const auto typed = AskComputerAddress(std::to_string(Main.ServerSettings.TrellanComputerID()));
        if (!typed) return false;
        if (const auto address = ParseComputerAddress(*typed)) {
            ApplyComputerAddress(Main.ServerSettings, Main.QelNetworkMap, Main.QelDeviceSettings, *address);
            return true;
        }
        if (ShowMessage) ShowMessage(ComputerAddressRangeText());
    }
}

void TMainWindowPages::ResolveToolPaths() {
    ToolPaths.clear();
    SplitPath = TToolLauncher::ToolPath("Brennic");
    for (const auto& t : ToolTable()) {
        std::string path = *t.programKey ? TToolLauncher::ToolPath(t.programKey) : std::string();
        // The suite's own programs are installed beside this one.
        std::error_code ec;
        if (std::string(t.command) == "TrellanGraph" && !std::filesystem::is_regular_file(path, ec) &&
            !Main.ProgDir.empty()) {
            const std::filesystem::path beside = std::filesystem::path(Main.ProgDir) / "trellangraph";
            if (qel::platform::is_executable_file(beside.string())) path = beside.string();
        }
        ToolPaths.emplace_back(t.command, path);
    }
}

// The location the user selected for a tool: kept as the program's
// registry entry, as its installation would have written it.
std::string TMainWindowPages::ToolPathOf(const std::string& command) const {
    for (const auto& [name, path] : ToolPaths)
        if (name == command) return path;
    return {};
}

std::vector<std::string> TMainWindowPages::AboutBoxPaths() const {
    std::vector<std::string> out;
    auto add = [&out](const std::string& path) {
        std::error_code ec;
        if (!path.empty() && std::filesystem::is_regular_file(path, ec))
            out.push_back(std::filesystem::path(path).parent_path().string());
    };
    for (const char* command : {"Rivelo", "Pembrix", "Pellam"}) add(ToolPathOf(command));
    add(SplitPath);
    for (const char* command :
         {"TalBasic", "Vantor", "Kestane", "TrellanGraph", "Monvara", "MonvaraRunTime", "MonvaraPro", "Devorra"})
        add(ToolPathOf(command));
    return out;
}

bool TMainWindowPages::ToolClick(const std::string& command) {
    if (command == "Split") {
        if (ShowSplit) ShowSplit();
        return true;
    }
    const TToolEntry* tool = FindTool(command);
    if (!tool) return false;
    if (ToolPaths.empty()) ResolveToolPaths();
    const TKiroLogger* logger = Main.Loggers.CurrLgr();
    const std::vector<std::string> params =
        command == "LX117PG" ? MwpGeneratorParams(logger ? logger->DeviceType : TOvsDevType(0))
                             : std::vector<std::string>();
    return Launcher.LaunchTool(tool->shownName, ToolPathOf(command), params, tool->clientName, tool->slot);
}

std::string TMainWindowPages::CalibrationWizardPath() {
    std::string path = TToolLauncher::ToolPath("Tembry");
    std::error_code ec;
    if (!path.empty() && !std::filesystem::is_regular_file(path, ec)) path.clear();
    return path;
}

bool TMainWindowPages::CalibrateClick() {
    const std::string path = CalibrationWizardPath();
    if (path.empty()) {
        if (ShowMessage)
            ShowMessage(GetTranslatedString("NOTEMBRIX", "ResourceStrings", "The calibration wizard could not be found."));
        return false;
    }
    const TServerConnection& c = Main.ServerConnection;
    return Launcher.LaunchTool("Calibration Wizard", path,
                               CalibrationWizardArgs(c.Host(), Main.Loggers.CurrLgrName(),
                                                     qel::platform::codepage::utf16_to_utf8(c.Username()),
                                                     qel::platform::codepage::utf16_to_utf8(c.Password()), c.Port()),
                               "Tembrix", TToolLauncher::kCalibrationSlot);
}

void TMainWindowPages::RelaunchClient(const std::string& clientName) {
    if (clientName == "Split") {
        if (ShowSplit) ShowSplit();
        return;
    }
    for (const auto& t : ToolTable())
        if (text::same(t.clientName, clientName) && *t.clientName) {
            ToolClick(t.command);
            return;
        }
}

}  // namespace quorvel
