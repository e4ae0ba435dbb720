#include "quorvel/ui/KiroWizardNX221Page.h"

#include "quorvel/client/StringLoader.h"
#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/ui/KiroWizardForm.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/sizer.h>

namespace quorvel {

using kiro_wizard_view::KeyTypesNothing;
using kiro_wizard_view::Label;
using kiro_wizard_view::U;

TWizardNX221Page::TWizardNX221Page(TFormKiroWizard& wizard) : TKiroWizardPage(wizard, "NX221 / NX212 Settings") {
    wxSizer* s = Box();
    Label(this, s,
          "Enter the addresses for each RF Remote used to communicate with the datalogger.  Valid addresses "
          "are 0 to 255.");
    Label(this, s,
          "Note: The RF Remote list is in the order of furthest from the datalogger to the closest to the "
          "datalogger.");
    GridRF = new wxGrid(this, wxID_ANY);
    GridRF->SetName("GridRF");
    GridRF->CreateGrid(1, 1);
    SetCaptions();
    GridRF->SetRowLabelSize(100);
    GridRF->SetColSize(0, 100);
    GridRF->SetDefaultRowSize(18);
    GridRF->SetColLabelSize(18);
    s->Add(GridRF, 1, wxEXPAND | wxALL, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    BtnRFAdd = new wxButton(this, wxID_ANY, "Add");
    BtnRFDelete = new wxButton(this, wxID_ANY, "Delete");
    buttons->Add(BtnRFAdd, 0, wxALL, 4);
    buttons->Add(BtnRFDelete, 0, wxALL, 4);
    s->Add(buttons);
    BindGrid();
    wizard.GridRF = GridRF;
    wizard.BtnRFAdd = BtnRFAdd;
    wizard.BtnRFDelete = BtnRFDelete;
}

void TWizardNX221Page::SetCaptions() {
    GridRF->SetCornerLabelValue(W(GetTranslatedString("STR_RFRemote", "KiroWizardForm", "RF Remote ")));
    GridRF->SetColLabelValue(0, W(GetTranslatedString("STR_RFAddress", "KiroWizardForm", "RF Address")));
}

void TWizardNX221Page::AddInputs(TPageInputs& in) const { in.Repeaters = &Wizard.Repeaters; }

void TWizardNX221Page::ShowGrid() {
    const TRepeaterGrid& repeaters = Wizard.Repeaters;
    const int rows = repeaters.RowCount();
    if (GridRF->GetNumberRows() < rows) GridRF->AppendRows(rows - GridRF->GetNumberRows());
    if (GridRF->GetNumberRows() > rows) GridRF->DeleteRows(rows, GridRF->GetNumberRows() - rows);
    for (int r = 0; r < rows; ++r) {
        GridRF->SetRowLabelValue(r, W(repeaters.Label(r)));
        GridRF->SetCellValue(r, 0, W(repeaters.Address(r)));
    }
    GridRF->SetGridCursor(repeaters.CurrentRow(), 0);
    GridRF->SetFocus();
}

void TWizardNX221Page::BindGrid() {
    TRepeaterGrid& repeaters = Wizard.Repeaters;
    BtnRFAdd->Bind(wxEVT_BUTTON, [this, &repeaters](wxCommandEvent&) {
        const std::string msg = repeaters.Add();
        if (!msg.empty()) Wizard.ShowMessage(msg);
        ShowGrid();
    });
    BtnRFDelete->Bind(wxEVT_BUTTON, [this, &repeaters](wxCommandEvent&) {
        repeaters.SetCurrentRow(GridRF->GetGridCursorRow());
        repeaters.Delete();
        ShowGrid();
    });
    // Keys in the grid and in its cell editor: digits and Backspace type;
    // Enter moves to the next row, and on the last row adds one.
    auto repeaterChar = [](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER || KeyTypesNothing(e) ||
            RepeaterKeyAccepted(char32_t(e.GetUnicodeKey())))
            e.Skip();
    };
    GridRF->Bind(wxEVT_CHAR, repeaterChar);
    GridRF->Bind(wxEVT_GRID_EDITOR_CREATED, [repeaterChar](wxGridEditorCreatedEvent& e) {
        e.GetControl()->Bind(wxEVT_CHAR, repeaterChar);
        e.Skip();
    });
    GridRF->Bind(wxEVT_KEY_DOWN, [this, &repeaters](wxKeyEvent& e) {
        if (e.GetKeyCode() != WXK_RETURN && e.GetKeyCode() != WXK_NUMPAD_ENTER) {
            e.Skip();
            return;
        }
        if (GridRF->IsCellEditControlEnabled()) {
            GridRF->SaveEditControlValue();
            GridRF->HideCellEditControl();
            GridRF->DisableCellEditControl();
        }
        const std::string msg = repeaters.EnterKey(GridRF->GetGridCursorRow());
        ShowGrid();
        if (!msg.empty()) Wizard.ShowMessage(msg);
    });
    GridRF->Bind(wxEVT_GRID_CELL_CHANGED, [this, &repeaters](wxGridEvent& e) {
        const std::string msg = repeaters.EditCell(e.GetRow(), U(GridRF->GetCellValue(e.GetRow(), 0)));
        ShowGrid();
        if (!msg.empty()) Wizard.ShowMessage(msg);
    });
}

}  // namespace quorvel
