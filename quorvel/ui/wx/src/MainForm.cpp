#include "quorvel/ui/MainForm.h"

#include "qel/platform/desktop.h"

#include "quorvel/collect/FileControlForm.h"
#include "quorvel/collect/StationStatusForm.h"
#include "quorvel/collect/TableFillForm.h"
#include "quorvel/monitor/MonitorForm.h"
#include "quorvel/monitor/StatusTableForm.h"
#include "quorvel/monitor/ArraySplitWindow.h"
#include "quorvel/monitor/TerminalWindow.h"

#include "quorvel/netmap/RichTextSummary.h"
#include "quorvel/ui/AboutBoxForms.h"
#include "quorvel/ui/CommFailedForm.h"
#include "quorvel/ui/KiroWizardForm.h"
#include "quorvel/ui/NetworkBackupForm.h"
#include "quorvel/ui/ProgramSendForms.h"
#include "quorvel/ui/PageForms.h"
#include "quorvel/frame/QelMessageDialog.h"
#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/frame/TranslatedForms.h"
#include "quorvel/ui/ToolsOptions.h"
#include "quorvel/client/QelAppInfo.h"
#include "quorvel/client/StringLoader.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textdlg.h>
#include <wx/caret.h>
#include <wx/checkbox.h>
#include <wx/toolbar.h>
#include <wx/tooltip.h>
#include <wx/utils.h>
#include <wx/vlbox.h>

#include <algorithm>
#include <filesystem>

namespace quorvel {

namespace {

// The link's coloured box, the status bar's one panel.
constexpr int kLinkBoxWidth = 175;

// The Connect button's pictures: disconnected, connected and connecting.
constexpr int kConnectImage = 0, kConnectedImage = 1, kConnectingImage = 23;
constexpr int kFirstShowWaitMs = 1750;

std::string MwfFormat1(const std::string& pattern, const std::string& arg) {
    const auto at = pattern.find("%s");
    return at == std::string::npos ? pattern : pattern.substr(0, at) + arg + pattern.substr(at + 2);
}

// The owner-drawn logger list: 72 pixels a line, the name centred at the
// bottom, the selected line in light blue with a raised edge.
class TLoggerListBox final : public wxVListBox {
public:
    TLoggerListBox(wxWindow* parent, const TLoggerList& list)
        : wxVListBox(parent, wxID_ANY, wxDefaultPosition, wxSize(118, -1), 0, "lbLgrs"), FList(list) {}

    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override {
        if (n >= std::size_t(FList.Count())) return;
        const bool selected = IsSelected(n);
        dc.SetBrush(wxBrush(selected ? wxColour(206, 211, 255) : GetBackgroundColour()));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(rect);
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
        dc.DrawLine(rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetTop());
        dc.DrawLine(rect.GetLeft(), rect.GetTop(), rect.GetLeft(), rect.GetBottom());
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
        dc.DrawLine(rect.GetLeft(), rect.GetBottom(), rect.GetRight(), rect.GetBottom());
        dc.DrawLine(rect.GetRight(), rect.GetTop(), rect.GetRight(), rect.GetBottom());
        // The logger's picture from the wizard's list, centred 4 pixels below the top.
        const wxBitmap picture = LoggerPicture(FList.Entries()[n]->imageIndex);
        if (picture.IsOk())
            dc.DrawBitmap(picture, rect.GetLeft() + (rect.GetWidth() - picture.GetWidth()) / 2, rect.GetTop() + 4, true);
        const wxString name = W(FList.Entries()[n]->Name);
        const wxSize ext = dc.GetTextExtent(name);
        dc.SetTextForeground(GetForegroundColour());
        dc.DrawText(name, rect.GetLeft() + (rect.GetWidth() - ext.GetWidth()) / 2,
                    rect.GetBottom() - 1 - ext.GetHeight());
    }
    wxCoord OnMeasureItem(size_t) const override { return 72; }
    void OnDrawBackground(wxDC&, const wxRect&, size_t) const override {}

private:
    const TLoggerList& FList;
};

// The read-only connection summary: its caret keeps no size, so none shows.
class TSummaryTextCtrl final : public wxRichTextCtrl {
public:
    explicit TSummaryTextCtrl(wxWindow* parent)
        : wxRichTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                         wxRE_READONLY | wxRE_MULTILINE | wxHSCROLL | wxVSCROLL, wxDefaultValidator,
                         "RichEditSummary") {
        if (wxCaret* caret = GetCaret()) caret->SetSize(0, 0);
    }
    void PositionCaret(wxRichTextParagraphLayoutBox*) override {}
};

// A window placed (or remembered) partly beyond the display of the main
// window is moved, and shrunk when larger, into that display's work area.
void KeepOnDisplay(wxWindow* window, wxWindow* mainWindow) {
    const int display = wxDisplay::GetFromWindow(mainWindow);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    wxRect r = window->GetScreenRect();
    if (area.Contains(r)) return;
    r.width = std::min(r.width, area.width);
    r.height = std::min(r.height, area.height);
    r.x = std::max(area.x, std::min(r.x, area.GetRight() + 1 - r.width));
    r.y = std::max(area.y, std::min(r.y, area.GetBottom() + 1 - r.height));
    window->SetSize(r);
}

}  // namespace

