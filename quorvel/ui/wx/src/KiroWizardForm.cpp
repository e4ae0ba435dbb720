#include "quorvel/ui/KiroWizardForm.h"
#include "quorvel/ui/KiroWizardClockPage.h"
#include "quorvel/ui/KiroWizardComPortPage.h"
#include "quorvel/ui/KiroWizardCompletePage.h"
#include "quorvel/ui/KiroWizardConnTypePage.h"
#include "quorvel/ui/KiroWizardFSAreasPage.h"
#include "quorvel/ui/KiroWizardEstablishPage.h"
#include "quorvel/ui/KiroWizardFailedPage.h"
#include "quorvel/ui/KiroWizardIPPortPage.h"
#include "quorvel/ui/KiroWizardIntroPage.h"
#include "quorvel/ui/KiroWizardLoggerPage.h"
#include "quorvel/ui/KiroWizardNX205Page.h"
#include "quorvel/ui/KiroWizardNX213Page.h"
#include "quorvel/ui/KiroWizardNX221Page.h"
#include "quorvel/ui/KiroWizardPage.h"
#include "quorvel/ui/KiroWizardPhoneModemPage.h"
#include "quorvel/ui/KiroWizardProgramPage.h"
#include "quorvel/ui/KiroWizardQelPhonePage.h"
#include "quorvel/ui/KiroWizardRetriesPage.h"
#include "quorvel/ui/KiroWizardSchedulePage.h"
#include "quorvel/ui/KiroWizardSecurityPage.h"
#include "quorvel/ui/KiroWizardSettingsPage.h"
#include "quorvel/ui/KiroWizardSucceededPage.h"
#include "quorvel/ui/KiroWizardSummaryPage.h"
#include "quorvel/ui/KiroWizardTablesPage.h"
#include "quorvel/ui/KiroWizardTapiLinePage.h"
#include "quorvel/ui/KiroWizardTapiSettingsPage.h"

#include "quorvel/client/QelLocale.h"
#include "quorvel/client/QelTypes.h"
#include "quorvel/client/StringLoader.h"
#include "quorvel/netmap/RichTextSummary.h"
#include "quorvel/client/SocketAdapters.h"
#include "quorvel/collect/FileControlForm.h"
#include "quorvel/netmap/TrellanFound.h"
#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelInputControls.h"
#include "quorvel/ui/WizardCodes.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace quorvel {

using kiro_wizard_view::KeyTypesNothing;
using kiro_wizard_view::Label;
using kiro_wizard_view::U;
using kiro_wizard_view::UNumber;

namespace {

constexpr int kKiroClientWidth = 662, kKiroClientHeight = 397;

}  // namespace

TFormKiroWizard::TFormKiroWizard(wxWindow* owner, TServerConnection& connection, TQelNetworkMap& map,
                                 TQelDeviceSettings& settings, TNetMapManipulator& manipulator)
    : TQelForm(owner, "KiroWizardForm", "Datalogger Setup", wxSize(kKiroClientWidth, kKiroClientHeight),
               wxCAPTION | wxRESIZE_BORDER),
      FConnection(connection),
      FMap(map),
      FSettings(settings),
      FManipulator(manipulator),
      MapEdit(manipulator, map) {
    SetMinClientSize(wxSize(kKiroClientWidth, kKiroClientHeight));
    SetSizeHints(wxSize(667, 418), wxSize(823, 527));
    NMSummary = std::make_unique<TNetMapSummary>(&manipulator);
    NMSummary->includeMaxTimeOnline = false;

    WireSession();
    TimedMessage.EnableCallingForm = [this](bool e) { EnableForm(e); };
    MapEdit.EnableForm = [this](bool e) { EnableForm(e); };
    MapEdit.FillComPath = [this](TComPath& p) { FillComPath(p); };
    MapEdit.OnApplied = [this] {
        SyncedSession().LoadTableDefinitions();
        Nav.ApplyCompleted();
        FSummary->Rewrite();
    };
    MapEdit.OnFinishApplied = [this] {
        SaveOnFinish();
        CloseWizard();
    };

    BuildPages();
    FormTrellanFound = new TFormTrellanFound(this);
    CommFailed.SetParentWindowHandle(this);
    TimerClock = new wxTimer(this);
    Bind(wxEVT_TIMER, &TFormKiroWizard::OnClockTimer, this, TimerClock->GetId());
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { BtnCancelClick(); });
    resetWizard();
    // The texts of the chosen language, under the form's own name.
    TranslateForm(this, "FormKiroWizard");
}

