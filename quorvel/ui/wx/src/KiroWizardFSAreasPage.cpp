#include "quorvel/ui/KiroWizardFSAreasPage.h"

#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/ui/KiroWizardForm.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace quorvel {

using kiro_wizard_view::U;

TWizardFSAreasPage::TWizardFSAreasPage(TFormKiroWizard& wizard)
    : TKiroWizardPage(wizard, "Datalogger Final Storage Areas") {
    for (int i = 0; i < 2; ++i) {
        AddArea(i);
        BindArea(i);
        wizard.FSBoxes[i] = FSBoxes[i];
        wizard.EditFSFile[i] = EditFSFile[i];
        wizard.BtnFSFile[i] = BtnFSFile[i];
        wizard.cbFSOption[i] = cbFSOption[i];
        wizard.cbFSScheduled[i] = cbFSScheduled[i];
    }
}

void TWizardFSAreasPage::AddArea(int i) {
    const std::string n = std::to_string(i + 1);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, W("Final Storage Area " + n));
    FSBoxes[i] = box->GetStaticBox();
    auto* lead = new wxStaticText(FSBoxes[i], wxID_ANY,
                                  W("Select a file name to which data will be written when Final Storage "
                                    "Area " +
                                    n + " is collected."));
    lead->Wrap(420);
    box->Add(lead, 0, wxLEFT | wxRIGHT, 2);
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    EditFSFile[i] = new wxTextCtrl(FSBoxes[i], wxID_ANY);
    EditFSFile[i]->SetName(W("EditFSFile" + n));
    fileRow->Add(EditFSFile[i], 1, wxALIGN_CENTER_VERTICAL);
    BtnFSFile[i] = new wxButton(FSBoxes[i], wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    BtnFSFile[i]->SetName(W("BtnFSFile" + n));
    fileRow->Add(BtnFSFile[i], 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    cbFSOption[i] = new wxChoice(FSBoxes[i], wxID_ANY);
    AppendOutputOptions(cbFSOption[i]);
    cbFSScheduled[i] = new wxCheckBox(FSBoxes[i], wxID_ANY, "Enabled for Scheduled Collection");
    // Caption and control side by side, so both boxes fit the page.
    auto* fields = new wxFlexGridSizer(2, wxSize(6, 2));
    fields->AddGrowableCol(1, 1);
    fields->Add(new wxStaticText(FSBoxes[i], wxID_ANY, "Output File Name"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(fileRow, 1, wxEXPAND);
    fields->Add(new wxStaticText(FSBoxes[i], wxID_ANY, "Data File Option"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(cbFSOption[i], 0);
    fields->AddSpacer(0);
    fields->Add(cbFSScheduled[i], 0);
    box->Add(fields, 0, wxEXPAND | wxLEFT | wxRIGHT, 2);
    auto* tail = new wxStaticText(
        FSBoxes[i], wxID_ANY,
        W("If you wish to have Final Storage Area " + n + " collected during scheduled collection, check the box."));
    tail->Wrap(420);
    box->Add(tail, 0, wxLEFT | wxRIGHT, 2);
    // A gap between the boxes only: below the second one the page has no
    // pixel to spare.
    Box()->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | (i == 0 ? wxBOTTOM : 0), 4);
}

void TWizardFSAreasPage::BindArea(int i) {
    EditFSFile[i]->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { StoreAreas(); });
    cbFSOption[i]->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { StoreAreas(); });
    cbFSScheduled[i]->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { StoreAreas(); });
    BtnFSFile[i]->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) {
        std::string name = U(EditFSFile[i]->GetValue());
        if (!BrowseDataFile(name)) return;
        SetTextQuiet(EditFSFile[i], name);
        StoreAreas();
    });
}

void TWizardFSAreasPage::Enter() {
    ShowAreas();
    EditFSFile[0]->SetFocus();
}

void TWizardFSAreasPage::ShowAreas() {
    FShowingArea = true;
    for (int i = 0; i < 2; ++i) {
        const TAreaInfo* a = Wizard.Areas.Find("final_storage_" + std::to_string(i + 1));
        SetTextQuiet(EditFSFile[i], a ? a->OutputFileName : std::string());
        cbFSOption[i]->SetSelection(a ? int(std::clamp<std::uint32_t>(a->OutputOption, 1, 3)) - 1 : 0);
        SetCheckedQuiet(cbFSScheduled[i], a && a->scheduled);
    }
    FShowingArea = false;
    FSBoxes[1]->GetContainingSizer()->ShowItems(ShowsFinalStorage2(Wizard.FLgrType));
    Layout();
}

void TWizardFSAreasPage::StoreAreas() {
    if (FShowingArea) return;
    for (int i = 0; i < 2; ++i) {
        TAreaInfo* a = Wizard.Areas.Find("final_storage_" + std::to_string(i + 1));
        if (!a) continue;
        a->OutputFileName = U(EditFSFile[i]->GetValue());
        a->OutputOption = std::uint32_t(std::max(cbFSOption[i]->GetSelection(), 0) + 1);
        a->scheduled = cbFSScheduled[i]->GetValue();
        a->edited = true;
    }
}

}  // namespace quorvel
