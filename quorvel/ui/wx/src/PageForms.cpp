#include "quorvel/ui/PageForms.h"

#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/frame/TranslatedForms.h"
#include "quorvel/frame/FrameLogic.h"
#include "quorvel/frame/QelInputControls.h"
#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelMessageDialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace quorvel {

namespace {

// A program-file filter of the logger's type ("...|" ends it) as the file dialog takes it.
wxString PfWildcard(std::string filter) {
    if (!filter.empty() && filter.back() == '|') filter.pop_back();
    return W(filter);
}

const char* const kPfFilter = "Data File (*.dat)|*.dat|CSV File (*.csv)|*.csv|Text File (*.txt)|*.txt|PRN File "
                              "(*.prn)|*.prn|All Files (*.*)|*.*";

// Opens an activity window (with gauge, closable) for an operation that
// has been asked for: a modal one after the current event, as its loop
// would hold the operation's next step back, and only while the operation
// still wants it.
void OpenActivityWindow(wxWindow* owner, TActivityDialog& dialog, const bool& wanted, bool modal,
                        const std::string& title, const std::string& action, bool toLogger) {
    auto open = [&dialog, &wanted, modal, title, action, toLogger] {
        if (wanted && !dialog.Visible()) dialog.Execute(title, action, true, toLogger, modal, true);
    };
    if (modal)
        owner->CallAfter(open);
    else
        open();
}

}  // namespace

// ---- results window ------------------------------------------------------------------

TFormDetails::TFormDetails(wxWindow* owner, TCollectResults& model)
    : TQelForm(owner, "FormDetails", "Data Collection Results", wxSize(560, 300),
               wxDEFAULT_DIALOG_STYLE | wxMAXIMIZE_BOX | wxRESIZE_BORDER),
      Model(model) {
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Summary");
    // Wide enough for the four columns' captions and their usual texts.
    lvTables = new wxListCtrl(box->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxSize(780, 160),
                              wxLC_REPORT | wxLC_HRULES | wxLC_VRULES, wxDefaultValidator, "lvTables");
    lvTables->AppendColumn("Table", wxLIST_FORMAT_LEFT, 110);
    lvTables->AppendColumn("Output File Name", wxLIST_FORMAT_LEFT, 230);
    lvTables->AppendColumn("File Output Mode", wxLIST_FORMAT_RIGHT, 170);
    lvTables->AppendColumn("Output Format", wxLIST_FORMAT_RIGHT, 260);
    box->Add(lvTables, 1, wxEXPAND | wxALL, 4);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, "Total number of values collected:"), 0,
              wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    stNumValues = new wxStaticText(box->GetStaticBox(), wxID_ANY, "0", wxDefaultPosition, wxSize(80, -1),
                                   wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE | wxBORDER_SUNKEN, "stNumValues");
    line->Add(stNumValues, 0, wxALIGN_CENTER_VERTICAL);
    box->Add(line, 0, wxALL, 4);
    // Said only when the collection was cancelled.
    stCancelled =
        new wxStaticText(box->GetStaticBox(), wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "stCancelled");
    stCancelled->Hide();
    box->Add(stCancelled, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    OKButton = NamedButton(this, "OKButton", "OK", wxID_OK);
    ViewButton = NamedButton(this, "ViewButton", "View File", wxID_ANY);
    HelpButton = NamedButton(this, "HelpButton", "Help", wxID_HELP);
    buttons->Add(OKButton, 0, wxRIGHT, 6);
    buttons->Add(ViewButton, 0, wxRIGHT, 6);
    buttons->Add(HelpButton);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(box, 1, wxEXPAND | wxALL, 8);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    OKButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(); });
    HelpButton->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { HelpShowContext(225); });
    ViewButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        for (std::size_t i = 0; i < Model.Rows.size(); ++i)
            Model.Rows[i].selected = lvTables->GetItemState(long(i), wxLIST_STATE_SELECTED) != 0;
        Model.ViewFile();
    });
    // The list's pop-up menu: "View File..." as the button.
    lvTables->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) {
        wxMenu menu;
        menu.Append(wxID_VIEW_DETAILS, "&View File...")->Enable(ViewButton->IsEnabled());
        if (lvTables->GetPopupMenuSelectionFromUser(menu) == wxID_VIEW_DETAILS) {
            wxCommandEvent e(wxEVT_BUTTON, ViewButton->GetId());
            ViewButton->GetEventHandler()->ProcessEvent(e);
        }
    });
    lvTables->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { SelectionChanged(); });
    lvTables->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
        wxCommandEvent e(wxEVT_BUTTON, ViewButton->GetId());
        ViewButton->GetEventHandler()->ProcessEvent(e);
    });
    lvTables->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) {
        Model.ColumnClick(e.GetColumn());
        FillList();
    });
    // Message-box flags are the program's own (0: OK alone), not wx's.
    if (!Model.ShowMessage) Model.ShowMessage = [](const std::string& t) { ShowMessageBox(t, "Quorvel", 0); };
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Finish(); });
    SetHelpContext(this, 225);
    TranslateTexts();
}

