#include "quorvel/collect/TableFillForm.h"

#include "quorvel/client/StringLoader.h"
#include "quorvel/frame/QelForms.h"

#include "qel/platform/chart_wx.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace quorvel {

namespace {

const char* const kTffGroup = "TableFillForm";

std::string TffText(const char* key, const std::string& english) { return GetTranslatedString(key, kTffGroup, english); }

}  // namespace

TFormTableFill::TFormTableFill(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "TableFillForm"),
      Model(*this, TTableFillModel::TKind::TableFillView, TranslatedFillTexts(kTffGroup)) {
    Splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3DSASH);
    Splitter->SetMinimumPaneSize(60);

    auto* top = new wxPanel(Splitter);
    FTopPanel = top;
    auto* box = new wxStaticBoxSizer(wxVERTICAL, top, wxString::FromUTF8(TffText("GroupBox1.Caption", "Table Information")));
    lvTables = new wxListCtrl(box->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxLC_REPORT | wxLC_HRULES | wxLC_VRULES, wxDefaultValidator, "lvTables");
    lvTables->AppendColumn(wxString::FromUTF8(TffText("lvTables.Columns0", "Table Name")), wxLIST_FORMAT_LEFT, 200);
    lvTables->AppendColumn(wxString::FromUTF8(TffText("lvTables.Columns1", "# of Records")), wxLIST_FORMAT_LEFT, 100);
    lvTables->AppendColumn(wxString::FromUTF8(TffText("lvTables.Columns2", "Table Fill Time")), wxLIST_FORMAT_LEFT, 210);
    box->Add(lvTables, 1, wxEXPAND | wxALL, 2);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    cbSelectAll = new wxCheckBox(box->GetStaticBox(), wxID_ANY, wxString::FromUTF8(TffText("cbSelectAll.Caption", "Select All")),
                                 wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "cbSelectAll");
    btnReset = NamedButton(box->GetStaticBox(), "btnReset",
                           wxString::FromUTF8(TffText("btnReset.Caption", "Reset &Tables")), wxID_ANY);
    row->Add(cbSelectAll, 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer();
    row->Add(btnReset, 0);
    box->Add(row, 0, wxEXPAND | wxALL, 2);
    auto* topSizer = new wxBoxSizer(wxVERTICAL);
    topSizer->Add(box, 1, wxEXPAND | wxALL, 2);
    top->SetSizer(topSizer);

    auto* bottom = new wxPanel(Splitter);
    FBottomPanel = bottom;
    auto* strip = new wxPanel(bottom, wxID_ANY, wxDefaultPosition, wxSize(-1, 32));
    lblCaption = new wxStaticText(strip, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "lblCaption");
    lblCaption->SetFont(lblCaption->GetFont().Bold());
    auto* stripSizer = new wxBoxSizer(wxHORIZONTAL);
    stripSizer->Add(lblCaption, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    strip->SetSizer(stripSizer);
    TimeChart = new qel::platform::BarChartWindow(bottom, wxID_ANY, wxDefaultPosition, wxSize(-1, 160), "TimeChart");
    TimeChart->model().axis_title = TffText("LEFTTITLE", "Days");
    TimeChart->model().value_format = "#,##0.####";
    TimeChart->model().marks_visible = true;
    TimeChart->model().bottom_axis_visible = false;
    auto* bottomSizer = new wxBoxSizer(wxVERTICAL);
    bottomSizer->Add(strip, 0, wxEXPAND);
    bottomSizer->Add(TimeChart, 1, wxEXPAND);
    bottom->SetSizer(bottomSizer);

    Splitter->SplitHorizontally(top, bottom, 238);
    auto* root = new wxBoxSizer(wxVERTICAL);
    root->Add(Splitter, 1, wxEXPAND);
    SetSizer(root);

    lvTables->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { SortBy(e.GetColumn()); });
    auto checks = [this](wxListEvent&) {
        if (FLoading) return;
        ReadChecks();
        SyncSelectAll();
    };
    lvTables->Bind(wxEVT_LIST_ITEM_CHECKED, checks);
    lvTables->Bind(wxEVT_LIST_ITEM_UNCHECKED, checks);
    lvTables->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
        e.Skip();
        SyncSelectAll();
    });
    lvTables->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { SyncSelectAll(); });
    cbSelectAll->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { SelectAll(cbSelectAll->GetValue()); });
    btnReset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ResetTables(); });
    ApplyLayout();
}

