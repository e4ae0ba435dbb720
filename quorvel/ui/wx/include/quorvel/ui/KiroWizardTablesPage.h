// The setup wizard's page of a table-based logger's output files (page
// 20): for each table its data file, the file option and whether scheduled
// collection collects it.
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxChoice;

namespace quorvel {

class TWizardTablesPage final : public TKiroWizardPage {
public:
    explicit TWizardTablesPage(TFormKiroWizard& wizard);
    void Enter() override;
    // "Table Definitions are out of date." unless the statistics say current.
    void ShowTableDefsState();
    // The area without a file name is selected, even by a silent check.
    bool Check(bool loud, const TPageInputs& inputs) override;
    // The tables of the areas, the selection kept where it can be.
    void Refill();

    wxStaticText* LabelTableDefsWarning = nullptr;
    wxCheckListBox* lbTables = nullptr;
    wxTextCtrl* EditTableFile = nullptr;
    wxButton* BtnTableFile = nullptr;  // "..."
    wxChoice* cbTableOption = nullptr;
    wxCheckBox* cbTableCollected = nullptr;
    wxButton* BtnGetTableDefs = nullptr;

private:
    wxSizer* AddAreaFields();
    void BindTables();
    void ShowSelectedArea();
    void StoreSelectedArea();
    bool FShowingArea = false;  // the area's values are being put into the controls
};

}  // namespace quorvel
