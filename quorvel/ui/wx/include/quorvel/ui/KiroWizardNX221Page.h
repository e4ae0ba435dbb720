// The setup wizard's page of the RF remotes of an NX221 or NX212 link
// (page 9): their addresses in a grid, furthest from the logger first.
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

class wxButton;
class wxGrid;

namespace quorvel {

class TWizardNX221Page final : public TKiroWizardPage {
public:
    explicit TWizardNX221Page(TFormKiroWizard& wizard);
    void AddInputs(TPageInputs& in) const override;
    // The grid's headings in the current language.
    void SetCaptions();

    wxGrid* GridRF = nullptr;
    wxButton *BtnRFAdd = nullptr, *BtnRFDelete = nullptr;

private:
    void BindGrid();
    // The rows of the repeater list, the cursor on its current row.
    void ShowGrid();
};

}  // namespace quorvel
