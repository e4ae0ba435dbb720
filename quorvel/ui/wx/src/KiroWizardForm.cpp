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
#include "quorvel/collect/RemoteFileForm.h"
#include "quorvel/netmap/ModemDataBase.h"
#include "quorvel/netmap/QelUDP.h"
#include "quorvel/netmap/TrellanFound.h"
#include "quorvel/netmap/UDPSearchDialogForm.h"
#include "quorvel/ui/QelUSBDriversForm.h"
#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelFileDialogs.h"
#include "quorvel/frame/QelInputControls.h"
#include "quorvel/frame/QelMessageDialog.h"
#include "quorvel/ui/WizardCodes.h"

#include <filesystem>
#include <type_traits>
#include <variant>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/imagjpeg.h>
#include <wx/imagpng.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/settings.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/vlbox.h>

namespace quorvel {

using kiro_wizard_view::KeyTypesNothing;
using kiro_wizard_view::Label;
using kiro_wizard_view::U;
using kiro_wizard_view::UNumber;

namespace {

constexpr int kKiroClientWidth = 662, kKiroClientHeight = 397;
// The message boxes' Windows flags and the Yes answer (see ShowMessageBox).
constexpr unsigned kYesNoWarning = 0x34, kInformation = 0x40;
constexpr int kAnswerYes = 6;
// The clock timer ticks once a second while the wizard's link is up.
constexpr int kClockTickMs = 1000;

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
        for (unsigned i = 0; i < cbComPort->GetCount(); ++i) ctx.ComPorts.push_back(U(cbComPort->GetString(i)));
        ApplyDefaultSettings(Controls, head, msg, outcome, ctx);
        PushToWidgets();
    };
    Session.OnConnectionLost = [this] {
        ShowMessage(ConnectionLostText());
        CloseWizard();
    };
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
}

TFormKiroWizard::~TFormKiroWizard() {
    Session.OnConnectionLost = nullptr;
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
    BtnBack = new wxButton(this, wxID_ANY, "Previous");
    BtnNext = new wxButton(this, wxID_ANY, "Next");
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
}

void TFormKiroWizard::BuildProgressHeadings(wxWindow* progress) {
    {
        // The arrow beside the current heading: a filled triangle pointing right.
        wxBitmap arrow(12, 12, 24);
        {
            wxMemoryDC dc(arrow);
            dc.SetBackground(wxBrush(progress->GetBackgroundColour()));
            dc.Clear();
            dc.SetPen(wxPen(wxColour(0, 0, 128)));
            dc.SetBrush(wxBrush(wxColour(0, 0, 128)));
            const wxPoint tip[] = {wxPoint(2, 1), wxPoint(10, 6), wxPoint(2, 11)};
            dc.DrawPolygon(3, tip);
        }
        ArrowImage = new wxStaticBitmap(progress, wxID_ANY, arrow);
        ArrowImage->SetName("ArrowImage");
    }
    for (const TWizardHeading& h : WizardHeadings(true)) {
        auto* l = new wxStaticText(progress, wxID_ANY, W(h.Text), wxDefaultPosition, wxSize(166, 20),
                                   wxST_NO_AUTORESIZE);
        l->SetName(W(h.Text));
        const int tag = h.Tag;
        l->Bind(wxEVT_ENTER_WINDOW, [this, l, tag](wxMouseEvent& e) {
            e.Skip();
            const auto listed = WizardHeadings(IncludeSchedColl);
            const int current = CurrentHeading(listed, Nav.ActivePage());
            if (MapEdit.Task != TComPathTask::cpChange || (current >= 0 && listed[std::size_t(current)].Tag == tag))
                return;
            wxFont font = GetFont();
            font.MakeBold().MakeUnderlined();
            l->SetFont(font);
            l->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
            l->SetCursor(wxCursor(wxCURSOR_HAND));
            l->Refresh();
        });
        l->Bind(wxEVT_LEAVE_WINDOW, [this, l](wxMouseEvent& e) {
            e.Skip();
            // Back to the theme's own text colour, as the other headings.
            l->SetForegroundColour(wxNullColour);
            l->SetCursor(wxNullCursor);
            RedrawHeadings();
        });
        l->Bind(wxEVT_LEFT_DOWN, [this, tag](wxMouseEvent&) {
            if (MapEdit.Task == TComPathTask::cpChange) HeadingClick(tag);
        });
        Headings.push_back(l);
    }
}

void TFormKiroWizard::BuildHeadings() {
    const auto listed = WizardHeadings(IncludeSchedColl);
    const int height = Headings.empty() ? 0 : Headings[0]->GetParent()->GetClientSize().y;
    int i = 0;
    for (wxStaticText* l : Headings) {
        bool shown = false;
        for (const TWizardHeading& h : listed) shown |= U(l->GetLabel()) == h.Text;
        l->Show(shown);
        if (!shown) continue;
        l->Move(17, HeadingTop(i++, int(listed.size()), height));
        l->SetToolTip(MapEdit.Task == TComPathTask::cpChange ? W(listed[std::size_t(i - 1)].Hint) : wxString());
    }
}

