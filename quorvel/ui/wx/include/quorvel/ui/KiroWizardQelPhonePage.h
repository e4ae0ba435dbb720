// The setup wizard's page of a phone modem of the modem list (page 7). It
// shares its phone number and extra response time with page 6.
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

class wxButton;
class wxListBox;

namespace quorvel {

class TWizardTapiSettingsPage;

class TWizardQelPhonePage final : public TKiroWizardPage {
public:
    explicit TWizardQelPhonePage(TFormKiroWizard& wizard);
    void Enter() override;
    void ShowValues() override;
    void AddInputs(TPageInputs& in) const override;
    void DeviceOptionsChanged(std::uint32_t code, std::intptr_t tag) override;

    wxListBox* lbModems = nullptr;
    wxTextCtrl* EditModemPhone = nullptr;
    TQelIntervalPicker* PickModemExtraResp = nullptr;
    wxButton* BtnModemDB = nullptr;

private:
    void EditModemDatabase();
    // Each page's phone number and extra response time show the other's.
    void MirrorTapiPage(TWizardTapiSettingsPage& tapi);
    void ShowModem();
};

}  // namespace quorvel
