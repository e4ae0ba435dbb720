// The setup wizard's summary page (page 14): the connection path as the
// network map holds it, once it is applied.
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

#include <memory>

class wxRichTextCtrl;

namespace quorvel {

class TRichTextSummaryTarget;

class TWizardSummaryPage final : public TKiroWizardPage {
public:
    explicit TWizardSummaryPage(TFormKiroWizard& wizard);
    ~TWizardSummaryPage() override;
    void Enter() override;
    // The summary of the station's path written again.
    void Rewrite();

    wxRichTextCtrl* RichEditSummary = nullptr;

private:
    std::unique_ptr<TRichTextSummaryTarget> FSummaryTarget;
};

}  // namespace quorvel