TFormMain::TFormMain(const std::string& progDir, iLoggerLink* link, const std::string& ipcGlobal,
                     const std::string& ipcLocal)
    : TQelFrameForm(nullptr, "FormMain", "Quorvel", wxSize(851, 518)) {
    iMainView& view = *this;
    FLogic = ipcGlobal.empty() ? std::make_unique<TMainWindowLogic>(view, progDir)
                               : std::make_unique<TMainWindowLogic>(view, progDir, ipcGlobal, ipcLocal);
    FLogic->Link = link;
    // The help book the program's windows open lies beside the program.
    SetHelpBook((std::filesystem::path(progDir) / "help" / "quorvel.hhp").string());
    if (const int dclick = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC); dclick > 0)
        FLogic->DoubleClickTime = std::uint32_t(dclick);
    SetMinSize(wxSize(770, 500));
    SetHelpContext(this, 10001);
    BuildMenus();
    BuildToolbar();

    auto* body = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* pnlLoggers = new wxPanel(body, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "pnlLoggers");
    auto* lsizer = new wxBoxSizer(wxVERTICAL);
    FLogic->Loggers.ImageIndexOf = [](TOvsDevType type) { return getImageIndex(type); };
    lbLgrs = new TLoggerListBox(pnlLoggers, FLogic->Loggers);
    lsizer->Add(lbLgrs, 1, wxEXPAND);
    pnlLoggers->SetSizer(lsizer);
    pnlLoggers->SetMinSize(wxSize(118, -1));
    sizer->Add(pnlLoggers, 0, wxEXPAND);

    PageControl = new wxNotebook(body, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "PageControl");
    auto* tsSetup = new wxPanel(PageControl, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "TSSetup");
    auto* setupSizer = new wxBoxSizer(wxHORIZONTAL);
    RichEditSummary = new TSummaryTextCtrl(tsSetup);
    setupSizer->Add(RichEditSummary, 1, wxEXPAND | wxALL, 12);
    tsSetup->SetSizer(setupSizer);
    PageControl->AddPage(tsSetup, "Clock/Program");
    {
        // The Monitor tab: the monitor form docked into its page.
        auto* tsMonitor = new wxPanel(PageControl, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "TSMonitor");
        auto* monSizer = new wxBoxSizer(wxVERTICAL);
        auto* formMonitor = new TFormMonitor(tsMonitor, &FLogic->ServerConnection);
        monSizer->Add(formMonitor, 1, wxEXPAND);
        tsMonitor->SetSizer(monSizer);
        PageControl->AddPage(tsMonitor, "Monitor Data");
        TMonitorController& mon = formMonitor->Controller();
        mon.IniFileLgr = [this] { return FLogic->Loggers.IniFileLgr(); };
        formMonitor->EnableMainWindow = [this](bool on) { Enable(on); };
        FLogic->Subscribe(&mon);
        FLogic->OnInitializeMonitor = [this, &mon] {
            mon.Initialize(FLogic->Loggers.CurrLgrName(), FLogic->Loggers.CurrLgrType(), "MonInLocs");
        };
        FLogic->OnStopMonitor = [&mon] { mon.Stop(); };
        FLogic->OnFinalizeMonitor = [&mon] { mon.finalize(); };
        FLogic->OnMonitoring = [&mon] { return mon.Monitoring(); };
        mon.OnCollectEvent = [this](void*, const std::string& logger, std::int32_t code) {
            FLogic->States().CollectEvent(logger, std::uint32_t(code));
        };
    }
    auto* tsCollect = new wxPanel(PageControl, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "TSCollect");
    PageControl->AddPage(tsCollect, "Collect Data");
    sizer->Add(PageControl, 1, wxEXPAND);
    body->SetSizer(sizer);
    FSummary = std::make_unique<TRichTextSummaryTarget>(RichEditSummary);
    BuildPages(tsSetup, tsCollect);
    // Renewing the table definitions marks the Monitor tab too (its event 4 waits meanwhile).
    FLogic->Pages.SetUpdatingTableDefs = [this, pages = FLogic->Pages.SetUpdatingTableDefs](bool updating) {
        if (pages) pages(updating);
        if (auto* mon = dynamic_cast<TFormMonitor*>(FindWindowByName("FormMonitor", this)))
            mon->Controller().UpdatingTableDefs = updating;
    };

    FLogic->Pages.ChangingRunOptions = [this] { return FFileControl && FFileControl->ChangingRunOptions; };

    // One field: the link's box, 175 pixels wide at the left of the bar. The
    // bar shows no menu help, so nothing else writes over the box.
    auto* bar = CreateStatusBar(1);
    const int widths[1] = {kLinkBoxWidth + 4};
    bar->SetStatusWidths(1, widths);
    SetStatusBarPane(-1);

    StatusPanel = new wxPanel(bar, wxID_ANY, wxPoint(2, 2), wxSize(kLinkBoxWidth, bar->GetSize().GetHeight() - 4), 0,
                              "StatusPanel");
    auto placeLinkBox = [this, bar] {
        wxRect field;
        // A bar not laid out yet has no room for the box.
        if (bar->GetFieldRect(0, field) && field.height > 0)
            StatusPanel->SetSize(field.x, field.y, kLinkBoxWidth, field.height);
    };
    bar->Bind(wxEVT_SIZE, [bar, placeLinkBox](wxSizeEvent& e) {
        e.Skip();
        bar->CallAfter(placeLinkBox);
    });
    placeLinkBox();
    StatusPanel->SetBackgroundStyle(wxBG_STYLE_PAINT);
    StatusPanel->SetToolTip("Time Connected to Datalogger");
    StatusPanel->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(StatusPanel);
        const wxRect r = StatusPanel->GetClientRect();
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(r);
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
        dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetTop());
        // One pixel below the top: a light and a shadow line, then the box
        // in the link's colour with its text.
        const auto look = FLogic->States().StatusLook();
        wxRect box(r.GetLeft(), r.GetTop() + 1, r.GetWidth(), r.GetHeight() - 1);
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
        dc.DrawLine(box.GetLeft(), box.GetTop(), box.GetLeft(), box.GetBottom() + 1);
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
        dc.DrawLine(box.GetLeft() + 3, box.GetTop(), box.GetLeft() + 3, box.GetBottom() + 1);
        box.x += 4, box.width -= 4;
        dc.SetBrush(look.colour ? wxBrush(wxColour((look.colour >> 16) & 255, (look.colour >> 8) & 255,
                                                   look.colour & 255))
                                : wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(box);
        dc.SetTextForeground(*wxBLACK);
        const wxSize ext = dc.GetTextExtent(W(look.text));
        dc.DrawText(W(look.text), box.x + 4, box.y + (box.height - ext.GetHeight()) / 2);
    });

    lbLgrs->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) { FLogic->ListClick(e.GetSelection()); });
    lbLgrs->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent& e) { FLogic->ListDoubleClick(e.GetSelection()); });
    lbLgrs->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_F2 && FLogic->Commands.rename)
            FLogic->BtnRenameClick();
        else if (e.GetKeyCode() == WXK_DELETE && FLogic->Commands.del)
            FLogic->BtnDeleteClick();
        else
            e.Skip();
    });
    lbLgrs->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) {
        FLogic->ListRightClick(lbLgrs->VirtualHitTest(e.GetPosition().y));
        const auto items = FLogic->PopupItems();
        wxMenu menu;
        menu.Append(ID_miConnect, W(items.connectCaption))->Enable(items.connect);
        menu.AppendSeparator();
        const bool wizardFree = !FLogic->wizardShowing && FLogic->QelNetworkMap.DeviceList() != nullptr;
        menu.Append(ID_miEditLogger, "&Edit...")->Enable(items.edit && wizardFree);
        menu.Append(ID_miDeleteLogger, "&Delete")->Enable(items.del);
        menu.Append(ID_miRenameLogger, "&Rename")->Enable(items.rename);
        menu.AppendSeparator();
        menu.Append(ID_miAddLogger, "&Add Datalogger...")->Enable(items.add && wizardFree);
        const int chosen = lbLgrs->GetPopupMenuSelectionFromUser(menu);
        if (chosen == ID_miConnect)
            FLogic->PopupConnectClick();
        else if (chosen == ID_miEditLogger)
            ExecuteWizard(false);
        else if (chosen == ID_miAddLogger)
            ExecuteWizard(true);
        else if (chosen == ID_miDeleteLogger)
            FLogic->BtnDeleteClick();
        else if (chosen == ID_miRenameLogger)
            FLogic->BtnRenameClick();
    });
    PageControl->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, [this](wxBookCtrlEvent& e) {
        auto& states = FLogic->States();
        if (states.ConnState() == TConnectionState::csDisconnected) {
            e.Veto();
            states.TabMouseDown(e.GetSelection());
        } else if (!states.PageChanging()) {
            e.Veto();
        }
    });
    PageControl->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
        if (e.GetSelection() >= 0) FLogic->States().ShowPage(e.GetSelection());
    });
    Bind(wxEVT_CLOSE_WINDOW, &TFormMain::OnCloseWindow, this);
    Bind(wxEVT_MENU, &TFormMain::OnCommand, this);
    Bind(wxEVT_CHAR_HOOK, &TFormMain::OnCharHook, this);
    OnMinimize() = [this](void*) { FLogic->SocketServer.HideClients(); };
    OnRestore() = [this](void*) { FLogic->SocketServer.ShowClients(); };
    FLogic->LoadWindowInfo = [this](TMemIniFile& ini) {
        // 780 by 550, wider when the toolbar's buttons need more room in
        // this desktop's font (else the last ones go behind an arrow).
        const int frame = GetSize().x - GetClientSize().x;
        const int display = wxDisplay::GetFromWindow(this);
        const int screen = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea().width;
        SetSize(std::min(std::max(780, tbMain->GetBestSize().x + frame), std::max(780, screen)), 550);
        Centre();
        LoadSizeInfo(&ini, "WindowInfo");
    };
    // Add Datalogger (with the first run's welcome) and Edit Datalogger Setup.
    FLogic->OnRunWizard = [this](bool add, const std::string& welcome) { ExecuteWizard(add, welcome); };
    FLogic->IsShowing = [this] { return IsShownOnScreen(); };
    // The first show offers the first run's welcome once the window is up.
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        e.Skip();
        if (!e.IsShown()) return;
        // The first show opens the Clock/Program page (its help with it);
        // while the program is still starting it first waits 1750 ms.
        if (!FFirstShown) {
            FFirstShown = true;
            if (FLogic->starting) {
                if (FirstShowWait)
                    FirstShowWait(kFirstShowWaitMs);
                else
                    wxMilliSleep(kFirstShowWaitMs);
            }
            FLogic->States().ShowPage(0);
        }
        CallAfter([this] { FLogic->WelcomeOnFirstRun(); });
    });
    FLogic->OnServerLoggingChanged = [this](bool toDisc) { GetMenuBar()->Check(ID_miSaveLogs, toDisc); };
    FLogic->SaveWindowInfo = [this](TMemIniFile& ini) { SaveSizeInfo(&ini, "WindowInfo"); };
    FLogic->OnSendProgramFile = [this](const std::string& file) {
        RestoreAndRaise();
        // While the send runs the link states treat the line as busy with it.
        ExecuteProgramSendRequest(
            this, FLogic->InifileApp.get(), file, [this] { FPages->DownloadDialogSendStart(); },
            [this](bool succeeded) { FPages->DownloadDialogSendFinished(succeeded); }, PrepareSendWindow);
    };
    AttachTimedMessage(FLogic->TimedMessage, this);
    FCommFailed = std::make_unique<TCommFailedDialog>(this);
    FCommFailed->SetServerConnection(&FLogic->ServerConnection);
    CommandsChanged();
}

