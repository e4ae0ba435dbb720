#include "quorvel/ui/KiroWizardComPortPage.h"

#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelInputControls.h"
#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/ui/KiroWizardForm.h"
#include "quorvel/ui/QelUSBDriversForm.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace quorvel {

using kiro_wizard_view::Label;
using kiro_wizard_view::U;

TWizardComPortPage::TWizardComPortPage(TFormKiroWizard& wizard) : TKiroWizardPage(wizard, "COM Port Selection") {
    wxSizer* s = Box();
    LabelComPortText = Label(this, s, "");
    cbComPort = new wxComboBox(this, wxID_ANY);
    cbComPort->SetName("cbComPort");
    s->Add(cbComPort, 0, wxEXPAND | wxALL, 4);
    cbComPort->Bind(wxEVT_CHAR, [](wxKeyEvent& e) {
        if (!ComPortKeyDiscarded(char32_t(e.GetUnicodeKey()))) e.Skip();
    });
    cbComPort->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Wizard.Controls.ComPort.User(U(cbComPort->GetValue())); });
    cbComPort->Bind(wxEVT_COMBOBOX,
                    [this](wxCommandEvent&) { Wizard.Controls.ComPort.User(U(cbComPort->GetValue())); });
    BtnUSBDriver = NamedButton(this, "BtnUSBDriver", "Install USB Driver...", wxID_ANY);
    s->Add(BtnUSBDriver, 0, wxALL, 4);
    BtnUSBDriver->Bind(wxEVT_BUTTON, [](wxCommandEvent&) {
        TUSBDriverDialog usb;
        usb.Execute();
    });
    LabelComDelayNote = Label(this, s,
                              "You may need to have a delay before communication is attempted on the COM port.  "
                              "This will allow the PC to load the appropriate drivers. (2 to 4 seconds should "
                              "be enough)");
    PickComDelay = AddPicker(this, s, "COM Port Communication Delay", "PickComDelay", false);
    PickComDelay->OnChange = [this](void*) { Wizard.Controls.ComDelay.User(std::uint32_t(PickComDelay->Interval())); };
    wizard.LabelComPortText = LabelComPortText;
    wizard.cbComPort = cbComPort;
    wizard.BtnUSBDriver = BtnUSBDriver;
    wizard.LabelComDelayNote = LabelComDelayNote;
    wizard.PickComDelay = PickComDelay;
}

void TWizardComPortPage::Enter() {
    const TComType kind = Wizard.ChosenComType();
    const TComPortTexts texts = ComPortPageTexts(kind);
    if (auto* box = dynamic_cast<wxStaticBoxSizer*>(GetSizer())) box->GetStaticBox()->SetLabel(W(texts.Heading));
    LabelComPortText->SetLabel(W(texts.Text));
    LabelComPortText->Wrap(440);
    const bool direct = kind == TComType::ctDirect;
    LabelComDelayNote->Show(direct);
    PickComDelay->Show(direct);
    FieldLabel(PickComDelay)->Show(direct);
    Layout();
    cbComPort->SetFocus();
}

void TWizardComPortPage::ShowValues() {
    SetTextQuiet(cbComPort, Wizard.Controls.ComPort.Value);
    SetIntervalQuiet(PickComDelay, Wizard.Controls.ComDelay.Value);
}

void TWizardComPortPage::AddInputs(TPageInputs& in) const { in.ComPort = U(cbComPort->GetValue()); }

void TWizardComPortPage::DeviceOptionsChanged(std::uint32_t code, std::intptr_t) {
    if (code == doComPortNames || code == doComPortFriendlyNames)
        SetItemsQuiet(cbComPort, Wizard.DeviceOptions.ComPortFriendlyNames(), false);
}

}  // namespace quorvel
