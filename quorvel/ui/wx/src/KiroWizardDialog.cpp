// The setup wizard's component of the main window (TKiroWizardDialog).
#include "quorvel/ui/KiroWizardForm.h"

namespace quorvel {

TKiroWizardDialog::TKiroWizardDialog(wxWindow* owner, TServerConnection& connection, TQelNetworkMap& map,
                                     TQelDeviceSettings& settings, TNetMapManipulator& manipulator)
    : FOwner(owner), FormKiroWizard(new TFormKiroWizard(owner, connection, map, settings, manipulator)) {
    FormKiroWizard->OnWizardClose = [this](const std::string& name, TWizardCloseAction action) {
        if (FOwner) {
            FOwner->Enable(true);
            FOwner->Raise();
        }
        FShowing = false;
        if (OnWizardClose) OnWizardClose(this, name, KiroCloseActionOf(action));
    };
    FormKiroWizard->OnOkayToRenameStation = [this](const std::string& oldName, const std::string& newName) {
        return OnOkayToRenameStation ? OnOkayToRenameStation(oldName, newName) : true;
    };
}

TKiroWizardDialog::~TKiroWizardDialog() { delete FormKiroWizard; }  // at once: it uses the owner's components

void TKiroWizardDialog::Execute(TComPathTask task, const std::string& loggerName, const std::string& workDir,
                                const std::string& iniDir) {
    if (FOwner) FOwner->Enable(false);
    FormKiroWizard->SetIntroWelcomeMsg(IntroWelcomeMsg);
    FormKiroWizard->initializeWizard(task, loggerName, workDir, iniDir);
    FormKiroWizard->Show();
    FormKiroWizard->FormShown();
    FShowing = true;
}

void TKiroWizardDialog::minimize() {
    if (FormKiroWizard->active()) FormKiroWizard->Hide();
}

void TKiroWizardDialog::restore() {
    if (!FormKiroWizard->active()) return;
    FormKiroWizard->Show();
    FormKiroWizard->FormShown();
}

}  // namespace quorvel