TFormKiroWizard::~TFormKiroWizard() {
    Session.OnConnectionLost = nullptr;
    Session.OnStatistics = nullptr;
    delete TimerClock;
    FMap.UnSubscribe(this);
    DeviceOptions.UnSubscribe(this);
    FSendProgress.Stop();
}

void TFormKiroWizard::BuildPages() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    auto* progress = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(190, 330));
    progress->SetName("Progress");
    auto* progressBox = new wxStaticBox(progress, wxID_ANY, "Progress", wxPoint(4, 0), wxSize(182, 326));
    middle->Add(progress, 0, wxEXPAND | wxALL, 4);
    // The box and its headings follow the panel when the window is resized,
    // so that the headings stay spread inside the box.
    progress->Bind(wxEVT_SIZE, [this, progress, progressBox](wxSizeEvent& e) {
        e.Skip();
        const wxSize size = progress->GetClientSize();
        progressBox->SetSize(4, 0, std::max(size.x - 8, 0), std::max(size.y - 4, 0));
        if (!Headings.empty()) {
            BuildHeadings();
            RedrawHeadings();
        }
    });
    PageControl = new wxSimplebook(this, wxID_ANY);
    PageControl->SetName("PageControl");
    middle->Add(PageControl, 1, wxEXPAND | wxALL, 4);
    top->Add(middle, 1, wxEXPAND);

    FIntro = new TWizardIntroPage(*this);
    FLogger = new TWizardLoggerPage(*this);
    FConnType = new TWizardConnTypePage(*this);
    FComPort = new TWizardComPortPage(*this);
    FPhoneModem = new TWizardPhoneModemPage(*this);
    FTapiLine = new TWizardTapiLinePage(*this);
    FTapiSettings = new TWizardTapiSettingsPage(*this);
    new TWizardQelPhonePage(*this);
    FIPPort = new TWizardIPPortPage(*this);
    FNX221 = new TWizardNX221Page(*this);
    new TWizardNX213Page(*this);
    new TWizardNX205Page(*this);
    FSettingsPage = new TWizardSettingsPage(*this);
    FSecurity = new TWizardSecurityPage(*this);
    FSummary = new TWizardSummaryPage(*this);
    FEstablish = new TWizardEstablishPage(*this);
    new TWizardSucceededPage(*this);
    FFailed = new TWizardFailedPage(*this);
    FClock = new TWizardClockPage(*this);
    FProgram = new TWizardProgramPage(*this);
    FTables = new TWizardTablesPage(*this);
    FFSAreas = new TWizardFSAreasPage(*this);
    FSchedule = new TWizardSchedulePage(*this);
    new TWizardRetriesPage(*this);
    new TWizardCompletePage(*this);
    BuildButtonRow(top);
    BuildProgressHeadings(progress);
}

void TFormKiroWizard::BuildButtonRow(wxSizer* top) {
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    // The caption and the elapsed time on two lines: beside the five buttons
    // one line would wrap and lose the time.
    auto* elapsed = new wxBoxSizer(wxVERTICAL);
    LabelConnectCaption = new wxStaticText(this, wxID_ANY, "Connection Time: ");
    LabelConnectTime = new wxStaticText(this, wxID_ANY, "0:00:00");
    LabelConnectTime->SetToolTip("Elapsed Connection Time");
    elapsed->Add(LabelConnectCaption, 0);
    elapsed->Add(LabelConnectTime, 0);
    bottom->Add(elapsed, 1, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    // Previous and Next with their letters, as every dialog's buttons are
    // reached from the keyboard.
    BtnBack = new wxButton(this, wxID_ANY, "&Previous");
    BtnNext = new wxButton(this, wxID_ANY, "&Next");
    BtnHelp = new wxButton(this, wxID_ANY, "Wizard &Help");
    BtnFinish = new wxButton(this, wxID_ANY, "Finish");
    BtnCancel = new wxButton(this, wxID_ANY, "Cancel");
    for (wxButton* b : {BtnBack, BtnNext, BtnHelp, BtnFinish, BtnCancel}) bottom->Add(b, 0, wxALL, 4);
    BtnNext->SetName("BtnNext");
    BtnBack->SetName("BtnBack");
    BtnFinish->SetName("BtnFinish");
    BtnCancel->SetName("BtnCancel");
    top->Add(bottom, 0, wxEXPAND);
    SetSizer(top);
    BtnNext->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BtnNextClick(); });
    BtnBack->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BtnBackClick(); });
    BtnFinish->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BtnFinishClick(); });
    BtnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BtnCancelClick(); });
    BtnHelp->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { HelpShowContext(WizardPageInfo(Nav.ActivePage()).HelpContext); });
    // Escape cancels the wizard as its Cancel button does.
    SetEscapeId(BtnCancel->GetId());
}

