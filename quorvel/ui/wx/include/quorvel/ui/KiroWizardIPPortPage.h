// The setup wizard's page of an IP link (page 8): the address and port, and
// the search of the network for loggers (UDP).
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

class wxButton;

namespace quorvel {

class TWizardIPPortPage final : public TKiroWizardPage {
public:
    explicit TWizardIPPortPage(TFormKiroWizard& wizard);
    void Enter() override;
    void ShowValues() override;
    void AddInputs(TPageInputs& in) const override;

    wxTextCtrl* EditIPAddress = nullptr;
    wxButton* BtnUDPSearch = nullptr;

private:
    // A logger found takes the address and its Trellan address.
    void RunUDPSearch();
};

}  // namespace quorvel
