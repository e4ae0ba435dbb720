// The setup wizard's page of an NX205 remote modem (page 11): its address.
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

namespace quorvel {

class TWizardNX205Page final : public TKiroWizardPage {
public:
    explicit TWizardNX205Page(TFormKiroWizard& wizard);
    void Enter() override;
    void ShowValues() override;
    void ReadValues() override;
    void AddInputs(TPageInputs& in) const override;

    TQelNumberEdit* EditNX205 = nullptr;
};

}  // namespace quorvel