std::vector<std::string> TFormKiroWizard::HeadingTexts() const {
    std::vector<std::string> out;
    for (wxStaticText* l : Headings)
        if (l->IsShown()) out.push_back(U(l->GetLabel()));
    return out;
}

void TFormKiroWizard::RedrawHeadings() {
    // Not while the window is hidden: GTK kept a heading that was made bold
    // before the first show bold after its font went back to normal. The
    // show draws them (FormShown).
    if (!IsShown()) return;
    const auto listed = WizardHeadings(IncludeSchedColl);
    const int current = CurrentHeading(listed, Nav.ActivePage());
    bool arrowShown = false;
    for (wxStaticText* l : Headings) {
        wxFont font = GetFont();
        const bool isCurrent = current >= 0 && U(l->GetLabel()) == listed[std::size_t(current)].Text;
        if (isCurrent) font.MakeBold();
        l->SetFont(font);
        l->Refresh();
        if (isCurrent && l->IsShown()) {
            const wxPoint at = l->GetPosition();
            const int textHeight = l->GetBestSize().y;
            ArrowImage->Move(2, at.y + (textHeight - ArrowImage->GetSize().y) / 2);
            arrowShown = true;
        }
    }
    ArrowImage->Show(arrowShown);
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
    } else {
        SetLgrType(IniFileApp.LoggerType());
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
    FIPPort->BtnUDPSearch->Enable(FConnection.ServerVersion() >= TServerVersion::FromText("1.10.2.0"));
    {
        const std::string host = FConnection.Host();
        TQelSocketAdapters adapters;
        FComPort->BtnUSBDriver->Enable(host.empty() || adapters.isLocalAddress(host));  // hosted in-process: this computer
    }
    Session.Active = true;
}

void TFormKiroWizard::SetIntroWelcomeMsg(const std::string& text) { FIntro->SetWelcome(text); }

void TFormKiroWizard::setIntroPicture(const std::string& fileName) { FIntro->SetPicture(fileName); }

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

void TFormKiroWizard::SaveOnFinish() {
    TDevSettings* settings = LoggerSettings();
    saveCollectionSettings(settings, Areas, Controls, IncludeSchedColl);
    if (settings) {
        settings->SetTimeZoneDiff(TimeZoneSettingOf(Controls.ClockOffset.Value));
        settings->ApplyChanges();
    }
}

void TFormKiroWizard::DeviceOptionsChanged(std::uint32_t code, std::intptr_t tag) {
    for (TKiroWizardPage* page : FPages) page->DeviceOptionsChanged(code, tag);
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

bool TFormKiroWizard::Ask(const std::string& question) {
    if (QuestionHook) return QuestionHook(question);
    return ShowMessageBox(question, "Datalogger Setup", kYesNoWarning) == kAnswerYes;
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
    FLogger->SetTypeListEnabled(MapEdit.Task == TComPathTask::cpAdd && !MapEdit.stationApplied);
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
    }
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

// ---- component ------------------------------------------------------------------------

TKiroWizardDialog::TKiroWizardDialog(wxWindow* owner, TServerConnection& connection, TQelNetworkMap& map,
                                     TQelDeviceSettings& settings, TNetMapManipulator& manipulator)
    : FOwner(owner), FormKiroWizard(new TFormKiroWizard(owner, connection, map, settings, manipulator)) {
    FormKiroWizard->OnWizardClose = [this](const std::string& name, TWizardCloseAction action) {
        if (FOwner) {
            FOwner->Enable(true);
            FOwner->Raise();
        }
        FShowing = false;
        if (OnWizardClose) OnWizardClose(this, name, KiroCloseActionOf(action));
    };
    FormKiroWizard->OnOkayToRenameStation = [this](const std::string& oldName, const std::string& newName) {
        return OnOkayToRenameStation ? OnOkayToRenameStation(oldName, newName) : true;
    };
}

TKiroWizardDialog::~TKiroWizardDialog() { delete FormKiroWizard; }  // at once: it uses the owner's components

void TKiroWizardDialog::Execute(TComPathTask task, const std::string& loggerName, const std::string& workDir,
                                const std::string& iniDir) {
    if (FOwner) FOwner->Enable(false);
    FormKiroWizard->SetIntroWelcomeMsg(IntroWelcomeMsg);
    FormKiroWizard->initializeWizard(task, loggerName, workDir, iniDir);
    FormKiroWizard->Show();
    FormKiroWizard->FormShown();
    FShowing = true;
}

void TKiroWizardDialog::minimize() {
    if (FormKiroWizard->active()) FormKiroWizard->Hide();
}

void TKiroWizardDialog::restore() {
    if (!FormKiroWizard->active()) return;
    FormKiroWizard->Show();
    FormKiroWizard->FormShown();
}

}  // namespace quorvel
