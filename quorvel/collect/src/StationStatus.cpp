#include "quorvel/collect/StationStatus.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/QelDebug.h"
#include "quorvel/client/StringLoader.h"

#include <sstream>

namespace quorvel {

namespace {

constexpr const char* kStatusGroup = "Status";
constexpr std::uint32_t kStatusRetryMs = 500;

std::string SsText(const char* key, const char* english) { return GetTranslatedString(key, kStatusGroup, english); }

std::string SsPollError() { return SsText("STR_StatusPollError", "Error polling Status Table."); }

}  // namespace

std::string StatusPollCodeText(std::uint32_t code) {
    switch (code) {
    case 2: return SsText("STR_InvalidTransNum", "An invalid transaction number was specified.");
    case 3: return SsText("STR_MissingCollectArea", "The status collect area does not exist.");
    case 4: return SsText("STR_InvalidPriority", "An invalid priority was specified.");
    case 5: return SsText("STR_CommDisabled", "Communication is disabled.");
    case 6:
    case 7: return SsText("STR_CommFailure", "A communication failure has occurred.");
    case 8: return SsText("STR_CollectAborted", "The collection was aborted.");
    case 9: return SsText("STR_TableDefsInvalid", "Table definitions are Invalid.");
    case 10: return SsText("STR_LoggerBusy", "The Datalogger is busy.");
    case 11: return SsText("I/O failure", "There has been an I/O failure.");
    default: return {};
    }
}

std::string StatusUpdateCodeText(std::uint32_t code) {
    switch (code) {
    case 2: return SsText("STR_LoggerBusy", "The Datalogger is busy.");
    case 3: return SsText("STR_InvalidSecurity", "An invalid datalogger security code specified.");
    case 4: return SsText("STR_CommFailure", "A communication failure has occurred.");
    case 5: return SsText("STR_CommDisabled", "Communication is disabled.");
    case 6: return SsText("STR_InvalidTransNum", "An invalid transaction number was specified.");
    case 7: return SsText("STR_NetworkLocked", "The network map is locked.");
    default: return {};
    }
}

std::string StatusClassicCodeText(std::uint32_t code) {
    switch (code) {
    case 2: return SsText("STR_InvalidTransNum", "An invalid transaction number was specified.");
    case 3: return SsText("STR_CommFailure", "A communication failure has occurred.");
    case 4: return SsText("STR_CommDisabled", "Communication is disabled.");
    default: return {};
    }
}

// ---- the window's logic -------------------------------------------------------------------

TStationStatus::TStationStatus() : FValues(DataCollector, &Statistics, std::string()) {
    DataCollector.MaxRecs = 25;
    DataCollector.OrderOpt = TOrderOpt::CollectedOrder;
    DataCollector.StartOpt = TStartOpt::AfterNewest;
    DataCollector.GetTableDefs = false;
    StnTool.SetAllCaps(true);
    StnTool.SetMonitorSettings(false);
    Summary.Values = &FValues;
    Summary.OnVariableSet = [this] { Refresh(); };
    Summary.OnClassicAResetStart = [this] { ClassicReset(); };
    DataCollector.OnMapChanged = [this](void*, std::uint32_t) { MapChanged(); };
    DataCollector.OnStationDefined = [this](void*, const std::string& s, std::uint32_t) { StationDefined(s); };
    DataCollector.OnData = [this](void*, const std::string& s, const std::string& t, std::uint32_t) { Data(s, t); };
    DataCollector.OnTablePolled = [this](void*, const std::string& s, const std::string& t, std::uint32_t code) {
        TablePolled(s, t, code);
    };
    auto stopped = [this](void*, const std::string& s, const std::string& t, std::uint32_t) { AdviseStopped(s, t); };
    DataCollector.OnDataAdviseStopped = stopped;
    DataCollector.OnDataAdviseFailed = stopped;
    DataCollector.OnVariableSet = [this](void*, const std::string& s, const std::string& t, const std::string& f,
                                         std::uint32_t code) {
        if (text::same(s, FLgrName)) Summary.DataCollectorVariableSet(t, f, code);
    };
    StnTool.OnTablesUpdated = [this](void*, const std::string& s, std::int32_t code) { TablesUpdated(s, code); };
    StnTool.OnClassicSendA = [this](void*, std::int32_t code) { ClassicAnswer(code); };
    Statistics.OnDeviceReady = [this](void*, const std::string& d, bool historical) { DeviceReady(d, historical); };
    Statistics.OnStatistic = [this](void*, const std::string& d, bool) { Statistic(d); };
    Summary.Create();
}

TStationStatus::~TStationStatus() {
    Trace("FormDestroy");
    *FAlive = false;
    StopRetryTimer();
}

void TStationStatus::Trace(const std::string& text) const { DebugTraceChannel("Status", text); }

void TStationStatus::SetServerConnection(TServerConnection* conn) {
    DataCollector.SetServerConnection(conn);
    StnTool.SetServerConnection(conn);
    Statistics.SetServerConnection(conn);
}

void TStationStatus::SetLgrName(const std::string& name) {
    FLgrName = name;
    FValues.Station = name;
    Summary.lgrName = name;
    FPollCount = 0;
}

bool TStationStatus::HasTable(const std::string& table) const {
    std::istringstream lines(DataCollector.GetTables(FLgrName));
    for (std::string line; std::getline(lines, line);)
        if (text::same(line, table)) return true;
    return false;
}

void TStationStatus::ShowForm() {
    StatusType = TStatusType::stManual;
    FVisible = true;
    Trace("FormShow");
    if (ViewShow) ViewShow();
}

void TStationStatus::MapChanged() {
    Trace("DataCollectorMapChanged");
    if (!DataCollector.FindStation(FLgrName)) {
        Trace("Station Not Found. Closing");
        if (ViewClose)
            ViewClose();
        else
            Finish();
        return;
    }
    if (FMapIn) return;
    Trace("First Network Map received");
    FMapIn = true;
    FHasStatusTable = TOrvaneDevice::hasStatusTable(static_cast<TOvsDevType>(DataCollector.GetStationType(FLgrName)));
    Summary.hasStatusTable = FHasStatusTable;
    Trace("Loading Table Defs");
    DataCollector.LoadTableDefinitions(FLgrName);
    if (StatusType == TStatusType::stManual) ShowForm();
}

void TStationStatus::StationDefined(const std::string& station) {
    if (!text::same(station, FLgrName)) return;
    Trace("Station Defined");
    FTableDefState = (FTableDefState == TTableDefState::tdUpdating || FTableDefState == TTableDefState::tdUpdated)
                         ? TTableDefState::tdUpdated
                         : TTableDefState::tdReceived;
    if (!FHasStatusTable) {
        StartStatistics();
    } else if (HasTable("Status")) {
        if (!RetryTimerRunning()) {
            Trace("Timer Not Enabled. Collecting Data.");
            collectData();
        }
    } else if (FTableDefState == TTableDefState::tdReceived) {
        Trace("No Status Table, Updating Table Defs");
        FTableDefState = TTableDefState::tdUpdating;
        StnTool.UpdateTableDefs(FLgrName, 1);
    }
}

void TStationStatus::TablesUpdated(const std::string& station, std::int32_t code) {
    Trace("Tables Updated");
    FTableDefState = TTableDefState::tdUpdated;
    if (!text::same(station, FLgrName)) return;
    if (code == 1) {
        if (!RetryTimerRunning()) collectData();
    } else {
        Summary.showError(SsPollError() + "\r\n" + StatusUpdateCodeText(static_cast<std::uint32_t>(code)));
    }
}

void TStationStatus::collectData() {
    if (!FMapIn) return;
    if (!FHasStatusTable) {
        if (!FResettingClassicStats) StnTool.ClassicSendA(FLgrName, false);
        FResettingClassicStats = false;
        return;
    }
    if (FTableDefState != TTableDefState::tdReceived && FTableDefState != TTableDefState::tdUpdated) return;
    if (HasTable("Status")) {
        // Announced by a definition update but not defined yet: an advise
        // would fail and the poll's record reach no advise. The station's
        // definition event collects once it is in.
        const TStation* station = DataCollector.FindStation(FLgrName);
        const TTable* status = station ? station->FindTable("Status") : nullptr;
        if (status && !status->HaveDefs) {
            Trace("Waiting for the Status Table Definition");
            return;
        }
        FTableInfoTableExists = HasTable("DataTableInfo");
        if (!FDataAdviseOpen) {
            Trace("Starting Data Advise");
            if (FTableInfoTableExists) {
                FNumTablesCollected = 0;
                DataCollector.StartDataAdvise(FLgrName, "DataTableInfo");
            } else {
                FNumTablesCollected = 1;
            }
            FDataAdviseOpen = DataCollector.StartDataAdvise(FLgrName, "Status");
        }
        if (!FPolling) {
            Trace("Polling");
            if (FTableInfoTableExists) DataCollector.PollTable(FLgrName, "DataTableInfo", false);
            FPolling = DataCollector.PollTable(FLgrName, "Status", false);
            ++FPollCount;
        }
        return;
    }
    Trace("Status Table Does Not Exist");
    if (FTableDefState == TTableDefState::tdReceived) {
        Trace("Updating Table Defs");
        FTableDefState = TTableDefState::tdUpdating;
        StnTool.UpdateTableDefs(FLgrName, 1);
        return;
    }
    Trace("Table Defs Updated, but still no status table");
    if (StatusType == TStatusType::stCheckErrors) {
        Finish();
        return;
    }
    ShowForm();
    Summary.showError("Station status is not available.\r\nEnsure there is a running program.");
}

void TStationStatus::Data(const std::string& station, const std::string& table) {
    if (!text::same(station, FLgrName)) {
        DataCollector.StopDataAdvise(station, table);
        return;
    }
    if (FNumTablesCollected < 2) ++FNumTablesCollected;
    std::weak_ptr<bool> alive = FAlive;
    if (FNumTablesCollected > 1) {
        Summary.updateData();
        CheckForErrors();
    }
    if (alive.expired()) return;
    DataCollector.ContinueDataAdvise(station, table);
}

void TStationStatus::TablePolled(const std::string& station, const std::string& table, std::uint32_t code) {
    if (!text::same(station, FLgrName)) return;
    Trace("DataCollectorTablePolled");
    FPolling = false;
    if (text::same(table, "Status")) {
        if (code == 1) return;
        if (code == 10 && FPollCount <= 2) {
            Trace("Poll Failed.  Trying again.");
            StartRetryTimer();
            return;
        }
        Summary.showError(SsPollError() + "\r\n" + StatusPollCodeText(code));
    } else if (text::same(table, "DataTableInfo") && code > 1) {
        ++FNumTablesCollected;
    }
}

void TStationStatus::AdviseStopped(const std::string& station, const std::string& table) {
    if (station == FLgrName && table == "Status") {
        Trace("Data Advise Stopped");
        FDataAdviseOpen = false;
    }
}

void TStationStatus::StartRetryTimer() {
    StopRetryTimer();
    std::weak_ptr<bool> alive = FAlive;
    FRetryTimer = qel::platform::main_loop().schedule(kStatusRetryMs, [this, alive] {
        if (alive.expired()) return;
        FRetryTimer = 0;
        collectData();
    });
}

void TStationStatus::StopRetryTimer() {
    if (FRetryTimer && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(FRetryTimer);
    FRetryTimer = 0;
}

void TStationStatus::Refresh() {
    FPollCount = 0;
    collectData();
}

void TStationStatus::DeviceReady(const std::string& device, bool historical) {
    if (historical || !text::same(device, FLgrName)) return;
    FStatDeviceReady = true;
    StartStatistics();
}

void TStationStatus::StartStatistics() {
    if (FTableDefState == TTableDefState::tdLoading || !FStatDeviceReady) return;
    Statistics.MonitorStatistics(FLgrName, true);
    collectData();
}

void TStationStatus::ClassicAnswer(std::int32_t code) {
    if (code == 1) {
        FLoadOnNextStatistic = true;
    } else if (code >= 2 && code <= 4) {
        const std::string first = FResettingClassicStats
                                      ? SsText("STR_FailedResetStatusValues", "Failed to reset status values.")
                                      : SsText("STR_FailedGetStatusValues", "Failed to retrieve status values.");
        FResettingClassicStats = false;
        if (ShowMessage) ShowMessage(first + "\r\n" + StatusClassicCodeText(static_cast<std::uint32_t>(code)));
        Summary.updateData();
        CheckForErrors();
        return;
    }
    FResettingClassicStats = false;
}

void TStationStatus::Statistic(const std::string& device) {
    if (!FLoadOnNextStatistic || !text::same(device, FLgrName)) return;
    FLoadOnNextStatistic = false;
    Summary.updateData();
    CheckForErrors();
}

void TStationStatus::ClassicReset() {
    FResettingClassicStats = true;
    StnTool.ClassicSendA(FLgrName, true);
}

void TStationStatus::CheckForErrors() {
    if (StatusType != TStatusType::stCheckErrors) return;
    const std::string errors = Summary.errors();
    if (errors.empty()) {
        Finish();
        return;
    }
    if (OnStatusErrors) {
        OnStatusErrors();
        return;
    }
    Trace("Errors Found!, Showing");
    ShowForm();
    if (ShowWarning) ShowWarning("The following error(s) were found:\r\n" + errors);
}

void TStationStatus::Finish() {
    Trace("FormClose");
    FVisible = false;
    if (OnFinished) OnFinished();
}

// ---- the dialog component -----------------------------------------------------------------

THeadlessStatusWindow::THeadlessStatusWindow() {
    FLogic.ViewShow = [this] { FShown = true; };
    FLogic.ViewClose = [this] { Close(); };
    FLogic.ShowWarning = [this](const std::string& text) { Warnings.push_back(text); };
    FLogic.ShowMessage = [this](const std::string& text) { Messages.push_back(text); };
    FLogic.Summary.ShowMessage = FLogic.ShowMessage;
}

void THeadlessStatusWindow::Close() {
    FShown = false;
    FLogic.Finish();
}

TStatusDialog::TStatusDialog() {
    CreateWindow = [] { return std::make_unique<THeadlessStatusWindow>(); };
}

TStatusDialog::~TStatusDialog() {
    *FAlive = false;
    FWindow.reset();
}

bool TStatusDialog::Showing() const { return FShowing || (FWindow && FWindow->IsVisible()); }

bool TStatusDialog::OperationPending() const { return FWindow && FWindow->OperationPending(); }

void TStatusDialog::setContinuousChecking(bool on) {
    DebugTraceChannel("Status", std::string("setContinousChecking(") + (on ? "True" : "False") + ")");
    FContinuousChecking = on;
}

void TStatusDialog::Prepare(const std::string& lgrName, TMemIniFile* aInifile, TStatusType type) {
    if (lgrName != FLgrName) Release();
    FLgrName = lgrName;
    if (!FWindow) {
        DebugTraceChannel("Status", "creatingFormStatus");
        FWindow = CreateWindow();
        TStationStatus& logic = FWindow->Logic();
        logic.SetLgrName(lgrName);
        FWindow->SetIniFile(aInifile);
        logic.OnFinished = [this] { Finished(); };
        logic.SetServerConnection(ServerConnection);
    } else {
        FWindow->SetIniFile(aInifile);
    }
    DebugTraceChannel("Status", "Setting Status Type:" + std::to_string(static_cast<int>(type)));
    FWindow->Logic().StatusType = type;
}

void TStatusDialog::Execute(const std::string& lgrName, TMemIniFile* aInifile, bool canReset) {
    DebugTraceChannel("Status", "Execute(" + lgrName + ")");
    if (Showing()) return;
    Prepare(lgrName, aInifile, TStatusType::stManual);
    TStationStatus& logic = FWindow->Logic();
    logic.showLoading();
    logic.collectData();
    logic.AllowReset = canReset;
    logic.ShowForm();
    logic.OnTableReset = [this](const std::string& station, const std::string& table) {
        if (OnTableReset) OnTableReset(this, station, table);
    };
    logic.OnStatusErrors = [this] {
        if (OnStatusErrors) OnStatusErrors();
    };
    FShowing = true;
}

void TStatusDialog::checkStatus(const std::string& lgrName, TMemIniFile* aInifile) {
    DebugTraceChannel("Status", "Check Status(" + lgrName + ")");
    if (Showing()) return;
    Prepare(lgrName, aInifile, TStatusType::stCheckErrors);
    TStationStatus& logic = FWindow->Logic();
    if (OnStatusErrors)
        logic.OnStatusErrors = [this] {
            if (OnStatusErrors) OnStatusErrors();
        };
    else
        logic.OnStatusErrors = nullptr;
    logic.collectData();
}

void TStatusDialog::Show() {
    DebugTraceChannel("Status", "Show");
    if (FWindow) FWindow->Show();
}

void TStatusDialog::Close() {
    if (Showing() && FWindow) FWindow->Close();
}

void TStatusDialog::Hide() {
    if (Showing() && FWindow) FWindow->Hide();
}

void TStatusDialog::FormStatusAbortShow() {
    DebugTraceChannel("Status", "FormStatusAbortShow");
    if (!FContinuousChecking) Release();
}

void TStatusDialog::Finished() {
    DebugTraceChannel("Status", "Form Status Finished");
    const bool wasShowing = FShowing;
    if (!FContinuousChecking) Release();
    FShowing = false;
    if (wasShowing) {
        if (OnClose) OnClose();
    } else if (OnStatusChecked) {
        OnStatusChecked();
    }
}

void TStatusDialog::Release() {
    FShowing = false;
    if (!FWindow) return;
    DebugTraceChannel("Status", "Freeing Form Status");
    // Freed after the messages already posted (the window may be inside
    // one of its own events now).
    std::shared_ptr<iStatusWindow> window(FWindow.release());
    window->Logic().OnFinished = nullptr;
    window->Logic().OnStatusErrors = nullptr;
    window->Logic().OnTableReset = nullptr;
    qel::platform::main_loop().post([window] {});
}

}  // namespace quorvel
