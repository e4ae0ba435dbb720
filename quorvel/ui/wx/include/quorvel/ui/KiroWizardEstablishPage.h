// The setup wizard's page that offers the communication test (page 15).
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

class wxRadioButton;

namespace quorvel {

class TWizardEstablishPage final : public TKiroWizardPage {
public:
    explicit TWizardEstablishPage(TFormKiroWizard& wizard);
    void Enter() override;
    bool TestChosen() const;
    // The choice, taken away while the link is up.
    void EnableChoice(bool enabled);

    wxRadioButton *rbTestYes = nullptr, *rbTestNo = nullptr;
};

}  // namespace quorvel
