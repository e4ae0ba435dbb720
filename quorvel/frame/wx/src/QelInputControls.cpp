#include "quorvel/frame/QelInputControls.h"

#include "quorvel/client/QelLocale.h"
#include "quorvel/client/StringLoader.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <wx/dateevt.h>
#include <wx/datectrl.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quorvel {

namespace {

wxDateTime toWx(TDateTime t) {
    const TDateTimeParts p = DecodeDateTime(t);
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(p.day), static_cast<wxDateTime::Month>(p.month - 1), p.year,
                      static_cast<wxDateTime::wxDateTime_t>(p.hour), static_cast<wxDateTime::wxDateTime_t>(p.minute),
                      static_cast<wxDateTime::wxDateTime_t>(p.second),
                      static_cast<wxDateTime::wxDateTime_t>(p.millisecond));
}

TDateTime fromWx(const wxDateTime& d) {
    return EncodeDateTime({d.GetYear(), d.GetMonth() + 1, d.GetDay(), d.GetHour(), d.GetMinute(), d.GetSecond(),
                           d.GetMillisecond()});
}

}  // namespace

// ---- number edit ------------------------------------------------------------

TQelNumberEdit::TQelNumberEdit(wxWindow* parent, const wxString& name, const wxPoint& pos, const wxSize& size)
    : wxTextCtrl(parent, wxID_ANY, "0", pos, size, wxTE_PROCESS_ENTER, wxDefaultValidator, name) {
    Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
        const wxChar key = e.GetUnicodeKey();
        if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER) {
            if (OnEnterPressed) OnEnterPressed(this);
            return;
        }
        if (key == WXK_NONE || key < 32 || e.HasAnyModifiers()) {
            e.Skip();
            return;
        }
        long from = 0, to = 0;
        GetSelection(&from, &to);
        wxString remaining = GetValue();
        remaining.Remove(static_cast<size_t>(from), static_cast<size_t>(to - from));
        unsigned code = 0;
        switch (FModel.FilterKey(static_cast<char32_t>(key), remaining.utf8_string(), code)) {
        case TNumberEditModel::TKeyAction::Pass: e.Skip(); break;
        case TNumberEditModel::TKeyAction::Drop: break;
        case TNumberEditModel::TKeyAction::Enter:
            if (OnEnterPressed) OnEnterPressed(this);
            break;
        case TNumberEditModel::TKeyAction::Refuse: reportError(code); break;
        }
    });
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (inError) return;
        const unsigned code = FModel.CheckChange(GetValue().utf8_string());
        if (code != 0) {
            reportError(code);
            return;
        }
        if (OnChange) OnChange(this);
    });
    Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        if (OnEnterPressed) OnEnterPressed(this);
    });
    FModel.OnValueChange = [this](double v) {
        if (OnValueChange) OnValueChange(this, v);
    };
}

void TQelNumberEdit::reportError(unsigned code) {
    inError = true;
    const long caret = GetInsertionPoint();
    ChangeValue(W(FModel.OldText()));
    SetInsertionPoint(std::max(0L, std::min(code == 4 ? caret - 1 : caret, GetLastPosition())));
    inError = false;
    if (BeepOnError) wxBell();
    if (OnKeyError) OnKeyError(this, code, FModel.ErrorMessage(code));
}

void TQelNumberEdit::showModelText() {
    ChangeValue(W(FModel.Text()));
    if (OnChange) OnChange(this);
}

void TQelNumberEdit::SetValue(double v) {
    if (const unsigned code = FModel.SetValue(v))
        reportError(code);
    else
        showModelText();
}

void TQelNumberEdit::SetText(const std::string& text) {
    if (const unsigned code = FModel.SetText(text))
        reportError(code);
    else
        showModelText();
}

void TQelNumberEdit::SetMaxValue(double v) {
    const double before = FModel.Value();
    FModel.SetMaxValue(v);
    if (FModel.Value() != before) showModelText();
}

void TQelNumberEdit::SetMinValue(double v) {
    const double before = FModel.Value();
    FModel.SetMinValue(v);
    if (FModel.Value() != before) showModelText();
}

void TQelNumberEdit::SetAllowFloat(bool v) {
    FModel.SetAllowFloat(v);
    ChangeValue(W(FModel.Text()));
}

void TQelNumberEdit::StringLoaderFill(const std::string& Group, std::uint8_t) {
    const std::string key = GetName().utf8_string() + ".ID_Text";
    SetText(GetTranslatedString(key, Group, Text()));
}

