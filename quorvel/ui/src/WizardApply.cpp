#include "quorvel/ui/WizardApply.h"

#include "WizardTexts.h"

namespace quorvel {

bool ConnectionPagesEditable(bool settingsExist, std::uint32_t settingsLevel) {
    return !settingsExist || settingsLevel >= 4000;
}

bool WizardAccessPasses(bool settingsExist, std::uint32_t settingsLevel, std::uint32_t mapLevel) {
    return settingsExist ? settingsLevel >= 3000 : mapLevel >= 4000;
}

std::string SecurityClosedText() {
    return wizardtext::Kw("STR_SecurityInvalidWizardClosed",
                          "Your Security level has changed. The wizard will be closed.\r\n"
                          "A partial setup may have been applied. You will want to ensure the datalogger setup is "
                          "correct.");
}

std::string ConnectionLostText() {
    return wizardtext::Kw("STR_ConnectionLostEditsCanceled",
                          "Your connection to the server has been lost.\r\n"
                          "Any edits made to the datalogger will be canceled.");
}

TWizardMapEdit::TWizardMapEdit(TNetMapManipulator& manipulator, TQelNetworkMap& map) : FNmm(manipulator), FMap(map) {}

TWizardMapEdit::~TWizardMapEdit() { Unobserve(); }

void TWizardMapEdit::Unobserve() {
    if (!FObserving) return;
    FNmm.UnSubscribe(this);
    FObserving = false;
}

const TComPath& TWizardMapEdit::Begin(TComPathTask task, const std::string& loggerName) {
    Task = WizardTaskOf(task);
    stationApplied = false;
    KiroCloseAction = TWizardCloseAction::WCANone;
    FMap.ImmediateApply = false;
    FMap.UseBatchMode = true;
    if (!FObserving) {
        FNmm.Subscribe(this);
        FObserving = true;
    }
    if (Task == TComPathTask::cpChange) {
        FStationName = loggerName;
        originalStationName = loggerName;
    } else {
        FStationName.clear();
        originalStationName.clear();
    }
    FNmm.BeginUpdate(FStationName, Task);
    StartComPath.CopyFrom(FNmm.ComPath());
    return FNmm.ComPath();
}

bool TWizardMapEdit::InMap() const {
    const std::string& name = originalStationName.empty() ? FStationName : originalStationName;
    return !name.empty() && FMap.DeviceList() && FMap.DeviceList()->GetDevice(name) != nullptr;
}

bool TWizardMapEdit::ApplyNewConnection() {
    if (EnableForm) EnableForm(false);
    FApplying = true;
    FAppliedAtOnce = false;
    FNmm.BeginUpdate(originalStationName.empty() ? FStationName : originalStationName, TComPathTask::cpChange);
    if (FillComPath) FillComPath(FNmm.ComPath());
    FNmm.EndUpdate();
    if (FNmm.ErrorCode() != 0) {
        FApplying = false;
        if (EnableForm) EnableForm(true);
        return false;
    }
    if (FNmm.ComPath().StationName != FStationName) FStationName = FNmm.ComPath().StationName;
    originalStationName = FStationName;
    // A task that finished at once (nothing to change) has already
    // reported; otherwise its completion is waited for.
    FApplying = !FAppliedAtOnce;
    FAppliedAtOnce = false;
    return true;
}

TObsMessages TWizardMapEdit::GetSubscribedMessages() {
    TObsMessages m;
    m.set(nmmTaskFinished);
    return m;
}

void TWizardMapEdit::ObserverNotify(void*, std::uint32_t code, std::intptr_t) {
    // Only the completion of this run's own apply counts: the manipulator
    // is shared with the main window.
    if (code != nmmTaskFinished || !FApplying) return;
    FApplying = false;
    FAppliedAtOnce = true;
    if (KiroCloseAction == TWizardCloseAction::WCAfinishDisconnected ||
        KiroCloseAction == TWizardCloseAction::WCAfinishConnected) {
        stationApplied = true;
        if (EnableForm) EnableForm(true);
        if (OnFinishApplied) OnFinishApplied();
        return;
    }
    if (FNmm.ComPathTask() != TComPathTask::cpNone) {
        stationApplied = true;
        if (OnApplied) OnApplied();
    }
    if (EnableForm) EnableForm(true);
}

bool TWizardMapEdit::CloseWritesLoggerIni() const {
    switch (KiroCloseAction) {
    case TWizardCloseAction::WCAfinishConnected:
    case TWizardCloseAction::WCAfinishDisconnected: return true;
    default: return Task == TComPathTask::cpChange;
    }
}

std::string TWizardMapEdit::Close(bool connectionUp) {
    if (connectionUp) {
        switch (KiroCloseAction) {
        case TWizardCloseAction::WCANone:
        case TWizardCloseAction::WCAcancel:
            KiroCloseAction = TWizardCloseAction::WCAcancel;
            if (Task == TComPathTask::cpAdd) {
                if (stationApplied && InMap()) {
                    FNmm.BeginUpdate(originalStationName, TComPathTask::cpDelete);
                    FNmm.EndUpdate();
                } else {
                    FNmm.CancelUpdate();
                }
            } else if (stationApplied) {
                FNmm.BeginUpdate(originalStationName, TComPathTask::cpChange);
                FNmm.SetComPath(StartComPath);
                FNmm.EndUpdate();
            } else {
                FNmm.CancelUpdate();
            }
            break;
        case TWizardCloseAction::WCAInvalidSecurity: FNmm.CancelUpdate(); break;
        default: break;
        }
    }
    Unobserve();
    return KiroCloseAction == TWizardCloseAction::WCAcancel ? StartComPath.StationName : FStationName;
}

}  // namespace quorvel
