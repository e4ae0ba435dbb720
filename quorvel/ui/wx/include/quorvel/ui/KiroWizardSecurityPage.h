// The setup wizard's page of the logger's security (page 13): security
// code and Trellan encryption key, each shown when the logger has it.
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

namespace quorvel {

struct TSettingsFields;

class TWizardSecurityPage final : public TKiroWizardPage {
public:
    explicit TWizardSecurityPage(TFormKiroWizard& wizard);
    void Enter() override;
    void ShowValues() override;
    void ReadValues() override;
    void AddInputs(TPageInputs& in) const override;
    void ShowFields(const TSettingsFields& fields);

    TQelNumberEdit* EditSecurityCode = nullptr;
    wxTextCtrl* EditEncryptionKey = nullptr;
};

}  // namespace quorvel
