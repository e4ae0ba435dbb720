#include "quorvel/ui/KiroWizardSummaryPage.h"

#include "quorvel/netmap/RichTextSummary.h"
#include "quorvel/ui/KiroWizardForm.h"

#include <wx/richtext/richtextctrl.h>
#include <wx/sizer.h>

namespace quorvel {

using kiro_wizard_view::Label;

TWizardSummaryPage::TWizardSummaryPage(TFormKiroWizard& wizard)
    : TKiroWizardPage(wizard, "Communication Setup Summary") {
    Label(this, Box(), "The following is a summary of the datalogger setup.");
    RichEditSummary = new wxRichTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxRE_READONLY);
    Box()->Add(RichEditSummary, 1, wxEXPAND | wxALL, 4);
    FSummaryTarget = std::make_unique<TRichTextSummaryTarget>(RichEditSummary);
    wizard.RichEditSummary = RichEditSummary;
}

TWizardSummaryPage::~TWizardSummaryPage() = default;

void TWizardSummaryPage::Enter() { Rewrite(); }

void TWizardSummaryPage::Rewrite() {
    const std::string& station = Wizard.MapEdit.FStationName;
    if (station.empty() || !FSummaryTarget) return;
    Wizard.NMSummary->summarizePath(*FSummaryTarget, station, false,
                                    ComTypes({TComType::ctPhoneToNX221, TComType::ctTAPIToNX221}), "", false, true);
}

}  // namespace quorvel
