// The setup wizard's page of a communication test that failed (page 17):
// the reason, the choice of another try and the Quindle.
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

class wxButton;
class wxRadioButton;

namespace quorvel {

class TWizardFailedPage final : public TKiroWizardPage {
public:
    explicit TWizardFailedPage(TFormKiroWizard& wizard);
    void Enter() override;
    void ShowFailure(const std::string& text);
    bool RetryChosen() const;

    wxStaticText* LabelFailure = nullptr;
    wxRadioButton *rbRetryYes = nullptr, *rbRetryNo = nullptr;
    wxStaticText* LabelQuindle = nullptr;
    wxButton* BtnQuindle = nullptr;
};

}  // namespace quorvel
