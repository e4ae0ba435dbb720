// The setup wizard's page of the connection type (page 2): the types the
// logger type can use and the explanation of the chosen one.
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

class wxListBox;

namespace quorvel {

class TWizardConnTypePage final : public TKiroWizardPage {
public:
    explicit TWizardConnTypePage(TFormKiroWizard& wizard);
    void Enter() override;
    void AddInputs(TPageInputs& in) const override;

    // Built afresh for the logger type, keeping the chosen type if listed.
    void Rebuild();
    void Explain();
    // The type of a connection path (the phone modem for TAPI as well).
    void Select(TComType type);
    // A type is chosen, and its text (empty for none).
    bool Chosen() const;
    std::string ChosenText() const;
    void Clear();

    wxListBox* lbConnType = nullptr;
    wxStaticText* LabelConnExplain = nullptr;
};

}  // namespace quorvel
