#include "quorvel/ui/KiroWizardTablesPage.h"

#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/ui/KiroWizardForm.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace quorvel {

using kiro_wizard_view::Label;
using kiro_wizard_view::U;

TWizardTablesPage::TWizardTablesPage(TFormKiroWizard& wizard)
    : TKiroWizardPage(wizard, "Datalogger Table Output Files") {
    wxSizer* s = Box();
    Label(this, s,
          "For each table listed, select a file name to which data will be written, and check the box if "
          "you wish to have the table collected during scheduled collection.");
    Label(this, s,
          "Note: If table definitions are empty or out of date, you may wish to get them from the datalogger.");
    LabelTableDefsWarning = Label(this, s, "Table Definitions are out of date.");
    LabelTableDefsWarning->SetForegroundColour(*wxRED);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    lbTables = new wxCheckListBox(this, wxID_ANY, wxDefaultPosition, wxSize(160, 150));
    lbTables->SetName("lbTables");
    row->Add(lbTables, 0, wxALL, 4);
    row->Add(AddAreaFields(), 1, wxEXPAND);
    s->Add(row, 1, wxEXPAND);
    BtnGetTableDefs = new wxButton(this, wxID_ANY, "&Get Table Definitions");
    s->Add(BtnGetTableDefs, 0, wxALL, 4);
    BindTables();
    wizard.LabelTableDefsWarning = LabelTableDefsWarning;
    wizard.lbTables = lbTables;
    wizard.EditTableFile = EditTableFile;
    wizard.BtnTableFile = BtnTableFile;
    wizard.cbTableOption = cbTableOption;
    wizard.cbTableCollected = cbTableCollected;
    wizard.BtnGetTableDefs = BtnGetTableDefs;
}

wxSizer* TWizardTablesPage::AddAreaFields() {
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(new wxStaticText(this, wxID_ANY, "Output File Name"), 0, wxALL, 2);
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    EditTableFile = new wxTextCtrl(this, wxID_ANY);
    EditTableFile->SetName("EditTableFile");
    fileRow->Add(EditTableFile, 1, wxALIGN_CENTER_VERTICAL);
    BtnTableFile = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    BtnTableFile->SetName("BtnTableFile");
    fileRow->Add(BtnTableFile, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    box->Add(fileRow, 0, wxEXPAND | wxALL, 2);
    box->Add(new wxStaticText(this, wxID_ANY, "Data File Option"), 0, wxALL, 2);
    cbTableOption = new wxChoice(this, wxID_ANY);
    AppendOutputOptions(cbTableOption);
    box->Add(cbTableOption, 0, wxALL, 2);
    cbTableCollected = new wxCheckBox(this, wxID_ANY, "Table Collected During Data Collection");
    box->Add(cbTableCollected, 0, wxALL, 2);
    return box;
}

void TWizardTablesPage::BindTables() {
    TWizardAreas& areas = Wizard.Areas;
    lbTables->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { ShowSelectedArea(); });
    lbTables->Bind(wxEVT_CHECKLISTBOX, [this, &areas](wxCommandEvent& e) {
        const int n = e.GetInt();
        if (n >= 0 && std::size_t(n) < areas.Items().size())
            if (TAreaInfo* a = areas.Find(areas.Items()[std::size_t(n)].areaName)) {
                a->scheduled = lbTables->IsChecked(unsigned(n));
                a->edited = true;
            }
        ShowSelectedArea();
    });
    // A double click toggles the row's mark and the box with it.
    lbTables->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        const int n = lbTables->GetSelection();
        if (n < 0) return;
        const bool mark = !lbTables->IsChecked(unsigned(n));
        lbTables->Check(unsigned(n), mark);
        SetCheckedQuiet(cbTableCollected, mark);
        StoreSelectedArea();
    });
    EditTableFile->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { StoreSelectedArea(); });
    cbTableOption->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { StoreSelectedArea(); });
    cbTableCollected->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { StoreSelectedArea(); });
    BtnGetTableDefs->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Wizard.Connect.UpdateTableDefs(); });
    BtnTableFile->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        std::string name = U(EditTableFile->GetValue());
        if (!BrowseDataFile(name)) return;
        SetTextQuiet(EditTableFile, name);
        StoreSelectedArea();
    });
}

void TWizardTablesPage::Enter() {
    Refill();
    ShowTableDefsState();
    EditTableFile->SetFocus();
}

void TWizardTablesPage::ShowTableDefsState() {
    const std::optional<std::int64_t> state = Wizard.SyncedSession().Statistic("TableDefsState");
    LabelTableDefsWarning->Show(!state || (*state != 2 && *state != 4));
    Layout();
}

bool TWizardTablesPage::Check(bool loud, const TPageInputs& inputs) {
    const TPageCheck check = CheckPage(Index(), inputs, Wizard.SetupValues);
    if (check.FailedArea >= 0) {
        lbTables->SetSelection(check.FailedArea);
        ShowSelectedArea();
    }
    return TKiroWizardPage::Check(loud, inputs);
}

void TWizardTablesPage::Refill() {
    const wxString remembered = lbTables->GetStringSelection();
    const bool wasFirst = lbTables->GetSelection() <= 0;
    lbTables->Clear();
    for (const TAreaInfo& a : Wizard.Areas.Items()) {
        const int n = lbTables->Append(W(a.areaName));
        lbTables->Check(unsigned(n), a.scheduled);
    }
    const int again = wasFirst ? wxNOT_FOUND : lbTables->FindString(remembered, true);
    if (lbTables->GetCount() > 0) lbTables->SetSelection(again != wxNOT_FOUND ? again : 0);
    ShowSelectedArea();
}

void TWizardTablesPage::ShowSelectedArea() {
    const auto& items = Wizard.Areas.Items();
    const int n = lbTables->GetSelection();
    const TAreaInfo* a = n >= 0 && std::size_t(n) < items.size() ? &items[std::size_t(n)] : nullptr;
    FShowingArea = true;
    if (a) {
        SetTextQuiet(EditTableFile, a->OutputFileName);
        cbTableOption->SetSelection(int(std::clamp<std::uint32_t>(a->OutputOption, 1, 3)) - 1);
        SetCheckedQuiet(cbTableCollected, a->scheduled);
        lbTables->Check(unsigned(n), a->scheduled);
    }
    FShowingArea = false;
    cbTableCollected->Enable(a != nullptr);
    const bool on = a && a->scheduled;
    cbTableOption->Enable(on);
    EditTableFile->Enable(on && cbTableOption->GetSelection() != 0);
    BtnTableFile->Enable(EditTableFile->IsThisEnabled());
}

void TWizardTablesPage::StoreSelectedArea() {
    if (FShowingArea) return;
    TWizardAreas& areas = Wizard.Areas;
    const int n = lbTables->GetSelection();
    if (n < 0 || std::size_t(n) >= areas.Items().size()) return;
    TAreaInfo* a = areas.Find(areas.Items()[std::size_t(n)].areaName);
    a->OutputFileName = U(EditTableFile->GetValue());
    a->scheduled = cbTableCollected->GetValue();
    a->OutputOption = std::uint32_t(std::max(cbTableOption->GetSelection(), 0) + 1);
    a->edited = true;
    ShowSelectedArea();
}

}  // namespace quorvel
