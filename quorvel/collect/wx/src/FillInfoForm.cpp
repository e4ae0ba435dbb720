#include "quorvel/collect/FillInfoForm.h"

#include "quorvel/collect/TableFillForm.h"

#include "quorvel/client/StringLoader.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>

namespace quorvel {

namespace {

const char* const kFiFields = "DataTableName\nDataRecordSize\nDataFillDays\n";
const char* const kFiGroup = "FillInfoForm";

std::string FiText(const char* key, const std::string& english) { return GetTranslatedString(key, kFiGroup, english); }

}  // namespace

TFormFillInfo::TFormFillInfo(wxWindow* owner)
    : TQelForm(owner, kFiGroup, "Table Fill Times", wxSize(574, 339)),
      Model(TTableFillModel::TKind::FillInfo, TranslatedFillTexts(kFiGroup)) {
    auto* group = new wxStaticBox(this, wxID_ANY, "Table Information", wxDefaultPosition, wxDefaultSize, 0, "GroupBox1");
    auto* box = new wxStaticBoxSizer(group, wxVERTICAL);
    lvTables = new wxListCtrl(box->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxLC_REPORT | wxLC_HRULES | wxLC_VRULES, wxDefaultValidator, "lvTables");
    lvTables->AppendColumn("Table Name", wxLIST_FORMAT_LEFT, 230);
    lvTables->AppendColumn("# of Records", wxLIST_FORMAT_LEFT, 120);
    lvTables->AppendColumn("Table Fill Time", wxLIST_FORMAT_LEFT, 210);
    box->Add(lvTables, 1, wxEXPAND | wxALL, 2);
    auto* root = new wxBoxSizer(wxVERTICAL);
    root->Add(box, 1, wxEXPAND | wxALL, 4);
    SetSizer(root);
    TranslateTexts();
    // The group's title stands out; the list inside keeps the normal font.
    const wxFont listFont = lvTables->GetFont();
    group->SetFont(group->GetFont().Bold());
    lvTables->SetFont(listFont);
    CentreOnScreen();

    DataCollector.MaxRecs = 1;
    DataCollector.OrderOpt = TOrderOpt::RealTime;
    DataCollector.StartOpt = TStartOpt::AtNewest;
    DataCollector.ShowTemporaryTables = false;
    DataCollector.OnMapChanged = [this](void*, std::uint32_t) {
        if (!currStation.empty()) currType = DataCollector.GetStationType(currStation);
    };
    DataCollector.OnTableDefinitions = [this](void*, const std::string& s, const std::string& table, std::uint32_t) {
        if (!SameName(s, currStation)) return;
        ChooseTableInfo();
        if (!TTableFillModel::IsTableInfoLogger(currType)) {
            Model.Clear();
            AddTables();
        } else if (!collecting && SameName(table, tableInfoName)) {
            collecting = DataCollector.StartDataAdvise(currStation, tableInfoName, kFiFields);
        }
    };
    DataCollector.OnData = [this](void*, const std::string& s, const std::string& table, std::uint32_t) {
        if (!SameName(s, currStation)) {
            DataCollector.StopDataAdvise(s, table);
            return;
        }
        DataArrived(s, table);
        DataCollector.ContinueDataAdvise(s, table);
    };
    DataCollector.OnTableDeleted = [this](void*, const std::string& s, const std::string& table, std::uint32_t) {
        if (!SameName(s, currStation)) return;
        Model.RemoveTable(table);
        LoadTableInfo();
    };
    DataCollector.OnTableReset = [this](void*, const std::string& s, const std::string& table, std::uint32_t code) {
        if (currStation.empty() || !SameName(s, currStation)) return;
        const std::string text = ResetFailureText(code, table);
        if (!text.empty()) Say(text);
    };
    auto stopped = [this](void*, const std::string&, const std::string&, std::uint32_t) { collecting = false; };
    DataCollector.OnDataAdviseStopped = stopped;
    DataCollector.OnDataAdviseFailed = stopped;
    caManager.SetMonitorSettings(false);
    lvTables->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { SortBy(e.GetColumn()); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (!currStation.empty()) DataCollector.StopDataAdvise(currStation, tableInfoName);
        currStation.clear();
        e.Skip();
    });
}

TFormFillInfo::~TFormFillInfo() = default;

// A table-information logger's tables come from "DataTableInfo" when it has
// that table, else from "Status"; other loggers get per-table fill times.
void TFormFillInfo::ChooseTableInfo() {
    const auto tables = CollectorLines(DataCollector.GetTables(currStation));
    const bool info = std::any_of(tables.begin(), tables.end(),
                                  [](const std::string& t) { return SameName(t, "DataTableInfo"); });
    tableInfoName = info ? "DataTableInfo" : "Status";
}

void TFormFillInfo::AddTables() {
    for (const std::string& table : CollectorLines(DataCollector.GetTables(currStation))) {
        if (caManager.ViewPersistence(currStation, table) >= 3) continue;
        Model.AddTableInfo(table, DataCollector.GetTableOriginalSize(currStation, table),
                           DataCollector.GetTableInterval(currStation, table));
    }
    LoadTableInfo();
}

void TFormFillInfo::DataArrived(const std::string& station, const std::string& table) {
    Model.ShowStatusInfo(currType, DataCollector, station, table);
    LoadTableInfo();
}

std::string TFormFillInfo::ResetFailureText(std::uint32_t code, const std::string& table) {
    const std::string text = FiText("RESETFAILED", "Attempt to reset the table has failed for ") + table + ". ";
    switch (code) {
    case 2:
    case 5: return text;
    case 3: return text + FiText("COMMFAILED", "Datalogger communications failed");
    case 4: return text + FiText("COMMDISABLED", "Datalogger communications are disabled");
    case 6: return text + FiText("SECURITYREJECTED", "Security code rejected by the datalogger");
    default: return {};
    }
}

void TFormFillInfo::Say(const std::string& text) {
    if (MessageHook)
        MessageHook(text);
    else
        ShowMessageBox(text, "", 0);
}

void TFormFillInfo::Execute(TServerConnection* connection, const std::string& station) {
    // A fresh list: no rows, no sort column, ascending.
    Model = TTableFillModel(TTableFillModel::TKind::FillInfo, TranslatedFillTexts(kFiGroup));
    LoadTableInfo();
    currStation = station;
    SetTitle(wxString::FromUTF8(FiText("TABLEFILLTIMES", "Table Fill Times: ") + station));
    if (DataCollector.ServerConnection()) {
        currType = DataCollector.GetStationType(station);
        ChooseTableInfo();
        if (TTableFillModel::IsTableInfoLogger(currType))
            collecting = DataCollector.StartDataAdvise(currStation, tableInfoName, kFiFields);
        else
            AddTables();
    } else {
        DataCollector.SetServerConnection(connection);
        caManager.SetServerConnection(connection);
    }
    Show();
}

void TFormFillInfo::LoadTableInfo() {
    lvTables->DeleteAllItems();
    long i = 0;
    for (auto& row : Model.Rows()) {
        lvTables->InsertItem(i, wxString::FromUTF8(row.info.tableName));
        lvTables->SetItem(i, 1, wxString::FromUTF8(row.records));
        lvTables->SetItem(i, 2, wxString::FromUTF8(row.fill));
        ++i;
    }
    FitFillTimeColumn(lvTables);
}

void TFormFillInfo::SortBy(int column) {
    Model.SortBy(column);
    LoadTableInfo();
}

}  // namespace quorvel
