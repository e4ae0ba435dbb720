// The setup wizard's page of a communication test that succeeded (page 16).
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

namespace quorvel {

class TWizardSucceededPage final : public TKiroWizardPage {
public:
    explicit TWizardSucceededPage(TFormKiroWizard& wizard);
};

}  // namespace quorvel