// ---- baud rates -----------------------------------------------------------

TQelBaudRatePicker::TQelBaudRatePicker(wxWindow* parent, const wxString& name, const wxPoint& pos, const wxSize& size)
    : wxChoice(parent, wxID_ANY, pos, size, 0, nullptr, 0, wxDefaultValidator, name) {
    SetBaudMask(kAllBaudRates);
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        if (OnChange) OnChange(this);
    });
}

void TQelBaudRatePicker::SetBaudMask(TBaudRateSet mask) {
    const std::uint32_t current = BaudRate();
    FBaudMask = mask;
    Clear();
    for (const auto& t : BaudRateTexts(mask)) Append(W(t));
    SetBaudRate(current);
}

std::uint32_t TQelBaudRatePicker::BaudRate() const {
    const int i = GetSelection();
    if (i == wxNOT_FOUND) return 0;
    unsigned long v = 0;
    return GetString(static_cast<unsigned>(i)).ToULong(&v) ? static_cast<std::uint32_t>(v) : 0;
}

void TQelBaudRatePicker::SetBaudRate(std::uint32_t rate) {
    const int i = BaudRateIndex(rate, FBaudMask);
    if (i >= 0) SetSelection(i);
}

// ---- up-down ----------------------------------------------------------------

TQelUpDown::TQelUpDown(wxWindow* parent, const wxString& name, const wxPoint& pos, const wxSize& size, bool vertical,
                       bool wrap)
    : wxControl(parent, wxID_ANY, pos, size, wxBORDER_NONE, wxDefaultValidator, name), Wrap(wrap), FVertical(vertical) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { onPaint(); });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        const wxSize s = GetClientSize();
        // Up (vertical) or right (horizontal) is the next value.
        const bool next = FVertical ? e.GetY() < s.y / 2 : e.GetX() >= s.x / 2;
        FPressed = next ? 1 : -1;
        Refresh();
        Click(next ? TUDBtnType::btNext : TUDBtnType::btPrev);
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
        FPressed = 0;
        Refresh();
    });
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
        // A double click counts as another single click.
        wxMouseEvent down(e);
        down.SetEventType(wxEVT_LEFT_DOWN);
        GetEventHandler()->ProcessEvent(down);
    });
}

void TQelUpDown::onPaint() {
    wxAutoBufferedPaintDC dc(this);
    const wxSize s = GetClientSize();
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    const wxColour arrow = IsEnabled() ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)
                                       : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    auto button = [&](wxRect r, bool pressed, int direction) {
        dc.SetPen(wxPen(wxSystemSettings::GetColour(pressed ? wxSYS_COLOUR_BTNSHADOW : wxSYS_COLOUR_BTNHIGHLIGHT)));
        dc.DrawLine(r.x, r.y, r.GetRight(), r.y);
        dc.DrawLine(r.x, r.y, r.x, r.GetBottom());
        dc.SetPen(wxPen(wxSystemSettings::GetColour(pressed ? wxSYS_COLOUR_BTNHIGHLIGHT : wxSYS_COLOUR_BTNSHADOW)));
        dc.DrawLine(r.x, r.GetBottom(), r.GetRight() + 1, r.GetBottom());
        dc.DrawLine(r.GetRight(), r.y, r.GetRight(), r.GetBottom());
        const int cx = r.x + r.width / 2, cy = r.y + r.height / 2, h = std::max(2, std::min(r.width, r.height) / 4);
        wxPoint tri[3];
        switch (direction) {
        case 0: tri[0] = {cx - h, cy + h / 2}; tri[1] = {cx + h, cy + h / 2}; tri[2] = {cx, cy - h / 2 - 1}; break;
        case 1: tri[0] = {cx - h, cy - h / 2}; tri[1] = {cx + h, cy - h / 2}; tri[2] = {cx, cy + h / 2 + 1}; break;
        case 2: tri[0] = {cx + h / 2, cy - h}; tri[1] = {cx + h / 2, cy + h}; tri[2] = {cx - h / 2 - 1, cy}; break;
        default: tri[0] = {cx - h / 2, cy - h}; tri[1] = {cx - h / 2, cy + h}; tri[2] = {cx + h / 2 + 1, cy}; break;
        }
        dc.SetPen(wxPen(arrow));
        dc.SetBrush(wxBrush(arrow));
        dc.DrawPolygon(3, tri);
    };
    if (FVertical) {
        button(wxRect(0, 0, s.x, s.y / 2), FPressed == 1, 0);
        button(wxRect(0, s.y / 2, s.x, s.y - s.y / 2), FPressed == -1, 1);
    } else {
        button(wxRect(0, 0, s.x / 2, s.y), FPressed == -1, 2);
        button(wxRect(s.x / 2, 0, s.x - s.x / 2, s.y), FPressed == 1, 3);
    }
}