TFormMain::~TFormMain() {
    FKiroWizard.reset();
    // The Monitor tab's server clients go before the connection.
    if (auto* mon = dynamic_cast<TFormMonitor*>(FindWindowByName("FormMonitor", this))) {
        FLogic->UnSubscribe(&mon->Controller());
        FLogic->OnInitializeMonitor = FLogic->OnStopMonitor = FLogic->OnFinalizeMonitor = nullptr;
        FLogic->OnMonitoring = nullptr;
        delete mon;
    }
    // The pages and small windows use the components below: they go first.
    if (FPages) FPages->Attach(nullptr, nullptr);
    for (wxWindow* w : std::initializer_list<wxWindow*>{PnlMain, FormCollect, FormMaxTime, FormOptions,
                                                        FormChangeAddress})
        delete w;
    // The file control window is a window of its own: it goes with the program.
    if (FFileControl && FFileControl->Window()) delete FFileControl->Window();
    FFileControl.reset();
    FTerminal.reset();
    FPages.reset();
    FCollectData.reset();
    FCollectAreas.reset();
    FCommFailed.reset();
    FLogic.reset();
}

bool TFormMain::Start() {
    if (!FLogic->FormCreate()) return false;
    PnlMain->cbClockPaused->SetValue(FPages->Options.ClockPaused);
    ApplyEditionTools();
    return true;
}

void TFormMain::BuildMenus() {
    auto* bar = new wxMenuBar;
    // The commands this edition hides are left out: Save and Load
    // Configuration, Show Hints, Retrieve Program, Calibration Wizard and
    // Application Paths (their separators stay).
    auto* file = new wxMenu;
    file->AppendSeparator();
    // Not the stock Exit item: that one brings a Ctrl+Q shortcut the window has not.
    file->Append(ID_miExit, "E&xit");
    bar->Append(file, "&File");
    // View: the languages, only when there are two or more.
    if (!TStringLoader::Instance()) TStringLoader::Create();
    const TLanguageMenu languages = SetupStringLoader(*TStringLoader::Instance(), TMainWindowLogic::kProductName,
                                                      TMainWindowLogic::kProductVersion, TQelAppInfo::getLanguageID());
    FLanguages = languages.items;
    if (languages.viewMenuVisible) {
        auto* view = new wxMenu;
        auto* list = new wxMenu;
        for (std::size_t i = 0; i < FLanguages.size(); ++i) {
            list->AppendCheckItem(ID_miLanguageFirst + int(i), W(FLanguages[i]))
                ->Check(FLanguages[i] == languages.checked);
        }
        view->AppendSubMenu(list, "&Languages");
        bar->Append(view, "&View");
    }
    auto* logger = new wxMenu;
    logger->Append(ID_miConnect, "&Connect");
    logger->AppendSeparator();
    logger->Append(ID_miUpdateTableDefs, "&Update Table Definitions");
    logger->Append(ID_miStationStatus, "Station &Status...");
    logger->Append(ID_miFileControl, "&File Control...");
    logger->Append(ID_miTerminal, "&Terminal Emulator...");
    bar->Append(logger, "&Datalogger");
    auto* network = new wxMenu;
    network->Append(ID_miAddLogger, "&Add Datalogger");
    network->Append(ID_miDeleteLogger, "&Delete Datalogger");
    network->Append(ID_miEditLogger, "&Edit Datalogger Setup");
    network->Append(ID_miRenameLogger, "&Rename Datalogger");
    network->AppendSeparator();
    network->Append(ID_miBackup, "Backup/&Restore Network...");
    network->Append(ID_miComputerAddress, "&Computer's Global Trellan Address...");
    network->AppendCheckItem(ID_miSaveLogs, "Save Logs to File");
    bar->Append(network, "&Network");
    auto* tools = new wxMenu;
    tools->Append(ID_miOptions, "&Options...");
    tools->AppendSeparator();
    // The edition's tools (hidden ones are left out; a relaunch still
    // reaches them), with Split before Kestane and the two groups apart.
    const auto& table = ToolTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string command = table[i].command;
        if (command == "Kestane") tools->Append(ID_miSplit, "S&plit");
        if (command == "Pellam" || command == "Devorra") tools->AppendSeparator();
        if (table[i].shown) tools->Append(ToolMenuId(i), table[i].menuCaption);
    }
    bar->Append(tools, "&Tools");
    auto* help = new wxMenu;
    help->Append(ID_miHelp, "Help");
    help->Append(ID_miCheckUpdates, "&Check For Updates");
    help->Append(ID_miFeedback, "Give Feedback");
    help->AppendSeparator();
    help->Append(ID_miAbout, "About");
    bar->Append(help, "&Help");
    SetMenuBar(bar);
    ApplyHelpMenuTexts();
}

