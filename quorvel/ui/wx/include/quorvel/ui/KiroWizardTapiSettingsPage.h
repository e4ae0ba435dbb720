// The setup wizard's page of a telephony modem's number and dialling
// (page 6).
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

class wxCheckBox;
class wxChoice;

namespace quorvel {

class TWizardTapiSettingsPage final : public TKiroWizardPage {
public:
    explicit TWizardTapiSettingsPage(TFormKiroWizard& wizard);
    void Enter() override;
    void ShowValues() override;
    void AddInputs(TPageInputs& in) const override;
    void DeviceOptionsChanged(std::uint32_t code, std::intptr_t tag) override;
    // The dial string of the number, translated by the server when the
    // system's dialling properties are used.
    void UpdateDialString();

    wxTextCtrl* EditTapiPhone = nullptr;
    wxCheckBox* cbTapiDialing = nullptr;
    wxChoice* cbCountry = nullptr;
    wxTextCtrl *EditAreaCode = nullptr, *EditDialString = nullptr;
    TQelIntervalPicker* PickTapiExtraResp = nullptr;

private:
    void ShowCountry();
};

}  // namespace quorvel