void TQelUpDown::SetMin(int v) {
    FMin = v;
    if (FMax < FMin) FMax = FMin;
    SetPosition(FPosition);
}

void TQelUpDown::SetMax(int v) {
    FMax = v;
    if (FMin > FMax) FMin = FMax;
    SetPosition(FPosition);
}

void TQelUpDown::SetPosition(int v) {
    FPosition = std::clamp(v, FMin, FMax);
    showPosition();
}

void TQelUpDown::showPosition() {
    if (FBuddy)
        FBuddy->ChangeValue(FThousands ? wxString::FromUTF8(FormatFloat(",0", FPosition))
                                       : wxString::Format("%d", FPosition));
}

void TQelUpDown::SetThousands(bool on) {
    FThousands = on;
    showPosition();
}

TQelUpDown::~TQelUpDown() { detachBuddy(); }

void TQelUpDown::SetAssociate(wxTextCtrl* buddy) {
    if (buddy && GetParent())
        for (wxWindow* sibling : GetParent()->GetChildren())
            if (auto* other = dynamic_cast<TQelUpDown*>(sibling); other && other != this && other->FBuddy == buddy)
                throw std::runtime_error(
                    wxString::Format("%s is already associated with %s", buddy->GetName(), other->GetName())
                        .utf8_string());
    if (buddy == FBuddy) {
        showPosition();
        return;
    }
    detachBuddy();
    if (buddy && buddy->GetParent() != GetParent()) return;
    FBuddy = buddy;
    if (FBuddy) {
        FBuddy->Bind(wxEVT_DESTROY, &TQelUpDown::buddyDestroyed, this);
        FBuddy->Bind(wxEVT_KEY_DOWN, &TQelUpDown::buddyKey, this);
    }
    showPosition();
}

void TQelUpDown::detachBuddy() {
    if (FBuddy) {
        FBuddy->Unbind(wxEVT_DESTROY, &TQelUpDown::buddyDestroyed, this);
        FBuddy->Unbind(wxEVT_KEY_DOWN, &TQelUpDown::buddyKey, this);
    }
    FBuddy = nullptr;
}

void TQelUpDown::buddyKey(wxKeyEvent& e) {
    if (ArrowKeys && (e.GetKeyCode() == WXK_UP || e.GetKeyCode() == WXK_DOWN))
        Click(e.GetKeyCode() == WXK_UP ? TUDBtnType::btNext : TUDBtnType::btPrev);
    else
        e.Skip();
}

void TQelUpDown::buddyDestroyed(wxWindowDestroyEvent& e) {
    if (e.GetEventObject() == FBuddy) detachBuddy();
    e.Skip();
}

void TQelUpDown::Click(TUDBtnType button) {
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    if (!allow) return;
    int v = FPosition + (button == TUDBtnType::btNext ? Increment : -Increment);
    if (Wrap) {
        const int span = FMax - FMin + 1;
        v = (v - FMin) % span;
        if (v < 0) v += span;
        v += FMin;
    } else {
        v = std::clamp(v, FMin, FMax);
    }
    FPosition = v;
    showPosition();
    if (OnClick) OnClick(this, button);
}

// ---- date and time ----------------------------------------------------------

