#include "quorvel/monitor/ConsoleView.h"

#include <wx/caret.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

namespace quorvel {

TConsoleView::TConsoleView(wxWindow* parent, TConsole& console, const wxString& name)
    : wxScrolled<wxWindow>(parent, wxID_ANY, wxDefaultPosition, wxSize(160, 88),
                           wxVSCROLL | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE, name),
      FConsole(console),
      FTextColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    DisableKeyboardScrolling();
    SetCaret(new wxCaret(this, 8, 2));
    SetFontSize(9);
    Bind(wxEVT_PAINT, &TConsoleView::OnPaintEvent, this);
    Bind(wxEVT_SIZE, &TConsoleView::OnSizeEvent, this);
    Bind(wxEVT_CHAR, &TConsoleView::OnCharEvent, this);
    Bind(wxEVT_KEY_DOWN, &TConsoleView::OnKeyDownEvent, this);
    Bind(wxEVT_SET_FOCUS, &TConsoleView::OnFocusEvent, this);
    Bind(wxEVT_KILL_FOCUS, &TConsoleView::OnFocusEvent, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        SetFocus();
        e.Skip();
    });
    for (auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
                      wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK,
                      wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, [this](wxScrollWinEvent& e) {
            e.Skip();
            CallAfter([this] { SyncOrigin(); });
        });
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
        const int rows = e.GetWheelRotation() == 120 ? -1 : e.GetWheelRotation() == -120 ? 1 : 0;
        if (rows) FConsole.ScrollTo(FConsole.OriginX(), FConsole.OriginY() + rows);
    });

    FConsole.OnInvalidate = [this](int y, int low, int high) {
        if (y < 0) {
            Refresh(false);
            return;
        }
        const wxPoint at = CalcScrolledPosition(wxPoint(low * FCell.x, y * FCell.y));
        RefreshRect(wxRect(at.x, at.y, (high - low) * FCell.x + FCell.x / 2, FCell.y), false);
    };
    FConsole.OnScrolled = [this](int, int) {
        Scroll(FConsole.OriginX(), std::max(0, FConsole.OriginY()));
        Refresh(false);
        UpdateCaret(FConsole.Focused && (FConsole.Reading() || (FConsole.Options & coFulltimeCursor)));
    };
    FConsole.OnRequestTrack = [this] { CallAfter([this] { FConsole.TrackCursor(); }); };
    FConsole.OnRequestScroll = [this] { CallAfter([this] { FConsole.FlushScroll(); }); };
    FConsole.OnCaret = [this](bool show) { UpdateCaret(show); };
    FConsole.OnBeep = [] { wxBell(); };
}

TConsoleView::~TConsoleView() {
    FConsole.OnInvalidate = nullptr;
    FConsole.OnScrolled = nullptr;
    FConsole.OnRequestTrack = nullptr;
    FConsole.OnRequestScroll = nullptr;
    FConsole.OnCaret = nullptr;
    FConsole.OnBeep = nullptr;
}

void TConsoleView::SetFontSize(int points, bool bold) {
    FFont = wxFont(wxFontInfo(points).Family(wxFONTFAMILY_TELETYPE).FaceName("Courier New").Bold(bold));
    if (!FFont.IsOk()) FFont = wxFont(wxFontInfo(points).Family(wxFONTFAMILY_TELETYPE));
    Measure();
}

void TConsoleView::SetTextColour(const wxColour& colour) {
    FTextColour = colour;
    Refresh(false);
}

void TConsoleView::Measure() {
    wxClientDC dc(this);
    dc.SetFont(FFont);
    wxCoord w = 0, h = 0, descent = 0, leading = 0;
    dc.GetTextExtent("M", &w, &h, &descent, &leading);
    FCell = wxSize(std::max(1, int(w)), std::max(1, int(h + leading)));
    FAscent = int(h - descent);
    SetScrollRate(FCell.x, FCell.y);
    SetVirtualSize(FConsole.Cols() * FCell.x, FConsole.Rows() * FCell.y);
    if (GetCaret()) GetCaret()->SetSize(FCell.x, 2);
    wxSizeEvent none;
    OnSizeEvent(none);
    Refresh(false);
}

