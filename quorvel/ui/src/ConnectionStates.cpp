#include "quorvel/ui/ConnectionStates.h"

#include "quorvel/client/StringLoader.h"

#include <cstdio>

namespace quorvel {

namespace {

std::string CsTr(std::string_view key, const std::string& def) { return GetTranslatedString(key, "Main", def); }

std::string CsFormat1(const std::string& pattern, const std::string& arg) {
    const auto at = pattern.find("%s");
    if (at == std::string::npos) return pattern;
    return pattern.substr(0, at) + arg + pattern.substr(at + 2);
}

const std::string kCsCommFailure = "A communication failure has occurred with the datalogger.";

}  // namespace

std::string FormatElapsed(std::uint32_t seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u:%.2u:%.2u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buf;
}

std::string ConnectErrorText(std::uint32_t code, const std::string& logger, const std::string& product) {
    std::string text = CsFormat1(CsTr("STR_ConnectError", "Failed to connect to %s."), logger);
    std::string reason;
    switch (code) {
    case 3:
    case 1005: reason = CsTr("STR_UnableToCommunicate", "Unable to communicate with the datalogger."); break;
    case 4: reason = CsTr("STR_InvalidSecurity", "The datalogger security code is not valid."); break;
    case 6:
    case 1004: reason = CsTr("STR_CommDisabled", "Communication is disabled for the datalogger."); break;
    case 7: reason = CsTr("STR_ConnectStopped", "The connect request was stopped."); break;
    case 8: reason = CsFormat1(CsTr("STR_BusyWithLogger", "%s is busy with the datalogger."), product); break;
    case 1003: reason = CsTr("STR_DeviceAltered", "The device is being altered by another client."); break;
    default: break;
    }
    if (!reason.empty()) text += "\r\n" + reason;
    return text;
}

TConnectionStates::TConnectionStates(iLoggerLink& link, iConnectionHost& host, TTimedMessage& waitMessage)
    : Link(link), Host(host), Wait(waitMessage), ConnectTimer(this) {
    ConnectTimer.SetInterval(1000);
    ConnectTimer.OnTimer = [this](void*) { ConnectTimerTick(); };
    UpdateConnectTimeText();
}

void TConnectionStates::SetConnState(TConnectionState state) {
    const TConnectionState old = FConnState;
    FConnState = state;
    const bool changed = old != state;
    switch (state) {
    case TConnectionState::csDisconnected:
        reconnectCount = 0;
        FCollectBusy = false;
        ConnectTimer.SetEnabled(false);
        ConnectTime = 0;
        UpdateConnectTimeText();
        break;
    case TConnectionState::csConnecting:
    case TConnectionState::csReconnecting:
        ConnectTimer.SetEnabled(false);
        ConnectTime = 0;
        UpdateConnectTimeText();
        break;
    case TConnectionState::csConnected:
        reconnectCount = 0;
        ConnectTimer.SetEnabled(true);
        if (changed) {
            MonitorInitialized = false;
            if (jumpToPage >= 0) {
                const int page = jumpToPage;
                jumpToPage = -1;
                ShowPage(page);
            }
        }
        break;
    }
    Host.StateChanged(old, state);
    Host.StatusBarChanged();
}

void TConnectionStates::ConnectCurrentLogger(bool show) {
    if (CurrLgrName.empty()) return;
    lastLinkTimeRemaining = kNoLinkTime;
    Link.StopMonitoring(CurrLgrName);
    Link.MonitorStatistics(CurrLgrName);
    if (!Link.NetworkMapReceived()) return;
    if (FConnState == TConnectionState::csConnected || FConnState == TConnectionState::csReconnecting)
        SetConnState(TConnectionState::csReconnecting);
    else
        SetConnState(TConnectionState::csConnecting);
    silentConnect = !show;
    if (show) {
        Host.EnableMainWindow(false);
        Wait.Reset();
        Wait.minShowTime = 1000;
        Wait.Buttons = {TQelMsgDlgBtn::mb_Cancel};
        Wait.CloseCode = 0;
        Wait.OnMessageClose = [this](void*) { ConnectMessageClosed(); };
        Wait.OnButtonClicked = [this](void*, int) { ConnectMessageCancel(); };
        Wait.ShowMsg(CsTr("STR_AttemptingToCommunicate", "Attempting to communicate with the datalogger.") + "\r\n" +
                     CsTr("STR_PleaseWait", "Please wait..."));
    }
    // A request the station tools refuse (unknown station, no session) gets
    // no answer: it fails like a link that could not communicate.
    if (!Link.ConnectToStation(CurrLgrName, true)) {
        StnToolConnected(CurrLgrName, 3);
        return;
    }
    Host.ReadStationName();
}

void TConnectionStates::StnToolConnected(const std::string& station, std::uint32_t code) {
    if (station != CurrLgrName) return;
    if (FConnState != TConnectionState::csConnecting && FConnState != TConnectionState::csReconnecting) return;
    Wait.CloseCode = std::int32_t(code);
    if (silentConnect)
        ConnectMessageClosed();
    else
        Wait.Close();
}

void TConnectionStates::ConnectMessageCancel() {
    Wait.CloseCode = std::int32_t(kCancelled);
    Wait.CloseNow(true);
    DisconnectCurrentLogger();
}

void TConnectionStates::ConnectMessageClosed() {
    Wait.OnMessageClose = nullptr;
    Wait.OnButtonClicked = nullptr;
    Host.EnableMainWindow(true);
    const auto code = std::uint32_t(Wait.CloseCode);
    FLastOutcome = code;
    const std::string message = ConnectErrorText(code, CurrLgrName, ProductName);
    if (code == 1) {
        if (!CurrLgrTableBased || TableDefsUsable(false))
            SetConnState(TConnectionState::csConnected);
        else
            UpdateTableDefinitions();
    } else if (code == kCancelled) {
        GoToDisconnectState(false);
    } else if (code == 3 || code == 8 || code == 1005) {
        if (FConnState == TConnectionState::csConnecting || !TryReconnect()) GoToDisconnectState(true, message);
    } else {
        GoToDisconnectState(true, message);
    }
}

bool TConnectionStates::TryReconnect() {
    if (reconnectCount >= kMaxReconnects) return false;
    ++reconnectCount;
    Link.DisconnectFromStation(CurrLgrName);
    ConnectCurrentLogger(false);
    Host.StatusBarChanged();
    return true;
}

void TConnectionStates::DisconnectCurrentLogger() {
    Host.StopMonitor();
    Host.AbortCollection();
    if (!CurrLgrName.empty()) {
        Link.StopMonitoring(CurrLgrName);
        Link.DisconnectFromStation(CurrLgrName);
    }
    lastLinkTimeRemaining = kNoLinkTime;
    Host.CloseLinkWindows();
    SetConnState(TConnectionState::csDisconnected);
    // The Monitor and Collect pages belong to a link: without one the
    // Clock/Program page is shown, whoever ended it (a restore among them).
    if (currTabIndex != 0) ShowPage(0);
}

void TConnectionStates::GoToDisconnectState(bool error, const std::string& text) {
    if (FConnState != TConnectionState::csDisconnected && !Host.ChangingRunOptions() && !Host.ActivityVisible()) {
        DisconnectCurrentLogger();
        if (error) {
            Host.Beep();
            Host.ShowCommFailed(text, CurrLgrName);
        }
        Host.EnableMainWindow(true);
        ShowPage(0);
    }
    if (!error) Host.CloseCommFailed();
}

void TConnectionStates::BtnConnectClick() {
    if (CurrLgrName.empty()) {
        Host.ShowMessage(CsTr("STR_SELECTDATALOGGER", "Select a datalogger."));
        return;
    }
    jumpToPage = -1;
    if (FConnState == TConnectionState::csDisconnected)
        ConnectCurrentLogger(true);
    else
        userDisconnect();
}

bool TConnectionStates::ShortCut(bool alt, char key, bool connectEnabled) {
    if (!alt || (key != 'C' && key != 'c')) return false;
    if (!connectEnabled || Host.WizardShowing()) return false;
    BtnConnectClick();
    return true;
}

void TConnectionStates::StatisticToolsStatistic(const std::string& device) {
    if (device != CurrLgrName || FConnState != TConnectionState::csConnected) return;
    if (!Host.Collecting() && !Host.Monitoring()) {
        const auto line = Link.Statistic(CurrLgrName, "Line State");
        if (line && *line == 3 && !Host.ChangingRunOptions() && !Host.SendingProgram() && !TryReconnect())
            GoToDisconnectState(true, CsTr("STR_COMMUNICATIONERROR", kCsCommFailure));
    }
    if (const auto remaining = Link.Statistic(CurrLgrName, "Link Time Remaining"))
        Host.LinkTimeRemaining(std::uint32_t(*remaining));
}

void TConnectionStates::StnToolManageCommStopped(std::uint32_t code) {
    switch (code) {
    case 2: GoToDisconnectState(true, CsTr("STR_InvalidTransNum", "Invalid transaction number specified")); break;
    case 3:
        GoToDisconnectState(true, CsTr("STR_DeviceAltered", "The device is being altered by another client."));
        break;
    case 4: GoToDisconnectState(true, CsTr("STR_CommDisabled", "Communication is disabled for the datalogger.")); break;
    case 5:
        GoToDisconnectState(true, CsTr("STR_DeviceUnreachable",
                                     "The device is not reachable.\r\nCheck to see if the trellan ID is correct."));
        break;
    case 6:
        GoToDisconnectState(false);
        Host.ShowMessage(CsTr("STR_MaxTimeOnlineReached", "The max time online has been reached for this station"));
        break;
    default: break;
    }
}

void TConnectionStates::StnToolError(std::uint32_t code, const std::string&) {
    switch (code) {
    case 0: Host.ShowMessage(CsTr("STR_LogOnFailed", "Failed to Log on to the server")); break;
    case 3:
        GoToDisconnectState(true, CsTr("STR_ConnStartFailed", "Error attempting to communicate with the datalogger"));
        break;
    case 4: Host.ShowMessage(CsTr("STR_FileOpenError", "Error opening file.")); break;
    default: break;
    }
}

bool TConnectionStates::TableDefsUsable(bool checkProgram) const {
    const auto state = Link.Statistic(CurrLgrName, "Table Defs State");
    if (state && (*state == 1 || *state == 3 || *state == 5)) {
        const auto response = Host.ProgramResponseCode();
        return checkProgram && (response == 2 || response == 3);
    }
    return true;
}

void TConnectionStates::UpdateTableDefinitions() {
    Host.SetUpdatingTableDefs(true);
    Host.EnableMainWindow(false);
    Wait.Reset();
    Wait.minShowTime = 1000;
    Wait.Buttons = {};
    Wait.BorderIcons = false;
    Wait.OnButtonClicked = nullptr;
    Wait.OnMessageClose = [this](void*) {
        Wait.OnMessageClose = nullptr;
        Host.EnableMainWindow(true);
    };
    Wait.ShowMsg(CsTr("STR_UPDATINGTABLEDEF", "Updating table definitions.\r\nPlease wait..."));
    Link.UpdateTableDefs(CurrLgrName, 2);
}

void TConnectionStates::StnToolTablesUpdated(const std::string& station, std::uint32_t code) {
    if (station != CurrLgrName) return;
    Wait.Close();
    const bool linking =
        FConnState == TConnectionState::csConnecting || FConnState == TConnectionState::csReconnecting;
    if ((code == 1 || code == 2) && linking) SetConnState(TConnectionState::csConnected);
    if (code == 4 || code == 5)
        GoToDisconnectState(true, CsTr("STR_TABLEDEFFAILURE", "Failed to Update Table Definitions.") + "\r\n" +
                                      CsTr("STR_COMMUNICATIONERROR", kCsCommFailure));
    Host.SetUpdatingTableDefs(false);
    if (code > 2 && (FConnState == TConnectionState::csConnecting || FConnState == TConnectionState::csReconnecting))
        SetConnState(TConnectionState::csDisconnected);
}

void TConnectionStates::CollectEvent(const std::string& name, std::uint32_t code) {
    switch (code) {
    case 1: FCollectBusy = true; break;
    case 2: FCollectBusy = false; break;
    case 3:
        GoToDisconnectState(true, CsFormat1(GetTranslatedString("STR_CollectError", "Collect", "Error collecting data from %s."),
                                          CurrLgrName) +
                                      "\r\n" + CsTr("STR_COMMUNICATIONERROR", kCsCommFailure));
        break;
    case 4:
        if (!Host.ChangingRunOptions() && !TableDefsUsable(true) && !Host.Monitoring()) {
            Host.SetUpdatingTableDefs(true);
            Host.ShowMessage(CsFormat1(CsTr("STR_TABLEDEFINVALID",
                                        "Table definitions are invalid for %s.\r\nTable definitions will be updated."),
                                     name));
            UpdateTableDefinitions();
        }
        break;
    case 5:
        GoToDisconnectState(true, CsFormat1(CsTr("STR_COLLECTERROR", "Error collecting data from %s."), name));
        break;
    default: break;
    }
    Host.CollectStateChanged();
}

TConnectionStates::TTabs TConnectionStates::TabsEnabled() const {
    const bool linked =
        FConnState == TConnectionState::csConnected || FConnState == TConnectionState::csReconnecting;
    const bool collecting = Host.Collecting();
    return {!collecting, linked && !collecting, linked};
}

bool TConnectionStates::PageChanging() {
    if (Host.Collecting()) {
        Host.ShowMessage("You must stop data collection before changing to a different tab");
        return false;
    }
    return FConnState == TConnectionState::csConnected;
}

void TConnectionStates::TabMouseDown(int index) {
    if (FConnState != TConnectionState::csDisconnected) return;
    jumpToPage = index == 0 ? -1 : index;
    if (index != 0) ConnectCurrentLogger(true);
}

void TConnectionStates::ShowPage(int index) {
    currTabIndex = index;
    // The Monitor tab starts on its first showing since the last connection
    // (also while that link is being re-established).
    if (index == 1 && !MonitorInitialized) {
        MonitorInitialized = true;
        Host.InitializeMonitor();
    }
    Host.ShowPage(index);
}

TConnectionStates::TStatusLook TConnectionStates::StatusLook() const {
    switch (FConnState) {
    case TConnectionState::csConnecting: return {ConnectingString, 0xFFFF00};
    case TConnectionState::csConnected: return {ConnectTimeText, 0x00FF00};
    case TConnectionState::csReconnecting:
        if (reconnectCount > 0)
            return {ReconnectingString + " - " + CsTr("STR_Attempt", "attempt: ") + std::to_string(reconnectCount),
                    0xFFFF00};
        return {ReconnectingString, 0xFFFF00};
    case TConnectionState::csDisconnected: break;
    }
    return {DisconnectedString, 0};
}

void TConnectionStates::UpdateConnectTimeText() { ConnectTimeText = ConnectTimeString + FormatElapsed(ConnectTime); }

void TConnectionStates::ConnectTimerTick() {
    ++ConnectTime;
    UpdateConnectTimeText();
    Host.StatusBarChanged();
}

}  // namespace quorvel
