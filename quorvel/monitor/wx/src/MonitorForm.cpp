#include "quorvel/monitor/MonitorForm.h"

#include "quorvel/frame/QelMessageDialog.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace quorvel {

namespace {

constexpr int kMonFormMaxGridHeight = 336;
enum { ID_MonAdd = wxID_HIGHEST + 700, ID_MonDelete, ID_MonViewValue };

}  // namespace

// ---- options dialog -----------------------------------------------------------------------------

TFormMonitorOptions::TFormMonitorOptions(wxWindow* owner)
    : TQelForm(owner, "FormMonitorOptions", "Monitor Data Options") {
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    auto label = [&](const char* text, const char* name) {
        grid->Add(new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, name), 0,
                  wxALIGN_CENTER_VERTICAL);
    };
    label("Decimal Places:", "Label1");
    sePrecision = new wxSpinCtrl(this, wxID_ANY, "2", wxDefaultPosition, wxSize(120, -1), wxSP_ARROW_KEYS, 0, 7, 2,
                                 "sePrecision");
    sePrecision->SetToolTip("Decimal Places Shown for Field Values");
    grid->Add(sePrecision);
    label("Update Interval:", "Label2");
    IntervalPicker = new TQelIntervalPicker(this, "IntervalPicker");
    IntervalPicker->Model().SetMinTimeUnit(tuMillisecond);
    IntervalPicker->Model().SetMaxTimeUnit(tuMinute);
    IntervalPicker->Model().SetMinInterval(0);
    IntervalPicker->Model().SetMaxInterval(3599999);
    IntervalPicker->SetToolTip("Change Update Interval");
    grid->Add(IntervalPicker);
    label("Number of Rows:", "Label3");
    seNumRows = new wxSpinCtrl(this, wxID_ANY, "15", wxDefaultPosition, wxSize(120, -1), wxSP_ARROW_KEYS, 1, 100, 15,
                               "seNumRows");
    grid->Add(seNumRows);
    label("Number of Columns:", "Label4");
    seNumCols = new wxSpinCtrl(this, wxID_ANY, "3", wxDefaultPosition, wxSize(120, -1), wxSP_ARROW_KEYS, 1, 10, 3,
                               "seNumCols");
    grid->Add(seNumCols);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    BtnOK = NamedButton(this, "BtnOK", "OK", wxID_OK);
    BtnCancel = NamedButton(this, "BtnCancel", "Cancel", wxID_CANCEL);
    buttons->Add(BtnOK, 0, wxRIGHT, 6);
    buttons->Add(BtnCancel);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 12);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    TranslateTexts();
    SetSizerAndFit(top);
    BtnOK->SetDefault();
    BtnOK->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OkClick(); });
    BtnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (IsModal()) EndModal(wxID_CANCEL); else Hide();
    });
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        if (e.IsShown()) FillControls();
        e.Skip();
    });
}

void TFormMonitorOptions::FillControls() {
    sePrecision->SetValue(Precision);
    IntervalPicker->SetInterval(UpdateInterval);
    seNumRows->SetValue(NumRows);
    seNumCols->SetValue(NumColumns);
}

void TFormMonitorOptions::OkClick() {
    Precision = sePrecision->GetValue();
    UpdateInterval = std::uint32_t(std::max<std::int64_t>(IntervalPicker->Interval(), 0));
    NumRows = seNumRows->GetValue();
    NumColumns = seNumCols->GetValue();
    if (OnOkClickEvent) OnOkClickEvent(this);
    if (IsModal()) EndModal(wxID_OK); else Hide();
}

// ---- Monitor tab ---------------------------------------------------------------------------------

