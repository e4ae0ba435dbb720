#include "quorvel/ui/KiroWizardNX213Page.h"

#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelInputControls.h"
#include "quorvel/ui/KiroWizardForm.h"

#include <wx/sizer.h>

namespace quorvel {

using kiro_wizard_view::BindAddressKeys;
using kiro_wizard_view::Label;
using kiro_wizard_view::U;
using kiro_wizard_view::UNumber;

TWizardNX213Page::TWizardNX213Page(TFormKiroWizard& wizard) : TKiroWizardPage(wizard, "NX219 Settings") {
    wxSizer* s = Box();
    Label(this, s,
          "Each NX219 network must have a unique network address.  Enter the address that was set on the "
          "remote NX219.");
    EditNX213Net = AddNumber(this, s, "Network Address", "EditNX213Net", 63);
    Label(this, s,
          "Each RF Radio must have a unique RF Radio Address.  Enter the address that was set on the remote "
          "NX219.");
    EditNX213Radio = AddNumber(this, s, "Radio Address", "EditNX213Radio", 1023);
    Label(this, s,
          "Note: If you are using the NX219 to communicate with only one datalogger, the default Network and "
          "Radio Addresses will probably work.");
    BindAddressKeys(EditNX213Net);
    BindAddressKeys(EditNX213Radio);
    wizard.EditNX213Net = EditNX213Net;
    wizard.EditNX213Radio = EditNX213Radio;
}

void TWizardNX213Page::Enter() { EditNX213Net->SetFocus(); }

void TWizardNX213Page::ShowValues() {
    SetTextQuiet(EditNX213Net, std::to_string(Wizard.Controls.NX213Network.Value));
    SetTextQuiet(EditNX213Radio, std::to_string(Wizard.Controls.NX213Radio.Value));
}

void TWizardNX213Page::ReadValues() {
    Wizard.Controls.NX213Network.Quiet(UNumber(EditNX213Net->GetValue()));
    Wizard.Controls.NX213Radio.Quiet(UNumber(EditNX213Radio->GetValue()));
}

void TWizardNX213Page::AddInputs(TPageInputs& in) const {
    in.NX213Network = U(EditNX213Net->GetValue());
    in.NX213Radio = U(EditNX213Radio->GetValue());
}

}  // namespace quorvel