TQelDateTimePicker::TQelDateTimePicker(wxWindow* parent, const wxString& name, TKind kind, bool showCheckbox)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name),
      FKind(kind),
      FShowCheckbox(showCheckbox) {
    FDateTime = fromWx(wxDateTime::Now());
    if (kind == TKind::dtkDate) {
        auto* d = new wxDatePickerCtrl(this, wxID_ANY, toWx(FDateTime), {0, 0}, wxDefaultSize,
                                       wxDP_DROPDOWN | wxDP_SHOWCENTURY | (showCheckbox ? wxDP_ALLOWNONE : 0));
        d->Bind(wxEVT_DATE_CHANGED, [this](wxDateEvent&) { pulled(); });
        FCtrl = d;
    } else {
        auto* t = new wxTimePickerCtrl(this, wxID_ANY, toWx(FDateTime), {0, 0});
        t->Bind(wxEVT_TIME_CHANGED, [this](wxDateEvent&) { pulled(); });
        FCtrl = t;
        // The toolkit's time picker is a text beside a spin button of two
        // wide buttons, which leaves the text too narrow for the time in the
        // width the windows give the picker: the spin button is replaced by
        // narrow up-down arrows that step the field under the caret alike.
        for (wxWindow* child : t->GetChildren()) {
            if (auto* text = dynamic_cast<wxTextCtrl*>(child)) FTimeText = text;
            if (auto* spin = dynamic_cast<wxSpinButton*>(child)) FTimeSpin = spin;
        }
        if (FTimeText && FTimeSpin) {
            FTimeSpin->Hide();
            FArrows = new TQelUpDown(this, "udTime", wxDefaultPosition, wxSize(17, 24), true, false);
            FArrows->OnClick = [this](void*, TUDBtnType button) {
                wxSpinEvent step(button == TUDBtnType::btNext ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, FTimeSpin->GetId());
                step.SetEventObject(FTimeSpin);
                FTimeSpin->GetEventHandler()->ProcessEvent(step);
            };
        }
    }
    wxSize best = FCtrl->GetBestSize();
    if (FArrows) best.x += FArrows->GetBestSize().x - FTimeSpin->GetBestSize().x;
    SetSize(best);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        const wxSize size = GetClientSize();
        if (FArrows) {
            const int arrows = FArrows->GetBestSize().x;
            const int text = std::max(0, size.x - arrows);
            FCtrl->SetSize(0, 0, text, size.y);
            FTimeText->SetSize(0, 0, text, size.y);
            FArrows->SetSize(text, 0, arrows, size.y);
        } else {
            FCtrl->SetSize(size);
        }
        e.Skip();
    });
}

void TQelDateTimePicker::push() {
    if (FKind == TKind::dtkDate) {
        auto* d = static_cast<wxDatePickerCtrl*>(FCtrl);
        d->SetValue(FChecked ? toWx(FDateTime) : wxDefaultDateTime);
    } else {
        static_cast<wxTimePickerCtrl*>(FCtrl)->SetValue(toWx(FDateTime));
    }
}

void TQelDateTimePicker::pulled() {
    if (FKind == TKind::dtkDate) {
        const wxDateTime v = static_cast<wxDatePickerCtrl*>(FCtrl)->GetValue();
        if (!v.IsValid()) {
            FChecked = false;
        } else {
            FDateTime = std::trunc(fromWx(v)) + (FDateTime - std::trunc(FDateTime));
            FChecked = true;
        }
    } else {
        const wxDateTime v = static_cast<wxTimePickerCtrl*>(FCtrl)->GetValue();
        if (v.IsValid()) {
            const double frac = fromWx(v) - std::trunc(fromWx(v));
            FDateTime = std::trunc(FDateTime) + frac;
        }
    }
    if (OnChange) OnChange(this);
}

double TQelDateTimePicker::Date() const { return std::trunc(FDateTime); }
double TQelDateTimePicker::Time() const { return FDateTime - std::trunc(FDateTime); }

void TQelDateTimePicker::SetDate(double date) {
    if (std::trunc(date) == std::trunc(FDateTime)) return;
    const std::string err = CheckPickerDate(date, FShowCheckbox, MinDate, MaxDate);
    if (!err.empty()) {
        push();
        throw std::runtime_error(err);
    }
    if (std::trunc(date) == 0) {
        FChecked = false;
    } else {
        FDateTime = std::trunc(date) + Time();
        FChecked = true;
    }
    push();
}

void TQelDateTimePicker::SetTime(double time) {
    FDateTime = std::trunc(FDateTime) + (time - std::trunc(time));
    push();
}

TSystemTime TQelDateTimePicker::systemTime() const {
    TSystemTime st;
    LgrDateToSystemTime(DateTimeToLgrDate(FDateTime), st);
    st.wDayOfWeek = static_cast<std::uint16_t>(toWx(FDateTime).GetWeekDay());
    return st;
}

