// The setup wizard's page of an NX219 radio link (page 10): its network
// and radio addresses.
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

namespace quorvel {

class TWizardNX213Page final : public TKiroWizardPage {
public:
    explicit TWizardNX213Page(TFormKiroWizard& wizard);
    void Enter() override;
    void ShowValues() override;
    void ReadValues() override;
    void AddInputs(TPageInputs& in) const override;

    TQelNumberEdit *EditNX213Net = nullptr, *EditNX213Radio = nullptr;
};

}  // namespace quorvel
