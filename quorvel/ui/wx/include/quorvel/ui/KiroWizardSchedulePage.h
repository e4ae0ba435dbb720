// The setup wizard's page of scheduled collection (page 22): on or off,
// the collection interval and its base.
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

class wxCheckBox;

namespace quorvel {

class TQelMomentPicker;

class TWizardSchedulePage final : public TKiroWizardPage {
public:
    explicit TWizardSchedulePage(TFormKiroWizard& wizard);
    void Enter() override;
    void ShowValues() override;
    // The base picker's captions in the current language.
    void SetCaptions();
    bool ScheduleOn() const;

    wxCheckBox* cbScheduleOn = nullptr;
    TQelIntervalPicker* PickScheduleInterval = nullptr;
    TQelMomentPicker* PickScheduleBase = nullptr;

private:
    void AddWhenToCollect();
};

}  // namespace quorvel