// The Help menu's product help, feedback and About items in the current language.
void TFormMain::ApplyHelpMenuTexts() {
    auto* bar = GetMenuBar();
    bar->SetLabel(ID_miHelp, W(std::string(TMainWindowLogic::kProductName) + " " +
                               GetTranslatedString("STR_Help", "Main", "Help")));
    bar->SetLabel(ID_miFeedback, W(MwfFormat1(GetTranslatedString("STR_GiveFeedback", "Main", "Give Feedback on %s"),
                                              TMainWindowLogic::kProductName)));
    bar->SetLabel(ID_miAbout,
                  W(GetTranslatedString("STR_About", "Main", "About") + " " + TMainWindowLogic::kProductName));
}

// A picture of the tool bar's list (16 by 16, drawn here): a coloured
// tile with the command's sign. Indices 0 to 6 are the logger commands
// (connect, connected, add, delete, edit, status, file control), 23 the
// link being made, the others the tools.
wxBitmap ToolbarPicture(int index) {
    static const unsigned char kTiles[25][3] = {
        {40, 120, 60},  {30, 90, 170},  {40, 140, 60},  {180, 50, 40}, {170, 120, 30}, {40, 110, 170}, {190, 150, 50},
        {90, 60, 150},  {110, 70, 160}, {130, 80, 170}, {70, 70, 70},  {40, 130, 140}, {150, 90, 60},  {120, 120, 40},
        {60, 140, 120}, {140, 60, 100}, {50, 100, 150}, {160, 80, 40}, {80, 120, 40},  {100, 50, 120}, {70, 70, 70},
        {70, 70, 70},   {70, 70, 70},   {200, 150, 30}, {60, 90, 130}};
    const int i = index < 0 || index > 24 ? 10 : index;
    wxBitmap bmp(16, 16, 24);
    {
        wxMemoryDC dc(bmp);
        dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
        dc.Clear();
        dc.SetPen(wxPen(wxColour(50, 50, 50)));
        dc.SetBrush(wxBrush(wxColour(kTiles[i][0], kTiles[i][1], kTiles[i][2])));
        dc.DrawRoundedRectangle(0, 0, 16, 16, 3);
        dc.SetPen(wxPen(*wxWHITE, 2));
        dc.SetBrush(*wxWHITE_BRUSH);
        switch (i) {
            case 0:  // a plug
            case 23:
                dc.DrawRectangle(4, 7, 5, 4);
                dc.DrawLine(9, 8, 12, 8);
                dc.DrawLine(9, 10, 12, 10);
                if (i == 23) dc.DrawLine(3, 13, 13, 13);
                break;
            case 1:  // plug and socket joined
                dc.DrawRectangle(3, 6, 4, 5);
                dc.DrawRectangle(9, 6, 4, 5);
                dc.DrawLine(7, 8, 9, 8);
                break;
            case 2:
                dc.DrawLine(8, 3, 8, 13);
                dc.DrawLine(3, 8, 13, 8);
                break;
            case 3:
                dc.DrawLine(4, 4, 12, 12);
                dc.DrawLine(12, 4, 4, 12);
                break;
            case 4:
                dc.DrawLine(4, 12, 12, 4);
                dc.DrawLine(3, 13, 5, 13);
                break;
            case 5:
                dc.DrawLine(8, 7, 8, 13);
                dc.DrawRectangle(7, 3, 2, 2);
                break;
            case 6:
                dc.DrawRectangle(3, 6, 10, 7);
                dc.DrawRectangle(3, 4, 5, 2);
                break;
            default:  // a program window with a sign of its own
                dc.SetPen(*wxWHITE_PEN);
                dc.SetBrush(*wxTRANSPARENT_BRUSH);
                dc.DrawRectangle(3, 3, 10, 10);
                dc.DrawLine(3, 5, 13, 5);
                dc.DrawLine(5, 8 + i % 3, 11, 8 + i % 3);
                break;
        }
        dc.SelectObject(wxNullBitmap);
    }
    return bmp;
}

void TFormMain::BuildToolbar() {
    // List style: each button's picture beside its caption.
    tbMain = CreateToolBar(wxTB_HORIZONTAL | wxTB_TEXT | wxTB_HORZ_LAYOUT);
    tbMain->SetName("tbMain");
    tbMain->SetToolBitmapSize(wxSize(16, 16));
    auto add = [this](int id, const std::string& name, const std::string& caption, const std::string& hint, int image) {
        FToolTexts.push_back({id, name, caption, hint});
        tbMain->AddTool(id, W(caption), ToolbarPicture(image), W(hint));
    };
    add(ID_BtnConnect, "BtnConnect", "&Connect", "Connect to Datalogger", kConnectImage);
    tbMain->AddSeparator();
    add(ID_BtnAdd, "BtnAdd", "Add", "Add Datalogger", 2);
    add(ID_BtnDelete, "BtnDelete", "Delete", "Delete Datalogger", 3);
    add(ID_BtnEdit, "BtnEdit", "Edit", "Edit Datalogger Setup", 4);
    tbMain->AddSeparator();
    add(ID_BtnStatusTable, "BtnStatusTable", "Status", "Station Status", 5);
    add(ID_BtnFileControl, "BtnFileControl", "File Control", "File Control", 6);
    tbMain->AddSeparator();
    // The tool buttons this edition shows: Pembrix, Split, Kestane | Pellam | Devorra.
    const auto& table = ToolTable();
    auto button = [&](const char* command, int image) {
        for (std::size_t i = 0; i < table.size(); ++i)
            if (std::string(command) == table[i].command && table[i].shown && table[i].hasButton)
                add(ToolButtonId(i), std::string("Btn") + table[i].command, table[i].buttonCaption, table[i].buttonHint,
                    image);
    };
    button("Pembrix", 11);
    add(ID_BtnSplit, "BtnSplit", "Split", "Split", 12);
    button("Kestane", 13);
    tbMain->AddSeparator();
    button("Pellam", 16);
    tbMain->AddSeparator();
    button("Devorra", 24);
    tbMain->Realize();
}

