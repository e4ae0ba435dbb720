// The setup wizard's side of its link and of the server's events: the
// session's events shown on the pages, the questions and messages, the
// clock, the program send, the address chooser, and the network map's,
// settings' and device options' notifications.
#include "quorvel/ui/KiroWizardForm.h"
#include "quorvel/ui/KiroWizardClockPage.h"
#include "quorvel/ui/KiroWizardComPortPage.h"
#include "quorvel/ui/KiroWizardEstablishPage.h"
#include "quorvel/ui/KiroWizardFSAreasPage.h"
#include "quorvel/ui/KiroWizardFailedPage.h"
#include "quorvel/ui/KiroWizardLoggerPage.h"
#include "quorvel/ui/KiroWizardPage.h"
#include "quorvel/ui/KiroWizardProgramPage.h"
#include "quorvel/ui/KiroWizardSummaryPage.h"
#include "quorvel/ui/KiroWizardTablesPage.h"

#include "quorvel/client/StringLoader.h"
#include "quorvel/frame/QelMessageDialog.h"
#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/netmap/TrellanFound.h"

#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

namespace quorvel {

using kiro_wizard_view::U;
using kiro_wizard_view::UNumber;

namespace {

// The message boxes' Windows flags and the Yes answer (see ShowMessageBox).
constexpr unsigned kYesNoWarning = 0x34, kInformation = 0x40, kDefaultSecond = 0x100;
constexpr int kAnswerYes = 6;
// The clock timer ticks once a second while the wizard's link is up.
constexpr int kClockTickMs = 1000;

}  // namespace

void TFormKiroWizard::WireSession() {
    Session.OnReportedName = [this] {
        FProgram->ShowReportedName();
        FProgram->RefreshStationName();
    };
    Session.OnClockTimes = [this](std::int64_t lgr, std::int64_t svr) { FClock->ShowTimes(lgr, svr); };
    Session.OnSendEnded = [this] { FSendProgress.Stop(); };
    Session.OnSendProgress = [this](std::int32_t sent, std::int32_t total) {
        if (!FSendProgress.Visible()) return;
        const std::string compiling = WizardSendProgressText(sent, total);
        if (!compiling.empty()) FSendProgress.SetLabelText(compiling);
        FSendProgress.updateProgress(sent, total);
    };
    Session.OnCompileFailed = [this](const std::string& text) { ShowCompileFailed(text); };
    Session.OnCurrentProgram = [this] {
        if (FProgram) FProgram->ShowCurrentProgram();
    };
    Session.OnDefaultSettings = [this](TOvsDevType head, std::uint32_t outcome, TQelMsg& msg) {
        SyncFromWidgets();
        TDefaultsContext ctx;
        ctx.LoggerType = FLgrType;
        ctx.IncludeMaxTimeOnline = IncludeMaxTimeOnline;
        ctx.ComType = ChosenComType();
        for (unsigned i = 0; i < FComPort->cbComPort->GetCount(); ++i)
            ctx.ComPorts.push_back(U(FComPort->cbComPort->GetString(i)));
        ApplyDefaultSettings(Controls, head, msg, outcome, ctx);
        PushToWidgets();
    };
    Session.OnStatistics = [this] {
        if (FTables) FTables->ShowTableDefsState();
    };
    Session.OnConnectionLost = [this] {
        ShowMessage(ConnectionLostText());
        CloseWizard();
    };
}

void TFormKiroWizard::SendWaitingProgram() {
    if (Session.ProgramToSend().empty()) return;
    SetupValues.ProgName = Session.ProgramToSend();
    EnableForm(false);
    FSendProgress.endingLabelText = GetTranslatedString("STR_BytesSent", "KiroWizardForm", "bytes sent");
    FSendProgress.FormCaption =
        GetTranslatedString("STR_SendingProgram", "KiroWizardForm", "Sending Program.  Please Wait...");
    FSendProgress.SetShowCancel(true);
    FSendProgress.OnCancel = [this](void*) { SyncedSession().StopProgramSend(); };
    FSendProgress.Start(this);
    if (!SyncedSession().SendWaitingProgram()) {
        FSendProgress.Stop();
        EnableForm(true);
    }
}

void TFormKiroWizard::RefreshStationName() { FProgram->RefreshStationName(); }

void TFormKiroWizard::ReadStationName() { SyncedSession().ReadStationName(); }

void TFormKiroWizard::DeviceOptionsChanged(std::uint32_t code, std::intptr_t tag) {
    for (TKiroWizardPage* page : FPages) page->DeviceOptionsChanged(code, tag);
}

bool TFormKiroWizard::Ask(const std::string& question, bool destructive) {
    if (QuestionHook) return QuestionHook(question);
    return ShowMessageBox(question, "Datalogger Setup", kYesNoWarning | (destructive ? kDefaultSecond : 0u)) ==
           kAnswerYes;
}

void TFormKiroWizard::ConnectedChanged(bool connected) {
    if (connected)
        TimerClock->Start(kClockTickMs);
    else
        TimerClock->Stop();
    FEstablish->EnableChoice(!connected);
    FClock->BtnCheckClock->Enable(!connected);
    LabelConnectTime->SetLabel("0:00:00");
    LabelConnectTime->Show(connected);
    LabelConnectCaption->Show(connected);
    Layout();
    RefreshStationName();
}

void TFormKiroWizard::OnClockTimer(wxTimerEvent&) {
    if (Nav.ActivePage() == wpClock && !Connect.CheckingClock) CheckClock();
    LabelConnectTime->SetLabel(W(Connect.Tick()));
    LabelConnectTime->GetContainingSizer()->Layout();
}

void TFormKiroWizard::ShowMessage(const std::string& text) {
    if (MessageHook) {
        MessageHook(text);
        return;
    }
    ShowMessageBox(text, "Datalogger Setup", kInformation);
}

void TFormKiroWizard::ShowCommFailed(const std::string& text, const std::string& station) {
    if (CommFailedHook) {
        CommFailedHook(text);
        return;
    }
    CommFailed.SetServerConnection(&FConnection);
    CommFailed.Execute(text, station, false);
}

void TFormKiroWizard::ShowCompileFailed(const std::string& text) {
    if (MessageHook && !ModalHook) {
        MessageHook(text);
        return;
    }
    TQelMessageForm* box = CreateQelMessageDialog(text, TQelMsgDlgType::mt_Error,
                                                  {TQelMsgDlgBtn::mb_OK, TQelMsgDlgBtn::mb_Help}, this, false, nullptr);
    SetHelpContext(box, WizardCompileHelpContext(FLgrType));
    RunModal(*box);
    box->Destroy();
}

int TFormKiroWizard::RunModal(wxDialog& dialog) { return ModalHook ? ModalHook(dialog) : dialog.ShowModal(); }

void TFormKiroWizard::ShowAddressChooser(const std::vector<std::string>& addresses) {
    std::string found;
    for (const std::string& a : addresses) found += (found.empty() ? "" : ", ") + a;
    FormTrellanFound->SetAddresses(found);
    FormTrellanFound->ApplyClicked = false;
    RunModal(*FormTrellanFound);
    Connect.ChooserClosed(FormTrellanFound->ApplyClicked, FormTrellanFound->ChosenAddress());
}

void TFormKiroWizard::ShowFailurePage(const std::string& text) {
    FFailed->ShowFailure(text);
    Nav.showPage(wpFailed);
}

void TFormKiroWizard::CheckClock() { SyncedSession().CheckClock(); }

void TFormKiroWizard::SetClock() {
    if (TDevSettings* s = LoggerSettings()) {
        s->SetTimeZoneDiff(TimeZoneSettingOf(Controls.ClockOffset.Value));
        s->ApplyChanges();
    }
    SyncedSession().SetClock();
}

std::string TFormKiroWizard::ParentName() const {
    const TNetMapDevice* parent =
        FMap.DeviceList() ? FMap.DeviceList()->GetDeviceParent(MapEdit.FStationName) : nullptr;
    return parent ? parent->name : std::string();
}

std::uint32_t TFormKiroWizard::PathTrellanAddress() const { return UNumber(W(Controls.TrellanAddress.Value)); }

bool TFormKiroWizard::LoggerSettingsExist() const { return LoggerSettings() != nullptr; }

std::uint32_t TFormKiroWizard::LoggerTrellanAddress() const {
    const TDevSettings* s = LoggerSettings();
    return s ? s->GetTrellanNodeIdentifier() : 0;
}

void TFormKiroWizard::ApplyChosenAddress(std::uint32_t address) {
    Controls.TrellanAddress.User(std::to_string(address));
    PushToWidgets();
    Nav.JumpPage = Nav.ActivePage();
    ApplyConnection();
}

TObsMessages TFormKiroWizard::GetSubscribedMessages() {
    TObsMessages m;
    for (std::uint32_t c : std::initializer_list<std::uint32_t>{
             dsSettingsRead, dsAreaSettingsRead, doTapiLines, doCountries, doComPortNames, doModemNames,
             doTranslatedDialString, nmAccessLevel, dsAreasChanged, doComPortFriendlyNames, dsDeviceAccessLevel,
             nmRelationsRead})
        m.set(c);
    return m;
}

void TFormKiroWizard::ObserverNotify(void* sender, std::uint32_t code, std::intptr_t tag) {
    if (sender == &DeviceOptions || sender == &DeviceOptions.Shared()) {
        DeviceOptionsChanged(code, tag);
        return;
    }
    if (!Session.Active) return;
    if (code == nmRelationsRead) {
        FLogger->RebuildTypes();
        return;
    }
    if (code == dsSettingsRead) {
        if (!MapEdit.FStationName.empty() && FMap.DeviceList() &&
            FManipulator.isDeviceInLoggerChain(std::uint32_t(tag), MapEdit.FStationName))
            FSummary->Rewrite();
        return;
    }
    if (code == dsAreaSettingsRead || code == dsAreasChanged) {
        TDevSettings* logger = LoggerSettings();
        if (!logger || logger->Id() != std::uint32_t(tag)) return;
        const std::vector<TReportedArea> reported = ReportedAreas(*logger);
        if (code == dsAreaSettingsRead) Areas.Load(reported);
        if (code == dsAreasChanged && TOrvaneDevice::IsTableBased(FLgrType)) Areas.DropMissing(reported);
        if (Nav.ActivePage() == wpTables) FTables->Refill();
        if (Nav.ActivePage() == wpFSAreas) FFSAreas->ShowAreas();
        return;
    }
    if (MapEdit.Task != TComPathTask::cpChange) return;
    const TDevSettings* s = LoggerSettings();
    if (code == dsDeviceAccessLevel && (!s || s->Id() != std::uint32_t(tag))) return;
    if (WizardAccessPasses(s != nullptr, s ? s->getAccessLevel() : 0, FMap.AccessLevel())) {
        ApplyConnectionAccess();
        return;
    }
    MapEdit.KiroCloseAction = TWizardCloseAction::WCAInvalidSecurity;
    ShowMessage(SecurityClosedText());
    CloseWizard();
}

}  // namespace quorvel