void TFormDetails::FillList() {
    lvTables->DeleteAllItems();
    for (std::size_t i = 0; i < Model.Rows.size(); ++i) {
        const auto& r = Model.Rows[i];
        long at = lvTables->InsertItem(long(i), W(r.table));
        lvTables->SetItem(at, 1, W(r.file));
        lvTables->SetItem(at, 2, W(r.mode));
        lvTables->SetItem(at, 3, W(r.format));
    }
}

void TFormDetails::FitColumns() {
    int total = 0;
    for (int c = 0; c < lvTables->GetColumnCount(); ++c) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        lvTables->GetColumn(c, column);
        int width = std::max(lvTables->GetColumnWidth(c), lvTables->GetTextExtent(column.GetText()).x + 24);
        for (long i = 0; i < lvTables->GetItemCount(); ++i)
            width = std::max(width, lvTables->GetTextExtent(lvTables->GetItemText(i, c)).x + 24);
        lvTables->SetColumnWidth(c, width);
        total += width;
    }
    const int extra = total + 4 - lvTables->GetClientSize().x;
    if (extra <= 0) return;
    // Wider up to most of the screen; beyond that the file name column
    // gives way (the other columns stay whole).
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    const int widest = area.width * 9 / 10;
    const int grow = std::min(extra, std::max(0, widest - GetSize().x));
    if (grow > 0) SetSize(GetSize().x + grow, GetSize().y);
    if (grow < extra) {
        constexpr int kFileColumn = 1, kNarrowest = 120;
        const int file = lvTables->GetColumnWidth(kFileColumn);
        lvTables->SetColumnWidth(kFileColumn, std::max(kNarrowest, file - (extra - grow)));
    }
}

void TFormDetails::ShowResults() {
    FillList();
    FitColumns();
    stNumValues->SetLabel(wxString::Format("%u", Model.NumValues));
    stCancelled->SetLabel(W(Model.CancelledText()));
    stCancelled->Show(Model.Cancelled);
    Layout();
    if (!Model.Rows.empty()) lvTables->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                                    wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    SelectionChanged();
    if (!IsShown()) CentreOnScreen();
    Show();
    lvTables->SetFocus();
}

void TFormDetails::SelectionChanged() {
    long row = lvTables->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    ViewButton->Enable(Model.ViewEnabled(int(row)));
}

void TFormDetails::Finish() {
    // Closing empties the list.
    Model.Clear();
    lvTables->DeleteAllItems();
    Hide();
}

// ---- collect page ----------------------------------------------------------------------

