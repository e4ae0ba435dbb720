#include "quorvel/ui/KiroWizardPage.h"

#include "quorvel/client/StringLoader.h"
#include "quorvel/collect/RemoteFileForm.h"
#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelInputControls.h"
#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/ui/KiroWizardForm.h"

#include <wx/choice.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace quorvel {

namespace kiro_wizard_view {

std::string U(const wxString& s) { return s.utf8_string(); }

std::uint32_t UNumber(const wxString& text) {
    unsigned long v = 0;
    return text.ToULong(&v) ? std::uint32_t(std::min<unsigned long>(v, 0xFFFFFFFFul)) : 0u;
}

wxStaticText* Label(wxWindow* parent, wxSizer* sizer, const std::string& text, int wrap) {
    auto* l = new wxStaticText(parent, wxID_ANY, W(text));
    if (wrap > 0) l->Wrap(wrap);
    sizer->Add(l, 0, wxALL, 4);
    return l;
}

bool KeyTypesNothing(const wxKeyEvent& e) {
    const int code = e.GetKeyCode();
    return e.GetUnicodeKey() == WXK_NONE || code == WXK_DELETE || code == WXK_TAB;
}

void BindAddressKeys(wxWindow* address) {
    address->Bind(wxEVT_CHAR, [](wxKeyEvent& e) {
        if (KeyTypesNothing(e) || e.GetKeyCode() == WXK_RETURN || RepeaterKeyAccepted(char32_t(e.GetUnicodeKey())))
            e.Skip();
    });
}

}  // namespace kiro_wizard_view

using kiro_wizard_view::Label;

TKiroWizardPage::TKiroWizardPage(TFormKiroWizard& wizard, const char* group)
    : wxPanel(wizard.PageControl), Wizard(wizard), FIndex(int(wizard.PageControl->GetPageCount())) {
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, W(group));
    SetSizer(box);
    FBox = box;
    wizard.PageControl->AddPage(this, W(WizardPageInfo(FIndex).Caption));
    wizard.FPages.push_back(this);
}

bool TKiroWizardPage::Check(bool loud, const TPageInputs& inputs) {
    return RunPageCheck(
        FIndex, loud, inputs, Wizard.SetupValues, [this](const std::string& question) { return Wizard.Ask(question); },
        [this](const std::string& message) { Wizard.ShowMessage(message); });
}

wxStaticText* TKiroWizardPage::FieldLabel(wxWindow* control) const {
    const auto at = FFieldLabels.find(control);
    return at == FFieldLabels.end() ? nullptr : at->second;
}

wxStaticText* TKiroWizardPage::FieldHelp(wxWindow* control) const {
    const auto at = FFieldHelp.find(control);
    return at == FFieldHelp.end() ? nullptr : at->second;
}

wxTextCtrl* TKiroWizardPage::AddEdit(wxWindow* p, wxSizer* s, const std::string& caption) {
    wxStaticText* label = Label(p, s, caption, 0);
    auto* e = new wxTextCtrl(p, wxID_ANY);
    FFieldLabels[e] = label;
    s->Add(e, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    return e;
}

TQelNumberEdit* TKiroWizardPage::AddNumber(wxWindow* p, wxSizer* s, const std::string& caption, const char* name,
                                           double max) {
    wxStaticText* label = Label(p, s, caption, 0);
    auto* e = new TQelNumberEdit(p, name);
    e->SetMinValue(0);
    e->SetMaxValue(max);
    FFieldLabels[e] = label;
    s->Add(e, 0, wxLEFT | wxRIGHT, 4);
    return e;
}

TQelIntervalPicker* TKiroWizardPage::AddPicker(wxWindow* p, wxSizer* s, const std::string& caption, const char* name,
                                               bool maxTime) {
    wxStaticText* label = Label(p, s, caption, 0);
    auto* e = new TQelIntervalPicker(p, name, wxDefaultPosition, wxSize(maxTime ? 150 : 120, 23));
    if (maxTime)
        SetupMaxTimeOnlinePicker(e->Model());
    else
        SetupSecondsPicker(e->Model());
    FFieldLabels[e] = label;
    s->Add(e, 0, wxLEFT, 4);
    return e;
}

std::pair<wxSizer*, wxSizer*> TKiroWizardPage::AddFieldRow(wxSizer* s) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->SetMinSize(wxSize(190, -1));
    row->Add(left, 0);
    s->Add(row, 0, wxEXPAND | wxBOTTOM, 6);
    return std::make_pair(static_cast<wxSizer*>(row), static_cast<wxSizer*>(left));
}

void TKiroWizardPage::AddFieldHelp(wxWindow* p, wxSizer* row, wxWindow* control, const char* text) {
    FFieldHelp[control] = Label(p, row, text, 250);
}

void TKiroWizardPage::ShowField(wxWindow* control, bool shown) {
    control->Show(shown);
    FFieldLabels[control]->Show(shown);
    FFieldHelp[control]->Show(shown);
}

void TKiroWizardPage::FocusTopmost(std::initializer_list<wxWindow*> fields) {
    for (wxWindow* field : fields)
        if (field->IsShown() && FocusControlSafely(field)) return;
}

void TKiroWizardPage::AppendOutputOptions(wxChoice* choice) {
    for (const char* o : {"No Output File", "Append to File", "Overwrite File"}) choice->Append(o);
}

bool TKiroWizardPage::BrowseDataFile(std::string& fileName) {
    TRemoteFileDialog dialog(&Wizard);
    dialog.ServerConnection = &Wizard.FConnection;
    dialog.Title = GetTranslatedString("STR_DataFile", "KiroWizardForm", "Data File");
    dialog.Filter = "Data File (*.dat)|*.dat|CSV File (*.csv)|*.csv|Text File (*.txt)|*.txt|All Files (*.*)|*.*";
    dialog.FilterIndex = 0;
    dialog.FileName = fileName;
    dialog.ShowWindow = Wizard.RemoteFileHook;
    if (!dialog.execute() || dialog.FileName.empty()) return false;
    fileName = dialog.FileName;
    return true;
}

}  // namespace quorvel
