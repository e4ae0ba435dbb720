#include "quorvel/ui/WizardSession.h"

#include "quorvel/client/ServerConnection.h"
#include "quorvel/ui/SetupWizard.h"

#include <type_traits>
#include <variant>

namespace quorvel {

namespace {

// A value of "Status"."StationName" as text.
std::string ValueText(const TQelVariant& value) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::string>)
                return x;
            else if constexpr (std::is_same_v<T, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<T, bool>)
                return x ? "1" : "0";
            else
                return std::to_string(x);
        },
        value);
}

constexpr const char* kStatusTable = "Status";
constexpr const char* kStationNameField = "StationName";

}  // namespace

TWizardSession::TWizardSession(TServerConnection& connection, iWizardConnectHost& host)
    : FConnection(connection), FHost(host) {
    StnTool.SetServerConnection(&connection);
    FDeviceOptions.SetServerConnection(&connection);
    DataCollector.SetServerConnection(&connection);
    DataCollector.GetTableDefs = false;
    NTool.SetServerConnection(&connection);
    StatTools.SetServerConnection(&connection);
    FLink.Bind(Connect);
    StatTools.OnStatistic = [this](void*, const std::string& device, bool) {
        if (FWatched.empty() || device != FWatched) return;
        if (OnStatistics) OnStatistics();
        Connect.StatisticsChanged(device);
    };
    StatTools.OnDeviceReady = [this](void*, const std::string& device, bool historical) {
        if (!historical && !FWatched.empty() && device == FWatched) WatchStatistics(device);
    };

    DataCollector.OnVariableGotten = [this](void*, std::uint32_t code, const std::string& station, const std::string&,
                                            const std::string& field, const std::string&,
                                            const std::vector<TQelVariant>& values) {
        if (station != FStation || field != kStationNameField || code != 1) return;
        std::vector<std::string> texts;
        for (const TQelVariant& v : values) texts.push_back(ValueText(v));
        FReportedName = ReportedStationNameOf(texts);
        if (OnReportedName) OnReportedName();
    };
    DataCollector.OnVariableSet = [this](void*, const std::string& station, const std::string&,
                                         const std::string& field, std::uint32_t code) {
        if (station != FStation || field.rfind(kStationNameField, 0) != 0) return;
        if (code == 1) FReportedName = FWritingName;
        if (OnReportedName) OnReportedName();
        if (code != 1) FHost.ShowMessage("Error Setting StationName");
    };
    DataCollector.OnTableDefinitions = [this](void*, const std::string& station, const std::string& table,
                                              std::uint32_t) {
        if (station == FStation && table == kStatusTable && Connect.Connected()) ReadStationName();
    };

    auto clock = [this](void*, const std::string& s, std::int64_t svr, std::int64_t lgr, std::int64_t,
                        std::int32_t code) {
        if (s != FStation) return;
        Connect.CheckingClock = false;
        if (code == 1 || code == 2) {
            if (OnClockTimes) OnClockTimes(lgr, svr);
        } else if (Connect.Connected()) {
            // Failures are reported only while the link is up.
            if (OutcomeEndsLink(std::uint32_t(code))) Connect.setConnected(false);
            const std::string text = ClockOutcomeText(std::uint32_t(code), s);
            if (!text.empty()) FHost.ShowMessage(text);
        }
    };
    StnTool.OnClockChecked = clock;
    StnTool.OnClockSet = clock;
    StnTool.OnFileSendFailed = [this](void*, const std::string& station, std::int32_t code) {
        if (station != FStation) return;
        if (OnSendEnded) OnSendEnded();
        FSendingProgram = false;  // refused: no send runs any more
        FHost.ShowMessage(WizardSendFailedText(std::uint32_t(code)));
        FHost.EnableForm(true);
    };
    StnTool.OnSendingUpdate = [this](void*, const std::string& station, std::int32_t sent, std::int32_t total) {
        if (station == FStation && OnSendProgress) OnSendProgress(sent, total);
    };
    StnTool.OnFileSent = [this](void*, const std::string& station, std::int32_t code) {
        if (station != FStation) return;
        if (OnSendEnded) OnSendEnded();
        if (OutcomeEndsLink(std::uint32_t(code))) Connect.setConnected(false);
        FSendingProgram = false;
        FHost.EnableForm(true);
        const std::string text = WizardFileSentText(std::uint32_t(code), station, StnTool.GetCompileResults(station));
        if (code == 2 && OnCompileFailed)
            OnCompileFailed(text);
        else
            FHost.ShowMessage(text);
        if (OnCurrentProgram) OnCurrentProgram();
    };
    StnTool.OnCurrentProgram = [this](void*, const std::string& station, const std::string&) {
        if (station == FStation && OnCurrentProgram) OnCurrentProgram();
    };
    NTool.OnDefaultSettings = [this](void*, TOvsDevType head, std::uint32_t outcome, TQelMsg* msg) {
        if (msg && OnDefaultSettings) OnDefaultSettings(head, outcome, *msg);
    };
    // The server connection lost: nothing is undone, the wizard closes.
    FConnectionFront.OnConnectionClosed = [this](void*, std::uint32_t, const std::string&) {
        if (!Active) return;
        TimedMessage.OnMessageClose = nullptr;
        TimedMessage.CloseNow(false);
        if (OnConnectionLost) OnConnectionLost();
    };
}

