#include "quorvel/ui/QelUSBDriversForm.h"

#include "quorvel/client/StringLoader.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

namespace quorvel {

TUSBDriverForm::TUSBDriverForm(wxWindow* owner, std::unique_ptr<TUSBDrivers> drivers)
    : TQelForm(owner, "USBDriverForm", "Install USB Driver", wxSize(496, 290)) {
    ShowMessage = [](const std::string& text) { ShowMessageBox(text, "", 0); };
    auto* top = new wxBoxSizer(wxVERTICAL);
    DriverListBox = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE,
                                  wxDefaultValidator, "DriverListBox");
    top->Add(DriverListBox, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    InstallButton = NamedButton(this, "InstallButton", "Install", wxID_ANY);
    CancelButton = NamedButton(this, "CancelButton", "Cancel", wxID_CANCEL);
    buttons->Add(InstallButton, 0, wxRIGHT, 8);
    buttons->Add(CancelButton, 0);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(top);
    InstallButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { InstallButtonClick(); });
    CancelButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CancelButtonClick(); });

    FUSBDrivers = drivers ? std::move(drivers) : std::make_unique<TUSBDrivers>();
    FUSBDrivers->OnError = [this](const std::string& text) { ShowMessage(text); };
    if (!FUSBDrivers->LoadError().empty()) CallAfter([this] { ShowMessage(FUSBDrivers->LoadError()); });
    const std::string models = FUSBDrivers->getModelList();
    for (std::size_t start = 0, end; (end = models.find('\n', start)) != std::string::npos; start = end + 1)
        DriverListBox->Append(wxString::FromUTF8(models.substr(start, end - start)));
    // No model is chosen until the user picks one (the toolkit may select
    // the first row when the list is shown).
    DriverListBox->SetSelection(wxNOT_FOUND);
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        if (e.IsShown()) DriverListBox->SetSelection(wxNOT_FOUND);
        e.Skip();
    });
}

void TUSBDriverForm::InstallButtonClick() {
    const int row = DriverListBox->GetSelection();
    if (row == wxNOT_FOUND) {
        ShowMessage(GetTranslatedString("usbNoDevicesSelected", "QelUSBDriversForm", "No driver has been selected."));
        return;
    }
    FUSBDrivers->InstallDriverFor(DriverListBox->GetString(static_cast<unsigned>(row)).utf8_string());
    Finish(wxID_OK);
}

void TUSBDriverForm::CancelButtonClick() { Finish(wxID_CANCEL); }

void TUSBDriverForm::Finish(int result) {
    if (IsModal())
        EndModal(result);
    else
        Hide();
}

void TUSBDriverDialog::Execute() {
    TUSBDriverForm form(nullptr);
    form.ShowModal();
}

}  // namespace quorvel
