// The grid of value cells as one owner-drawn window: draws a TDataCells
// model (caption, splitter line, value, boolean picture per cell) and turns
// the user's mouse and keys into the model's operations: presses select,
// a press on a selected cell followed by a release on another drops the
// selection there, a double click opens the value editor (a yellow edit
// over the value part), a click on a boolean picture toggles it. The grid
// measures its value texts in the window's font (TDataCells::TextWidth).
#pragma once

#include "quorvel/monitor/ValueCells.h"

#include <wx/textctrl.h>
#include <wx/window.h>

namespace quorvel {

class TDataCellsView : public wxWindow {
public:
    TDataCellsView(wxWindow* parent, TDataCells& model);

    TDataCells& Model() { return FModel; }
    // The cells are drawn in this font (at their own sizes); their value
    // parts are measured in it.
    bool SetFont(const wxFont& font) override;
    // Lays the model out over the window's client size and repaints.
    void Relayout();
    // The value editor over the current cell, filled with its text.
    void EditValue();
    wxTextCtrl* ValueEditor() { return FEditor; }
    // The name editor over the current cell's caption part, filled with the
    // caption: Enter sets the caption (the field name when empty), Escape
    // puts the field name back.
    void EditName();
    wxTextCtrl* NameEditor() { return FNameEditor; }

private:
    void OnPaint(wxPaintEvent&);
    void OnSize(wxSizeEvent&);
    void OnLeftDown(wxMouseEvent& e);
    void OnRightDown(wxMouseEvent& e);
    void OnLeftUp(wxMouseEvent& e);
    void OnMotion(wxMouseEvent& e);
    // The cell whose splitter (the line left of its value part) is at the
    // point, or -1.
    std::int32_t SplitterAt(const wxPoint& at) const;
    void OnDoubleClick(wxMouseEvent& e);
    void OnKeyUp(wxKeyEvent& e);
    void OnEditorKey(wxKeyEvent& e);
    void OnNameEditorKey(wxKeyEvent& e);
    void DrawCell(wxDC& dc, std::int32_t index);

    TDataCells& FModel;
    wxTextCtrl* FEditor;
    wxTextCtrl* FNameEditor;
    std::int32_t FPressed = -1;
    std::int32_t FSplitting = -1;  // the cell whose splitter is dragged
    bool FPressedSelected = false;
};

}  // namespace quorvel