// The buttons' captions and hints in the current language (key
// "<button>.Caption" / ".Hint" of the window's group); the Connect button
// takes its caption and hint from the link's commands.
void TFormMain::ArrangeToolbar() {
    const std::string group = GetName().utf8_string();
    for (const auto& t : FToolTexts) {
        if (t.id == ID_BtnConnect) continue;
        if (auto* tool = tbMain->FindById(t.id))
            tool->SetLabel(W(GetTranslatedString(t.name + ".Caption", group, t.caption)));
        tbMain->SetToolShortHelp(t.id, W(GetTranslatedString(t.name + ".Hint", group, t.hint)));
    }
    CommandsChanged();
}

void TFormMain::OnCommand(wxCommandEvent& e) {
    switch (e.GetId()) {
    case ID_miExit: Close(); break;
    case ID_BtnConnect:
    case ID_miConnect: FLogic->States().BtnConnectClick(); break;
    case ID_BtnDelete:
    case ID_miDeleteLogger: FLogic->BtnDeleteClick(); break;
    case ID_miRenameLogger: FLogic->BtnRenameClick(); break;
    case ID_miSaveLogs: SetServerLogging(FLogic->ServerSettings, e.IsChecked()); break;
    case ID_miAbout: {
        TQelAboutBox about(this);
        about.ServerConnection = &FLogic->ServerConnection;
        about.AdvPaths = FAboutPaths;
        about.Execute();
        break;
    }
    case ID_BtnFileControl:
    case ID_miFileControl: FileControlClick(); break;
    case ID_BtnAdd:
    case ID_miAddLogger: ExecuteWizard(true); break;
    case ID_BtnEdit:
    case ID_miEditLogger: ExecuteWizard(false); break;
    case ID_miBackup:
        // Backups go where the hosted server keeps them: inside its working folder.
        ExecuteNetworkBackup(this, FLogic->InifileApp.get(), FLogic->MirexServer.WorkingDirectory(),
                             TMainWindowLogic::kProductName,
                             [this] { FLogic->States().DisconnectCurrentLogger(); });
        break;
    case ID_BtnStatusTable:
    case ID_miStationStatus: StationStatusClick(); break;
    case ID_miTerminal: TerminalClick(); break;
    case ID_miOptions: OptionsClick(); break;
    case ID_miComputerAddress: FPages->ComputerAddressClick(); break;
    case ID_miSplit:
    case ID_BtnSplit: FPages->ToolClick("Split"); break;
    case ID_miUpdateTableDefs: FLogic->States().UpdateTableDefinitions(); break;
    case ID_miRetrieve: PnlMain->Logic().BtnRetrieveClick(); break;
    case ID_miCalibrate: FPages->CalibrateClick(); break;
    case ID_miShowHints:
        FPages->Options.Hints = e.IsChecked();
        if (FPages->OnHintsChanged) FPages->OnHintsChanged(FPages->Options.Hints);
        break;
    case ID_miHelp: HelpShowContext(100); break;
    case ID_miCheckUpdates:
        if (const std::string error = TQelAppInfo::checkForUpdates(TMainWindowLogic::kProductName,
                                                                    TMainWindowLogic::kProductVersion);
            !error.empty())
            ShowMessage(error);
        break;
    case ID_miFeedback: {
        // The page in the desktop's browser; without one, the address in words.
        const std::string url =
            FeedbackUrl(FPages->FeedbackSite, TMainWindowLogic::kProductName, TMainWindowLogic::kProductVersion);
        FFeedbackOpener.OnFailed = [this](const std::string& address) { ShowMessage(FeedbackFailedText(address)); };
        FFeedbackOpener.Open(url);
        break;
    }
    default:
        if (e.GetId() >= ID_miLanguageFirst && e.GetId() < ID_miLanguageFirst + int(FLanguages.size())) {
            LanguageClick(std::size_t(e.GetId() - ID_miLanguageFirst));
            break;
        }
        if (e.GetId() >= ID_miToolFirst && e.GetId() < ID_miToolFirst + int(ToolTable().size())) {
            FPages->ToolClick(ToolTable()[std::size_t(e.GetId() - ID_miToolFirst)].command);
            break;
        }
        if (e.GetId() >= ID_BtnToolFirst && e.GetId() < ID_BtnToolFirst + int(ToolTable().size())) {
            FPages->ToolClick(ToolTable()[std::size_t(e.GetId() - ID_BtnToolFirst)].command);
            break;
        }
        e.Skip();
        break;
    }
}

void TFormMain::OnCharHook(wxKeyEvent& e) {
    if (FLogic->States().ShortCut(e.AltDown(), char(e.GetKeyCode()), FLogic->Commands.connect)) return;
    e.Skip();
}

void TFormMain::OnCloseWindow(wxCloseEvent& e) {
    FClosePosted = false;
    if (e.CanVeto() && !FLogic->FormCloseQuery()) {
        e.Veto();
        return;
    }
    // The terminal closes with the program: its session ends and its
    // settings are written before the server goes.
    if (FTerminal && FTerminal->Showing()) FTerminal->Form()->Hide();
    Destroy();
}

void TFormMain::RequestClose() {
    if (FClosePosted) return;
    FClosePosted = true;
    CallAfter([this] { Close(); });
}

void TFormMain::RestoreAndRaise() {
    if (IsIconized()) Iconize(false);
    BringToFront();
}

void TFormMain::SetCaption(const std::string& caption) { SetTitle(W(caption)); }

void TFormMain::ShowMessage(const std::string& text) {
    if (MessageHook)
        MessageHook(text);
    else
        ShowMessageBox(text, "Quorvel", 0x40);
}

