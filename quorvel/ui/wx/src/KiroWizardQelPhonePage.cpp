#include "quorvel/ui/KiroWizardQelPhonePage.h"

#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelInputControls.h"
#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/netmap/ModemDataBase.h"
#include "quorvel/ui/KiroWizardForm.h"
#include "quorvel/ui/KiroWizardTapiSettingsPage.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace quorvel {

using kiro_wizard_view::KeyTypesNothing;
using kiro_wizard_view::Label;
using kiro_wizard_view::U;

TWizardQelPhonePage::TWizardQelPhonePage(TFormKiroWizard& wizard)
    : TKiroWizardPage(wizard, "QEL Phone Modem Selection") {
    wxSizer* s = Box();
    Label(this, s, "Select the Modem you wish to use from the list below.");
    lbModems = new wxListBox(this, wxID_ANY);
    lbModems->SetName("lbModems");
    s->Add(lbModems, 1, wxEXPAND | wxALL, 4);
    lbModems->Bind(wxEVT_LISTBOX,
                   [this](wxCommandEvent&) { Wizard.Controls.Modem.User(U(lbModems->GetStringSelection())); });
    EditModemPhone = AddEdit(this, s, "Phone Number");
    EditModemPhone->SetName("EditModemPhone");
    PickModemExtraResp = AddPicker(this, s, "Extra Response Time", "PickModemExtraResp", false);
    Label(this, s, "If you wish to create a custom modem to add to the shown list, click \"Edit Modem Database\".");
    auto* modemButtons = new wxBoxSizer(wxHORIZONTAL);
    BtnModemDB = new wxButton(this, wxID_ANY, "Edit Modem Database");
    modemButtons->Add(BtnModemDB, 0, wxALL, 4);
    auto* voice = new wxButton(this, wxID_ANY, "&Voice Modem Help");
    modemButtons->Add(voice, 0, wxALL, 4);
    s->Add(modemButtons);
    voice->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { HelpShowContext(2013); });
    BtnModemDB->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EditModemDatabase(); });
    MirrorTapiPage(*wizard.FTapiSettings);
    wizard.lbModems = lbModems;
    wizard.EditModemPhone = EditModemPhone;
    wizard.PickModemExtraResp = PickModemExtraResp;
    wizard.BtnModemDB = BtnModemDB;
}

void TWizardQelPhonePage::EditModemDatabase() {
    if (lbModems->GetSelection() == wxNOT_FOUND) return;
    std::string modem = U(lbModems->GetStringSelection());
    TModemDataBaseDialog database;
    database.Execute(Wizard.DeviceOptions.ServerConnection(), modem, &Wizard);
    Wizard.Controls.Modem.User(modem);
    const int at = lbModems->FindString(W(modem), true);
    if (at != wxNOT_FOUND) lbModems->SetSelection(at);
}

void TWizardQelPhonePage::MirrorTapiPage(TWizardTapiSettingsPage& tapi) {
    for (wxTextCtrl* phone : {tapi.EditTapiPhone, EditModemPhone}) {
        // Of the characters only the phone number's own and Backspace, Enter,
        // Escape, Ctrl+C, Ctrl+V and Ctrl+X; keys that type nothing (arrows,
        // Home, Delete, Tab) still move and edit.
        phone->Bind(wxEVT_CHAR, [](wxKeyEvent& e) {
            if (KeyTypesNothing(e) || PhoneKeyAccepted(char32_t(e.GetUnicodeKey()))) e.Skip();
        });
        phone->Bind(wxEVT_TEXT, [this, &tapi, phone](wxCommandEvent&) {
            Wizard.Controls.UserPhoneNumber(U(phone->GetValue()));
            SetTextQuiet(phone == tapi.EditTapiPhone ? EditModemPhone : tapi.EditTapiPhone,
                         Wizard.Controls.TapiPhoneNumber.Value);
            tapi.UpdateDialString();
        });
    }
    for (TQelIntervalPicker* extra : {tapi.PickTapiExtraResp, PickModemExtraResp}) {
        extra->OnChange = [this, &tapi, extra](void*) {
            Wizard.Controls.UserModemExtraResp(std::uint32_t(extra->Interval()));
            SetIntervalQuiet(extra == tapi.PickTapiExtraResp ? PickModemExtraResp : tapi.PickTapiExtraResp,
                             extra->Interval());
        };
    }
}

void TWizardQelPhonePage::Enter() { EditModemPhone->SetFocus(); }

void TWizardQelPhonePage::ShowValues() {
    SetTextQuiet(EditModemPhone, Wizard.Controls.ModemPhoneNumber.Value);
    SetIntervalQuiet(PickModemExtraResp, Wizard.Controls.ModemExtraResp.Value);
    ShowModem();
}

void TWizardQelPhonePage::AddInputs(TPageInputs& in) const {
    in.ModemSelected = lbModems->GetSelection() != wxNOT_FOUND;
    in.ModemPhone = U(EditModemPhone->GetValue());
}

void TWizardQelPhonePage::DeviceOptionsChanged(std::uint32_t code, std::intptr_t) {
    if (code == doModemNames) SetItemsQuiet(lbModems, Wizard.DeviceOptions.ModemNames(), false);
    ShowModem();
}

void TWizardQelPhonePage::ShowModem() {
    // The selection follows the value the page holds.
    const std::string& value = Wizard.Controls.Modem.Value;
    const int at = value.empty() ? wxNOT_FOUND : lbModems->FindString(W(value), true);
    if (at != wxNOT_FOUND) lbModems->SetSelection(at);
}

}  // namespace quorvel
