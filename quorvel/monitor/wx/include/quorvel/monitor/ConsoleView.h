// TConsoleView: the window of a TConsole. It paints the visible cells with
// one text call per row, keeps a caret at the cursor, scrolls by whole
// cells and runs the console's deferred track and scroll after the current
// event. Character keys go to OnKeyChar.
#pragma once

#include "quorvel/monitor/ConsoleModel.h"

#include <wx/font.h>
#include <wx/scrolwin.h>

#include <functional>

namespace quorvel {

class TConsoleView : public wxScrolled<wxWindow> {
public:
    TConsoleView(wxWindow* parent, TConsole& console, const wxString& name);
    ~TConsoleView() override;

    TConsole& Console() { return FConsole; }
    // A fixed-pitch font of the size in points; measures the cells again.
    void SetFontSize(int points, bool bold = false);
    int FontSize() const { return FFont.GetPointSize(); }
    void SetTextColour(const wxColour& colour);
    wxSize CellSize() const { return FCell; }

    std::function<void(char16_t key)> OnKeyChar;

private:
    void Measure();
    void OnPaintEvent(wxPaintEvent& event);
    void OnSizeEvent(wxSizeEvent& event);
    void OnKeyDownEvent(wxKeyEvent& event);
    void OnCharEvent(wxKeyEvent& event);
    void OnFocusEvent(wxFocusEvent& event);
    void UpdateCaret(bool show);
    void SyncOrigin();

    TConsole& FConsole;
    wxFont FFont;
    wxColour FTextColour;
    wxSize FCell{8, 16};
    int FAscent = 12;
};

}  // namespace quorvel