bool TFormMain::Confirm(const std::string& text) {
    if (ConfirmHook) return ConfirmHook(text);
    return ShowMessageBox(text, "Quorvel", 0x24) == 6;
}

bool TFormMain::ConfirmDelete(const std::string& text) {
    if (ConfirmHook) return ConfirmHook(text);
    return ShowMessageBox(text, "Quorvel", 0x124) == 6;
}

bool TFormMain::ConfirmWarning(const std::string& text, bool yesCancel) {
    if (ConfirmHook) return ConfirmHook(text);
    using B = TQelMsgDlgBtn;
    TQelMessageForm* dlg = CreateQelMessageDialog(text, TQelMsgDlgType::mt_Warning,
                                                  {B::mb_Yes, yesCancel ? B::mb_Cancel : B::mb_No}, nullptr, false,
                                                  nullptr);
    dlg->SetTitle("Quorvel");
    const int result = dlg->ShowModal();
    dlg->Destroy();
    return result == mrYes;
}

std::optional<std::string> TFormMain::InputBox(const std::string& caption, const std::string& prompt,
                                               const std::string& value) {
    if (InputHook) return InputHook(caption, prompt, value);
    wxTextEntryDialog dlg(this, W(prompt), W(caption), W(value));
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    return dlg.GetValue().utf8_string();
}

void TFormMain::ListChanged() {
    lbLgrs->SetItemCount(std::size_t(FLogic->Loggers.Count()));
    lbLgrs->SetSelection(FLogic->Loggers.Selected());
    FitLoggerPanel();
    lbLgrs->Refresh();
}

// The list is as wide as its widest name plus 20 pixels, at least 118; it
// changes width when too narrow or more than 50 pixels too wide.
void TFormMain::FitLoggerPanel() {
    wxClientDC dc(lbLgrs);
    dc.SetFont(lbLgrs->GetFont());
    int widest = 0;
    for (const auto& e : FLogic->Loggers.Entries()) widest = std::max(widest, dc.GetTextExtent(W(e->Name)).x);
    const int wanted = std::max(118, widest + 20);
    wxWindow* panel = lbLgrs->GetParent();
    const int width = panel->GetSize().x;
    if (width >= wanted && width - wanted <= 50) return;
    panel->SetMinSize(wxSize(wanted, -1));
    panel->SetSize(wanted, -1);
    if (wxWindow* body = panel->GetParent()) body->Layout();
}

void TFormMain::CommandsChanged() {
    const auto& c = FLogic->Commands;
    auto* bar = GetMenuBar();
    // While a link is being made the pointer says so.
    const TConnectionState state = FLogic->States().ConnState();
    const bool linking = state == TConnectionState::csConnecting || state == TConnectionState::csReconnecting;
    SetCursor(linking ? wxCursor(wxCURSOR_ARROWWAIT) : wxNullCursor);
    tbMain->EnableTool(ID_BtnConnect, c.connect);
    tbMain->SetToolShortHelp(ID_BtnConnect, W(c.connectHint));
    const int connectImage = linking                                  ? kConnectingImage
                             : state == TConnectionState::csConnected ? kConnectedImage
                                                                      : kConnectImage;
    if (connectImage != FConnectImage) {
        FConnectImage = connectImage;
        tbMain->SetToolNormalBitmap(ID_BtnConnect, ToolbarPicture(connectImage));
    }
    if (auto* tool = tbMain->FindById(ID_BtnConnect)) tool->SetLabel(W(c.connectCaption));
    tbMain->EnableTool(ID_BtnDelete, c.del);
    // The setup wizard, the station status and file control come later.
    for (int id : {ID_BtnAdd, ID_BtnEdit, ID_BtnStatusTable, ID_BtnFileControl}) tbMain->EnableTool(id, false);
    tbMain->Realize();
    FitToolbarWidth();
    bar->Enable(ID_miConnect, c.connect);
    bar->SetLabel(ID_miConnect, W(c.connectCaption));
    bar->Enable(ID_miDeleteLogger, c.del);
    bar->Enable(ID_miRenameLogger, c.rename);
    bar->Enable(ID_miAbout, true);
    bar->Enable(ID_miBackup, FLogic->ServerConnection.Connected());
    PageCommandsChanged();
    PageControl->Enable(c.pages);
    if (PnlMain) PnlMain->stProgram->SetToolTip(W(FLogic->ProgramHint));
    tbMain->EnableTool(ID_BtnFileControl, c.fileControl);
    bar->Enable(ID_miFileControl, c.fileControl);
    // The setup wizard: add while the map is known, edit the current logger,
    // both only while no logger is connected.
    const bool wizardFree = !FLogic->wizardShowing && FLogic->QelNetworkMap.DeviceList() != nullptr;
    tbMain->EnableTool(ID_BtnAdd, wizardFree && c.add);
    bar->Enable(ID_miAddLogger, wizardFree && c.add);
    tbMain->EnableTool(ID_BtnEdit, wizardFree && c.edit);
    bar->Enable(ID_miEditLogger, wizardFree && c.edit);
    tbMain->EnableTool(ID_BtnStatusTable, c.stationStatus);
    bar->Enable(ID_miStationStatus, c.stationStatus);
}

// A longer caption ("Disconnect" while connected) must not push the last
// buttons behind the bar's overflow arrow: the window widens, up to the screen.
void TFormMain::FitToolbarWidth() {
    if (IsMaximized() || IsFullScreen() || IsIconized()) return;
    tbMain->InvalidateBestSize();
    const int need = tbMain->GetBestSize().x + GetSize().x - GetClientSize().x;
    if (need <= GetSize().x) return;
    const int display = wxDisplay::GetFromWindow(this);
    const int screen = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea().width;
    if (GetSize().x < screen) SetSize(std::min(need, screen), GetSize().y);
}

