#include "quorvel/ui/KiroWizardPhoneModemPage.h"

#include "quorvel/ui/KiroWizardForm.h"
#include "quorvel/ui/KiroWizardTapiLinePage.h"

#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace quorvel {

using kiro_wizard_view::Label;

TWizardPhoneModemPage::TWizardPhoneModemPage(TFormKiroWizard& wizard)
    : TKiroWizardPage(wizard, "PC Phone Modem Setup Selection") {
    wxSizer* s = Box();
    Label(this, s, "Which type of PC modem setup do you wish to use?");
    rbTapi = new wxRadioButton(this, wxID_ANY, "Use modem installed in Windows. (TAPI)", wxDefaultPosition,
                               wxDefaultSize, wxRB_GROUP);
    rbTapi->SetName("rbTapi");
    s->Add(rbTapi, 0, wxALL, 4);
    LabelTapiText = Label(this, s, "A modem previously installed in Windows will be used.");
    rbQelModem = new wxRadioButton(this, wxID_ANY, "Use modem from QEL List.");
    rbQelModem->SetName("rbQelModem");
    s->Add(rbQelModem, 0, wxALL, 4);
    Label(this, s, "The modem will be defined by Tarvell Software.");
    wizard.rbTapi = rbTapi;
    wizard.rbQelModem = rbQelModem;
    wizard.LabelTapiText = LabelTapiText;
}

void TWizardPhoneModemPage::Enter() {
    const bool lines = Wizard.FTapiLine->lbTapiLines->GetCount() > 0;
    rbTapi->Enable(lines);
    LabelTapiText->Enable(lines);
    if (!lines && rbTapi->GetValue()) rbQelModem->SetValue(true);
    (rbTapi->GetValue() ? rbTapi : rbQelModem)->SetFocus();
}

void TWizardPhoneModemPage::AddInputs(TPageInputs& in) const {
    in.TapiChosen = rbTapi->GetValue();
    in.ListModemChosen = rbQelModem->GetValue();
}

bool TWizardPhoneModemPage::TapiChosen() const { return rbTapi->GetValue(); }

void TWizardPhoneModemPage::ChooseTapi(bool tapi) {
    rbTapi->SetValue(tapi);
    rbQelModem->SetValue(!tapi);
}

}  // namespace quorvel
