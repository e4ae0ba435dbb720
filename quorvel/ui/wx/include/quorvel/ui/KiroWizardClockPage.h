// The setup wizard's clock page (page 18): the time zone offset, the
// logger's and the adjusted server's times, check and set.
#pragma once

#include "quorvel/ui/KiroWizardPage.h"

class wxButton;

namespace quorvel {

class TWizardClockPage final : public TKiroWizardPage {
public:
    explicit TWizardClockPage(TFormKiroWizard& wizard);
    void Enter() override;
    void ShowValues() override;
    // The logger's and the server's times (logger dates).
    void ShowTimes(std::int64_t logger, std::int64_t server);

    TQelIntervalPicker* PickTimeOffset = nullptr;  // hours and minutes
    wxStaticText *LabelLgrTime = nullptr, *LabelSvrTime = nullptr;
    wxButton *BtnCheckClock = nullptr, *BtnSetClock = nullptr;

private:
    // A read-only time field of the window colour under its caption.
    wxStaticText* AddTimeField(wxSizer* column, const char* caption, const char* name);
    void BindButtons();
};

}  // namespace quorvel
