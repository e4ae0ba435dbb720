// The setup wizard's page of an array-based logger's final storage areas
// (page 21): for each area its data file, the file option and whether
// scheduled collection collects it; the second area only for the logger
// types that have one.
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticBox;

namespace quorvel {

class TWizardFSAreasPage final : public TKiroWizardPage {
public:
    explicit TWizardFSAreasPage(TFormKiroWizard& wizard);
    void Enter() override;
    // The areas' values into the controls.
    void ShowAreas();

    wxStaticBox* FSBoxes[2] = {nullptr, nullptr};
    wxTextCtrl* EditFSFile[2] = {nullptr, nullptr};
    wxButton* BtnFSFile[2] = {nullptr, nullptr};  // "..."
    wxChoice* cbFSOption[2] = {nullptr, nullptr};
    wxCheckBox* cbFSScheduled[2] = {nullptr, nullptr};

private:
    void AddArea(int i);
    void BindArea(int i);
    void StoreAreas();
    bool FShowingArea = false;  // the areas' values are being put into the controls
};

}  // namespace quorvel
