#include "quorvel/ui/KiroWizardEstablishPage.h"

#include "quorvel/ui/KiroWizardForm.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>

namespace quorvel {

using kiro_wizard_view::Label;

TWizardEstablishPage::TWizardEstablishPage(TFormKiroWizard& wizard) : TKiroWizardPage(wizard, "Communication Test") {
    wxSizer* s = Box();
    Label(this, s,
          "You now have the option of testing communication with the datalogger.  This will ensure that the "
          "datalogger has been set up correctly.  The connection will be kept online so that other setup "
          "tasks can be performed (i.e., check/set clock, program send).");
    Label(this, s, "Test Communication?", 0);
    rbTestYes = new wxRadioButton(this, wxID_ANY, "Yes", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    rbTestNo = new wxRadioButton(this, wxID_ANY, "No");
    s->Add(rbTestYes, 0, wxALL, 4);
    s->Add(rbTestNo, 0, wxALL, 4);
    wizard.rbTestYes = rbTestYes;
    wizard.rbTestNo = rbTestNo;
}

void TWizardEstablishPage::Enter() { (rbTestYes->GetValue() ? rbTestYes : rbTestNo)->SetFocus(); }

bool TWizardEstablishPage::TestChosen() const { return rbTestYes->GetValue(); }

void TWizardEstablishPage::EnableChoice(bool enabled) {
    rbTestYes->Enable(enabled);
    rbTestNo->Enable(enabled);
}

}  // namespace quorvel
