#include "quorvel/ui/KiroWizardConnTypePage.h"

#include "quorvel/client/StringLoader.h"
#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/ui/KiroWizardForm.h"

#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace quorvel {

using kiro_wizard_view::Label;
using kiro_wizard_view::U;

TWizardConnTypePage::TWizardConnTypePage(TFormKiroWizard& wizard) : TKiroWizardPage(wizard, "Connection Type") {
    wxSizer* s = Box();
    Label(this, s, "Select the mode of communication that will be used for this datalogger.");
    lbConnType = new wxListBox(this, wxID_ANY);
    lbConnType->SetName("lbConnType");
    s->Add(lbConnType, 1, wxEXPAND | wxALL, 4);
    LabelConnExplain = Label(this, s, "");
    lbConnType->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { Explain(); });
    wizard.lbConnType = lbConnType;
    wizard.LabelConnExplain = LabelConnExplain;
}

void TWizardConnTypePage::Enter() {
    // Built afresh: the logger type may have changed on page 1.
    Rebuild();
    Explain();
}

void TWizardConnTypePage::AddInputs(TPageInputs& in) const { in.ConnTypeSelected = Chosen(); }

void TWizardConnTypePage::Rebuild() {
    if (Wizard.FLgrType == TOvsDevType::ldiNull) return;
    const wxString previous = lbConnType->GetStringSelection();
    lbConnType->Clear();
    for (const std::string& t : ConnectionTypeList(Wizard.FLgrType, Wizard.FMap.DeviceRelationMap()))
        lbConnType->Append(W(t));
    const int at = lbConnType->FindString(previous, true);
    if (lbConnType->GetCount() > 0) lbConnType->SetSelection(at != wxNOT_FOUND ? at : 0);
}

void TWizardConnTypePage::Explain() {
    const TComType chosen = Wizard.ChosenComType();
    std::string text = Wizard.NMSummary->ComTypeToExplain(chosen);
    if (chosen == TComType::ctNX213)
        text += "\n\n" + GetTranslatedString("STR_SuggestDirect", "KiroWizardForm",
                                             "Note: Only use this option if connecting to multiple dataloggers, "
                                             "at least one of which is a Non-Trellan Datalogger.  Otherwise, "
                                             "select Direct Connect.");
    LabelConnExplain->SetLabel(W(text));
    LabelConnExplain->Wrap(440);
    // The list gives way to the explanation's lines.
    Layout();
}

void TWizardConnTypePage::Select(TComType type) {
    const TComType shown = type == TComType::ctTAPI ? TComType::ctPhoneModem : type;
    const int at = lbConnType->FindString(W(Wizard.NMSummary->ComTypeToStr(shown)), true);
    if (at != wxNOT_FOUND) lbConnType->SetSelection(at);
}

bool TWizardConnTypePage::Chosen() const { return lbConnType->GetSelection() != wxNOT_FOUND; }

std::string TWizardConnTypePage::ChosenText() const { return U(lbConnType->GetStringSelection()); }

void TWizardConnTypePage::Clear() { lbConnType->Clear(); }

}  // namespace quorvel