TFormCollect::TFormCollect(wxWindow* parent, TCollectAreaManager& manager, TDataCollector& collector)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "FormCollect"),
      FLogic(std::make_unique<TCollectTab>(static_cast<iCollectView&>(*this), manager, collector)) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* what = new wxStaticBoxSizer(wxVERTICAL, this, "What to Collect");
    what->GetStaticBox()->SetName("gbWhat2Coll");
    rbNewData = new wxRadioButton(what->GetStaticBox(), wxID_ANY, "New data from datalogger", wxDefaultPosition,
                                  wxDefaultSize, wxRB_GROUP, wxDefaultValidator, "rbNewData");
    rbAllData = new wxRadioButton(what->GetStaticBox(), wxID_ANY, "All data from datalogger", wxDefaultPosition,
                                  wxDefaultSize, 0, wxDefaultValidator, "rbAllData");
    rbNewData->SetToolTip("Append New Data to File");
    rbAllData->SetToolTip("Overwrite File with All Data From Datalogger");
    auto row = [&](wxRadioButton* rb, const char* label, const char* name) {
        auto* s = new wxBoxSizer(wxHORIZONTAL);
        s->Add(rb, 0, wxRIGHT, 8);
        s->Add(new wxStaticText(what->GetStaticBox(), wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, name));
        what->Add(s, 0, wxALL, 3);
    };
    row(rbNewData, "(Append to data files)", "lblNewData");
    row(rbAllData, "(Overwrite data files)", "lblAllData");
    auto* head = new wxBoxSizer(wxHORIZONTAL);
    head->Add(what, 0, wxRIGHT, 12);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    BtnChangeFile = NamedButton(this, "BtnChangeFile", "Change Table's Output File...", wxID_ANY);
    BtnChangeFile->SetToolTip("Select a New Output File for Selected Table");
    BtnCollect = NamedButton(this, "BtnCollect", "Start Data Collection", wxID_ANY);
    buttons->Add(BtnChangeFile, 0, wxEXPAND | wxBOTTOM, 6);
    buttons->Add(BtnCollect, 0, wxEXPAND);
    head->Add(buttons, 0, wxALIGN_BOTTOM);
    top->Add(head, 0, wxALL, 8);

    lvTables = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 160),
                              wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxLC_SINGLE_SEL, wxDefaultValidator, "lvTables");
    lvTables->EnableCheckBoxes(true);
    lvTables->AppendColumn(W(FLogic->ColumnCaptions[0]), wxLIST_FORMAT_LEFT, 200);
    lvTables->AppendColumn(W(FLogic->ColumnCaptions[1]), wxLIST_FORMAT_LEFT, 360);
    top->Add(lvTables, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto fsGroup = [&](int n, wxStaticBox*& box, wxCheckBox*& cb, wxTextCtrl*& edit, wxButton*& browse) {
        auto* s = new wxStaticBoxSizer(wxHORIZONTAL, this, wxEmptyString);
        box = s->GetStaticBox();
        box->SetName(wxString::Format("gbFS%d", n));
        cb = new wxCheckBox(box, wxID_ANY, wxString::Format("Final Storage Area %d", n), wxDefaultPosition,
                            wxDefaultSize, 0, wxDefaultValidator, wxString::Format("cbFS%d", n));
        cb->SetToolTip(wxString::Format("Check to collect data from Final Storage Area %d", n));
        edit = new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(320, -1), 0, wxDefaultValidator,
                              wxString::Format("EditFS%d", n));
        browse = NamedButton(box, wxString::Format("BtnBrowseFS%d", n), "...", wxID_ANY, wxDefaultPosition,
                             wxDefaultSize, wxBU_EXACTFIT);
        s->Add(cb, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
        s->Add(edit, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        s->Add(browse, 0, wxALIGN_CENTER_VERTICAL);
        top->Add(s, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
        s->Show(false);
    };
    fsGroup(1, gbFS1, cbFS1, EditFS1, BtnBrowseFS1);
    fsGroup(2, gbFS2, cbFS2, EditFS2, BtnBrowseFS2);
    ActivityText = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "ActivityText");
    top->Add(ActivityText, 0, wxEXPAND | wxALL, 8);
    SetSizer(top);

    FDetails = new TFormDetails(wxGetTopLevelParent(this), FLogic->Results);

    BtnCollect->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        ReadControls();
        FLogic->BtnCollectClick();
    });
    ActivityDialog.OnCancel = [this](void*) {
        FActivityWanted = false;
        FLogic->CancelCollection();
    };
    BtnChangeFile->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChangeFileClick(); });
    lvTables->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { ChangeFileClick(); });
    // The list's pop-up menu: "Change Table's Output File..." as the button.
    lvTables->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) {
        wxMenu menu;
        menu.Append(ID_ChangeFileName1, "Change Table's Output File...");
        const int chosen = PopupHook ? PopupHook(menu) : lvTables->GetPopupMenuSelectionFromUser(menu);
        if (chosen == ID_ChangeFileName1) ChangeFileClick();
    });
    lvTables->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { FLogic->Selected = int(e.GetIndex()); });
    lvTables->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) {
        ReadControls();
        FLogic->SortBy(e.GetColumn());
        TableListChanged();
    });
    auto checks = [this](wxListEvent&) {
        if (!FFilling) ReadControls();
    };
    // A column the user sizes keeps its width in the logger's ini file.
    lvTables->Bind(wxEVT_LIST_COL_END_DRAG, [this](wxListEvent& e) {
        e.Skip();
        CallAfter([this] { KeepColumnWidths(); });
    });
    lvTables->Bind(wxEVT_LIST_ITEM_CHECKED, checks);
    lvTables->Bind(wxEVT_LIST_ITEM_UNCHECKED, checks);
    BtnBrowseFS1->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseFS(1); });
    BtnBrowseFS2->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseFS(2); });
    TranslateForm(this);
    ControlsChanged();
}

TFormCollect::~TFormCollect() = default;

