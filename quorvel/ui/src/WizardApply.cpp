#include "quorvel/ui/WizardApply.h"

#include "WizardTexts.h"
#include "quorvel/netmap/QelDeviceSettings.h"

#include <algorithm>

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
    if (FNmm.ErrorCode() != 0) {
        // The server refused the edit: the user stays on the page, and a
        // Finish that waited for it is no longer under way.
        if (KiroCloseAction == TWizardCloseAction::WCAfinishDisconnected ||
            KiroCloseAction == TWizardCloseAction::WCAfinishConnected)
            KiroCloseAction = TWizardCloseAction::WCANone;
        if (EnableForm) EnableForm(true);
        return;
    }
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

std::vector<TReportedArea> ReportedAreas(const TDevSettings& settings) {
    std::vector<TReportedArea> out;
    for (int i = 0; i < settings.CollectAreaCount(); ++i) {
        const TCollectAreaSettings* area = settings.GetCollectAreaSettings(i);
        if (!area) continue;
        TReportedArea r;
        r.Name = area->Name;
        r.Persistence = std::int32_t(std::min<std::uint32_t>(area->Persistence, 0x7FFFFFFF));
        r.ExpandedDataFileOutputName = area->GetExpandedDataFileOutputName();
        r.ScheduleEnabled = area->GetScheduleEnabled();
        r.DataFileOption = area->GetDataFileOption();
        out.push_back(r);
    }
    return out;
}

void FillScheduleFromSettings(TWizardControls& controls, const TDevSettings& settings, bool editMode) {
    const TOVDPollSched sched = settings.GetCollectSchedule();
    controls.ScheduleOn.Quiet(sched.pollOn);
    controls.ScheduleBase.Quiet(sched.pollBase);
    controls.ScheduleInterval.Quiet(sched.pollInt);
    controls.PrimaryInterval.Quiet(sched.primPollInt);
    controls.PrimaryRetries.Quiet(sched.primMaxRetryCnt);
    controls.SecondaryInterval.Quiet(sched.secPollInt);
    controls.SecondaryEnabled.Quiet(settings.GetSecondaryCollectScheduleEnabled());
    if (!editMode) return;
    for (bool* mark : {&controls.ScheduleOn.Marked, &controls.ScheduleBase.Marked, &controls.ScheduleInterval.Marked,
                       &controls.PrimaryInterval.Marked, &controls.PrimaryRetries.Marked,
                       &controls.SecondaryInterval.Marked, &controls.SecondaryEnabled.Marked})
        *mark = true;
}

bool saveCollectionSettings(TDevSettings* settings, const TWizardAreas& areas, const TWizardControls& controls,
                            bool includeSchedColl) {
    if (!includeSchedColl || !settings) return false;
    for (const TAreaInfo& a : areas.Items()) {
        TCollectAreaSettings* area = settings->GetCollectAreaSettings(a.areaName);
        if (!area) continue;  // vanished from the device settings
        area->SetExpandedDataFileOutputName(a.OutputFileName);
        area->SetDataFileOutputName(a.OutputFileName);
        area->SetScheduleEnabled(a.scheduled);
        area->SetDataFileOption(a.OutputOption);
    }
    TOVDPollSched sched;
    sched.pollOn = controls.ScheduleOn.Value;
    sched.pollBase = controls.ScheduleBase.Value;
    sched.pollInt = controls.ScheduleInterval.Value;
    sched.primPollInt = controls.PrimaryInterval.Value;
    sched.primMaxRetryCnt = controls.PrimaryRetries.Value;
    sched.secPollInt = controls.SecondaryInterval.Value;
    settings->SetCollectSchedule(sched);
    settings->SetSecondaryCollectEnabled(controls.SecondaryEnabled.Value);
    settings->ApplyChanges();
    return true;
}

}  // namespace quorvel
