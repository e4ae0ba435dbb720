#include "quorvel/ui/KiroWizardSchedulePage.h"

#include "quorvel/client/StringLoader.h"
#include "quorvel/frame/InputLogic.h"
#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelInputControls.h"
#include "quorvel/ui/KiroWizardForm.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace quorvel {

using kiro_wizard_view::Label;

TWizardSchedulePage::TWizardSchedulePage(TFormKiroWizard& wizard) : TKiroWizardPage(wizard, "Scheduled Collection") {
    wxSizer* s = Box();
    cbScheduleOn = new wxCheckBox(this, wxID_ANY, "Scheduled Collection Enabled");
    cbScheduleOn->SetName("cbScheduleOn");
    s->Add(cbScheduleOn, 0, wxALL, 4);
    cbScheduleOn->Bind(wxEVT_CHECKBOX,
                       [this](wxCommandEvent&) { Wizard.Controls.ScheduleOn.User(cbScheduleOn->GetValue()); });
    Label(this, s,
          "Enter the Collection Interval.  The collection interval is relative to the Base Date and Time "
          "entries. For instance, if the Base Time is set at 12:15 and the interval is set for 1 hour, data "
          "collection will be attempted  at 12:15, 1:15, etc.");
    Label(this, s,
          "Enter the base date and time.  This is when the first attempt to collect will occur.  If the base "
          "is in the past, data collection will be attempted immediately when the schedule is enabled.");
    AddWhenToCollect();
    wizard.cbScheduleOn = cbScheduleOn;
    wizard.PickScheduleInterval = PickScheduleInterval;
    wizard.PickScheduleBase = PickScheduleBase;
}

void TWizardSchedulePage::AddWhenToCollect() {
    // Captions beside their pickers, so the box fits the page.
    auto* when = new wxStaticBoxSizer(wxVERTICAL, this, "When to Collect");
    wxWindow* wb = when->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, wxSize(6, 2));
    grid->Add(new wxStaticText(wb, wxID_ANY, "Collection Interval"), 0, wxALIGN_CENTER_VERTICAL);
    PickScheduleInterval = new TQelIntervalPicker(wb, "PickScheduleInterval", wxDefaultPosition, wxSize(232, 23));
    SetupCollectionIntervalPicker(PickScheduleInterval->Model());
    grid->Add(PickScheduleInterval, 0);
    grid->Add(new wxStaticText(wb, wxID_ANY, "Base"), 0, wxALIGN_CENTER_VERTICAL);
    PickScheduleBase = new TQelMomentPicker(wb, "PickScheduleBase", wxDefaultPosition, wxSize(320, 55));
    // As high as its captions and fields need with the theme's font, so
    // that the box does not cut the fields' lower edge.
    const int baseHeight =
        LayoutMomentPicker(320, 55, PickScheduleBase->DateP->GetBestSize().y, PickScheduleBase->DateL->GetBestSize().y)
            .Height;
    PickScheduleBase->SetMinSize(wxSize(320, std::max(55, baseHeight)));
    PickScheduleBase->SetSize(PickScheduleBase->GetMinSize());
    grid->Add(PickScheduleBase, 0);
    when->Add(grid, 0, wxALL, 2);
    Box()->Add(when, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    PickScheduleInterval->OnChange = [this](void*) {
        Wizard.Controls.ScheduleInterval.User(
            std::uint32_t(std::clamp<std::int64_t>(PickScheduleInterval->Interval(), 0, 0xFFFFFFFFll)));
    };
    PickScheduleBase->OnChange = [this](void*) { Wizard.Controls.ScheduleBase.User(PickScheduleBase->QelTime()); };
}

void TWizardSchedulePage::SetCaptions() {
    PickScheduleBase->SetDateCaption(GetTranslatedString("STR_DateCaption", "KiroWizardForm", "Date"));
    PickScheduleBase->SetTimeCaption(GetTranslatedString("STR_TimeCaption", "KiroWizardForm", "Time"));
}

void TWizardSchedulePage::Enter() { cbScheduleOn->SetFocus(); }

void TWizardSchedulePage::ShowValues() {
    const TWizardControls& c = Wizard.Controls;
    SetCheckedQuiet(cbScheduleOn, c.ScheduleOn.Value);
    SetIntervalQuiet(PickScheduleInterval, c.ScheduleInterval.Value);
    if (c.ScheduleBase.Value != 0) SetMomentQuiet(PickScheduleBase, c.ScheduleBase.Value);
}

bool TWizardSchedulePage::ScheduleOn() const { return cbScheduleOn->GetValue(); }

}  // namespace quorvel
