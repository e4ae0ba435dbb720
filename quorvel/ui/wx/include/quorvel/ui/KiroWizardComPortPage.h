// The setup wizard's COM port page (page 3): the port of a direct link or
// of a modem or radio, the USB driver and the delay of a direct link.
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

class wxButton;
class wxComboBox;

namespace quorvel {

class TWizardComPortPage final : public TKiroWizardPage {
public:
    explicit TWizardComPortPage(TFormKiroWizard& wizard);
    void Enter() override;
    void ShowValues() override;
    void AddInputs(TPageInputs& in) const override;
    void DeviceOptionsChanged(std::uint32_t code, std::intptr_t tag) override;

    wxStaticText* LabelComPortText = nullptr;
    wxComboBox* cbComPort = nullptr;
    wxButton* BtnUSBDriver = nullptr;
    wxStaticText* LabelComDelayNote = nullptr;
    TQelIntervalPicker* PickComDelay = nullptr;  // whole seconds
};

}  // namespace quorvel
