#include "quorvel/ui/KiroWizardSecurityPage.h"

#include "quorvel/frame/QelControlUtils.h"
#include "quorvel/frame/QelInputControls.h"
#include "quorvel/ui/KiroWizardForm.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace quorvel {

using kiro_wizard_view::U;

TWizardSecurityPage::TWizardSecurityPage(TFormKiroWizard& wizard)
    : TKiroWizardPage(wizard, "Datalogger Security Settings") {
    auto [codeRow, codeLeft] = AddFieldRow(Box());
    EditSecurityCode = AddNumber(this, codeLeft, "Security Code", "EditSecurityCode", 0);
    AddFieldHelp(this, codeRow, EditSecurityCode,
                 "If a security code is set on the datalogger, enter it here.  0 means security will not be used.");
    auto [keyRow, keyLeft] = AddFieldRow(Box());
    EditEncryptionKey = AddEdit(this, keyLeft, "Trellan Encryption Key");
    AddFieldHelp(
        this, keyRow, EditEncryptionKey,
        "If the Trellan Encryption Key is set on the datalogger, enter it here.  Otherwise, you may leave this "
        "field blank.");
    EditSecurityCode->OnChange = [this](void*) { Wizard.Controls.SecurityCode.User(EditSecurityCode->Text()); };
    wizard.EditSecurityCode = EditSecurityCode;
    wizard.EditEncryptionKey = EditEncryptionKey;
}

void TWizardSecurityPage::Enter() { FocusTopmost({EditSecurityCode, EditEncryptionKey}); }

void TWizardSecurityPage::ShowValues() {
    SetTextQuiet(EditSecurityCode, Wizard.Controls.SecurityCode.Value);
    SetTextQuiet(EditEncryptionKey, Wizard.Controls.EncryptionKey.Value);
}

void TWizardSecurityPage::ReadValues() { Wizard.Controls.EncryptionKey.Quiet(U(EditEncryptionKey->GetValue())); }

void TWizardSecurityPage::AddInputs(TPageInputs& in) const {
    in.SecurityCodeShown =
        SettingsFieldsShown(Wizard.Controls.SupportedSettingIds, Wizard.IncludeMaxTimeOnline).SecurityCode;
    in.SecurityCode = U(EditSecurityCode->GetValue());
}

void TWizardSecurityPage::ShowFields(const TSettingsFields& fields) {
    ShowField(EditSecurityCode, fields.SecurityCode);
    ShowField(EditEncryptionKey, fields.EncryptionKey);
}

}  // namespace quorvel