TWizardSession::~TWizardSession() {
    FConnectionFront.OnConnectionClosed = nullptr;
    FLink.Unbind();
    StnTool.OnFileSendFailed = StnTool.OnFileSent = nullptr;
    StnTool.OnSendingUpdate = nullptr;
    StnTool.OnCurrentProgram = nullptr;
    StnTool.OnClockChecked = StnTool.OnClockSet = nullptr;
    StatTools.OnStatistic = nullptr;
    StatTools.OnDeviceReady = nullptr;
    DataCollector.OnVariableGotten = nullptr;
    DataCollector.OnVariableSet = nullptr;
    DataCollector.OnTableDefinitions = nullptr;
    NTool.OnDefaultSettings = nullptr;
    TimedMessage.CloseNow(false);
}

void TWizardSession::SetStation(const std::string& station, TOvsDevType loggerType) {
    FStation = station;
    FLoggerType = loggerType;
    Connect.Station = station;
    Connect.LoggerType = loggerType;
}

void TWizardSession::Reset() {
    Connect.EndLink();
    if (!FWatched.empty()) StatTools.StopMonitoring(FWatched, false);
    FWatched.clear();
    FSendingProgram = false;
    FProgramToSend.clear();
    FReportedName.clear();
    FWritingName.clear();
}

void TWizardSession::WatchStatistics(const std::string& station) {
    if (!FWatched.empty()) StatTools.StopMonitoring(FWatched, false);
    FWatched = station;
    // Not ready yet: the statistics' ready event starts it.
    StatTools.MonitorStatistics(station, false);
}

void TWizardSession::CheckClock() {
    // Set before the request, so that an answer can clear it.
    Connect.CheckingClock = true;
    if (!StnTool.CheckClock(FStation)) Connect.CheckingClock = false;
}

void TWizardSession::SetClock() { StnTool.SetClock(FStation, 0); }

void TWizardSession::SendProgram(const std::string& file) {
    FSendingProgram = true;
    FProgramToSend = file;
    if (Connect.Connected())
        FHost.SendWaitingProgram();
    else
        Connect.startConnect(TConnectTask::ctSendProgram);
}

bool TWizardSession::SendWaitingProgram() {
    if (FProgramToSend.empty()) return false;
    if (!StnTool.SendProgramToStation(FStation, FProgramToSend)) {
        FSendingProgram = false;
        return false;
    }
    FProgramToSend.clear();  // kept for the next connect only while the link failed
    return true;
}

void TWizardSession::StopProgramSend() { StnTool.StopProgramSend(FStation); }

void TWizardSession::AssociateProgram(const std::string& file) {
    StnTool.AssociateProgamWithStation(FStation, file, false);
}

std::string TWizardSession::CurrentProgram() const { return StnTool.GetCurrentProgram(FStation); }

void TWizardSession::ReadStationName() {
    if (TOrvaneDevice::hasStatusStationName(FLoggerType))
        DataCollector.GetVariable(FStation, kStatusTable, kStationNameField, 1);
}

void TWizardSession::WriteStationName(const std::string& name) {
    FWritingName = name;
    DataCollector.SetVariable(FStation, kStatusTable, kStationNameField, name);
}

void TWizardSession::RequestDefaults(const std::vector<std::vector<TOvsDevType>>& chains) {
    for (const auto& chain : chains) NTool.listDefaultSettings(chain);
}

void TWizardSession::LoadTableDefinitions() {
    if (!FStation.empty()) DataCollector.LoadTableDefinitions(FStation);
}

void TWizardSession::FreeTableDefinitions() {
    if (!FStation.empty()) DataCollector.FreeTableDefinitions(FStation);
}

std::optional<std::int64_t> TWizardSession::Statistic(const std::string& name) const {
    return FLink.Statistic(FStation, name);
}

}  // namespace quorvel
