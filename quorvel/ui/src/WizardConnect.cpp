#include "quorvel/ui/WizardConnect.h"

#include "WizardTexts.h"
#include "quorvel/collect/StatisticTools.h"
#include "quorvel/netmap/StationTools.h"
#include "quorvel/netmap/TrellanTool.h"
#include "quorvel/ui/ConnectionStates.h"
#include "quorvel/ui/StatisticNumber.h"

namespace quorvel {

namespace wizardconnect_texts {

std::string TrimBlanks(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

}  // namespace wizardconnect_texts

using wizardtext::Kw;

bool TWizardStationLink::ConnectToStation(const std::string& station, bool verify) {
    return FStations.ConnectToStation(station, verify);
}
bool TWizardStationLink::DisconnectFromStation(const std::string& station) {
    return FStations.DisconnectFromStation(station);
}
bool TWizardStationLink::FindTrellanNeighbors(const std::string& port, std::uint32_t exclude, std::uint32_t time) {
    return FTrellan.FindTrellanNeighbors(port, exclude, time);
}
bool TWizardStationLink::StopFindingTrellanNeighbors(const std::string& port, std::uint32_t delayMs) {
    return FTrellan.stopFindingTrellanNeighbors(port, delayMs);
}
bool TWizardStationLink::IdentifyLoggerProtocol(const std::string& device) {
    return FTrellan.identifyLoggerProtocol(device);
}
bool TWizardStationLink::StopIdentifyLoggerProtocol(const std::string& device) {
    return FTrellan.StopIdentifyLoggerProtocol(device);
}
bool TWizardStationLink::UpdateTableDefs(const std::string& station, std::uint32_t action) {
    return FStations.UpdateTableDefs(station, action);
}
std::optional<std::int64_t> TWizardStationLink::Statistic(const std::string& station, const std::string& name) const {
    // The value, not its text: an enumerated statistic shows as its name.
    return StatisticNumber(FStatistics.GetStatusValue(station, name, false));
}

void TWizardStationLink::Bind(TWizardConnect& link) {
    FStations.OnConnected = [&link](void*, const std::string& s, std::int32_t code) {
        link.StnToolConnected(s, std::uint32_t(code));
    };
    FStations.OnManageCommStopped = [&link](void*, std::int32_t code) {
        link.StnToolManageCommStopped(std::uint32_t(code));
    };
    FStations.OnTablesUpdated = [&link](void*, const std::string& s, std::int32_t code) {
        link.StnToolTablesUpdated(s, std::uint32_t(code));
    };
    FStations.OnError = [&link](void*, std::int32_t code, const std::string& text) {
        link.StnToolError(std::uint32_t(code), text);
    };
    FTrellan.OnFindNeighborsStopped = [&link](void*, std::uint32_t reason, const std::string& port,
                                              const std::string& found) { link.NeighborsStopped(reason, found, port); };
    FTrellan.OnIdentifyProtocolStopped = [&link](void*, const std::string& device, std::uint32_t outcome,
                                                 std::uint32_t protocol, std::uint32_t address, std::uint32_t model) {
        link.IdentifyProtocolStopped(device, TOrvaneDevice::IntToDevType(int(model)), address, protocol, outcome);
    };
}

void TWizardStationLink::Unbind() {
    FStations.OnConnected = nullptr;
    FStations.OnManageCommStopped = nullptr;
    FStations.OnTablesUpdated = nullptr;
    FStations.OnError = nullptr;
    FTrellan.OnFindNeighborsStopped = nullptr;
    FTrellan.OnIdentifyProtocolStopped = nullptr;
}

TWizardConnect::TWizardConnect(iWizardStation& station, iWizardConnectHost& host, TTimedMessage& message)
    : FStation(station), FHost(host), FMessage(message) {}

void TWizardConnect::setConnected(bool connected) {
    FConnected = connected;
    CheckingClock = false;
    FConnectTime = 0;
    FHost.ConnectedChanged(connected);
}

std::string TWizardConnect::Tick() {
    ++FConnectTime;
    return FormatElapsed(FConnectTime);
}

void TWizardConnect::startConnect(TConnectTask task) {
    autoRetryConnectCount = 0;
    connectTask = task;
    FHost.EnableForm(false);
    FMessage.Reset();
    FMessage.minShowTime = 1000;
    FMessage.DLGType = TQelMsgDlgType::mt_Custom;
    FMessage.Buttons = TQelMsgDlgButtons{TQelMsgDlgBtn::mb_Cancel};
    FMessage.OnMessageClose = [this](void*) { connectFinished(); };
    FMessage.OnButtonClicked = [this](void*, int) {
        FMessage.CloseCode = kCancelled;
        FMessage.CloseNow(true);
    };
    FConnecting = true;
    FMessage.ShowMsg(Kw("STR_AttemptingComm", "Attempting to communicate with the datalogger.") + "\r\n" +
                     Kw("STR_PleaseWait", "Please wait . . ."));
    FMessage.CloseCode = kWaiting;
    if (!FStation.ConnectToStation(Station, true)) {
        // The station tools do not know the station (yet): a connect that
        // cannot start fails as unable to communicate instead of waiting.
        FMessage.CloseCode = 3;
        FMessage.Close();
        return;
    }
    if (TOrvaneDevice::IsTrellanLogger(LoggerType)) {
        // Only a search that was started is waited for: the end of one
        // that never ran would never come.
        const std::string parent = FHost.ParentName();
        if (!parent.empty()) {
            findNeighborTrellanPort = parent;
            findingNeighbors = FStation.FindTrellanNeighbors(parent, FHost.PathTrellanAddress(), 0);
        }
    }
}

void TWizardConnect::StnToolConnected(const std::string& station, std::uint32_t code) {
    if (station != Station || !FConnecting) return;
    if (FMessage.CloseCode != kCancelled) FMessage.CloseCode = std::int32_t(code);
    if (code == 1) {
        if (!findingNeighbors) {
            FMessage.Close();
        } else if (!FStation.StopFindingTrellanNeighbors(FHost.ParentName(), 0)) {
            findingNeighbors = false;
            FMessage.CloseNow(true);
        }
        return;
    }
    if (findingNeighbors) {
        FHost.EnableForm(false);
        // The end of the search reports the outcome, at most 5 s later.
        if (FStation.StopFindingTrellanNeighbors(FHost.ParentName(), kSearchStopDelay)) return;
        findingNeighbors = false;
    }
    if (code == 3 || code == 1005)
        identifyLoggerProtocol();
    else
        FMessage.Close();
}

void TWizardConnect::StnToolManageCommStopped(std::uint32_t code) {
    if (code >= 2 && code <= 5) {
        if (!FConnected && FConnecting) {
            FMessage.CloseCode = std::int32_t(code + 1000);
            FMessage.Close();
        }
    } else if (code == 6) {
        setConnected(false);
        FHost.ShowMessage(pagetext::Tr("STR_MaxTimeOnlineReached", "MaxTime",
                                       "The max time online has been reached for this station"));
    }
}

std::vector<std::string> TWizardConnect::SplitAddresses(const std::string& found) {
    std::vector<std::string> list;
    std::size_t start = 0;
    while (start <= found.size()) {
        const auto comma = found.find(',', start);
        const std::string item = wizardconnect_texts::TrimBlanks(
            found.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!item.empty()) list.push_back(item);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return list;
}

void TWizardConnect::NeighborsStopped(std::uint32_t /*reason*/, const std::string& found, const std::string& /*port*/) {
    findingNeighbors = false;
    const std::int32_t code = FMessage.CloseCode;
    if (code == kWaiting || !FConnecting) return;
    if (code != 3 && code != 1005) {
        FMessage.Close();
        return;
    }
    const std::vector<std::string> addresses = SplitAddresses(found);
    if (addresses.empty()) {
        identifyLoggerProtocol();
        return;
    }
    FMessage.CloseCode = kAddressesOffered;
    // Closed at once, so that the failure page and message are set before
    // the chooser can be answered.
    FMessage.CloseNow(true);
    FHost.EnableForm(false);
    FHost.ShowAddressChooser(addresses);
}

void TWizardConnect::ChooserClosed(bool applied, const std::string& address) {
    FHost.EnableForm(true);
    if (applied) {
        std::uint32_t value = 0;
        for (char c : address) {
            if (c < '0' || c > '9' || value > 100000) break;
            value = value * 10 + std::uint32_t(c - '0');
        }
        FHost.ApplyChosenAddress(value);
        startConnect(connectTask);
    } else {
        FHost.ShowCommFailed(commFailedMsg, Station);
    }
}

void TWizardConnect::identifyLoggerProtocol() {
    identifyingProtocol = true;
    identifyProtocolDevice = TOrvaneDevice::IsTrellanLogger(LoggerType) ? FHost.ParentName() : Station;
    if (identifyProtocolDevice.empty()) identifyProtocolDevice = Station;
    if (!FStation.IdentifyLoggerProtocol(identifyProtocolDevice)) {
        // Nothing can explain the failure: report it as it is.
        identifyingProtocol = false;
        FMessage.Close();
    }
}

void TWizardConnect::IdentifyProtocolStopped(const std::string& /*device*/, TOvsDevType model, std::uint32_t address,
                                             std::uint32_t protocol, std::uint32_t outcome) {
    if (!identifyingProtocol || !FConnecting) return;
    identifyingProtocol = false;
    std::string text = pagetext::Arg(Kw("STR_AttemptCommWith", "The attempt to communicate with %s failed, but "),
                                     Station) +
                       "\r\n";
    bool retry = false;
    const bool settings = FHost.LoggerSettingsExist();
    if (outcome == 1) {
        switch (protocol) {
        case 1:
            text += Kw("STR_ClassicFound",
                       "a Classic datalogger (LX115, LX101, LX103, LX103f, LX110, LX112, or LX106) was found.");
            break;
        case 2: text += Kw("STR_BLP1Found", "a BLP1 datalogger (eg. LX103c, LX103k, LX112h, LX106h) was found."); break;
        case 3: text += Kw("STR_BLP3Found", "a BLP3 (eg. LX117, LX111, LX117c) datalogger was found."); break;
        case 4:
            text += Kw("STR_TrellanFound", "a Trellan datalogger (eg. LX103h, LX106f, LX112f, LX105f, LX104, LX109, "
                                           "LX116c, LX113, LX108, LX104c) was found.");
            if (address != 0) {
                text += "\r\n" + pagetext::Arg(Kw("STR_TrellanAddressIs", "The datalogger's Trellan address is %d."),
                                               address);
                retry = settings && TOrvaneDevice::IsTrellanLogger(LoggerType) &&
                        FHost.LoggerTrellanAddress() == address;
            }
            break;
        default: break;
        }
    } else if (outcome == 2) {
        const std::string modelName = TOrvaneDevice::GetDeviceTypeName(model);
        if (protocol == 4 && address != 0) {
            text += pagetext::Arg(pagetext::Arg(Kw("STR_withTrellanAddr", "a %s with a Trellan address of %d was found."),
                                                modelName),
                                  address);
            retry = settings && model == LoggerType && FHost.LoggerTrellanAddress() == address;
        } else {
            text += pagetext::Arg(Kw("STR_wasFound", "a %s was found."), modelName);
            retry = model == LoggerType;
        }
    } else {
        text.clear();
    }
    if (retry && autoRetryConnectCount <= 0) {
        startConnect(connectTask);
        autoRetryConnectCount = 1;
        return;
    }
    if (outcome == 1 || outcome == 2) {
        if (FMessage.CloseCode != kCancelled) FMessage.CloseCode = kIdentified;
        FMessage.Close();
        if (!text.empty()) FHost.ShowMessage(text);
    } else {
        // Nothing was identified: the connect ends with its own outcome
        // (the timed message would otherwise wait for ever).
        FMessage.Close();
    }
}

std::string TWizardConnect::CloseCodeText(std::int32_t code) {
    switch (code) {
    case 2: return Kw("STR_ConnectionClosed", "The connection has been closed.");
    case 3: return Kw("STR_UnableToCommunicate", "Unable to communicate with the datalogger.");
    case 4: return Kw("STR_InvalidSecurity", "Invalid security code.");
    case 6:
    case 1004: return Kw("STR_CommDisabled", "Datalogger communication is disabled.");
    case 7: return Kw("STR_TransactionStopped", "The transaction was stopped.");
    case 8: return Kw("STR_loggerLocked", "The datalogger is currently locked.");
    case 1003: return Kw("STR_DeviceBeingEdited", "The datalogger is being edited by another client");
    case 1005: return Kw("STR_Unreachable", "The datalogger is not reachable.");
    default: return {};
    }
}

std::string TWizardConnect::TaskFailureLead(TConnectTask task) {
    switch (task) {
    case TConnectTask::ctConnect: return Kw("STR_UnableToConnect", "Unable to connect to the datalogger. ");
    case TConnectTask::ctCheckClock: return Kw("STR_FailCheckClock", "Failed to check the clock. ");
    case TConnectTask::ctSetClock: return Kw("STR_FailSetClock", "Failed to set the clock. ");
    case TConnectTask::ctSendProgram: return Kw("STR_FailSendProgram", "Failed to send the program. ");
    case TConnectTask::ctUpdateTableDefs:
        return Kw("STR_FailUpdateTableDefs", "Failed to update the table definitions. ");
    default: return {};
    }
}

void TWizardConnect::connectFinished() {
    FConnecting = false;
    FHost.EnableForm(true);
    setConnected(false);
    const std::int32_t code = FMessage.CloseCode;
    // Addresses offered (9998) or the identification's explanation (9997)
    // name no reason of their own: the lead-in stands alone.
    const std::string text = CloseCodeText(code);
    const bool retryAllowed = (code == 6 || code == 1004) && autoRetryConnectCount <= 0;
    if (code == 1) {
        setConnected(true);
        FHost.ReadStationName();
        afterConnect();
        return;
    }
    EndLink();
    if (code == kCancelled) return;
    if (retryAllowed) {
        const int count = autoRetryConnectCount;
        startConnect(connectTask);
        autoRetryConnectCount = count + 1;
        return;
    }
    commFailedMsg = TaskFailureLead(connectTask) + text;
    if (connectTask == TConnectTask::ctConnect) FHost.ShowFailurePage(commFailedMsg);
    if (code != kAddressesOffered && code != kIdentified) FHost.ShowCommFailed(commFailedMsg, Station);
}

void TWizardConnect::EndLink() {
    if (findingNeighbors) {
        findingNeighbors = false;
        FStation.StopFindingTrellanNeighbors(findNeighborTrellanPort, 0);
    }
    if (identifyingProtocol) {
        identifyingProtocol = false;
        FStation.StopIdentifyLoggerProtocol(identifyProtocolDevice);
    }
    setConnected(false);
    FStation.DisconnectFromStation(Station);
}

bool TWizardConnect::TableDefsOutOfDate() const {
    if (!TOrvaneDevice::IsTableBased(LoggerType)) return false;
    const auto state = FStation.Statistic(Station, "TableDefsState");
    return !state || (*state != 2 && *state != 4);
}

void TWizardConnect::afterConnect() {
    const bool outOfDate = TableDefsOutOfDate() && FTableDefUpdates < kMaxTableDefUpdates;
    switch (connectTask) {
    case TConnectTask::ctConnect:
        if (outOfDate) return UpdateTableDefs();
        FHost.ShowSucceededPage();
        break;
    case TConnectTask::ctCheckClock:
        if (outOfDate) return UpdateTableDefs();
        FHost.CheckClock();
        break;
    case TConnectTask::ctSetClock:
        if (outOfDate) return UpdateTableDefs();
        FHost.SetClock();
        break;
    case TConnectTask::ctSendProgram: FHost.SendWaitingProgram(); break;
    case TConnectTask::ctUpdateTableDefs: UpdateTableDefs(); break;
    default: break;
    }
    FTableDefUpdates = 0;
}

void TWizardConnect::UpdateTableDefs() {
    if (!FConnected) {
        FTableDefUpdates = 0;
        startConnect(TConnectTask::ctUpdateTableDefs);
        return;
    }
    ++FTableDefUpdates;
    FHost.EnableForm(false);
    FMessage.Reset();
    FMessage.minShowTime = 1000;
    FMessage.DLGType = TQelMsgDlgType::mt_Custom;
    FMessage.OnMessageClose = [this](void*) { tablesUpdateFinished(); };
    FMessage.OnButtonClicked = nullptr;
    FUpdating = true;
    FMessage.ShowMsg(Kw("STR_UpdatingTableDefs", "Updating table definitions.") + "\r\n" +
                     Kw("STR_PleaseWait", "Please wait . . ."));
    FMessage.CloseCode = kWaiting;
    FStation.UpdateTableDefs(Station, 1);
}

void TWizardConnect::StnToolTablesUpdated(const std::string& station, std::uint32_t code) {
    if (station != Station || !FUpdating) return;
    FMessage.CloseCode = std::int32_t(code);
    FMessage.Close();
}

void TWizardConnect::tablesUpdateFinished() {
    FUpdating = false;
    FHost.EnableForm(true);
    const std::int32_t code = FMessage.CloseCode;
    std::string text;
    switch (code) {
    case 2: text = Kw("STR_TableDefsAlreadyBeingUpdated", "Table definitions are already being updated."); break;
    case 3: text = Kw("STR_InvalidSecurity", "Invalid security code."); break;
    case 4: text = Kw("STR_UnableToCommunicate", "Unable to communicate with the datalogger."); break;
    case 5: text = Kw("STR_CommDisabled", "Datalogger communication is disabled."); break;
    default: break;
    }
    if (connectTask != TConnectTask::ctUpdateTableDefs) {
        // Started for another task: go on with it; a failure is repeated
        // once, then reported.
        if (code != 1 && FTableDefUpdates >= kMaxTableDefUpdates) {
            FTableDefUpdates = 0;
            FHost.ShowMessage(Kw("STR_FailUpdateTableDefs", "Failed to update the table definitions. ") +
                              (text.empty() ? CloseCodeText(code) : text));
            return;
        }
        afterConnect();
        return;
    }
    FTableDefUpdates = 0;
    if (!text.empty()) FHost.ShowMessage(text);
}

void TWizardConnect::StnToolError(std::uint32_t code, const std::string& text) {
    if (code != 0 && code != 2 && code != 7) setConnected(false);
    FHost.ShowMessage(text);
}

void TWizardConnect::StatisticsChanged(const std::string& station) {
    if (station != Station || !FConnected || FHost.SendingProgram()) return;
    const auto line = FStation.Statistic(Station, "Line State");
    if (line && *line == 3) {
        setConnected(false);
        FHost.ShowMessage(Kw("STR_COMMUNICATIONERROR", "A communication error has occurred with the datalogger."));
    }
}

}  // namespace quorvel
