#include "quorvel/monitor/ValueCellsView.h"

#include <cstdlib>
#include <map>
#include <memory>

#include <wx/dcbuffer.h>
#include <wx/dcscreen.h>
#include <wx/settings.h>

namespace quorvel {

namespace {

wxColour CellsViewColour(TColor c) { return wxColour((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

wxRect CellsViewRect(const TCellRect& r) { return wxRect(r.left, r.top, r.width, r.height); }

// The font of a cell's caption and value: the window's font at the cell's size.
wxFont CellsViewFont(wxFont f, std::int32_t fontSize) {
    f.SetPixelSize(wxSize(0, fontSize + 2));
    return f;
}

// Text widths in that font, each text and size measured once. The closure
// keeps its own copy of the font, so the grid may outlive the window.
std::function<std::int32_t(const std::string&, std::int32_t)> CellsViewMeasure(const wxFont& base) {
    auto cache = std::make_shared<std::map<std::pair<std::string, std::int32_t>, std::int32_t>>();
    return [base, cache](const std::string& text, std::int32_t fontSize) {
        const auto key = std::make_pair(text, fontSize);
        const auto it = cache->find(key);
        if (it != cache->end()) return it->second;
        wxScreenDC dc;
        dc.SetFont(CellsViewFont(base, fontSize));
        const std::int32_t w = dc.GetTextExtent(wxString::FromUTF8(text)).x;
        cache->emplace(key, w);
        return w;
    };
}

}  // namespace

TDataCellsView::TDataCellsView(wxWindow* parent, TDataCells& model)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(154, 300), wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      FModel(model) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    FEditor = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                             wxBORDER_NONE | wxTE_PROCESS_ENTER);
    FEditor->SetBackgroundColour(CellsViewColour(clYellow));
    FEditor->Hide();
    FNameEditor = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxBORDER_NONE | wxTE_PROCESS_ENTER);
    FNameEditor->SetBackgroundColour(CellsViewColour(clYellow));
    FNameEditor->Hide();
    FNameEditor->Bind(wxEVT_KEY_DOWN, &TDataCellsView::OnNameEditorKey, this);
    Bind(wxEVT_PAINT, &TDataCellsView::OnPaint, this);
    Bind(wxEVT_SIZE, &TDataCellsView::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &TDataCellsView::OnLeftDown, this);
    Bind(wxEVT_RIGHT_DOWN, &TDataCellsView::OnRightDown, this);
    Bind(wxEVT_LEFT_UP, &TDataCellsView::OnLeftUp, this);
    Bind(wxEVT_MOTION, &TDataCellsView::OnMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { FSplitting = -1; });
    Bind(wxEVT_LEFT_DCLICK, &TDataCellsView::OnDoubleClick, this);
    Bind(wxEVT_KEY_UP, &TDataCellsView::OnKeyUp, this);
    FEditor->Bind(wxEVT_KEY_DOWN, &TDataCellsView::OnEditorKey, this);
    // A double click in the editor of a boolean value toggles it, as its picture does.
    FEditor->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
        const std::int32_t index = FModel.GetCurrentCellIndex();
        const TQelDataCell* c = FModel.GetDataCell(index);
        if (!c || c->DataType() != 11) {
            e.Skip();
            return;
        }
        FEditor->Hide();
        FModel.ImageClick(index);
        SetFocus();
        Refresh();
    });
    FModel.TextWidth = CellsViewMeasure(GetFont());
    Relayout();
}

bool TDataCellsView::SetFont(const wxFont& font) {
    const bool changed = wxWindow::SetFont(font);
    FModel.TextWidth = CellsViewMeasure(GetFont());
    Refresh();
    return changed;
}

void TDataCellsView::Relayout() {
    const wxSize sz = GetClientSize();
    FModel.Layout(std::max(sz.x, 1), std::max(sz.y, 1));
    FEditor->Hide();
    FNameEditor->Hide();
    Refresh();
}

void TDataCellsView::OnSize(wxSizeEvent& e) {
    Relayout();
    e.Skip();
}

void TDataCellsView::DrawCell(wxDC& dc, std::int32_t index) {
    const TQelDataCell* c = FModel.GetDataCell(index);
    const wxRect cell = CellsViewRect(FModel.CellRect(index));
    const wxRect value = CellsViewRect(FModel.ValueRect(index));
    dc.SetFont(CellsViewFont(GetFont(), c->FontSize()));
    // Caption part, highlighted when selected.
    dc.SetPen(CellsViewColour(clBtnShadow));
    dc.SetBrush(CellsViewColour(c->Selected() ? clHighlight : c->Color));
    dc.DrawRectangle(cell);
    dc.SetTextForeground(CellsViewColour(c->Selected() ? clHighlightText : clWindowText));
    const wxRect captionRect(cell.x + 3, cell.y, value.x - cell.x - 6, cell.height);
    dc.DrawLabel(c->Caption, captionRect, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    // Splitter line, then the value part.
    dc.DrawLine(value.x - 2, cell.y + 1, value.x - 2, cell.GetBottom());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(CellsViewColour(c->ValueBackground()));
    dc.DrawRectangle(value);
    wxRect textRect = wxRect(value).Deflate(2, 0);
    if (c->ImageVisible()) {
        wxRect img = CellsViewRect(FModel.ImageRect(index));
        const TColor light = c->ImageState() == TBoolType::btTrue    ? 0x00E000
                             : c->ImageState() == TBoolType::btFalse ? 0x006000
                                                                     : clSilver;
        dc.SetBrush(CellsViewColour(light));
        dc.SetPen(CellsViewColour(clBtnShadow));
        dc.DrawEllipse(wxRect(img).Deflate(2));
        textRect.width = std::max(img.x - textRect.x - 2, 0);
    }
    dc.SetTextForeground(CellsViewColour(c->DataFontColor));
    const int align = c->DataAlignment == TAlignment::taRightJustify ? wxALIGN_RIGHT
                      : c->DataAlignment == TAlignment::taCenter     ? wxALIGN_CENTER_HORIZONTAL
                                                                     : wxALIGN_LEFT;
    dc.DrawLabel(wxString::FromUTF8(c->ShownText()), textRect, align | wxALIGN_CENTER_VERTICAL);
}

void TDataCellsView::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    for (std::int32_t i = 0; i < FModel.CellCount(); ++i) DrawCell(dc, i);
}