void TFormCollect::ReadControls() {
    TCollectTab& l = *FLogic;
    l.rbAllData = rbAllData->GetValue();
    for (std::size_t i = 0; i < l.Rows.size() && long(i) < lvTables->GetItemCount(); ++i)
        l.Rows[i].checked = lvTables->IsItemChecked(long(i));
    l.cbFS1 = cbFS1->GetValue();
    l.cbFS2 = cbFS2->GetValue();
    l.EditFS1 = EditFS1->GetValue().utf8_string();
    l.EditFS2 = EditFS2->GetValue().utf8_string();
}

void TFormCollect::ChangeFileClick() {
    ReadControls();
    if (!FLogic->CanChangeFile()) return;
    const TCollectRow& row = FLogic->Rows[std::size_t(FLogic->Selected)];
    const std::string title = FLogic->SelectOutputTitle(row.table);
    std::optional<std::string> file;
    if (SaveFileHook) {
        file = SaveFileHook(title, row.file);
    } else {
        wxFileDialog d(this, W(title), wxEmptyString, W(row.file), kPfFilter, wxFD_SAVE);
        if (d.ShowModal() == wxID_OK) file = WithFilterExtension(d.GetPath().utf8_string(), d.GetFilterIndex());
    }
    if (file) FLogic->ChangeFile(*file);
}

void TFormCollect::BrowseFS(int area) {
    ReadControls();
    wxTextCtrl* edit = area == 1 ? EditFS1 : EditFS2;
    const std::string title = FLogic->SelectOutputTitle(area == 1 ? "final_storage_1" : "final_storage_2");
    std::optional<std::string> file;
    if (SaveFileHook) {
        file = SaveFileHook(title, edit->GetValue().utf8_string());
    } else {
        wxFileDialog d(this, W(title), wxEmptyString, edit->GetValue(), kPfFilter, wxFD_SAVE);
        if (d.ShowModal() == wxID_OK) file = WithFilterExtension(d.GetPath().utf8_string(), d.GetFilterIndex());
    }
    if (file) FLogic->BrowseFS(area, *file);
}

void TFormCollect::ShowMessage(const std::string& text) {
    if (MessageHook) return MessageHook(text);
    wxMessageBox(W(text), "Quorvel", wxOK, this);
}

// The page's one question is whether to overwrite the data files: No is its default.
bool TFormCollect::Confirm(const std::string& text) {
    if (ConfirmHook) return ConfirmHook(text);
    return wxMessageBox(W(text), "Quorvel", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) == wxYES;
}

void TFormCollect::ControlsChanged() {
    const TCollectTab& l = *FLogic;
    const bool idle = !l.CollectingData();
    rbAllData->SetValue(l.rbAllData);
    rbNewData->SetValue(!l.rbAllData);
    rbNewData->Enable(idle);
    rbAllData->Enable(idle);
    BtnCollect->Enable(idle && l.BtnCollectEnabled);
    const bool array = l.ArrayBased();
    lvTables->Show(!array);
    BtnChangeFile->Show(!array);
    BtnChangeFile->Enable(idle);
    GetSizer()->Show(gbFS1->GetContainingSizer(), l.ShowFS1, true);
    GetSizer()->Show(gbFS2->GetContainingSizer(), l.ShowFS2, true);
    cbFS1->SetValue(l.cbFS1);
    cbFS2->SetValue(l.cbFS2);
    EditFS1->ChangeValue(W(l.EditFS1));
    EditFS2->ChangeValue(W(l.EditFS2));
    for (wxWindow* w : {static_cast<wxWindow*>(gbFS1), static_cast<wxWindow*>(gbFS2)}) w->Enable(idle);
    lvTables->Enable(idle);
    Layout();
}

void TFormCollect::KeepColumnWidths() {
    for (int i = 0; i < 2; ++i) FLogic->ColWidths[i] = lvTables->GetColumnWidth(i);
}