TFormMonitor::TFormMonitor(wxWindow* parent, TServerConnection* connection)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "FormMonitor"),
      ViewValueDialog(this), AddDialog(this), BooleanDialog(this), FLink(FastData, CaManager) {
    FastData.MaxRecs = 1;
    FastData.OrderOpt = FastData::TOrderOpt::RealTime;
    FastData.StartOpt = FastData::TStartOpt::AtNewest;
    CaManager.SetMonitorSettings(true);
    FController = std::make_unique<TMonitorController>(FLink, static_cast<iMonitorView&>(*this));
    FLink.Bind(*FController);
    if (connection) {
        FastData.SetServerConnection(connection);
        CaManager.SetServerConnection(connection);
    }
    SetHelpContext(this, 300);

    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    auto tool = [&](const char* caption, const char* hint, const char* name) {
        auto* b = NamedButton(this, name, caption, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        if (*hint) b->SetToolTip(hint);
        bar->Add(b, 0, wxRIGHT, 6);  // apart, as a tool bar's buttons are
        return b;
    };
    BtnAdd = tool("&Add", "Add Field to View", "BtnAdd");
    BtnDelete = tool("De&lete", "Delete Selected Cells", "BtnDelete");
    BtnPortFlag = tool("Port/Fla&g", "View Ports and Flags", "BtnPortFlag");
    tbOptions = tool("Options", "", "tbOptions");
    BtnDelete->Disable();

    ScrollBox = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxHSCROLL,
                                     "ScrollBox");
    DataCells = new TDataCellsView(ScrollBox, FController->Cells);
    wxFont font(wxFontInfo(wxSize(0, 11)).FaceName("Arial"));
    DataCells->SetFont(font);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(bar, 0, wxALL, 2);
    top->Add(ScrollBox, 1, wxEXPAND);
    SetSizer(top);

    Options = new TFormMonitorOptions(this);
    Options->OnOkClickEvent = [this](void*) {
        FController->ApplyOptions(Options->Precision, Options->UpdateInterval, Options->NumRows, Options->NumColumns);
        DataCells->Relayout();
    };

    RetryMessage.DLGType = TQelMsgDlgType::mt_Warning;
    RetryMessage.Buttons = {TQelMsgDlgBtn::mb_Cancel};
    RetryMessage.BorderIcons = true;
    RetryMessage.minShowTime = 2000;
    RetryMessage.AutoEnableDisableParent = false;
    AttachTimedMessage(RetryMessage, this);
    RetryMessage.OnButtonClicked = [this](void*, int) { FController->RetryCancelled(); };
    RetryMessage.OnMessageClose = [this](void*) {
        if (EnableMainWindow) EnableMainWindow(true);
    };

    AddDialog.ServerConnection = connection;
    AddDialog.SetShowFileMark(false);
    AddDialog.SetShowRecordNum(true);
    AddDialog.SetShowTimeStamp(true);
    AddDialog.SetBoolsOnly(false);
    AddDialog.OnSelection = [this](void*, const std::string& table, const std::string& fields) {
        FController->AddSelection(table, MonitorLines(fields));
        DataCells->Refresh();
    };
    BooleanDialog.ServerConn = connection;
    BooleanDialog.SetCloneTables(true);
    BooleanDialog.SetPaused(false);
    BooleanDialog.SetConnected(false);
    BooleanDialog.ShowButton = false;
    ListDrag::SetDropTarget(DataCells, [this](const wxPoint& at) { ListDropped(at); });

    ViewValueDialog.OnValueSet = [this](void*, const std::string&, const std::string&, const std::string& v) {
        FController->ViewValueSet(v);
    };

    BtnAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddClick(); });
    BtnDelete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteClick(); });
    BtnPortFlag->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PortFlagClick(); });
    tbOptions->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OptionsClick(); });
    ScrollBox->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        ScrollBoxResize();
        e.Skip();
    });
    FController->Cells.OnSelectionChanged = [this](TDataCells*) { UpdateDeleteButton(); };
    DataCells->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_DELETE)
            DeleteClick();
        else if (e.GetKeyCode() == WXK_INSERT)
            AddClick();
        else
            e.Skip();
    });
    DataCells->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) {
        wxMenu menu;
        auto item = [](const char* name, const char* english) {
            return wxString::FromUTF8(GetTranslatedString(std::string(name) + ".Caption", "FormMonitor", english));
        };
        menu.Append(ID_MonAdd, item("miAdd", "&Add"));
        menu.Append(ID_MonDelete, item("miDelete", "&Delete"));
        menu.AppendSeparator();
        menu.Append(ID_MonViewValue, item("View1", "&View Value..."));
        const int chosen = DataCells->GetPopupMenuSelectionFromUser(menu);
        if (chosen == ID_MonAdd) AddClick();
        else if (chosen == ID_MonDelete) DeleteClick();
        else if (chosen == ID_MonViewValue) ViewValueClick();
    });
    TranslateForm(this);
    ScrollBoxResize();
}