void TConsoleView::OnSizeEvent(wxSizeEvent& event) {
    const wxSize client = GetClientSize();
    SetVirtualSize(FConsole.Cols() * FCell.x, FConsole.Rows() * FCell.y);
    FConsole.SetClientCells(client.x / FCell.x, client.y / FCell.y);
    Refresh(false);
    event.Skip();
}

void TConsoleView::SyncOrigin() {
    int x = 0, y = 0;
    GetViewStart(&x, &y);
    FConsole.ScrollTo(x, y);
    Refresh(false);
}

void TConsoleView::OnPaintEvent(wxPaintEvent&) {
    wxPaintDC dc(this);
    DoPrepareDC(dc);
    dc.SetFont(FFont);
    dc.SetTextForeground(FTextColour);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    const wxRect box = GetUpdateRegion().GetBox();
    const wxPoint topLeft = CalcUnscrolledPosition(box.GetTopLeft());
    const wxPoint bottomRight = CalcUnscrolledPosition(box.GetBottomRight());
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(wxRect(topLeft, bottomRight).Inflate(1));
    const int col0 = std::max(0, topLeft.x / FCell.x);
    const int col1 = std::min(FConsole.Cols(), (bottomRight.x + FCell.x) / FCell.x);
    const int row0 = std::max(0, topLeft.y / FCell.y - 1);
    const int row1 = std::min(FConsole.Rows(), (bottomRight.y + FCell.y - 1) / FCell.y + 1);
    if (col1 <= col0) return;
    for (int y = row0; y < row1; ++y) {
        const char16_t* row = FConsole.Row(y) + col0;
        wxString text;
        text.reserve(std::size_t(col1 - col0));
        for (int x = 0; x < col1 - col0; ++x) text += wxUniChar(unsigned(row[x]));
        dc.DrawText(text, col0 * FCell.x, y * FCell.y);
    }
}

void TConsoleView::OnCharEvent(wxKeyEvent& event) {
    const int key = event.GetUnicodeKey() != WXK_NONE ? int(event.GetUnicodeKey()) : event.GetKeyCode();
    if (key == WXK_RETURN) {
        if (OnKeyChar) OnKeyChar(u'\r');
        return;
    }
    if (key == WXK_BACK) {
        if (OnKeyChar) OnKeyChar(u'\b');
        return;
    }
    if (key <= 0 || key > 0xFFFF || (key >= WXK_START && event.GetUnicodeKey() == WXK_NONE)) {
        event.Skip();
        return;
    }
    if (OnKeyChar) OnKeyChar(char16_t(key));
}

void TConsoleView::OnKeyDownEvent(wxKeyEvent& event) {
    using K = TConsole::TConsoleKey;
    K key = K::Other;
    switch (event.GetKeyCode()) {
        case WXK_CANCEL:
            key = K::Break;
            break;
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT:
            key = K::Left;
            break;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT:
            key = K::Right;
            break;
        case WXK_UP:
        case WXK_NUMPAD_UP:
            key = K::Up;
            break;
        case WXK_DOWN:
        case WXK_NUMPAD_DOWN:
            key = K::Down;
            break;
        case WXK_PAGEUP:
        case WXK_NUMPAD_PAGEUP:
            key = K::PageUp;
            break;
        case WXK_PAGEDOWN:
        case WXK_NUMPAD_PAGEDOWN:
            key = K::PageDown;
            break;
        case WXK_HOME:
        case WXK_NUMPAD_HOME:
            key = K::Home;
            break;
        case WXK_END:
        case WXK_NUMPAD_END:
            key = K::End;
            break;
        default:
            break;
    }
    if (!FConsole.KeyDown(key, event.GetModifiers() == wxMOD_CONTROL)) event.Skip();
}

void TConsoleView::OnFocusEvent(wxFocusEvent& event) {
    FConsole.Focused = event.GetEventType() == wxEVT_SET_FOCUS;
    UpdateCaret(FConsole.Focused && (FConsole.Reading() || (FConsole.Options & coFulltimeCursor)));
    event.Skip();
}

void TConsoleView::UpdateCaret(bool show) {
    wxCaret* caret = GetCaret();
    if (!caret) return;
    const wxPoint at = CalcScrolledPosition(
        wxPoint(FConsole.CursorX() * FCell.x, FConsole.CursorY() * FCell.y + std::min(FAscent, FCell.y - 2)));
    caret->Move(at);
    caret->Show(show);
}

}  // namespace quorvel
