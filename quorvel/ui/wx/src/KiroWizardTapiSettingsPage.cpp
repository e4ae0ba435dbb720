#include "quorvel/ui/KiroWizardTapiSettingsPage.h"

#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelInputControls.h"
#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/ui/KiroWizardForm.h"
#include "quorvel/ui/KiroWizardTapiLinePage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace quorvel {

using kiro_wizard_view::Label;
using kiro_wizard_view::U;

TWizardTapiSettingsPage::TWizardTapiSettingsPage(TFormKiroWizard& wizard)
    : TKiroWizardPage(wizard, "TAPI Modem Settings") {
    wxSizer* s = Box();
    EditTapiPhone = AddEdit(this, s, "Phone Number");
    EditTapiPhone->SetName("EditTapiPhone");
    cbTapiDialing = new wxCheckBox(this, wxID_ANY, "Use Windows Dialing Properties");
    s->Add(cbTapiDialing, 0, wxALL, 4);
    // Country and area code side by side, so that the page keeps its
    // last button whole.
    auto* codes = new wxBoxSizer(wxHORIZONTAL);
    auto* country = new wxBoxSizer(wxVERTICAL);
    Label(this, country, "Country Code", 0);
    cbCountry = new wxChoice(this, wxID_ANY);
    country->Add(cbCountry, 0, wxLEFT, 4);
    codes->Add(country, 0);
    auto* area = new wxBoxSizer(wxVERTICAL);
    EditAreaCode = AddEdit(this, area, "Area Code");
    codes->Add(area, 1);
    s->Add(codes, 0, wxEXPAND);
    EditDialString = AddEdit(this, s, "Dial String: (Exact String to be Dialed)");
    EditDialString->SetEditable(false);
    PickTapiExtraResp = AddPicker(this, s, "Extra Response Time:", "PickTapiExtraResp", false);
    Label(this, s, "If using a cell phone, you may need to enter an extra response time for the modem.");
    auto* voice = new wxButton(this, wxID_ANY, "&Voice Modem Help");
    s->Add(voice, 0, wxALL, 4);
    voice->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { HelpShowContext(2013); });
    cbTapiDialing->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        Wizard.Controls.UseTapiDialing.User(cbTapiDialing->GetValue());
        UpdateDialString();
    });
    cbCountry->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        Wizard.Controls.TapiCountry.User(U(cbCountry->GetStringSelection()));
        UpdateDialString();
    });
    EditAreaCode->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        Wizard.Controls.TapiAreaCode.User(U(EditAreaCode->GetValue()));
        UpdateDialString();
    });
    wizard.EditTapiPhone = EditTapiPhone;
    wizard.cbTapiDialing = cbTapiDialing;
    wizard.cbCountry = cbCountry;
    wizard.EditAreaCode = EditAreaCode;
    wizard.EditDialString = EditDialString;
    wizard.PickTapiExtraResp = PickTapiExtraResp;
}

void TWizardTapiSettingsPage::Enter() {
    UpdateDialString();
    EditTapiPhone->SetFocus();
}

void TWizardTapiSettingsPage::ShowValues() {
    const TWizardControls& c = Wizard.Controls;
    SetTextQuiet(EditTapiPhone, c.TapiPhoneNumber.Value);
    SetCheckedQuiet(cbTapiDialing, c.UseTapiDialing.Value);
    SetTextQuiet(EditAreaCode, c.TapiAreaCode.Value);
    SetIntervalQuiet(PickTapiExtraResp, c.TapiExtraResp.Value);
    ShowCountry();
}

void TWizardTapiSettingsPage::AddInputs(TPageInputs& in) const { in.TapiPhone = U(EditTapiPhone->GetValue()); }

void TWizardTapiSettingsPage::DeviceOptionsChanged(std::uint32_t code, std::intptr_t tag) {
    if (code == doCountries) SetItemsQuiet(cbCountry, Wizard.DeviceOptions.Countries(), false);
    if (code == doTranslatedDialString && tag) SetTextQuiet(EditDialString, *reinterpret_cast<const std::string*>(tag));
    ShowCountry();
}

void TWizardTapiSettingsPage::ShowCountry() {
    // The country follows the value the page holds.
    const std::string& value = Wizard.Controls.TapiCountry.Value;
    const int country = value.empty() ? wxNOT_FOUND : cbCountry->FindString(W(value), true);
    if (country != wxNOT_FOUND) cbCountry->SetSelection(country);
}

void TWizardTapiSettingsPage::UpdateDialString() {
    const bool dialing = cbTapiDialing->GetValue();
    cbCountry->Enable(dialing);
    EditAreaCode->Enable(dialing);
    if (!dialing) {
        SetTextQuiet(EditDialString, U(EditTapiPhone->GetValue()));
        return;
    }
    std::uint32_t country = 0;
    try {
        country = TQelDeviceOptions::parseCountryItemText(U(cbCountry->GetStringSelection())).countryCode;
    } catch (const std::exception&) {
        country = Wizard.DeviceOptions.CountryCode();
    }
    Wizard.DeviceOptions.TranslateDialingString(Wizard.FTapiLine->Line(), country, U(EditAreaCode->GetValue()),
                                                U(EditTapiPhone->GetValue()));
}

}  // namespace quorvel
