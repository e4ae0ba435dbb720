#include "quorvel/ui/KiroWizardNX205Page.h"

#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelInputControls.h"
#include "quorvel/ui/KiroWizardForm.h"

#include <wx/sizer.h>

namespace quorvel {

using kiro_wizard_view::BindAddressKeys;
using kiro_wizard_view::Label;
using kiro_wizard_view::U;
using kiro_wizard_view::UNumber;

TWizardNX205Page::TWizardNX205Page(TFormKiroWizard& wizard) : TKiroWizardPage(wizard, "NX205 Settings") {
    Label(this, Box(),
          "Each NX205 Remote Modem must have a unique address.  Enter the address that was set on the NX205 "
          "Remote Modem.");
    EditNX205 = AddNumber(this, Box(), "Address", "EditNX205", 254);
    BindAddressKeys(EditNX205);
    wizard.EditNX205 = EditNX205;
}

void TWizardNX205Page::Enter() { EditNX205->SetFocus(); }

void TWizardNX205Page::ShowValues() { SetTextQuiet(EditNX205, std::to_string(Wizard.Controls.NX205Address.Value)); }

void TWizardNX205Page::ReadValues() { Wizard.Controls.NX205Address.Quiet(UNumber(EditNX205->GetValue())); }

void TWizardNX205Page::AddInputs(TPageInputs& in) const { in.NX205Address = U(EditNX205->GetValue()); }

}  // namespace quorvel