TFormTableFill::~TFormTableFill() { CloseView(); }

void TFormTableFill::CloseView() { Model.Close(); }

bool TFormTableFill::Ask(const std::string& text, const std::string& caption) {
    if (AskHook) return AskHook(text, caption);
    return ShowMessageBox(text, caption, 4 | 0x20) == 6;
}

void TFormTableFill::Say(const std::string& text, const std::string& caption) {
    if (MessageHook)
        MessageHook(text, caption);
    else
        ShowMessageBox(text, caption, 0);
}

void TFormTableFill::TableReset(const std::string& station, const std::string& table) {
    if (OnTableReset) OnTableReset(this, station, table);
}

void TFormTableFill::ApplyLayout() {
    const std::int32_t currType = Model.currType;
    const bool infoLogger = TTableFillModel::IsTableInfoLogger(currType);
    cbSelectAll->Enable(AllowReset);
    btnReset->Enable(AllowReset);
    cbSelectAll->Show(FShowReset && infoLogger);
    btnReset->Show(FShowReset && (infoLogger || currType == 43));
    FLoading = true;
    lvTables->EnableCheckBoxes(FShowReset && AllowReset && infoLogger);
    LoadTableInfo();
    FLoading = false;
    if (FShowReset && !Splitter->IsSplit()) {
        FBottomPanel->Show();
        Splitter->SplitHorizontally(FTopPanel, FBottomPanel, 238);
    } else if (!FShowReset && Splitter->IsSplit()) {
        Splitter->Unsplit(FBottomPanel);
    }
    FTopPanel->Layout();
    Layout();
}

void TFormTableFill::Execute(TServerConnection* connection, const std::string& station, bool showReset) {
    FShowReset = showReset;
    cbSelectAll->SetValue(false);
    lblCaption->SetLabel(wxString::FromUTF8(TffText("TABLEFILLTIMES", "Table Fill Times: ") + station));
    TimeChart->model().clear();
    Model.Open(connection, station);
    Show();
}

void FitFillTimeColumn(wxListCtrl* list) {
    int width = 210;
    for (long r = 0; r < list->GetItemCount(); ++r)
        width = std::max(width, list->GetTextExtent(list->GetItemText(r, 2)).x + 16);
    list->SetColumnWidth(2, width);
}

void TFormTableFill::LoadTableInfo() {
    const bool loading = FLoading;
    FLoading = true;
    lvTables->DeleteAllItems();
    auto& chart = TimeChart->model();
    chart.clear();
    long i = 0;
    for (auto& row : Model.Rows()) {
        lvTables->InsertItem(i, wxString::FromUTF8(row.info.tableName));
        lvTables->SetItem(i, 1, wxString::FromUTF8(row.records));
        lvTables->SetItem(i, 2, wxString::FromUTF8(row.fill));
        if (lvTables->HasCheckBoxes()) lvTables->CheckItem(i, row.checked);
        if (row.bar) chart.add_bar(row.info.tableName, row.info.fillTime);
        ++i;
    }
    FitFillTimeColumn(lvTables);
    if (Model.AxisMax() > 0)
        chart.set_axis_range(0, Model.AxisMax());
    else
        chart.set_axis_automatic();
    TimeChart->update_view();
    FLoading = loading;
    SyncSelectAll();
}

void TFormTableFill::ReadChecks() {
    if (!lvTables->HasCheckBoxes()) return;
    for (long i = 0; i < lvTables->GetItemCount(); ++i) Model.SetChecked(std::size_t(i), lvTables->IsItemChecked(i));
}

void TFormTableFill::SyncSelectAll() { cbSelectAll->SetValue(Model.AllChecked()); }

void TFormTableFill::SelectAll(bool checked) {
    ReadChecks();
    Model.SetAllChecked(checked);
    LoadTableInfo();
}

void TFormTableFill::SortBy(int column) {
    ReadChecks();
    Model.SortBy(column);
    LoadTableInfo();
}

void TFormTableFill::ResetTables() {
    ReadChecks();
    Model.ResetTables();
}

}  // namespace quorvel
