// One page of the setup wizard's window (TFormKiroWizard): a panel of the
// wizard's page book with its group box. The wizard is the shell that owns
// the page order and the navigation; a page builds its controls, shows the
// wizard's values (TWizardControls and the data-file areas) in them and
// keeps them current from the user's edits, hands its inputs to the page
// check and runs its own steps when it is entered.
#pragma once

#include "quorvel/ui/SetupWizard.h"

#include <wx/panel.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

class wxChoice;
class wxKeyEvent;
class wxSizer;
class wxStaticText;
class wxTextCtrl;

namespace quorvel {

class TFormKiroWizard;
class TQelIntervalPicker;
class TQelNumberEdit;

namespace kiro_wizard_view {

std::string U(const wxString& s);
// A text's number; 0 when it is none.
std::uint32_t UNumber(const wxString& text);
// A text under the sizer's last item, wrapped at `wrap` pixels (0: not).
wxStaticText* Label(wxWindow* parent, wxSizer* sizer, const std::string& text, int wrap = 440);
// A key that types no character (arrows, Home, End, Delete, Tab): the key
// filters let it through to move and edit.
bool KeyTypesNothing(const wxKeyEvent& e);
// A radio address takes digits and Backspace only (no fractions, no
// letters); keys that type nothing still move the caret.
void BindAddressKeys(wxWindow* address);

}  // namespace kiro_wizard_view

class TKiroWizardPage : public wxPanel {
public:
    // Appended to the wizard's page book, with its group box and the
    // page's caption of WizardPageInfo.
    TKiroWizardPage(TFormKiroWizard& wizard, const char* group);

    // Entering the page: what it shows now and where the focus goes.
    virtual void Enter() {}
    // The wizard's values into the controls, quietly.
    virtual void ShowValues() {}
    // Back into the values: the inputs whose change events do not keep
    // them current.
    virtual void ReadValues() {}
    // The page's part of the inputs of the page checks.
    virtual void AddInputs(TPageInputs&) const {}
    // The page's check of CheckPage (loud: with its message or question).
    virtual bool Check(bool loud, const TPageInputs& inputs);
    // A list of the device options changed (the options' code and tag).
    virtual void DeviceOptionsChanged(std::uint32_t, std::intptr_t) {}

    int Index() const { return FIndex; }
    // The caption above a field and the help text beside it, if any.
    wxStaticText* FieldLabel(wxWindow* control) const;
    wxStaticText* FieldHelp(wxWindow* control) const;

protected:
    TFormKiroWizard& Wizard;
    wxSizer* Box() const { return FBox; }
    // Inputs under their captions (the caption kept for FieldLabel).
    wxTextCtrl* AddEdit(wxWindow* p, wxSizer* s, const std::string& caption);
    TQelNumberEdit* AddNumber(wxWindow* p, wxSizer* s, const std::string& caption, const char* name, double max);
    // An interval picker of whole seconds (0 to 59), or of the maximum time
    // on-line.
    TQelIntervalPicker* AddPicker(wxWindow* p, wxSizer* s, const std::string& caption, const char* name, bool maxTime);
    void SetFieldLabel(wxWindow* control, wxStaticText* label) { FFieldLabels[control] = label; }
    // A field's row (caption over input on the left, its help text beside
    // them) and its help text.
    static std::pair<wxSizer*, wxSizer*> AddFieldRow(wxSizer* s);
    void AddFieldHelp(wxWindow* p, wxSizer* row, wxWindow* control, const char* text);
    // A field with its caption and help text shown or hidden.
    void ShowField(wxWindow* control, bool shown);
    // The focus to the first shown field that takes it.
    static void FocusTopmost(std::initializer_list<wxWindow*> fields);
    // Pages 20 and 21: the data-file options, in the order of their values;
    // and the server-computer file dialog over a data file's name (true
    // with a chosen name in fileName).
    static void AppendOutputOptions(wxChoice* choice);
    bool BrowseDataFile(std::string& fileName);

private:
    int FIndex;
    wxSizer* FBox;
    std::map<wxWindow*, wxStaticText*> FFieldLabels;
    std::map<wxWindow*, wxStaticText*> FFieldHelp;
};

}  // namespace quorvel
