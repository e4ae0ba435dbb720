#include "quorvel/ui/StatusChecks.h"

#include "PageTexts.h"

#include "quorvel/client/QelAppInfo.h"
#include "qel/platform/desktop.h"

#include <cerrno>
#include <filesystem>

namespace quorvel {

using pagetext::Arg;
using pagetext::Tr;

// ---- maximum time on-line ------------------------------------------------------------

TMaxTimeModel::TMaxTimeModel() : Timer(this) {
    Timer.SetInterval(1000);
    Timer.OnTimer = [this](void*) { Tick(); };
}

void TMaxTimeModel::SetTimeLeft(std::int32_t seconds) {
    FTimeLeft = seconds;
    if (OnChanged) OnChanged();
}

void TMaxTimeModel::Show() {
    FShowing = true;
    Timer.SetEnabled(true);
    if (OnChanged) OnChanged();
}

void TMaxTimeModel::Close() {
    FShowing = false;
    Timer.SetEnabled(false);
    if (OnChanged) OnChanged();
}

void TMaxTimeModel::Tick() {
    if (FTimeLeft > 0) SetTimeLeft(FTimeLeft - 1);
}

void TMaxTimeModel::BtnDisconnectClick() {
    Close();
    if (OnDisconnectNow) OnDisconnectNow();
}

void TMaxTimeModel::BtnResetClick() {
    Close();
    if (OnStayConnected) OnStayConnected();
}

void TLinkTimeWatch::LinkTimeRemainingChanged(std::uint32_t milliseconds) {
    const std::uint32_t seconds = milliseconds / 1000;
    if (seconds == lastLinkTimeRemaining) return;
    lastLinkTimeRemaining = seconds;
    if (seconds == 0 || seconds > 60) return;
    Window.SetTimeLeft(std::int32_t(seconds));
    if (!Window.Showing()) {
        Window.OnDisconnectNow = [this] {
            if (DisconnectNow) DisconnectNow();
        };
        Window.OnStayConnected = [this] {
            if (StayConnected) StayConnected();
        };
        Window.SetTimeLeft(std::int32_t(seconds));
        Window.Show();
    }
}

// ---- station status checks -----------------------------------------------------------

TStatusChecks::TStatusChecks() : StatusCheckTimer(this) {
    StatusCheckTimer.OnTimer = [this](void*) { Elapsed(); };
}

void TStatusChecks::checkLoggerStatus(std::uint32_t delayMs) {
    if (!IsConnected || !IsConnected()) return;
    if (delayMs > 0) {
        StatusCheckTimer.SetInterval(delayMs);
        StatusCheckTimer.SetEnabled(false);
        StatusCheckTimer.SetEnabled(true);
        return;
    }
    StatusCheckTimer.SetEnabled(false);
    if (CheckStatus) CheckStatus();
}

void TStatusChecks::Elapsed() {
    StatusCheckTimer.SetEnabled(false);
    if (CheckStatus) CheckStatus();
}

void TStatusChecks::ApplyStatusCheckTimer() {
    if (HasLogger && !HasLogger()) return;
    if (IsConnected && IsConnected()) {
        if (SetContinuousChecking) SetContinuousChecking(statusOnInterval);
        StatusCheckTimer.SetInterval(statusInterval);
        StatusCheckTimer.SetEnabled(statusOnInterval);
    } else {
        if (SetContinuousChecking) SetContinuousChecking(false);
        StatusCheckTimer.SetEnabled(false);
    }
}

void TStatusChecks::Connected() {
    ApplyStatusCheckTimer();
    if (statusOnConnect) checkLoggerStatus(0);
}

// ---- computer address ------------------------------------------------------------------

std::optional<std::uint16_t> ParseComputerAddress(const std::string& text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    if (text[0] == '-') value = -value;
    if (value < 1 || value > 4094) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::string ComputerAddressRangeText() {
    return Tr("STR_TrellanComputerIDRange", "Main", "The Trellan computer ID must fall in the range 0 < ID < 4095 .");
}

int ApplyComputerAddress(TServerSettings& server, TQelNetworkMap& map, TQelDeviceSettings& settings,
                         std::uint16_t address) {
    server.SetTrellanComputerID(address);
    int ports = 0;
    TNetmapDeviceList* list = map.DeviceList();
    for (int i = 0; list && i < list->Count(); ++i) {
        TNetMapDevice* d = list->GetItem(i);
        if (!d || static_cast<int>(d->DeviceType) != 36) continue;
        TDevSettings* s = settings.GetSettingsForDevice(d->DevObjID);
        if (s && s->setTrellanComputerId(address)) {
            s->ApplyChanges();
            ++ports;
        }
    }
    return ports;
}

// ---- options and tools -----------------------------------------------------------------

TAppOptions ReadAppOptions(const TMemIniFile& ini) {
    TAppOptions o;
    o.Hints = ini.ReadBool("Options", "Hints", true);
    o.AskDisconnect = ini.ReadBool("Options", "AskDisconnect", true);
    o.ClockPaused = ini.ReadBool("Options", "ClockPaused", false);
    o.StatusOnConnect = ini.ReadBool("Options", "StatusOnConnect", false);
    o.StatusOnProgram = ini.ReadBool("Options", "StatusOnProgram", true);
    o.StatusOnInterval = ini.ReadBool("Options", "StatusOnInterval", false);
    const std::int32_t interval = ini.ReadInteger("Options", "StatusInterval", 60000);
    o.StatusInterval = interval < 1000 ? 1000u : std::uint32_t(interval);
    return o;
}

void WriteAppOptions(TMemIniFile& ini, const TAppOptions& o) {
    ini.WriteBool("Options", "Hints", o.Hints);
    ini.WriteBool("Options", "AskDisconnect", o.AskDisconnect);
    ini.WriteBool("Options", "ClockPaused", o.ClockPaused);
    ini.WriteBool("Options", "StatusOnConnect", o.StatusOnConnect);
    ini.WriteBool("Options", "StatusOnProgram", o.StatusOnProgram);
    ini.WriteBool("Options", "StatusOnInterval", o.StatusOnInterval);
    ini.WriteInteger("Options", "StatusInterval", std::int32_t(o.StatusInterval));
}

std::string TToolLauncher::ToolPath(const std::string& programKey) { return TQelAppInfo::getCommonAppExe(programKey); }

bool TToolLauncher::LaunchTool(const std::string& shownName, const std::string& path,
                               const std::vector<std::string>& params, const std::string& clientName, int slot) {
    if (!clientName.empty() && ClientIsRegistered && ClientIsRegistered(clientName)) {
        if (RestoreClient) RestoreClient(clientName);
        return false;
    }
    std::error_code ec;
    const std::string& program = path;
    // A missing executable is named; the user installs or locates the tool
    // outside this program.
    if (program.empty() || !std::filesystem::is_regular_file(program, ec)) {
        if (ShowMessage)
            ShowMessage(Arg(Arg(Tr("STR_FileNotExist", "Main", "Error executing %s.\r\nThe file \"%s\" does not exist."),
                                shownName),
                            path) +
                        "\r\n" + Tr("STR_SelectLocation", "Main", "You will need to select the location of the application"));
        return false;
    }
    if (slot < 0 || slot >= kSlots) return false;
    // Still running (the old "exit code 259"): asked without waiting.
    if (HView[slot] > 0 && qel::platform::process_running(HView[slot])) return false;
    const int pid = qel::platform::spawn_process(program, params);
    HView[slot] = pid > 0 ? pid : 0;
    if (pid <= 0 && ShowMessage)
        ShowMessage(Arg(Arg(Tr("STR_FileNotExist", "Main", "Error executing %s.\r\nThe file \"%s\" does not exist."),
                            shownName),
                        program));
    return pid > 0;
}

}  // namespace quorvel
