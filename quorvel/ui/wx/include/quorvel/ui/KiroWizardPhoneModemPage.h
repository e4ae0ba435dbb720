// The setup wizard's page of the PC's phone modem (page 4): a modem of the
// system's telephony (TAPI) or one of the modem list.
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

class wxRadioButton;

namespace quorvel {

class TWizardPhoneModemPage final : public TKiroWizardPage {
public:
    explicit TWizardPhoneModemPage(TFormKiroWizard& wizard);
    void Enter() override;
    void AddInputs(TPageInputs& in) const override;

    bool TapiChosen() const;
    void ChooseTapi(bool tapi);

    wxRadioButton *rbTapi = nullptr, *rbQelModem = nullptr;
    wxStaticText* LabelTapiText = nullptr;
};

}  // namespace quorvel