// Enter goes on: Next while there is a next page, else Finish.
void TFormKiroWizard::UpdateDefaultButton() {
    if (BtnNext->IsEnabled())
        BtnNext->SetDefault();
    else if (BtnFinish->IsEnabled())
        BtnFinish->SetDefault();
}

void TFormKiroWizard::resetWizard() {
    Session.Reset();
    FSendProgress.Stop();
    Areas.Clear();
    MapEdit.stationApplied = false;
    MapEdit.KiroCloseAction = TWizardCloseAction::WCANone;
    MapEdit.FStationName.clear();
    Controls.Reset();
    Repeaters.Reset();
    Nav.Clear();
    FLogger->ClearName();
    FProgram->ShowProgramText(GetTranslatedString("STR_Unknown", "KiroWizardForm", "Unknown"));
    FEstablish->rbTestYes->SetValue(true);
    FFailed->rbRetryYes->SetValue(true);
    FPhoneModem->rbQelModem->SetValue(true);
    FConnType->Clear();
    PushToWidgets();
}

void TFormKiroWizard::initializeWizard(TComPathTask task, const std::string& loggerName, const std::string& workDir,
                                       const std::string& iniDir) {
    FWorkDir = workDir;
    FIniDir = iniDir;
    resetWizard();
    // The repeater grid's headings and the base picker's captions in the
    // current language.
    FNX221->SetCaptions();
    FSchedule->SetCaptions();
    FMap.Subscribe(this);
    FSettings.Subscribe(this);
    DeviceOptions.Subscribe(this);
    DeviceOptions.RefreshComports();
    DeviceOptions.RefreshModems();
    DeviceOptions.RefreshTapiLines();
    IniFileApp.Open(workDir);
    const TComPathTask run = WizardTaskOf(task);
    NMSummary->includeMaxTimeOnline = IncludeMaxTimeOnline;
    FLogger->RebuildTypes();
    FLgrType = TOvsDevType::ldiNull;
    const TComPath& path = MapEdit.Begin(run, loggerName);
    Nav.Task = MapEdit.Task;
    std::uint32_t objectId = 0;
    if (MapEdit.Task == TComPathTask::cpChange) {
        objectId = LoadLoggerToChange(loggerName, path);
        Session.WatchStatistics(loggerName);
    } else {
        // A new logger's pages start from its new, empty path (the type
        // stored last chooses the connection types offered); the server's
        // defaults asked for below then fill what they hold.
        SetLgrType(IniFileApp.LoggerType());
        LoadPagesFromPath(path);
    }
    SetupValues.Read(iniDir, objectId);
    SyncedSession().LoadTableDefinitions();
    FLogger->SetTypeListEnabled(MapEdit.Task == TComPathTask::cpAdd);
    FIntro->ShowEditMode(MapEdit.Task == TComPathTask::cpChange);
    BuildHeadings();
    Nav.showPage(wpIntroduction);
    if (MapEdit.Task == TComPathTask::cpChange)
        Nav.showPage(wpSelectLogger);
    else
        RequestDefaults();
    EnableServerButtons();
    Session.Active = true;
}

