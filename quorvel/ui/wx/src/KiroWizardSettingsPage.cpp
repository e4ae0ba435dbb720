#include "quorvel/ui/KiroWizardSettingsPage.h"

#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelInputControls.h"
#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/ui/KiroWizardForm.h"
#include "quorvel/ui/KiroWizardSecurityPage.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace quorvel {

using kiro_wizard_view::Label;
using kiro_wizard_view::UNumber;

TWizardSettingsPage::TWizardSettingsPage(TFormKiroWizard& wizard) : TKiroWizardPage(wizard, "Datalogger Settings") {
    AddBaudRate();
    AddTrellanAddress();
    AddTimes();
    wizard.cbBaudRate = cbBaudRate;
    wizard.EditTrellanAddr = EditTrellanAddr;
    wizard.PickExtraResp = PickExtraResp;
    wizard.PickMaxTime = PickMaxTime;
}

void TWizardSettingsPage::AddBaudRate() {
    auto [baudRow, baudLeft] = AddFieldRow(Box());
    wxStaticText* baudLabel = Label(this, baudLeft, "Baud Rate", 0);
    cbBaudRate = new wxChoice(this, wxID_ANY);
    SetFieldLabel(cbBaudRate, baudLabel);
    cbBaudRate->SetName("cbBaudRate");
    baudLeft->Add(cbBaudRate, 0, wxLEFT, 4);
    AddFieldHelp(this, baudRow, cbBaudRate, "");
    cbBaudRate->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        Wizard.Controls.BaudRate.User(UNumber(cbBaudRate->GetStringSelection()));
    });
}

void TWizardSettingsPage::AddTrellanAddress() {
    auto [addrRow, addrLeft] = AddFieldRow(Box());
    EditTrellanAddr = AddNumber(this, addrLeft, "Trellan Address", "EditTrellanAddr", 4094);
    AddFieldHelp(
        this, addrRow, EditTrellanAddr,
        "A unique Trellan address is used to identify the datalogger in the Trellan network.  Enter the Trellan "
        "address that was set on the datalogger.  Valid range is 1-4094.  Suggested range is 1-3999.");
    EditTrellanAddr->OnChange = [this](void*) { Wizard.Controls.TrellanAddress.User(EditTrellanAddr->Text()); };
}

void TWizardSettingsPage::AddTimes() {
    auto [extraRow, extraLeft] = AddFieldRow(Box());
    PickExtraResp = AddPicker(this, extraLeft, "Extra Response Time", "PickExtraResp", false);
    PickExtraResp->OnChange = [this](void*) {
        Wizard.Controls.ExtraResponseTime.User(std::uint32_t(PickExtraResp->Interval()));
    };
    AddFieldHelp(this, extraRow, PickExtraResp,
                 "If the datalogger requires extra time to respond, enter the extra response time.");
    auto [maxRow, maxLeft] = AddFieldRow(Box());
    PickMaxTime = AddPicker(this, maxLeft, "Max Time On-Line", "PickMaxTime", true);
    PickMaxTime->OnChange = [this](void*) {
        Wizard.Controls.MaxTimeOnline.User(std::uint32_t(PickMaxTime->Interval()));
    };
    AddFieldHelp(this, maxRow, PickMaxTime,
                 "Because some links are costly, it may be desired to have the connection closed automatically.  Enter "
                 "the maximum time for a connection to stay online.  0 means stay online until the user disconnects.");
}

void TWizardSettingsPage::Enter() {
    const TSettingsFields f = SettingsFieldsShown(Wizard.Controls.SupportedSettingIds, Wizard.IncludeMaxTimeOnline);
    FieldHelp(cbBaudRate)->SetLabel(W(BaudRateHelpText(Wizard.FLgrType)));
    FieldHelp(cbBaudRate)->Wrap(250);
    ShowField(cbBaudRate, f.BaudRate);
    ShowField(EditTrellanAddr, f.Address);
    ShowField(PickExtraResp, f.ExtraResponse);
    ShowField(PickMaxTime, f.MaxTimeOnline);
    Wizard.FSecurity->ShowFields(f);
    Layout();
    Wizard.FSecurity->Layout();
    FocusTopmost({cbBaudRate, EditTrellanAddr, PickExtraResp, PickMaxTime});
}

void TWizardSettingsPage::ShowValues() {
    const TWizardControls& c = Wizard.Controls;
    cbBaudRate->Clear();
    for (const std::string& t : BaudRateTexts(c.AllowedBauds)) cbBaudRate->Append(W(t));
    const int baud = BaudRateIndex(c.BaudRate.Value, c.AllowedBauds);
    if (baud >= 0) cbBaudRate->SetSelection(baud);
    ShowTrellanAddress();
    SetIntervalQuiet(PickExtraResp, c.ExtraResponseTime.Value);
    SetIntervalQuiet(PickMaxTime, c.MaxTimeOnline.Value);
}

void TWizardSettingsPage::ShowTrellanAddress() { SetTextQuiet(EditTrellanAddr, Wizard.Controls.TrellanAddress.Value); }

void TWizardSettingsPage::AddInputs(TPageInputs& in) const {
    in.AddressShown = SettingsFieldsShown(Wizard.Controls.SupportedSettingIds, Wizard.IncludeMaxTimeOnline).Address;
    in.TrellanAddress = kiro_wizard_view::U(EditTrellanAddr->GetValue());
}

}  // namespace quorvel