void TQelDateTimePicker::setSystemTime(const TSystemTime& st) {
    try {
        FDateTime = EncodeDateTime({st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds});
    } catch (const std::exception&) {
        return;  // the control refuses a time that names no date
    }
    FChecked = true;
    push();
}

TQelMomentPicker::TQelMomentPicker(wxWindow* parent, const wxString& name, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, wxID_ANY, pos, size, wxTAB_TRAVERSAL, name) {
    Box = new wxStaticBox(this, wxID_ANY, "", {0, 0}, size);
    DateL = new wxStaticText(this, wxID_ANY, "Date", {5, 0}, wxDefaultSize, 0, name + "DateL");
    TimeL = new wxStaticText(this, wxID_ANY, "Time", {5, 0}, wxDefaultSize, 0, name + "TimeL");
    DateP = new TQelDateTimePicker(this, name + "DateP", TQelDateTimePicker::TKind::dtkDate);
    TimeP = new TQelDateTimePicker(this, name + "TimeP", TQelDateTimePicker::TKind::dtkTime);
    DateP->OnChange = [this](void* sender) {
        if (OnChange) OnChange(sender);
    };
    TimeP->OnChange = DateP->OnChange;
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        DoLayout();
        e.Skip();
    });
    DoLayout();
}

void TQelMomentPicker::DoLayout() {
    const wxSize s = GetClientSize();
    const int pickerH = DateP->GetBestSize().y;
    const int labelH = DateL->GetBestSize().y;
    const TMomentLayout l = LayoutMomentPicker(s.x, s.y, pickerH, labelH);
    Box->SetSize(0, 0, s.x, s.y);
    DateL->SetSize(l.DateL.Left, l.DateL.Top, l.DateL.Width, l.DateL.Height);
    TimeL->SetSize(l.TimeL.Left, l.TimeL.Top, l.TimeL.Width, l.TimeL.Height);
    DateP->SetSize(l.DateP.Left, l.DateP.Top, l.DateP.Width, l.DateP.Height);
    TimeP->SetSize(l.TimeP.Left, l.TimeP.Top, l.TimeP.Width, l.TimeP.Height);
}

TSystemTime TQelMomentPicker::SystemTime() const {
    TSystemTime d = DateP->systemTime();
    const TSystemTime t = TimeP->systemTime();
    d.wHour = t.wHour;
    d.wMinute = t.wMinute;
    d.wSecond = t.wSecond;
    d.wMilliseconds = t.wMilliseconds;
    return d;
}

void TQelMomentPicker::SetSystemTime(const TSystemTime& st) {
    DateP->setSystemTime(st);
    TimeP->setSystemTime(st);
}

std::int64_t TQelMomentPicker::QelTime() const { return SystemTimeToLgrDate(SystemTime()); }

void TQelMomentPicker::SetQelTime(std::int64_t value) {
    TSystemTime st;
    LgrDateToSystemTime(value, st);
    SetSystemTime(st);
}

void TQelMomentPicker::SetDateCaption(const std::string& s) { DateL->SetLabel(W(s)); }
void TQelMomentPicker::SetTimeCaption(const std::string& s) { TimeL->SetLabel(W(s)); }
void TQelMomentPicker::SetCaption(const std::string& s) { Box->SetLabel(W(s)); }

void TQelMomentPicker::StringLoaderFill(const std::string& Group, std::uint8_t) {
    const std::string n = GetName().utf8_string();
    SetCaption(GetTranslatedString(n + ".Caption", Group, Box->GetLabel().utf8_string()));
    SetDateCaption(GetTranslatedString(n + ".DateCaption", Group, DateL->GetLabel().utf8_string()));
    SetTimeCaption(GetTranslatedString(n + ".TimeCaption", Group, TimeL->GetLabel().utf8_string()));
}

// ---- interval picker --------------------------------------------------------

