#include "quorvel/frame/QelControlUtils.h"

#include "quorvel/frame/FrameLogic.h"
#include "quorvel/frame/QelInputControls.h"

#include "qel/platform/desktop.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dc.h>
#include <wx/event.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/menuitem.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <utility>

namespace quorvel {

namespace {

// Runs change with the handler out of the way and puts it back after.
template <class Handler, class Change>
void withoutHandler(Handler& handler, Change change) {
    Handler saved = std::move(handler);
    handler = nullptr;
    change();
    handler = std::move(saved);
}

wxArrayString lines(const std::string& text) {
    wxArrayString out;
    const wxString rest = W(text);
    // One item per line; CR LF, LF or CR.
    wxString cur;
    for (size_t i = 0; i < rest.length(); ++i) {
        const wxUniChar c = rest[i];
        if (c == '\r' || c == '\n') {
            out.Add(cur);
            cur.clear();
            if (c == '\r' && i + 1 < rest.length() && rest[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.Add(cur);
    return out;
}

void setEnabledRecursive(wxWindow* w, bool enabled) {
    for (wxWindow* child : w->GetChildren()) {
        if (dynamic_cast<wxStaticText*>(child)) continue;
        if (auto* grid = dynamic_cast<wxGrid*>(child)) {
            grid->Enable(enabled);
            grid->SetDefaultCellTextColour(
                wxSystemSettings::GetColour(enabled ? wxSYS_COLOUR_WINDOWTEXT : wxSYS_COLOUR_GRAYTEXT));
            grid->ForceRefresh();
            continue;
        }
        child->Enable(enabled);
        setEnabledRecursive(child, enabled);
    }
}

}  // namespace

void SetCheckedQuiet(wxWindow* control, bool checked) {
    // Setting from code sends no click events in wx.
    if (auto* c = dynamic_cast<wxCheckBox*>(control)) c->SetValue(checked);
    else if (auto* r = dynamic_cast<wxRadioButton*>(control)) r->SetValue(checked);
}

void SetCheckedQuiet(wxMenuItem* item, bool checked) {
    if (item && item->IsCheckable()) item->Check(checked);
}

void SetItemIndexQuiet(wxWindow* control, int index) {
    // SetSelection from code sends no selection events in wx.
    if (auto* b = dynamic_cast<TQelBaudRatePicker*>(control)) {
        withoutHandler(b->OnChange, [&] { b->SetSelection(index); });
    } else if (auto* ch = dynamic_cast<wxChoice*>(control)) {
        ch->SetSelection(index);
    } else if (auto* cb = dynamic_cast<wxComboBox*>(control)) {
        cb->SetSelection(index);
    } else if (auto* bc = dynamic_cast<wxBitmapComboBox*>(control)) {
        bc->SetSelection(index);
    } else if (auto* lb = dynamic_cast<wxListBox*>(control)) {
        lb->SetSelection(index);
    } else if (auto* rb = dynamic_cast<wxRadioBox*>(control)) {
        if (index >= 0 && index < static_cast<int>(rb->GetCount())) rb->SetSelection(index);
    }
}

void SetItemsQuiet(wxWindow* listControl, const std::string& itemsText, bool selectFirst) {
    const wxArrayString items = lines(itemsText);
    if (auto* cb = dynamic_cast<wxComboBox*>(listControl)) {
        const wxString remembered = cb->GetValue();
        // Replacing the items clears the edit part on the way, which the
        // toolkit reports as typed text: nothing of the refill may reach
        // the box's handlers as the user's own edit.
        wxEventBlocker quiet(cb, wxEVT_TEXT);
        quiet.Block(wxEVT_COMBOBOX);
        cb->Set(items);
        const int i = remembered.empty() ? wxNOT_FOUND : cb->FindString(remembered, true);
        if (i != wxNOT_FOUND) cb->SetSelection(i);
        else if (cb->HasFlag(wxCB_READONLY) && selectFirst && !items.empty()) cb->SetSelection(0);
        else if (!cb->HasFlag(wxCB_READONLY)) cb->ChangeValue(remembered);
    } else if (auto* ch = dynamic_cast<wxChoice*>(listControl)) {
        const wxString remembered = ch->GetStringSelection();
        ch->Set(items);
        const int i = remembered.empty() ? wxNOT_FOUND : ch->FindString(remembered, true);
        if (i != wxNOT_FOUND) ch->SetSelection(i);
        else if (selectFirst && !items.empty()) ch->SetSelection(0);
    } else if (auto* lb = dynamic_cast<wxListBox*>(listControl)) {
        const wxString remembered = lb->GetSelection() == wxNOT_FOUND ? wxString() : lb->GetStringSelection();
        lb->Set(items);
        const int i = remembered.empty() ? wxNOT_FOUND : lb->FindString(remembered, true);
        if (i != wxNOT_FOUND) lb->SetSelection(i);
        else if (selectFirst && !items.empty()) lb->SetSelection(0);
    }
}

void SetTextQuiet(wxWindow* control, const std::string& text) {
    if (auto* n = dynamic_cast<TQelNumberEdit*>(control)) {
        withoutHandler(n->OnChange, [&] { n->SetText(text); });
    } else if (auto* t = dynamic_cast<wxTextCtrl*>(control)) {
        t->ChangeValue(W(text));
    } else if (auto* r = dynamic_cast<wxRichTextCtrl*>(control)) {
        // The rich edit reports even this change as typed text.
        wxEventBlocker quiet(r, wxEVT_TEXT);
        r->ChangeValue(W(text));
    } else if (auto* cb = dynamic_cast<wxComboBox*>(control)) {
        cb->ChangeValue(W(text));
    } else if (auto* lb = dynamic_cast<wxListBox*>(control)) {
        lb->Set(lines(text));
    }
}

void SetValueQuiet(wxWindow* control, double value) {
    if (auto* n = dynamic_cast<TQelNumberEdit*>(control)) {
        withoutHandler(n->OnChange, [&] { n->SetValue(value); });
    } else if (auto* s = dynamic_cast<wxSpinCtrl*>(control)) {
        s->SetValue(static_cast<int>(std::lround(value)));
    }
}

void SetIntervalQuiet(wxWindow* control, std::int64_t interval) {
    if (auto* p = dynamic_cast<TQelIntervalPicker*>(control))
        withoutHandler(p->OnChange, [&] { p->SetInterval(interval); });
}

void SetBaudRateQuiet(TQelBaudRatePicker* picker, std::uint32_t rate) {
    if (picker) withoutHandler(picker->OnChange, [&] { picker->SetBaudRate(rate); });
}

void SetMomentQuiet(TQelMomentPicker* picker, std::int64_t timeStamp) {
    if (picker) withoutHandler(picker->OnChange, [&] { picker->SetQelTime(timeStamp); });
}

void EnableGroup(wxWindow* group) {
    group->Enable(true);
    setEnabledRecursive(group, true);
}

void DisableGroup(wxWindow* group) {
    // The group itself stays enabled in wx terms so that its labels keep
    // their look; every other control inside goes grey.
    setEnabledRecursive(group, false);
}

bool FocusControlSafely(wxWindow* control) {
    if (!control) return false;
    for (wxWindow* w = control; w; w = w->GetParent()) {
        if (!w->IsEnabled() || !w->IsShown()) return false;
        if (w->IsTopLevel()) break;
    }
    if (!control->IsShownOnScreen()) return false;
    control->SetFocus();
    return true;
}

bool FocusFirstInGroup(wxWindow* group) {
    wxWindow* best = nullptr;
    int bestTop = 99999;
    for (wxWindow* child : group->GetChildren()) {
        if (!child->IsShown() || dynamic_cast<wxStaticText*>(child)) continue;
        const int top = child->GetPosition().y;
        if (top < bestTop) {
            bestTop = top;
            best = child;
        }
    }
    return best && FocusControlSafely(best);
}

std::string ShortenPathToWidth(const std::string& fileName, wxDC& dc, int maxWidth) {
    return ShortenPathToWidth(fileName, [&dc](const std::string& s) { return dc.GetTextExtent(W(s)).x; }, maxWidth);
}

bool DeleteToRecycleBin(const std::string& path, wxWindow*) { return qel::platform::move_to_trash(path); }

}  // namespace quorvel