void TFormCollect::TableListChanged() {
    // A logger taken on: the columns get its widths, the last one fills the rest.
    if (FWidthsOf != FLogic->CurrLgr) {
        FWidthsOf = FLogic->CurrLgr;
        lvTables->SetColumnWidth(0, FLogic->ColWidths[0]);
        lvTables->SetColumnWidth(1, wxLIST_AUTOSIZE_USEHEADER);
        const int rest = lvTables->GetClientSize().x - lvTables->GetColumnWidth(0);
        lvTables->SetColumnWidth(1, std::max(lvTables->GetColumnWidth(1), rest));
        KeepColumnWidths();
    }
    FFilling = true;
    lvTables->DeleteAllItems();
    const TCollectTab& l = *FLogic;
    for (std::size_t i = 0; i < l.Rows.size(); ++i) {
        long at = lvTables->InsertItem(long(i), W(l.Rows[i].table));
        lvTables->SetItem(at, 1, W(l.Rows[i].file));
        lvTables->CheckItem(at, l.Rows[i].checked);
    }
    if (l.Selected >= 0) lvTables->SetItemState(l.Selected, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    FFilling = false;
}

// The activity window: a modal one opens once the collection's first step
// has been asked for (its loop would hold the step back), unless the
// collection ended meanwhile.
void TFormCollect::ShowActivity(const std::string& title, const std::string& action) {
    ActivityText->SetLabel(W(title + ": " + action));
    FActivityWanted = true;
    OpenActivityWindow(this, ActivityDialog, FActivityWanted, ModalActivity, title, action, false);
}

void TFormCollect::ActivityProgress(std::uint32_t stored, std::uint32_t expected, const std::string& units) {
    ActivityText->SetLabel(wxString::Format("%u / %u ", stored, expected) + W(units));
    if (ActivityDialog.Visible()) ActivityDialog.UpdateProgress(stored, expected, units);
}

void TFormCollect::CloseActivity() {
    ActivityText->SetLabel(wxEmptyString);
    FActivityWanted = false;
    if (ActivityDialog.Visible()) ActivityDialog.CloseSelf();
}

void TFormCollect::ShowRetryNotice(const std::string& text) {
    FRetryShowing = true;
    RetryNoticeText = text;
    ActivityText->SetLabel(W(text));
}

void TFormCollect::CloseRetryNotice() {
    FRetryShowing = false;
    RetryNoticeText.clear();
    EnableMainWindow(true);
}

void TFormCollect::EnableMainWindow(bool enabled) {
    if (EnableMainWindowHook) EnableMainWindowHook(enabled);
}

void TFormCollect::ShowResults() { FDetails->ShowResults(); }

void TFormCollect::TextsChanged() {
    // The page's controls under its own name ("FormCollect"), then the
    // captions the page sets itself; the results window follows.
    TranslateForm(this);
    for (int i = 0; i < 2; ++i) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        column.SetText(W(FLogic->ColumnCaptions[i]));
        lvTables->SetColumn(i, column);
    }
    TranslateForm(FDetails);
    Layout();
}

void TFormCollect::CloseResults() {
    if (FDetails->IsShown()) FDetails->Finish();
}

// ---- clock / program --------------------------------------------------------------------

