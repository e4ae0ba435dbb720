#include "quorvel/ui/KiroWizardTapiLinePage.h"

#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/ui/KiroWizardForm.h"

#include <wx/listbox.h>
#include <wx/sizer.h>

namespace quorvel {

using kiro_wizard_view::Label;
using kiro_wizard_view::U;

TWizardTapiLinePage::TWizardTapiLinePage(TFormKiroWizard& wizard) : TKiroWizardPage(wizard, "TAPI Modem Selection") {
    wxSizer* s = Box();
    Label(this, s,
          "The following is a list of phone modems installed in Windows.  Select the modem you wish to use "
          "and click Next to Continue.");
    lbTapiLines = new wxListBox(this, wxID_ANY);
    lbTapiLines->SetName("lbTapiLines");
    s->Add(lbTapiLines, 1, wxEXPAND | wxALL, 4);
    lbTapiLines->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { Wizard.Controls.TapiLine.User(Line()); });
    wizard.lbTapiLines = lbTapiLines;
}

void TWizardTapiLinePage::Enter() {
    if (lbTapiLines->GetCount() > 0 && lbTapiLines->GetSelection() == wxNOT_FOUND) {
        lbTapiLines->SetSelection(0);
        Wizard.Controls.TapiLine.Quiet(Line());
    }
    lbTapiLines->SetFocus();
}

void TWizardTapiLinePage::ShowValues() {
    // The selection follows the value the page holds.
    const std::string& value = Wizard.Controls.TapiLine.Value;
    const int at = value.empty() ? wxNOT_FOUND : lbTapiLines->FindString(W(value), true);
    if (at != wxNOT_FOUND) lbTapiLines->SetSelection(at);
}

void TWizardTapiLinePage::AddInputs(TPageInputs& in) const {
    in.TapiLineSelected = lbTapiLines->GetSelection() != wxNOT_FOUND;
}

void TWizardTapiLinePage::DeviceOptionsChanged(std::uint32_t code, std::intptr_t) {
    if (code == doTapiLines) SetItemsQuiet(lbTapiLines, Wizard.DeviceOptions.TapiLines(), false);
    ShowValues();
}

std::string TWizardTapiLinePage::Line() const { return U(lbTapiLines->GetStringSelection()); }

}  // namespace quorvel