TQelIntervalPicker::TQelIntervalPicker(wxWindow* parent, const wxString& name, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, wxID_ANY, pos, size, wxBORDER_NONE | wxWANTS_CHARS, wxDefaultValidator, name) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    qelUpDown = new TQelUpDown(this, name + "UpDown", {size.x - 19, 2}, {17, size.y - 4}, true, true);
    qelUpDown->OnClick = [this](void*, TUDBtnType b) {
        SetFocus();
        FModel.Step(b == TUDBtnType::btNext ? 1 : -1);
    };
    FModel.Sender = this;
    FModel.OnChange = [this](void*) {
        if (OnChange) OnChange(this);
    };
    FModel.OnInvalidate = [this] { relayout(); };
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { onPaint(); });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) { onKeyDown(e); });
    Bind(wxEVT_CHAR, [this](wxKeyEvent& e) { onChar(e); });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        SetFocus();
        TTimeUnit u;
        if (FModel.UnitAt(e.GetX(), e.GetY(), u)) FModel.SetCurrTimeUnit(u);
        Refresh();
    });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        Refresh();
        e.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        Refresh();
        e.Skip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        const wxSize s = GetClientSize();
        qelUpDown->SetSize(s.x - 19, 2, 17, s.y - 4);
        relayout();
        e.Skip();
    });
    relayout();
}

void TQelIntervalPicker::relayout() {
    FModel.Layout([this](const std::string& s) { return GetTextExtent(W(s)).x; }, GetClientSize().y);
    Refresh();
}

void DrawSunkenDoubleFrame(wxDC& dc, const wxSize& s) {
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.DrawLine(0, 0, s.x - 1, 0);
    dc.DrawLine(0, 0, 0, s.y - 1);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.DrawLine(0, s.y - 1, s.x, s.y - 1);
    dc.DrawLine(s.x - 1, 0, s.x - 1, s.y);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW)));
    dc.DrawLine(1, 1, s.x - 2, 1);
    dc.DrawLine(1, 1, 1, s.y - 2);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT)));
    dc.DrawLine(1, s.y - 2, s.x - 1, s.y - 2);
    dc.DrawLine(s.x - 2, 1, s.x - 2, s.y - 1);
}

void TQelIntervalPicker::onPaint() {
    wxAutoBufferedPaintDC dc(this);
    const wxSize s = GetClientSize();
    const wxColour back = FollowThemes ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW) : GetBackgroundColour();
    dc.SetBackground(wxBrush(back));
    dc.Clear();
    DrawSunkenDoubleFrame(dc, s);
    dc.SetFont(GetFont());
    const bool enabled = IsEnabled();
    const wxColour text = enabled ? (FollowThemes ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)
                                                  : GetForegroundColour())
                                  : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    if (FModel.Interval() < 0) {
        dc.SetPen(wxPen(text));
        dc.DrawLine(4, s.y / 2 + 1, 7, s.y / 2 + 1);
    }
    const bool focused = HasFocus();
    for (int u = tuDay; u >= tuMillisecond; --u) {
        const auto unit = static_cast<TTimeUnit>(u);
        if (!FModel.IsShown(unit)) continue;
        const TQelRect& vr = FModel.timeUnitRects()[u];
        const TQelRect& cr = FModel.timeUnitCaptionRects()[u];
        const bool highlight = enabled && focused && unit == FModel.CurrTimeUnit();
        if (highlight) {
            dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(vr.Left, vr.Top, vr.Width, vr.Height);
            dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
        } else {
            dc.SetTextForeground(text);
        }
        dc.DrawText(W(FModel.FieldText(unit)), vr.Left + 1, vr.Top + 2);
        dc.SetTextForeground(text);
        dc.DrawText(W(FModel.CaptionText(unit)), cr.Left + 1, cr.Top + 2);
    }
}

void TQelIntervalPicker::onKeyDown(wxKeyEvent& e) {
    switch (e.GetKeyCode()) {
    case WXK_UP: FModel.Step(1); break;
    case WXK_DOWN: FModel.Step(-1); break;
    case WXK_LEFT: FModel.SelectLargerUnit(); break;
    case WXK_RIGHT: FModel.SelectSmallerUnit(); break;
    case WXK_BACK:
    case WXK_DELETE: FModel.Backspace(); break;
    default: e.Skip(); return;
    }
    Refresh();
}

void TQelIntervalPicker::onChar(wxKeyEvent& e) {
    const int key = e.GetUnicodeKey();
    if (key >= '0' && key <= '9')
        FModel.TypeDigit(key - '0');
    else if (key == '-')
        FModel.TypeMinus();
    else {
        e.Skip();
        return;
    }
    Refresh();
}

void TQelIntervalPicker::StringLoaderFill(const std::string&, std::uint8_t) {
    FModel.LoadCaptions();
    relayout();
}

bool TQelIntervalPicker::Enable(bool enable) {
    qelUpDown->Enable(enable);
    const bool r = wxControl::Enable(enable);
    Refresh();
    return r;
}

}  // namespace quorvel