TClockProgramPanel::TClockProgramPanel(wxWindow* parent, TStationTools& tools)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "PnlClockProgram"),
      FLogic(std::make_unique<TClockProgramTab>(static_cast<iClockProgramView&>(*this), tools)) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* clk = new wxStaticBoxSizer(wxVERTICAL, this, "Clocks");
    clk->GetStaticBox()->SetName("gbLgrClk");
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    auto timeText = [&](const char* name) {
        return new wxStaticText(clk->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(170, -1),
                                wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE | wxBORDER_SUNKEN, name);
    };
    StaticLgrTime = timeText("StaticLgrTime");
    StaticPCTime = timeText("StaticPCTime");
    grid->Add(new wxStaticText(clk->GetStaticBox(), wxID_ANY, "Datalogger"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(StaticLgrTime);
    grid->Add(new wxStaticText(clk->GetStaticBox(), wxID_ANY, "PC"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(StaticPCTime);
    IntPickClockOffset = new TQelIntervalPicker(clk->GetStaticBox(), "IntPickClockOffset");
    auto& m = IntPickClockOffset->Model();
    m.SetMinTimeUnit(tuMinute);
    m.SetMaxTimeUnit(tuHour);
    m.SetCurrTimeUnit(tuHour);
    m.SetMinInterval(-23LL * 3600000);
    m.SetMaxInterval(23LL * 3600000);
    m.Wrap = false;
    grid->Add(new wxStaticText(clk->GetStaticBox(), wxID_ANY, "Time Zone Offset"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(IntPickClockOffset);
    clk->Add(grid, 0, wxALL, 4);
    cbClockPaused = new wxCheckBox(clk->GetStaticBox(), wxID_ANY, "Pause Clock Update", wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, "cbClockPaused");
    BtnSetClock = NamedButton(clk->GetStaticBox(), "BtnSetClock", "Set Clock", wxID_ANY);
    auto* clkButtons = new wxBoxSizer(wxHORIZONTAL);
    clkButtons->Add(cbClockPaused, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    clkButtons->Add(BtnSetClock);
    clk->Add(clkButtons, 0, wxALL, 4);
    top->Add(clk, 0, wxEXPAND | wxALL, 12);

    auto* prog = new wxStaticBoxSizer(wxVERTICAL, this, "Datalogger Program");
    prog->GetStaticBox()->SetName("gbProg");
    prog->Add(new wxStaticText(prog->GetStaticBox(), wxID_ANY, "Current Program"), 0, wxALL, 4);
    stProgram = new wxStaticText(prog->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(260, -1),
                                 wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE | wxBORDER_SUNKEN, "stProgram");
    prog->Add(stProgram, 0, wxEXPAND | wxALL, 4);
    // Each button in a sizer of its own, so that its room above goes with it
    // when it is hidden.
    auto button = [&](const char* label, const char* name, int above) {
        auto* b = NamedButton(prog->GetStaticBox(), name, label, wxID_ANY);
        auto* row = new wxBoxSizer(wxVERTICAL);
        row->Add(b, 0, wxEXPAND | wxTOP, above);
        prog->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
        return b;
    };
    // Retrieve and Associate stand 8 pixels below the button above them.
    BtnSend = button("Send Program...", "BtnSend", 4);
    BtnRetrieve = button("Retrieve Program...", "BtnRetrieve", 8);
    BtnAssociate = button("Associate Program...", "BtnAssociate", 8);
    FProgramEnd = prog->AddSpacer(8);
    top->Add(prog, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizer(top);

    cbClockPaused->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { FLogic->SetClockPaused(cbClockPaused->GetValue()); });
    BtnSetClock->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        FLogic->ClockOffsetMs = std::int32_t(IntPickClockOffset->Interval());
        FLogic->BtnSetClockClick();
    });
    BtnSend->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { FLogic->BtnSendClick(); });
    BtnAssociate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { FLogic->BtnAssociateClick(); });
    BtnRetrieve->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { FLogic->BtnRetrieveClick(); });
    ActivityDialog.OnCancel = [this](void*) {
        FActivityWanted = false;
        FLogic->ActivityCancel();
    };
    AttachTimedMessage(RetrieveMessage, this);
    updateProgramButtons();
}

TClockProgramPanel::~TClockProgramPanel() {
    FLogic->StnClkTimer.SetEnabled(false);
    RetrieveMessage.CloseNow(false);
    ActivityDialog.OnCancel = nullptr;
}

void TClockProgramPanel::updateProgramButtons() {
    BtnAssociate->Show(TOrvaneDevice::IsArrayBased(FLogic->CurrLgrType));
    // The group ends 8 pixels below its last button and is never less than
    // two buttons high: with Send alone, a button's height more.
    int topBorder = 0, bottomBorder = 0;
    static_cast<wxStaticBox*>(BtnSend->GetParent())->GetBordersForSizer(&topBorder, &bottomBorder);
    const bool sendAlone = !BtnRetrieve->IsShown() && !BtnAssociate->IsShown();
    const int room = 8 + (sendAlone ? BtnSend->GetBestSize().y : 0) - bottomBorder;
    FProgramEnd->AssignSpacer(1, std::max(room, 0));
    Layout();
}

void TClockProgramPanel::ShowMessage(const std::string& text) {
    if (MessageHook) return MessageHook(text);
    wxMessageBox(W(text), "Quorvel", wxOK, this);
}

void TClockProgramPanel::ShowErrorHelp(const std::string& text, std::uint32_t helpContext) {
    if (MessageHook) return MessageHook(text + "\n[help " + std::to_string(helpContext) + "]");
    if (wxMessageBox(W(text), "Quorvel", wxOK | wxHELP | wxICON_ERROR, this) == wxHELP)
        TQelForm::HelpShowContext(int(helpContext));
}

// The page's questions (a collection aborted, the logger's data lost, a
// file replaced) all lose something on Yes: No is their default.
bool TClockProgramPanel::Confirm(const std::string& text) {
    if (ConfirmHook) return ConfirmHook(text);
    return wxMessageBox(W(text), "Quorvel", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) == wxYES;
}

void TClockProgramPanel::ClockOffsetChanged() {
    SetIntervalQuiet(IntPickClockOffset, FLogic->ClockOffsetMs);
    IntPickClockOffset->Refresh();
}

void TClockProgramPanel::ClocksChanged() {
    StaticLgrTime->SetLabel(W(FLogic->StaticLgrTime));
    StaticPCTime->SetLabel(W(FLogic->StaticPCTime));
}

void TClockProgramPanel::ProgramChanged() { stProgram->SetLabel(W(FLogic->stProgram)); }

std::optional<std::string> TClockProgramPanel::OpenProgramFile(const std::string& title, const std::string& fileName,
                                                               const std::string& folder) {
    if (FileHook) return FileHook(title, fileName);
    wxFileDialog d(this, W(title), W(folder), W(fileName),
                   PfWildcard(OpenDialogFilter(FLogic->CurrLgrType, true, false)), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (d.ShowModal() != wxID_OK) return std::nullopt;
    return d.GetPath().utf8_string();
}

std::optional<std::string> TClockProgramPanel::SaveProgramFile(const std::string& title, const std::string& fileName,
                                                               const std::string& folder) {
    if (FileHook) return FileHook(title, fileName);
    wxFileDialog d(this, W(title), W(folder), W(fileName),
                   PfWildcard(SaveDialogFilter(FLogic->CurrLgrType, false, false)), wxFD_SAVE);
    if (d.ShowModal() != wxID_OK) return std::nullopt;
    return d.GetPath().utf8_string();
}

// The send's activity window: "File Send", to the logger, with gauge,
// closable; a modal one opens once the send has been asked for.
void TClockProgramPanel::ShowActivity(const std::string& title, const std::string& action) {
    FActivityWanted = true;
    OpenActivityWindow(this, ActivityDialog, FActivityWanted, ModalActivity, title, action, true);
}

void TClockProgramPanel::ActivityProgress(std::uint32_t done, std::uint32_t total, const std::string& units) {
    if (ActivityDialog.Visible()) ActivityDialog.UpdateProgress(done, total, units);
}

void TClockProgramPanel::ActivityTexts(const std::string& title, const std::string& action,
                                       const std::string& progress) {
    if (!ActivityDialog.Visible()) return;
    ActivityDialog.SetTitle(title);
    ActivityDialog.SetActionText(action);
    ActivityDialog.SetProgressText(progress);
}

void TClockProgramPanel::CloseActivity() {
    FActivityWanted = false;
    if (ActivityDialog.Visible()) ActivityDialog.CloseSelf();
}

// The retrieve's wait message: at least a second, with Cancel, the main
// window disabled meanwhile (by the page); a new text replaces the old.
void TClockProgramPanel::ShowRetrieveMessage(const std::string& text) {
    if (RetrieveMessage.Showing()) {
        RetrieveMessage.setMsgText(text);
        return;
    }
    RetrieveMessage.Reset();
    RetrieveMessage.minShowTime = 1000;
    RetrieveMessage.Buttons = {TQelMsgDlgBtn::mb_Cancel};
    RetrieveMessage.OnButtonClicked = [this](void*, int) { FLogic->RetrieveCancel(); };
    RetrieveMessage.OnMessageClose = [this](void*) { FLogic->ProgRetrieveComplete(RetrieveMessage.CloseCode); };
    RetrieveMessage.ShowMsg(text);
}

void TClockProgramPanel::CloseRetrieveMessage(std::int32_t code) {
    RetrieveMessage.CloseCode = code;
    RetrieveMessage.Close();
}
void TClockProgramPanel::EnableMainWindow(bool enabled) {
    if (EnableMainWindowHook)
        EnableMainWindowHook(enabled);
    else
        Enable(enabled);
}

// ---- maximum time on-line ----------------------------------------------------------------

TFormMaxTime::TFormMaxTime(wxWindow* owner, TMaxTimeModel& model)
    : TQelForm(owner, "FormMaxTime", "Maximum Time On-Line", wxSize(360, 170), wxCAPTION), Model(model) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* lbl = new wxStaticText(this, wxID_ANY,
                                 "The maximum time limit for maintaining a connection to this station is about to "
                                 "expire.  Click the \"Reset Max Time\" button to reset this time limit.  ",
                                 wxDefaultPosition, wxDefaultSize, 0, "LblMaxTime");
    lbl->SetFont(lbl->GetFont().Bold());
    lbl->Wrap(330);
    top->Add(lbl, 0, wxALL, 8);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(new wxStaticText(this, wxID_ANY, "Seconds Remaining:", wxDefaultPosition, wxDefaultSize, 0, "lblSeconds"),
              0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    EditSeconds = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(60, -1), wxTE_READONLY,
                                 wxDefaultValidator, "EditSeconds");
    line->Add(EditSeconds);
    top->Add(line, 0, wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    BtnDisconnect = NamedButton(this, "BtnDisconnect", "&Disconnect Now", wxID_ANY);
    BtnReset = NamedButton(this, "BtnReset", "Reset Max Time", wxID_ANY);
    buttons->Add(BtnDisconnect, 0, wxRIGHT, 8);
    buttons->Add(BtnReset);
    top->Add(buttons, 0, wxALIGN_CENTER | wxALL, 8);
    SetSizerAndFit(top);
    BtnDisconnect->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Model.BtnDisconnectClick(); });
    BtnReset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Model.BtnResetClick(); });
    Model.OnChanged = [this] { Follow(); };
    TranslateTexts();
}

