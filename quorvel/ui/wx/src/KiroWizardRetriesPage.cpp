#include "quorvel/ui/KiroWizardRetriesPage.h"

#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelInputControls.h"
#include "quorvel/ui/KiroWizardForm.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

namespace quorvel {

using kiro_wizard_view::Label;

TWizardRetriesPage::TWizardRetriesPage(TFormKiroWizard& wizard)
    : TKiroWizardPage(wizard, "Scheduled Collection Retries") {
    wxSizer* s = Box();
    Label(this, s, "Enter the primary retry interval and the number of retries.");
    Label(this, s,
          "If a scheduled data collection attempt fails, data will be collected on the primary retry "
          "interval.  When a call is successful, data collection will resume on the normal schedule.");
    // The two boxes side by side, the explanation of secondary retries below.
    auto* boxes = new wxBoxSizer(wxHORIZONTAL);
    boxes->Add(AddPrimary(), 0, wxEXPAND | wxRIGHT, 4);
    boxes->Add(AddSecondary(), 0, wxEXPAND);
    s->Add(boxes, 0, wxEXPAND | wxALL, 4);
    Label(this, s, "Check the box to enable secondary retries.  ");
    Label(this, s,
          "If enabled, once primary retries have been exhausted, Secondary Retries will be tried. If disabled, "
          "once primary retries are exhausted, the next data collection attempt will be based on the "
          "original collection interval.");
    BindRetries();
    wizard.PickPrimaryInterval = PickPrimaryInterval;
    wizard.PickSecondaryInterval = PickSecondaryInterval;
    wizard.EditPrimaryRetries = EditPrimaryRetries;
    wizard.cbSecondaryOn = cbSecondaryOn;
}

wxSizer* TWizardRetriesPage::AddPrimary() {
    auto* primary = new wxStaticBoxSizer(wxVERTICAL, this, "Primary Retries");
    wxWindow* pb = primary->GetStaticBox();
    Label(pb, primary, "Primary Retry Interval", 0);
    PickPrimaryInterval = new TQelIntervalPicker(pb, "PickPrimaryInterval", wxDefaultPosition, wxSize(212, 23));
    SetupCollectionIntervalPicker(PickPrimaryInterval->Model());
    primary->Add(PickPrimaryInterval, 0, wxLEFT, 4);
    EditPrimaryRetries = AddNumber(pb, primary, "Number of Primary Retries", "EditPrimaryRetries", 2147483647.0);
    return primary;
}

wxSizer* TWizardRetriesPage::AddSecondary() {
    auto* secondary = new wxStaticBoxSizer(wxVERTICAL, this, "Secondary Retries");
    wxWindow* sb = secondary->GetStaticBox();
    Label(sb, secondary, "Secondary Retry Interval", 0);
    PickSecondaryInterval = new TQelIntervalPicker(sb, "PickSecondaryInterval", wxDefaultPosition, wxSize(212, 23));
    SetupCollectionIntervalPicker(PickSecondaryInterval->Model());
    secondary->Add(PickSecondaryInterval, 0, wxLEFT, 4);
    cbSecondaryOn = new wxCheckBox(sb, wxID_ANY, "Secondary Retries Enabled");
    secondary->Add(cbSecondaryOn, 0, wxALL, 4);
    return secondary;
}

void TWizardRetriesPage::BindRetries() {
    TWizardControls& c = Wizard.Controls;
    PickPrimaryInterval->OnChange = [this, &c](void*) {
        c.PrimaryInterval.User(
            std::uint32_t(std::clamp<std::int64_t>(PickPrimaryInterval->Interval(), 0, 0xFFFFFFFFll)));
    };
    PickSecondaryInterval->OnChange = [this, &c](void*) {
        c.SecondaryInterval.User(
            std::uint32_t(std::clamp<std::int64_t>(PickSecondaryInterval->Interval(), 0, 0xFFFFFFFFll)));
    };
    EditPrimaryRetries->OnChange = [this, &c](void*) {
        c.PrimaryRetries.User(std::uint32_t(EditPrimaryRetries->Value()));
    };
    cbSecondaryOn->Bind(wxEVT_CHECKBOX,
                        [this, &c](wxCommandEvent&) { c.SecondaryEnabled.User(cbSecondaryOn->GetValue()); });
}

void TWizardRetriesPage::Enter() { PickPrimaryInterval->SetFocus(); }

void TWizardRetriesPage::ShowValues() {
    const TWizardControls& c = Wizard.Controls;
    SetIntervalQuiet(PickPrimaryInterval, c.PrimaryInterval.Value);
    SetIntervalQuiet(PickSecondaryInterval, c.SecondaryInterval.Value);
    SetTextQuiet(EditPrimaryRetries, std::to_string(c.PrimaryRetries.Value));
    SetCheckedQuiet(cbSecondaryOn, c.SecondaryEnabled.Value);
}

}  // namespace quorvel