std::uint32_t TFormKiroWizard::LoadLoggerToChange(const std::string& loggerName, const TComPath& path) {
    std::uint32_t objectId = 0;
    if (TNetMapDevice* d = FMap.DeviceList() ? FMap.DeviceList()->GetDevice(loggerName) : nullptr) {
        SetLgrType(d->DeviceType);
        objectId = d->DevObjID;
    }
    FLogger->FillName(loggerName);
    // A quiet fill sends no change: the caption takes the name here.
    SetTitle(W(WizardCaption(FLgrType, loggerName)));
    if (TDevSettings* s = LoggerSettings()) {
        for (std::uint32_t id : s->GetSupportedSettings())
            if (id < 256) Controls.SupportedSettingIds.set(id);
        Controls.ClockOffset.Quiet(s->GetTimeZoneDiff());
        Controls.ClockOffset.Marked = true;
        FillScheduleFromSettings(Controls, *s, true);
        Areas.Load(ReportedAreas(*s));
    }
    LoadPagesFromPath(path);
    return objectId;
}

void TFormKiroWizard::EnableServerButtons() {
    FIPPort->BtnUDPSearch->Enable(FConnection.ServerVersion() >= TServerVersion::FromText("1.10.2.0"));
    const std::string host = FConnection.Host();
    TQelSocketAdapters adapters;
    FComPort->BtnUSBDriver->Enable(host.empty() || adapters.isLocalAddress(host));  // hosted in-process: this computer
}

void TFormKiroWizard::SetIntroWelcomeMsg(const std::string& text) { FIntro->SetWelcome(text); }

void TFormKiroWizard::setIntroPicture(const std::string& fileName) { FIntro->SetPicture(fileName); }

void TFormKiroWizard::SaveOnFinish() {
    TDevSettings* settings = LoggerSettings();
    saveCollectionSettings(settings, Areas, Controls, IncludeSchedColl);
    if (settings) {
        settings->SetTimeZoneDiff(TimeZoneSettingOf(Controls.ClockOffset.Value));
        settings->ApplyChanges();
    }
}

TSettingLookup TFormKiroWizard::SettingLookup() const {
    return [this](const std::string& device, std::uint32_t id) -> std::optional<std::uint32_t> {
        const TDevSettings* s = FSettings.GetSettingsForDevice(device);
        if (!s) return std::nullopt;
        switch (id) {
            case wsSwitchId:
                return s->GetSwitchId();
            case wsTrellanNodeIdentifier:
                return s->GetTrellanNodeIdentifier();
            case wsNX213NetworkId:
                return s->GetNX213NetworkId();
            case wsNX213RadioId:
                return s->GetNX213RadioId();
            default:
                return std::nullopt;
        }
    };
}

TWizardSession& TFormKiroWizard::SyncedSession() {
    Session.SetStation(MapEdit.FStationName, FLgrType);
    return Session;
}

TDevSettings* TFormKiroWizard::LoggerSettings() const {
    const std::string& name = MapEdit.originalStationName;
    return name.empty() ? nullptr : FSettings.GetSettingsForDevice(name);
}

void TFormKiroWizard::SetLgrType(TOvsDevType type) {
    FLgrType = type;
    FLogger->SelectType(type);
    FManipulator.ComPath().StationType = type;
    FSecurity->EditSecurityCode->SetMaxValue(double(SecurityCodeMaximum(type)));
    if (type != TOvsDevType::ldiNull) IniFileApp.SetLoggerType(type);
    if (!FLogger->NameTyped() && FMap.DeviceList() && type != TOvsDevType::ldiNull &&
        MapEdit.Task == TComPathTask::cpAdd)
        FLogger->FillName(FMap.GetUniqueName(type));
    SetTitle(W(WizardCaption(type, FLogger->Name())));
}

TComType TFormKiroWizard::ChosenComType() const {
    if (DirectConnectOnly) return TComType::ctDirect;
    if (!FConnType->Chosen()) return TComType::ctUndefined;
    const TComType kind = NMSummary->StrToComType(FConnType->ChosenText());
    if (kind == TComType::ctPhoneModem && FPhoneModem->TapiChosen()) return TComType::ctTAPI;
    return kind;
}

void TFormKiroWizard::RequestDefaults() {
    Controls.AllowedBauds = getDeviceBaudMask(FLgrType);
    PushToWidgets();
    const TComType kind = ChosenComType();
    if (kind == TComType::ctUndefined) return;
    Controls.SupportedSettingIds.reset();
    const TDeviceRelationMap* relations = FMap.DeviceRelationMap();
    const bool tapi = relations && relations->SupportedDeviceTypes().test(wdTapiPort);
    Session.RequestDefaults(DefaultSettingsChains(kind, FLgrType, tapi));
}

