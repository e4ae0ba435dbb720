// The setup wizard's page of the system's telephony modems (page 5).
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

class wxListBox;

namespace quorvel {

class TWizardTapiLinePage final : public TKiroWizardPage {
public:
    explicit TWizardTapiLinePage(TFormKiroWizard& wizard);
    void Enter() override;
    void ShowValues() override;
    void AddInputs(TPageInputs& in) const override;
    void DeviceOptionsChanged(std::uint32_t code, std::intptr_t tag) override;
    std::string Line() const;

    wxListBox* lbTapiLines = nullptr;
};

}  // namespace quorvel