void TFormMaxTime::Follow() {
    EditSeconds->ChangeValue(wxString::Format("%d", Model.TimeLeft()));
    if (Model.Showing() != IsShown()) {
        if (Model.Showing()) {
            CentreOnParent();
            Show();
        } else {
            Hide();
        }
    }
}

// ---- computer address --------------------------------------------------------------------

TFormChangeAddress::TFormChangeAddress(wxWindow* owner)
    : TQelForm(owner, "FormChangeAddress", "Change Computer's Global Trellan Address", wxSize(340, 120)) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* lbl = new wxStaticText(this, wxID_ANY, "Enter a new global Trellan address for the computer");
    lbl->SetFont(lbl->GetFont().Bold());
    top->Add(lbl, 0, wxALL, 8);
    addressEdit = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(120, -1), 0,
                                 wxDefaultValidator, "addressEdit");
    top->Add(addressEdit, 0, wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, 6);
    auto* help = new wxButton(this, wxID_HELP, "Help");
    buttons->Add(help);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { HelpShowContext(460); });
    SetHelpContext(this, 460);
    TranslateTexts();
}

std::string TFormChangeAddress::GetNewAddress() const { return addressEdit->GetValue().utf8_string(); }

// ---- options -----------------------------------------------------------------------------

TFormOptions::TFormOptions(wxWindow* owner) : TQelForm(owner, "Options", "Options", wxSize(340, 230), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* status = new wxStaticBoxSizer(wxVERTICAL, this, "Automatically Check Datalogger Status");
    auto check = [](wxWindow* parent, const char* label, const char* name) {
        return new wxCheckBox(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
    };
    cbConnection = check(status->GetStaticBox(), "After Connection", "cbConnection");
    cbProgramSend = check(status->GetStaticBox(), "After Program Send", "cbProgramSend");
    cbInterval = check(status->GetStaticBox(), "On Interval", "cbInterval");
    ipStatus = new TQelIntervalPicker(status->GetStaticBox(), "ipStatus");
    auto& m = ipStatus->Model();
    m.SetMinTimeUnit(tuSecond);
    m.SetMaxTimeUnit(tuMinute);
    m.SetCurrTimeUnit(tuSecond);
    m.SetMinInterval(1000);
    m.SetMaxInterval(59LL * 60000 + 59000);
    m.Wrap = false;
    status->Add(cbConnection, 0, wxALL, 3);
    status->Add(cbProgramSend, 0, wxALL, 3);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(cbInterval, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    line->Add(ipStatus);
    status->Add(line, 0, wxALL, 3);
    top->Add(status, 0, wxEXPAND | wxALL, 8);
    auto* misc = new wxStaticBoxSizer(wxVERTICAL, this, "Miscellaneous");
    cbHints = check(misc->GetStaticBox(), "Show Hints", "cbHints");
    misc->Add(cbHints, 0, wxALL, 3);
    top->Add(misc, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, 6);
    auto* help = new wxButton(this, wxID_HELP, "Help");
    buttons->Add(help);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    cbInterval->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { IntervalClicked(); });
    help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { HelpShowContext(20); });
    SetHelpContext(this, 20);
    TranslateTexts();
}

void TFormOptions::IntervalClicked() { ipStatus->Enable(cbInterval->GetValue()); }

void TFormOptions::SetValues(const TAppOptions& o) {
    cbConnection->SetValue(o.StatusOnConnect);
    cbProgramSend->SetValue(o.StatusOnProgram);
    cbInterval->SetValue(o.StatusOnInterval);
    cbHints->SetValue(o.Hints);
    ipStatus->SetInterval(o.StatusInterval);
    IntervalClicked();
}

TAppOptions TFormOptions::Values() const {
    TAppOptions o;
    o.StatusOnConnect = cbConnection->GetValue();
    o.StatusOnProgram = cbProgramSend->GetValue();
    o.StatusOnInterval = cbInterval->GetValue();
    o.Hints = cbHints->GetValue();
    o.StatusInterval = std::uint32_t(ipStatus->Interval());
    return o;
}

}  // namespace quorvel
