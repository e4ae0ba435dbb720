// The setup wizard's page of the logger's settings (page 12): baud rate,
// Trellan address, extra response time and maximum time on-line, each shown
// when the logger has the setting.
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

class wxChoice;

namespace quorvel {

class TWizardSettingsPage final : public TKiroWizardPage {
public:
    explicit TWizardSettingsPage(TFormKiroWizard& wizard);
    void Enter() override;
    void ShowValues() override;
    void AddInputs(TPageInputs& in) const override;
    void ShowTrellanAddress();

    wxChoice* cbBaudRate = nullptr;
    TQelNumberEdit* EditTrellanAddr = nullptr;
    TQelIntervalPicker* PickExtraResp = nullptr;
    TQelIntervalPicker* PickMaxTime = nullptr;  // seconds to hours

private:
    void AddBaudRate();
    void AddTrellanAddress();
    void AddTimes();
};

}  // namespace quorvel
