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

const char* const kTffFields = "DataTableName\nDataRecordSize\nDataFillDays\n";
const char* const kTffGroup = "TableFillForm";

std::string TffText(const char* key, const std::string& english) { return GetTranslatedString(key, kTffGroup, english); }

}  // namespace

TFormTableFill::TFormTableFill(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "TableFillForm"),
      Model(TTableFillModel::TKind::TableFillView, TranslatedFillTexts(kTffGroup)) {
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

    DataCollector.MaxRecs = 1;
    DataCollector.OrderOpt = TOrderOpt::RealTime;
    DataCollector.StartOpt = TStartOpt::AtNewest;
    DataCollector.GetTableDefs = true;
    DataCollector.ShowTemporaryTables = false;
    caManager.SetMonitorSettings(false);

    DataCollector.OnMapChanged = [this](void*, std::uint32_t) {
        if (currStation.empty()) return;
        currType = DataCollector.GetStationType(currStation);
        ApplyLayout();
    };
    DataCollector.OnTableDefinitions = [this](void*, const std::string& s, const std::string& table, std::uint32_t) {
        if (currStation.empty() || !SameName(s, currStation)) return;
        if (!TTableFillModel::IsTableInfoLogger(currType)) {
            AddTableInfo(table);
            LoadTableInfo();
            return;
        }
        if (SameName(table, "DataTableInfo")) tableInfoTableName = "DataTableInfo";
        if (!collecting && SameName(table, tableInfoTableName)) StartAdvise();
    };
    DataCollector.OnData = [this](void*, const std::string& s, const std::string& table, std::uint32_t) {
        if (currStation.empty() || !SameName(s, currStation)) {
            DataCollector.StopDataAdvise(s, table);
            return;
        }
        DataArrived(s, table);
        DataCollector.ContinueDataAdvise(s, table);
    };
    DataCollector.OnTableReset = [this](void*, const std::string& s, const std::string& table, std::uint32_t code) {
        TableResetAnswer(s, table, code);
    };
    DataCollector.OnError = [this](void*, std::int32_t code, const std::string&) {
        if (code == 4)
            Say(TffText("NOACCESS", "The attempt to reset the table(s) has failed. Your security access level may "
                                    "not be sufficent."),
                TffText("CONFIRMACTION", "Confirm Action"));
    };
    DataCollector.OnTableDeleted = [this](void*, const std::string& s, const std::string& table, std::uint32_t) {
        if (currStation.empty() || !SameName(s, currStation)) return;
        Model.RemoveTable(table);
        LoadTableInfo();
    };
    DataCollector.OnDataAdviseStopped = [this](void*, const std::string&, const std::string&, std::uint32_t) {
        collecting = false;
    };
    DataCollector.OnDataAdviseFailed = [this](void*, const std::string& s, const std::string& table, std::uint32_t) {
        collecting = false;
        // An advise on "Status" that the logger refuses gives way to
        // "DataTableInfo" when that table was seen meanwhile.
        if (!currStation.empty() && SameName(s, currStation) && !SameName(table, tableInfoTableName) &&
            TTableFillModel::IsTableInfoLogger(currType))
            StartAdvise();
    };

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

void TFormTableFill::CloseView() {
    if (!currStation.empty()) DataCollector.StopDataAdvise(currStation, tableInfoTableName);
    collecting = false;
    currStation.clear();
}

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

void TFormTableFill::ApplyLayout() {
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
    Model.Clear();
    cbSelectAll->SetValue(false);
    currStation = station;
    lblCaption->SetLabel(wxString::FromUTF8(TffText("TABLEFILLTIMES", "Table Fill Times: ") + station));
    TimeChart->model().clear();
    if (DataCollector.ServerConnection()) {
        currType = DataCollector.GetStationType(station);
        ApplyLayout();
        if (TTableFillModel::IsTableInfoLogger(currType))
            StartAdvise();
        else
            AddAllTables();
    } else {
        ApplyLayout();
        DataCollector.SetServerConnection(connection);
        caManager.SetServerConnection(connection);
    }
    Show();
}

void TFormTableFill::StartAdvise() { collecting = DataCollector.StartDataAdvise(currStation, tableInfoTableName, kTffFields); }

void TFormTableFill::AddTableInfo(const std::string& table) {
    if (caManager.ViewPersistence(currStation, table) >= 3) return;
    Model.RemoveTable(table);  // a definition sent again replaces its row
    Model.AddTableInfo(table, DataCollector.GetTableOriginalSize(currStation, table),
                       DataCollector.GetTableInterval(currStation, table));
}

void TFormTableFill::AddAllTables() {
    for (const std::string& table : CollectorLines(DataCollector.GetTables(currStation))) AddTableInfo(table);
    LoadTableInfo();
}

void TFormTableFill::DataArrived(const std::string& station, const std::string& table) {
    ReadChecks();
    Model.ShowStatusInfo(currType, DataCollector, station, table);
    LoadTableInfo();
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
    const std::string caption = TffText("CONFIRMACTION", "Confirm Action");
    bool asked = false;
    for (const std::string& table : Model.CheckedTables()) {
        if (!asked) {
            asked = true;
            if (currType == 43) {
                // Loggers of this type reset all their tables together.
                if (Ask(TffText("RESET200TEXT", "This action will cause all of the data in the logger to be deleted "
                                                "and\rthe record number will be reset to 0. Are you sure you want to "
                                                "do this?"),
                        caption) &&
                    !currStation.empty())
                    DataCollector.SetVariable(currStation, tableInfoTableName, "ResetTables", "0", 8888.0f);
                return;
            }
            if (!Ask(TffText("RESETTEXT", "This action will cause all of the data in the logger for the selected "
                                          "tables to be\rdeleted and their record number will be reset to 0. Are you "
                                          "sure you want to do this?"),
                     caption))
                return;
        }
        if (currStation.empty()) return;
        DataCollector.ResetTable(currStation, table);
    }
    if (!asked) Say(TffText("SELECTTABLE", "Please select the table(s) you wish to reset."), caption);
}

void TFormTableFill::TableResetAnswer(const std::string& station, const std::string& table, std::uint32_t code) {
    if (currStation.empty() || !SameName(station, currStation)) return;
    if (code == 1) {
        if (OnTableReset) OnTableReset(this, station, table);
        return;
    }
    std::string text = TffText("RESETFAILED", "Attempt to reset the table has failed for ") + table + ". ";
    switch (code) {
    case 2:
    case 5: break;
    case 3: text += TffText("COMMFAILED", "Datalogger communications failed."); break;
    case 4: text += TffText("COMMDISABLED", "Datalogger communications are disabled."); break;
    case 6: text += TffText("SECURITYREJECTED", "Security code rejected by the datalogger."); break;
    default: return;
    }
    Say(text, "");
}

}  // namespace quorvel
