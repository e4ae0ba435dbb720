#include "quorvel/collect/FillInfoForm.h"

#include "quorvel/collect/TableFillForm.h"

#include "quorvel/client/StringLoader.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

namespace quorvel {

namespace {

const char* const kFiGroup = "FillInfoForm";

std::string FiText(const char* key, const std::string& english) { return GetTranslatedString(key, kFiGroup, english); }

}  // namespace

TFormFillInfo::TFormFillInfo(wxWindow* owner)
    : TQelForm(owner, kFiGroup, "Table Fill Times", wxSize(574, 339)),
      Model(*this, TTableFillModel::TKind::FillInfo, TranslatedFillTexts(kFiGroup)) {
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

    lvTables->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { SortBy(e.GetColumn()); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        Model.Close();
        e.Skip();
    });
}

TFormFillInfo::~TFormFillInfo() = default;

std::string TFormFillInfo::ResetFailureText(std::uint32_t code, const std::string& table) {
    return TableResetFailureText(code, table, false);
}

void TFormFillInfo::Say(const std::string& text, const std::string&) {
    if (MessageHook)
        MessageHook(text);
    else
        ShowMessageBox(text, "", 0);
}

void TFormFillInfo::Execute(TServerConnection* connection, const std::string& station) {
    SetTitle(wxString::FromUTF8(FiText("TABLEFILLTIMES", "Table Fill Times: ") + station));
    Model.Open(connection, station);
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