TFormMonitor::~TFormMonitor() {
    RetryMessage.OnMessageClose = nullptr;
    RetryMessage.OnButtonClicked = nullptr;
    if (RetryMessage.Showing()) RetryMessage.CloseNow(false);
}

void TFormMonitor::ScrollBoxResize() {
    const wxSize sz = ScrollBox->GetClientSize();
    DataCells->SetSize(2, 2, std::max(sz.x - 4, 1), std::clamp(sz.y - 4, 1, kMonFormMaxGridHeight));
    FController->CellsResized();
    DataCells->Relayout();
}

void TFormMonitor::UpdateDeleteButton() {
    const TDataCells& cells = FController->Cells;
    bool any = false;
    for (std::int32_t i = 0; i < cells.CellCount() && !any; ++i) any = cells.GetDataCell(i)->Selected();
    BtnDelete->Enable(BtnAdd->IsEnabled() && any);
}

void TFormMonitor::AddClick() {
    const TMonitorController& c = *FController;
    if (c.Logger().empty()) return;
    AddDialog.Execute(c.Logger(), c.LoggerType(), this);
}

void TFormMonitor::PortFlagClick() {
    TMemIniFile* ini = FController->IniFileLgr ? FController->IniFileLgr() : nullptr;
    if (!ini || FController->Logger().empty()) return;
    BooleanDialog.Execute(FController->Logger(), ini);
}

void TFormMonitor::HidePortsFlags() {
    FPortsFlagsWasShowing = BooleanDialog.Visible();
    BooleanDialog.Hide();
}

void TFormMonitor::ShowPortsFlagsAgain() {
    if (FPortsFlagsWasShowing) BooleanDialog.Show();
    FPortsFlagsWasShowing = false;
}

void TFormMonitor::ListDropped(const wxPoint&) {
    // The selection goes from the current cell on, wherever it is dropped.
    FController->Cells.DroppedFromOutside();
    AddDialog.AcceptDrop();
    CellsChanged();
}

void TFormMonitor::DeleteClick() {
    FController->DeleteSelectedCells();
    UpdateDeleteButton();
}

void TFormMonitor::OptionsClick() {
    Options->Precision = FController->Cells.ValueDigits();
    Options->NumColumns = FController->Cells.NumCols();
    Options->NumRows = FController->Cells.NumRows();
    Options->UpdateInterval = FController->Settings.PollInterval;
    Options->CentreOnParent();
    Options->ShowModal();
}

void TFormMonitor::ViewValueClick() { FController->ViewValue(); }

void TFormMonitor::ShowMessage(const std::string& text) {
    QelMessageDlg(text, TQelMsgDlgType::mt_Custom, {TQelMsgDlgBtn::mb_OK}, this);
}

bool TFormMonitor::ConfirmYesNo(const std::string& caption, const std::string& text) {
    // MB_YESNO | MB_ICONQUESTION
    return ShowMessageBox(text, caption, 0x24) == mrYes;
}

void TFormMonitor::ShowRetryNotice(const std::string& text) {
    if (EnableMainWindow) EnableMainWindow(false);
    if (RetryMessage.Showing())
        RetryMessage.setMsgText(text);
    else
        RetryMessage.ShowMsg(text);
}

void TFormMonitor::CloseRetryNotice() {
    if (RetryMessage.Showing()) RetryMessage.CloseNow();
}

void TFormMonitor::CellsChanged() {
    DataCells->Refresh();
    UpdateDeleteButton();
}

void TFormMonitor::OpenViewValue(const std::string& table, const std::string& field, const std::string& text,
                                 bool readOnly) {
    ViewValueDialog.Execute(table, field, text, this, readOnly);
}

void TFormMonitor::EnableButtons(bool on) {
    BtnAdd->Enable(on);
    BtnPortFlag->Enable(on);
    UpdateDeleteButton();
}

}  // namespace quorvel