std::int32_t TDataCellsView::SplitterAt(const wxPoint& at) const {
    const std::int32_t index = FModel.CellAt(at.x, at.y);
    if (index < 0) return -1;
    const TCellRect value = FModel.ValueRect(index);
    return std::abs(at.x - (value.left - 2)) <= 2 ? index : -1;
}

void TDataCellsView::OnLeftDown(wxMouseEvent& e) {
    SetFocus();
    const std::int32_t index = FModel.CellAt(e.GetX(), e.GetY());
    FPressed = -1;
    if (index < 0) return;
    // A press on the splitter moves the border between caption and value.
    if (SplitterAt(e.GetPosition()) >= 0) {
        FSplitting = index;
        FEditor->Hide();
        if (!HasCapture()) CaptureMouse();
        return;
    }
    const TQelDataCell* c = FModel.GetDataCell(index);
    if (c->ImageVisible() && CellsViewRect(FModel.ImageRect(index)).Contains(e.GetPosition())) {
        FEditor->Hide();
        FModel.ImageClick(index);
        Refresh();
        return;
    }
    FPressedSelected = c->Selected() && !e.ShiftDown() && !e.ControlDown();
    if (!FPressedSelected) FModel.MouseDown(index, true, e.ShiftDown(), e.ControlDown());
    else FModel.MouseDown(index, true, false, false);
    FPressed = index;
    FEditor->Hide();
    Refresh();
}

void TDataCellsView::OnRightDown(wxMouseEvent& e) {
    const std::int32_t index = FModel.CellAt(e.GetX(), e.GetY());
    if (index >= 0) FModel.MouseDown(index, false, false, false);
    Refresh();
    e.Skip();  // the context menu
}

void TDataCellsView::OnMotion(wxMouseEvent& e) {
    if (FSplitting < 0) {
        SetCursor(SplitterAt(e.GetPosition()) >= 0 ? wxCursor(wxCURSOR_SIZEWE) : wxNullCursor);
        e.Skip();
        return;
    }
    const TCellRect cell = FModel.CellRect(FSplitting);
    FModel.MoveSplitter(FSplitting, cell.left + cell.width - e.GetX() - 2);
    Refresh();
}

void TDataCellsView::OnLeftUp(wxMouseEvent& e) {
    if (FSplitting >= 0) {
        FSplitting = -1;
        if (HasCapture()) ReleaseMouse();
        Refresh();
        return;
    }
    const std::int32_t index = FModel.CellAt(e.GetX(), e.GetY());
    // A press on a cell and a release on another: the selected cells move there.
    if (FPressed >= 0 && index >= 0 && index != FPressed) {
        FModel.DropSelectedOnto(index);
        Refresh();
    }
    FPressed = -1;
}

void TDataCellsView::OnDoubleClick(wxMouseEvent& e) {
    const std::int32_t index = FModel.CellAt(e.GetX(), e.GetY());
    if (index < 0) return;
    FModel.SetCurrentCellIndex(index);
    EditValue();
}

void TDataCellsView::EditValue() {
    const std::int32_t index = FModel.GetCurrentCellIndex();
    const TQelDataCell* c = FModel.GetDataCell(index);
    if (!c) return;
    const wxRect r = CellsViewRect(FModel.ValueRect(index));
    FEditor->SetSize(r);
    FEditor->ChangeValue(wxString::FromUTF8(c->DataCaption()));
    FEditor->Show();
    FEditor->SetFocus();
    FEditor->SelectAll();
    Refresh();
}

void TDataCellsView::EditName() {
    const std::int32_t index = FModel.GetCurrentCellIndex();
    const TQelDataCell* c = FModel.GetDataCell(index);
    if (!c) return;
    const TCellRect cell = FModel.CellRect(index), value = FModel.ValueRect(index);
    FEditor->Hide();
    FNameEditor->SetSize(cell.left + 1, cell.top + 1, std::max(value.left - 2 - cell.left - 2, 1), cell.height - 3);
    FNameEditor->ChangeValue(wxString::FromUTF8(c->Caption));
    FNameEditor->Show();
    FNameEditor->SetFocus();
    FNameEditor->SelectAll();
    Refresh();
}

void TDataCellsView::OnNameEditorKey(wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER && key != WXK_ESCAPE) {
        e.Skip();
        return;
    }
    FNameEditor->Hide();
    FModel.CommitNameEdit(key == WXK_ESCAPE ? std::string() : FNameEditor->GetValue().utf8_string());
    SetFocus();
    Refresh();
}

void TDataCellsView::OnEditorKey(wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER) {
        FEditor->Hide();
        FModel.CommitValueEdit(FEditor->GetValue().utf8_string());
        SetFocus();
        Refresh();
        return;
    }
    if (e.GetKeyCode() == WXK_ESCAPE) {
        FEditor->Hide();
        SetFocus();
        return;
    }
    e.Skip();
}

void TDataCellsView::OnKeyUp(wxKeyEvent& e) {
    FModel.KeyUp(e.GetKeyCode() == WXK_ESCAPE ? 27 : e.GetKeyCode(), e.ControlDown());
    Refresh();
    e.Skip();
}

}  // namespace quorvel