// Runs the setup wizard; its close selects the logger it set up and, after
// a finish, rebuilds the list.
void TFormMain::ExecuteWizard(bool add, const std::string& welcome) {
    if (FLogic->wizardShowing) return;
    if (!FKiroWizard) {
        FKiroWizard = std::make_unique<TKiroWizardDialog>(this, FLogic->ServerConnection, FLogic->QelNetworkMap,
                                                          FLogic->QelDeviceSettings, FLogic->NetMapManipulator);
        // This edition's wizard: direct connections only, the reported
        // station name offered, no scheduled collection, no Quindle and no
        // maximum time on-line, and four logger types not offered.
        TFormKiroWizard& form = FKiroWizard->Form();
        form.ProgramFolder = FLogic->ProgDir;
        form.IncludeSchedColl = false;
        form.IncludeQuindle = false;
        form.IncludeInternalStationName = true;
        form.DirectConnectOnly = true;
        form.IncludeMaxTimeOnline = false;
        form.AutoUpdateTableDefs = false;
        form.UnSupportedLoggers = TOrvaneDeviceTypeSet();
        for (int code : {57, 58, 60, 65}) form.UnSupportedLoggers.set(std::size_t(code));
        FKiroWizard->OnOkayToRenameStation = [this](const std::string&, const std::string&) {
            return FLogic->Loggers.OkToRename([this](const std::string& q) { return ConfirmWarning(q, true); });
        };
        FKiroWizard->OnWizardClose = [this](void*, const std::string& name, TKiroCloseAction action) {
            const bool connected = action == TKiroCloseAction::caFinishConnected;
            FLogic->KiroWizardDialogWizardClose(
                name, connected || action == TKiroCloseAction::caFinishDisconnected, connected,
                connected ? FKiroWizard->connectTime() : 0);
        };
    }
    FLogic->wizardShowing = true;
    CommandsChanged();
    FKiroWizard->IntroWelcomeMsg = welcome;
    FKiroWizard->Execute(add ? TComPathTask::cpAdd : TComPathTask::cpChange,
                         add ? std::string() : FLogic->Loggers.CurrLgrName(), FLogic->WorkDir, FLogic->IniDir);
}

iSummaryTarget& TFormMain::Summary() { return *FSummary; }

void TFormMain::EnableWindow(bool enabled) {
    if (auto* body = lbLgrs->GetGrandParent()) body->Enable(enabled);
    // Disabling took the keyboard focus from the list (GTK leaves the window
    // without a focused control, so its keys, Alt+C among them, went
    // nowhere): the list takes it back unless a control of this window has it.
    if (!enabled || !lbLgrs->IsShownOnScreen()) return;
    const wxWindow* focus = FindFocus();
    if (!focus || wxGetTopLevelParent(const_cast<wxWindow*>(focus)) != this) lbLgrs->SetFocus();
}

std::string TFormMain::StatusText() const { return FLogic->States().StatusLook().text; }

void TFormMain::StatusBarChanged() { StatusPanel->Refresh(); }

void TFormMain::ShowPage(int index) {
    if (index >= 0 && index < int(PageControl->GetPageCount())) PageControl->ChangeSelection(std::size_t(index));
    // Help (F1) opens the page shown: Clock/Program 400, Monitor 300, Collect 200.
    static const int kPageHelp[] = {400, 300, 200};
    if (index >= 0 && index < 3) {
        SetHelpContext(this, kPageHelp[index]);
        SetHelpContext(PageControl, kPageHelp[index]);
    }
}

void TFormMain::ShowCommFailed(const std::string& text, const std::string& station) {
    if (MessageHook) {
        MessageHook(text);
        return;
    }
    FCommFailed->Execute(text, station, false);
}

void TFormMain::CloseCommFailed() { FCommFailed->Close(); }

// The File Control command: the file control window for the current logger;
// its commands are open when the logger's settings are known and the access
// level on it is above 2000.
void TFormMain::FileControlClick() {
    const TKiroLogger* logger = FLogic->Loggers.CurrLgr();
    if (!logger) return;
    if (!FFileControl) {
        FFileControl = std::make_unique<TFileControlDialog>();
        FFileControl->ServerConnection = &FLogic->ServerConnection;
        FFileControl->WorkDir = FLogic->WorkDir;
        // A program compiled from the window: the logger's status is checked 5 s later.
        FFileControl->OnProgramCompiled = [this](void*) { FPages->StatusChecks.checkLoggerStatus(5000); };
    }
    const TDevSettings* settings = FLogic->QelDeviceSettings.GetSettingsForDevice(logger->Name);
    FFileControl->Execute(logger->Name, static_cast<std::int32_t>(logger->DeviceType),
                          settings && settings->getAccessLevel() > 2000, FLogic->InifileApp.get());
    // Files retrieved for viewing go to "sys/tempFC/" under the work folder.
    FFileControl->SetParentWorkDir(FLogic->WorkDir);
    if (wxWindow* window = FFileControl->Window(); window && window->IsShown()) KeepOnDisplay(window, this);
}

// The station status window for the current logger, writing its settings
// through the logger's ini object; a window of a logger left behind goes
// with the dialog (its ini object goes too).
TStatusDialog& TFormMain::StatusDialog() {
    if (!FStatusDialog) {
        FStatusDialog = std::make_unique<TStatusDialog>();
        FStatusDialog->ServerConnection = &FLogic->ServerConnection;
        FStatusDialog->CreateWindow = [this] { return std::make_unique<TStatusWindowWx>(&FLogic->ServerConnection); };
        // The window's "Table Fill Times" page is the table fill view.
        TFormStatus::TableFillPageFactory =
            [](wxWindow* parent, TServerConnection* conn, const std::string& logger, bool allowReset, TMemIniFile*,
               std::function<void(const std::string&, const std::string&)> onReset) -> wxWindow* {
            auto* page = new TFormTableFill(parent);
            page->AllowReset = allowReset;
            page->OnTableReset = [onReset](void*, const std::string& station, const std::string& table) {
                if (onReset) onReset(station, table);
            };
            page->Execute(conn, logger, allowReset);
            return page;
        };
        // Its "Status Table" page is the logger's status table.
        TFormStatus::StatusTablePageFactory = MakeStatusTablePage;
        auto left = FLogic->Loggers.OnCurrentLeft;
        FLogic->Loggers.OnCurrentLeft = [this, left](const std::string& name) {
            FStatusDialog.reset();
            if (left) left(name);
        };
    }
    return *FStatusDialog;
}

void TFormMain::StationStatusClick() {
    if (const TKiroLogger* logger = FLogic->Loggers.CurrLgr())
        StatusDialog().Execute(logger->Name, FLogic->Loggers.IniFileLgr(), true);
}

void TFormMain::CheckStationStatus() {
    if (const TKiroLogger* logger = FLogic->Loggers.CurrLgr())
        StatusDialog().checkStatus(logger->Name, FLogic->Loggers.IniFileLgr());
}