void TFormKiroWizard::SyncFromWidgets() {
    // The inputs whose change events do not keep the values current.
    for (TKiroWizardPage* page : FPages) page->ReadValues();
}

void TFormKiroWizard::PushToWidgets() {
    for (TKiroWizardPage* page : FPages) page->ShowValues();
}

void TFormKiroWizard::ApplyConnectionAccess() {
    // Whole pages, so that no control of them can be enabled again by the
    // page's own rules (the dialling box, the search buttons).
    const TDevSettings* s = LoggerSettings();
    const bool editable = ConnectionPagesEditable(s != nullptr, s ? s->getAccessLevel() : 0);
    FLogger->EditStationName->Enable(editable);
    for (int p = wpConnectionType; p <= wpNX205; ++p) PageControl->GetPage(std::size_t(p))->Enable(editable);
}

void TFormKiroWizard::LoadPagesFromPath(const TComPath& path) {
    Controls.FillFromPath(path, MapEdit.Task == TComPathTask::cpChange, [this](const std::string& port) {
        const std::string friendly = DeviceOptions.GetComportFriendlyName(port);
        return friendly.empty() ? port : friendly;
    });
    Repeaters.SetAddresses(path.RFRepeaterList);
    FConnType->Rebuild();
    FConnType->Select(path.ComType);
    FPhoneModem->ChooseTapi(path.ComType == TComType::ctTAPI);
    PushToWidgets();
    ApplyConnectionAccess();
}

void TFormKiroWizard::FillComPath(TComPath& p) {
    SyncFromWidgets();
    TPathFillContext ctx;
    ctx.StationName = FLogger->Name();
    ctx.LoggerType = FLgrType;
    ctx.ComType = ChosenComType();
    ctx.RepeaterList = Repeaters.RepeaterList();
    ctx.UseUpdateTableDefsDefault = UseUpdateTableDefsDefault;
    ctx.AutoUpdateTableDefs = AutoUpdateTableDefs;
    ctx.PortName = [this](const std::string& friendly) { return DeviceOptions.GetComportName(friendly); };
    Controls.FillComPath(p, ctx);
}

TWizardRoute TFormKiroWizard::Route() const {
    TWizardRoute r;
    r.DirectConnectOnly = DirectConnectOnly;
    r.IncludeSchedColl = IncludeSchedColl;
    r.ComType = ChosenComType();
    r.TableBased = TOrvaneDevice::IsTableBased(FLgrType);
    r.ArrayBased = TOrvaneDevice::IsArrayBased(FLgrType);
    r.SecurityPageShown = SettingsFieldsShown(Controls.SupportedSettingIds, IncludeMaxTimeOnline).SecurityPage();
    r.ScheduleEnabled = FSchedule->ScheduleOn();
    return r;
}

TPageInputs TFormKiroWizard::PageInputs() const {
    TPageInputs in;
    in.LoggerType = FLgrType;
    in.NameInMap = MapEdit.originalStationName;
    in.Map = FMap.DeviceList();
    in.RenameQuery = OnOkayToRenameStation;
    in.DirectConnectOnly = DirectConnectOnly;
    in.Setting = SettingLookup();
    in.StationApplied = MapEdit.stationApplied;
    in.InMap = MapEdit.InMap();
    in.Areas = &Areas;
    for (const TKiroWizardPage* page : FPages) page->AddInputs(in);
    return in;
}

bool TFormKiroWizard::ValidatePage(int page, bool loud) {
    SyncFromWidgets();
    return FPages[std::size_t(page)]->Check(loud, PageInputs());
}

void TFormKiroWizard::CommitPage(int page) {
    if (page == wpSelectLogger) {
        MapEdit.FStationName = FLogger->Name();
        if (DirectConnectOnly && MapEdit.Task == TComPathTask::cpAdd) RequestDefaults();
    } else if (page == wpConnectionType && MapEdit.Task == TComPathTask::cpAdd) {
        RequestDefaults();
    }
}

