#include "quorvel/ui/KiroWizardCompletePage.h"

#include "quorvel/ui/KiroWizardForm.h"

#include <wx/button.h>

namespace quorvel {

using kiro_wizard_view::Label;

TWizardCompletePage::TWizardCompletePage(TFormKiroWizard& wizard) : TKiroWizardPage(wizard, "Wizard Complete") {
    Label(this, Box(),
          "Datalogger setup is complete.  To create a program, you can use a program editor or generator "
          "installed with the application (e.g. Pellam, TalBasic Editor).");
    Label(this, Box(), "Click Finish to close the wizard.");
}

void TWizardCompletePage::Enter() { Wizard.BtnFinish->SetFocus(); }

}  // namespace quorvel
