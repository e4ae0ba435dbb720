// The setup wizard's page of the logger type and name (page 1): the list of
// logger types with their pictures, and the name field.
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

#include <wx/settings.h>

#include <vector>

class wxVListBox;

namespace quorvel {

class TWizardLoggerPage final : public TKiroWizardPage {
public:
    explicit TWizardLoggerPage(TFormKiroWizard& wizard);
    void Enter() override;
    void AddInputs(TPageInputs& in) const override;

    // The logger types the server supports, less the unsupported ones.
    void RebuildTypes();
    void SelectType(TOvsDevType type);
    // Enabled with the window colour, or disabled and greyed.
    // Enabled with the window colour, or with the given colour; disabled
    // greyed (inactive-border colour).
    void SetTypeListEnabled(bool enabled, wxSystemColour enabledColour = wxSYS_COLOUR_WINDOW);
    std::string Name() const;
    // The name filled in quietly; it counts as not typed by the user.
    void FillName(const std::string& name);
    // The user typed in the name field since it was last filled.
    bool NameTyped() const { return StationNameEdited; }
    // Empty, and not typed by the user.
    void ClearName();

    wxVListBox* lbLgrType = nullptr;
    wxTextCtrl* EditStationName = nullptr;

private:
    std::vector<TLoggerTypeItem> FLoggerTypes;
    bool StationNameEdited = false;
};

}  // namespace quorvel
