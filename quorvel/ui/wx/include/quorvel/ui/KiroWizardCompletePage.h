// The setup wizard's last page (page 24): setup is complete.
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

namespace quorvel {

class TWizardCompletePage final : public TKiroWizardPage {
public:
    explicit TWizardCompletePage(TFormKiroWizard& wizard);
    void Enter() override;
};

}  // namespace quorvel
