#include "quorvel/ui/KiroWizardSucceededPage.h"

#include "quorvel/ui/KiroWizardForm.h"

namespace quorvel {

TWizardSucceededPage::TWizardSucceededPage(TFormKiroWizard& wizard)
    : TKiroWizardPage(wizard, "Communication Test Succeeded") {
    kiro_wizard_view::Label(this, Box(),
                            "Communication with the datalogger has been established.  Because other tasks in the "
                            "wizard require communication with the datalogger, the link will be kept on-line until "
                            "you finish the wizard.  The connection time is shown at the bottom of the wizard.");
}

}  // namespace quorvel