bool TFormKiroWizard::ApplyConnection() {
    // Once the path is in the map its logger type is fixed; the hourglass
    // stays until the map reports the apply done (the form is enabled
    // again then).
    FLogger->SetTypeListEnabled(false);
    SetCursor(wxCursor(wxCURSOR_WAIT));
    Connect.EndLink();
    if (MapEdit.ApplyNewConnection()) return true;
    SetCursor(wxNullCursor);
    // Refused at once: nothing of the logger is in the map (only an add is
    // refused at once), so while adding its type may be chosen again, even
    // after an earlier apply whose logger has since left the map. Editing,
    // the type stays fixed.
    if (MapEdit.Task == TComPathTask::cpAdd) FLogger->SetTypeListEnabled(true, wxSYS_COLOUR_ACTIVEBORDER);
    return false;
}

bool TFormKiroWizard::TestAnswerYes(int page) const {
    return page == wpEstablish ? FEstablish->TestChosen() : FFailed->RetryChosen();
}

void TFormKiroWizard::PageShown(int page) {
    PageControl->ChangeSelection(std::size_t(page));
    BtnBack->Enable(FFormEnabled && Nav.PreviousEnabled());
    BtnNext->Enable(FFormEnabled && Nav.NextEnabled());
    BtnFinish->Enable(FFormEnabled && Nav.FinishEnabled());
    UpdateDefaultButton();
    BtnHelp->SetLabel(W(WizardHelpCaption(page)));
    // The caption changes per page ("Security Settings &Help" is the
    // longest): the button row is laid out again so the button takes the
    // width of its caption.
    BtnHelp->InvalidateBestSize();
    BtnHelp->GetContainingSizer()->Layout();
    SyncedSession();
    FPages[std::size_t(page)]->Enter();
    RedrawHeadings();
}

void TFormKiroWizard::BtnNextClick() { Nav.BtnNextClick(); }
void TFormKiroWizard::BtnBackClick() { Nav.BtnBackClick(); }
void TFormKiroWizard::HeadingClick(int tag) { Nav.HeadingClick(tag); }

void TFormKiroWizard::BtnFinishClick() {
    const int from = Nav.ActivePage();
    if (!Nav.FinishValidates()) return;
    MapEdit.KiroCloseAction =
        Connect.Connected() ? TWizardCloseAction::WCAfinishConnected : TWizardCloseAction::WCAfinishDisconnected;
    if (from < wpSummary) {
        if (!ApplyConnection()) MapEdit.KiroCloseAction = TWizardCloseAction::WCANone;
        return;  // the apply's completion closes
    }
    SaveOnFinish();
    CloseWizard();
}

void TFormKiroWizard::BtnCancelClick() { CloseWizard(); }

void TFormKiroWizard::CloseWizard() {
    if (!Session.Active) return;
    TimedMessage.CloseNow(false);
    SyncedSession().FreeTableDefinitions();
    const std::string name = MapEdit.Close(FConnection.Connected());
    if (MapEdit.CloseWritesLoggerIni()) {
        const TNetMapDevice* d = FMap.DeviceList() ? FMap.DeviceList()->GetDevice(MapEdit.FStationName) : nullptr;
        SetupValues.Write(FIniDir, d ? d->DevObjID : 0);
    }
    const TWizardCloseAction action = MapEdit.KiroCloseAction;
    FMap.UnSubscribe(this);
    FSettings.UnSubscribe(this);
    DeviceOptions.UnSubscribe(this);
    Session.Active = false;
    resetWizard();
    Hide();
    if (OnWizardClose) OnWizardClose(name, action);
}

void TFormKiroWizard::EnableForm(bool enabled) {
    FFormEnabled = enabled;
    if (enabled) SetCursor(wxNullCursor);
    for (wxWindow* w : {static_cast<wxWindow*>(PageControl), static_cast<wxWindow*>(BtnNext),
                        static_cast<wxWindow*>(BtnBack), static_cast<wxWindow*>(BtnFinish)})
        w->Enable(enabled);
    if (enabled) {
        BtnBack->Enable(Nav.PreviousEnabled());
        BtnNext->Enable(Nav.NextEnabled());
        BtnFinish->Enable(Nav.FinishEnabled());
        UpdateDefaultButton();
    }
}

}  // namespace quorvel