// The Clock/Program groups beside the summary, the Collect page filling its
// tab, and the small windows the program keeps for its whole run, bound to
// the window's logic through TMainWindowPages.
void TFormMain::BuildPages(wxWindow* tsSetup, wxWindow* tsCollect) {
    FPages = std::make_unique<TMainWindowPages>(*FLogic);
    // The status checks look at the current logger through the station status window.
    FPages->CheckStatus = [this] { CheckStationStatus(); };
    FPages->SetContinuousChecking = [this](bool on) { StatusDialog().setContinuousChecking(on); };
    FCollectAreas = std::make_unique<TCollectAreaManager>();
    FCollectAreas->SetMonitorSettings(true);
    FCollectAreas->SetServerConnection(&FLogic->ServerConnection);
    FCollectData = std::make_unique<TDataCollector>();
    FCollectData->SetServerConnection(&FLogic->ServerConnection);

    PnlMain = new TClockProgramPanel(tsSetup, FLogic->StnTool);
    PnlMain->SetName("PnlMain");
    tsSetup->GetSizer()->Add(PnlMain, 0, wxEXPAND);
    PnlMain->StaticLgrTime->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    PnlMain->StaticPCTime->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    PnlMain->stProgram->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    PnlMain->EnableMainWindowHook = [this](bool enabled) { EnableWindow(enabled); };
    PnlMain->cbClockPaused->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
        FPages->Options.ClockPaused = PnlMain->cbClockPaused->GetValue();
        e.Skip();
    });

    FormCollect = new TFormCollect(tsCollect, *FCollectAreas, *FCollectData);
    auto* collectSizer = new wxBoxSizer(wxVERTICAL);
    collectSizer->Add(FormCollect, 1, wxEXPAND);
    tsCollect->SetSizer(collectSizer);
    FormCollect->EnableMainWindowHook = [this](bool enabled) { EnableWindow(enabled); };

    FPages->Attach(&PnlMain->Logic(), &FormCollect->Logic());
    FPages->ShowMessage = [this](const std::string& text) { ShowMessage(text); };
    FPages->OnHintsChanged = [this](bool show) {
        wxToolTip::Enable(show);
        if (auto* bar = GetMenuBar(); bar && bar->FindItem(ID_miShowHints)) bar->Check(ID_miShowHints, show);
    };
    FPages->StatusChecks.StatusCheckTimer.SetEnabled(false);

    FormMaxTime = new TFormMaxTime(this, FPages->MaxTime);
    FormChangeAddress = new TFormChangeAddress(this);
    FormOptions = new TFormOptions(this);
    FPages->AskComputerAddress = [this](const std::string& current) -> std::optional<std::string> {
        FormChangeAddress->addressEdit->ChangeValue(W(current));
        FormChangeAddress->addressEdit->SelectAll();
        FormChangeAddress->CentreOnScreen();
        if (RunModal(*FormChangeAddress) != wxID_OK) return std::nullopt;
        return FormChangeAddress->GetNewAddress();
    };
    FPages->ShowSplit = [this] {
        if (ModalHook) {
            TFormSplit split(this);
            ModalHook(split);
        } else {
            ShowArraySplit(this);
        }
    };

    FTerminal = std::make_unique<TTerminalEmulatorDialog>(this);
    FTerminal->SetServerConnection(&FLogic->ServerConnection);
}

int TFormMain::RunModal(wxDialog& dialog) {
    if (ModalHook) return ModalHook(dialog);
    return dialog.ShowModal();
}

// Options: the five values in, OK copies them back and applies them.
void TFormMain::OptionsClick() {
    FormOptions->SetValues(FPages->Options);
    FormOptions->CentreOnParent();
    if (RunModal(*FormOptions) == wxID_OK) FPages->OptionsAccepted(FormOptions->Values());
}

// Terminal Emulator: the program ini file, the current logger and its
// maximum baud rate (device setting 70), over the work folder. The window
// stays beside the main window (it is not modal), so the main window can
// still be used and closed while the terminal streams; a second click
// brings it to the front.
void TFormMain::TerminalClick() {
    if (FTerminal->Showing()) {
        if (TTerminalForm* form = FTerminal->Form()) form->Raise();
        return;
    }
    FTerminal->IniFile = FLogic->InifileApp.get();
    if (const TKiroLogger* logger = FLogic->Loggers.CurrLgr()) {
        FTerminal->SetSelectedDevice(logger->Name);
        if (const TDevSettings* settings = FLogic->QelDeviceSettings.GetSettingsForDevice(logger->Name))
            FTerminal->SetBaudRate(settings->GetMaxBaudRate());
    }
    FTerminal->Execute(FLogic->WorkDir, false);
}

void TFormMain::LanguageClick(std::size_t index) {
    TStringLoader* loader = TStringLoader::Instance();
    if (!loader || index >= FLanguages.size()) return;
    const std::string error = ChangeLanguage(*loader, FLanguages[index]);
    if (!error.empty()) {
        ShowMessage(error);
    } else {
        TQelAppInfo::setLanguageID(loader->languageID());
    }
    auto* bar = GetMenuBar();
    for (std::size_t i = 0; i < FLanguages.size(); ++i)
        if (bar->FindItem(ID_miLanguageFirst + int(i)))
            bar->Check(ID_miLanguageFirst + int(i), FLanguages[i] == loader->languageName());
    // Every window of the program, not only this one: the Options window and
    // the other windows kept for the program's lifetime follow the language.
    fillApplicationForms(*loader);
    FLogic->ApplyTexts();
    ApplyHelpMenuTexts();
    ArrangeToolbar();
}

// The commands that follow the link and the collection.
void TFormMain::PageCommandsChanged() {
    if (!FPages || !PnlMain) return;
    auto* bar = GetMenuBar();
    const auto& c = FLogic->Commands;
    const auto state = FLogic->States().ConnState();
    const bool connected = state == TConnectionState::csConnected;
    const TKiroLogger* logger = FLogic->Loggers.CurrLgr();
    const int type = logger ? int(logger->DeviceType) : 0;
    bar->Enable(ID_miOptions, true);
    bar->Enable(ID_miHelp, true);
    // What a running collection or monitoring holds back follows its collect
    // events (Collect and Monitor tabs alike).
    bar->Enable(ID_miTerminal, c.terminal);
    bar->Enable(ID_miComputerAddress, c.computerAddress);
    bar->Enable(ID_miUpdateTableDefs, c.updateTableDefs);
    PnlMain->BtnSetClock->Enable(connected);
    PnlMain->IntPickClockOffset->Enable(connected);
    PnlMain->BtnSend->Enable(connected && type != 64);
    PnlMain->BtnRetrieve->Enable(connected && type != 43 && type != 64);
    PnlMain->BtnAssociate->Enable(connected);
    PnlMain->updateProgramButtons();
    // The pages: Clock/Program unless a collection runs, Monitor and Collect
    // only while a logger is linked (a page left by the link is not live).
    const auto tabs = FLogic->States().TabsEnabled();
    const bool pageOn[] = {tabs.setup, tabs.monitor, tabs.collect};
    for (std::size_t i = 0; i < 3 && i < PageControl->GetPageCount(); ++i) PageControl->GetPage(i)->Enable(pageOn[i]);
}

// The edition's tools: their paths and the about box's folders.
void TFormMain::ApplyEditionTools() {
    FPages->ResolveToolPaths();
    FAboutPaths = FPages->AboutBoxPaths();
}

}  // namespace quorvel
