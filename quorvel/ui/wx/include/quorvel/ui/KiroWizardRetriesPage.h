// The setup wizard's page of scheduled collection's retries (page 23):
// primary retries, and secondary retries once those are used up.
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

class wxCheckBox;

namespace quorvel {

class TWizardRetriesPage final : public TKiroWizardPage {
public:
    explicit TWizardRetriesPage(TFormKiroWizard& wizard);
    void Enter() override;
    void ShowValues() override;

    TQelIntervalPicker *PickPrimaryInterval = nullptr, *PickSecondaryInterval = nullptr;
    TQelNumberEdit* EditPrimaryRetries = nullptr;
    wxCheckBox* cbSecondaryOn = nullptr;

private:
    wxSizer* AddPrimary();
    wxSizer* AddSecondary();
    void BindRetries();
};

}  // namespace quorvel
