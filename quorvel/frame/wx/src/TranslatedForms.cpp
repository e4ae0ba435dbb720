#include "quorvel/frame/TranslatedForms.h"

#include "quorvel/client/TextLines.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/toplevel.h>

#include <vector>

namespace quorvel {

TStringLoaderFillHook StringLoaderFillHook = [](wxWindow*, const std::string&, std::uint8_t, bool&) {};

namespace {

wxArrayString items(const std::string& text) {
    wxArrayString a;
    for (const auto& l : text::split_lines(text)) a.Add(W(l));
    return a;
}

// Texts are Unicode throughout, so the character set needs no font change.
bool isGrid(wxWindow* w) { return w->GetClassInfo()->GetClassName() == wxString("wxGrid"); }

bool setCaption(wxWindow* w, const std::string& text) {
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(w)) {
        top->SetTitle(W(text));
        return true;
    }
    // A page of a notebook: its tab.
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(w->GetParent())) {
        const int page = book->FindPage(w);
        if (page != wxNOT_FOUND) {
            book->SetPageText(static_cast<size_t>(page), W(text));
            return true;
        }
    }
    if (dynamic_cast<wxStaticText*>(w) || dynamic_cast<wxButton*>(w) || dynamic_cast<wxCheckBox*>(w) ||
        dynamic_cast<wxRadioButton*>(w) || dynamic_cast<wxStaticBox*>(w) || dynamic_cast<wxToggleButton*>(w) ||
        dynamic_cast<wxRadioBox*>(w)) {
        w->SetLabel(W(text));
        return true;
    }
    return false;
}

void setText(wxWindow* w, const std::string& text) {
    if (auto* t = dynamic_cast<wxTextCtrl*>(w))
        t->ChangeValue(W(text));
    else if (auto* c = dynamic_cast<wxComboBox*>(w))
        c->SetValue(W(text));
}

bool setStrings(wxWindow* w, const std::string& text) {
    if (auto* c = dynamic_cast<wxComboBox*>(w)) {
        const wxString value = c->GetValue();
        c->Set(items(text));
        c->ChangeValue(value);
        return true;
    }
    if (auto* l = dynamic_cast<wxListBox*>(w)) {  // also check list boxes
        l->Set(items(text));
        return true;
    }
    if (auto* c = dynamic_cast<wxChoice*>(w)) {
        c->Set(items(text));
        return true;
    }
    if (auto* r = dynamic_cast<wxRadioBox*>(w)) {
        // A radio box keeps its number of buttons.
        const wxArrayString a = items(text);
        for (unsigned i = 0; i < r->GetCount() && i < a.size(); ++i) r->SetString(i, a[i]);
        return true;
    }
    if (auto* t = dynamic_cast<wxTextCtrl*>(w); t && t->IsMultiLine()) {
        wxString joined;
        const wxArrayString a = items(text);
        for (size_t i = 0; i < a.size(); ++i) joined += (i ? "\n" : "") + a[i];
        t->ChangeValue(joined);
        return true;
    }
    return false;
}

void setColumns(wxWindow* w, const std::string& text) {
    auto* view = dynamic_cast<wxListCtrl*>(w);
    if (!view || !view->InReportView()) return;
    const auto captions = text::split_lines(text);
    if (static_cast<int>(captions.size()) != view->GetColumnCount()) return;
    for (int i = 0; i < view->GetColumnCount(); ++i) {
        wxListItem col;
        col.SetMask(wxLIST_MASK_TEXT);
        col.SetText(W(captions[static_cast<size_t>(i)]));
        view->SetColumn(i, col);
    }
}

void collect(wxWindow* w, std::vector<wxWindow*>& out) {
    for (wxWindow* child : w->GetChildren()) {
        if (dynamic_cast<wxTopLevelWindow*>(child)) continue;  // a form of its own
        out.push_back(child);
        collect(child, out);
    }
}

}  // namespace

void fillComponent(const TStringLoader& loader, wxWindow* control, const std::string& keyPrefix,
                   const std::string& group) {
    auto lookup = [&](const char* property) { return loader.getString(keyPrefix + "." + property, group); };
    if (std::string hint = lookup("Hint"); !hint.empty()) control->SetToolTip(W(hint));
    if (auto* self = dynamic_cast<iStringLoaderFillable*>(control)) {
        self->StringLoaderFill(group, loader.CharSet());
        return;
    }
    if (isGrid(control)) return;
    bool handled = false;
    if (StringLoaderFillHook) StringLoaderFillHook(control, group, loader.CharSet(), handled);
    if (handled) return;
    if (std::string caption = lookup("Caption"); !caption.empty()) setCaption(control, caption);
    if (std::string text = lookup("Text"); !text.empty()) setText(control, text);
    std::string strings = lookup("Strings.Text");
    if (!strings.empty()) {
        setStrings(control, strings);
        return;
    }
    if (std::string columns = lookup("Columns.Captions"); !columns.empty()) setColumns(control, columns);
}

void fillForm(const TStringLoader& loader, wxWindow* form, const std::string& formName) {
    const std::string name = formName.empty() ? form->GetName().utf8_string() : formName;
    fillComponent(loader, form, name, name);
    std::vector<wxWindow*> controls;
    collect(form, controls);
    for (wxWindow* c : controls) {
        const std::string cname = c->GetName().utf8_string();
        if (!cname.empty()) fillComponent(loader, c, cname, name);
    }
}

void fillApplicationForms(const TStringLoader& loader) {
    for (wxWindow* top : wxTopLevelWindows) fillForm(loader, top, {});
}

void TranslateForm(wxWindow* form, const std::string& formName) {
    if (TStringLoader* l = TStringLoader::Instance()) fillForm(*l, form, formName);
}

void InstallFormFiller(TStringLoader& loader) {
    loader.FillApplicationFormsHook = [&loader] { fillApplicationForms(loader); };
}

}  // namespace quorvel
