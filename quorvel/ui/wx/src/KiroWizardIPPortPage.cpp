#include "quorvel/ui/KiroWizardIPPortPage.h"

#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelInputControls.h"
#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/netmap/QelUDP.h"
#include "quorvel/netmap/UDPSearchDialogForm.h"
#include "quorvel/ui/KiroWizardForm.h"
#include "quorvel/ui/KiroWizardSettingsPage.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace quorvel {

using kiro_wizard_view::Label;
using kiro_wizard_view::U;

TWizardIPPortPage::TWizardIPPortPage(TFormKiroWizard& wizard) : TKiroWizardPage(wizard, "IP Port Settings") {
    wxSizer* s = Box();
    Label(this, s,
          "Enter the IP address of the TCP/IP device (i.e., NX206) and the port number where the datalogger "
          "is connected.");
    EditIPAddress = AddEdit(this, s, "Internet IP Address");
    EditIPAddress->SetName("EditIPAddress");
    Label(this, s,
          "The address and port are entered in the format XXX.XXX.XXX.XXX:YYYY for IPv4 or "
          "[XXXX:XXXX:XXXX:XXXX:XXXX:XXXX:XXXX:XXXX]:YYYY for IPv6, where the Xs represent the IP network "
          "number and the Ys represent the port number.  If no port is specified, the default of :6785 will "
          "be used. ");
    Label(this, s,
          "Note: Leading 0s should not be entered (e.g., 123.45.6.8:6789; note that 45 was entered instead "
          "of 045, and 6 instead of 006).");
    BtnUDPSearch = NamedButton(this, "BtnUDPSearch", "UDP Search...", wxID_ANY);
    s->Add(BtnUDPSearch, 0, wxALL, 4);
    EditIPAddress->Bind(wxEVT_TEXT,
                        [this](wxCommandEvent&) { Wizard.Controls.IPAddress.User(U(EditIPAddress->GetValue())); });
    BtnUDPSearch->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RunUDPSearch(); });
    wizard.EditIPAddress = EditIPAddress;
    wizard.BtnUDPSearch = BtnUDPSearch;
}

void TWizardIPPortPage::Enter() { EditIPAddress->SetFocus(); }

void TWizardIPPortPage::ShowValues() { SetTextQuiet(EditIPAddress, Wizard.Controls.IPAddress.Value); }

void TWizardIPPortPage::AddInputs(TPageInputs& in) const { in.IPAddress = U(EditIPAddress->GetValue()); }

void TWizardIPPortPage::RunUDPSearch() {
    TUDPSearchForm search(&Wizard);
    search.SetServerConnection(&Wizard.FConnection);
    search.QelUDP().Connect();
    search.StartUDPDiscovery();
    search.IncludedDevices.reset();
    if (Wizard.FLgrType != TOvsDevType::ldiNull) search.IncludedDevices.set(std::size_t(Wizard.FLgrType));
    search.OnAddDevice = [this](const std::string&, TOvsDevType, const TUDPInfo& info) {
        const TUDPChoice choice = UDPSearchChoice(info);
        TWizardControls& c = Wizard.Controls;
        c.IPAddress.User(choice.Address);
        SetTextQuiet(EditIPAddress, choice.Address);
        if (choice.TrellanAddress) {
            c.TrellanAddress.User(std::to_string(*choice.TrellanAddress));
            Wizard.FSettingsPage->ShowTrellanAddress();
        }
    };
    Wizard.RunModal(search);
}

}  // namespace quorvel
