#include "quorvel/ui/KiroWizardFailedPage.h"

#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/ui/KiroWizardForm.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace quorvel {

using kiro_wizard_view::Label;

TWizardFailedPage::TWizardFailedPage(TFormKiroWizard& wizard) : TKiroWizardPage(wizard, "Communication Test Failed") {
    wxSizer* s = Box();
    LabelFailure = Label(this, s, "Failed to communicate with the datalogger.");
    Label(this, s,
          "You can either attempt to communicate again, step back and check your datalogger setup, or "
          "continue in the setup process.");
    Label(this, s, "Test communication again?", 0);
    rbRetryYes = new wxRadioButton(this, wxID_ANY, "Yes", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    rbRetryNo = new wxRadioButton(this, wxID_ANY, "No");
    s->Add(rbRetryYes, 0, wxALL, 4);
    s->Add(rbRetryNo, 0, wxALL, 4);
    LabelQuindle = Label(this, s,
                         "You may wish to run the Quindle at this point to help in the debugging process.  "
                         "Click the button to start the Quindle.");
    BtnQuindle = new wxButton(this, wxID_ANY, "Run Quindle");
    s->Add(BtnQuindle, 0, wxALL, 4);
    BtnQuindle->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        Wizard.Quindle.ProgramFolder = Wizard.ProgramFolder;
        const std::string msg = Wizard.Quindle.Run();
        if (!msg.empty()) Wizard.ShowMessage(msg);
    });
    wizard.LabelFailure = LabelFailure;
    wizard.rbRetryYes = rbRetryYes;
    wizard.rbRetryNo = rbRetryNo;
    wizard.LabelQuindle = LabelQuindle;
    wizard.BtnQuindle = BtnQuindle;
}

void TWizardFailedPage::Enter() {
    LabelQuindle->Show(Wizard.IncludeQuindle);
    BtnQuindle->Show(Wizard.IncludeQuindle);
    Layout();
    (rbRetryYes->GetValue() ? rbRetryYes : rbRetryNo)->SetFocus();
}

void TWizardFailedPage::ShowFailure(const std::string& text) {
    LabelFailure->SetLabel(W(text));
    LabelFailure->Wrap(440);
    Layout();
}

bool TWizardFailedPage::RetryChosen() const { return rbRetryYes->GetValue(); }

}  // namespace quorvel
