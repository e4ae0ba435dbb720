// "Select Input Locations": the modal dialog in which input-location
// numbers are typed as a list of numbers and ranges ("11-15,25"); after OK
// the chosen numbers are read through Chosen() (ParseInLocIds).
#pragma once

#include "quorvel/frame/QelForms.h"

#include <wx/button.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

class TFormInLocsSelection : public TQelForm {
public:
    explicit TFormInLocsSelection(wxWindow* owner);

    // The numbers chosen at the last OK, in the order of entry.
    const std::vector<std::int32_t>& Chosen() const { return FChosen; }
    // Shows the dialog modally (the list is emptied first); wxID_OK or wxID_CANCEL.
    int Execute();
    void OkClick();

    // A range bound that is no integer: the conversion error shown before
    // the dialog closes (tests read it here).
    std::function<void(const std::string& text)> ShowError;

    wxTextCtrl* Edit;
    wxButton* BtnOK;
    wxButton* BtnCancel;

private:
    std::vector<std::int32_t> FChosen;
};

}  // namespace quorvel
