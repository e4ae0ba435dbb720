// The window that offers the Trellan addresses a neighbour search found
// after a failed communication: pick one and apply it, or not.
#pragma once

#include <wx/dialog.h>

#include <string>

class wxButton;
class wxChoice;
class wxStaticText;

namespace quorvel {

class TFormTrellanFound : public wxDialog {
public:
    explicit TFormTrellanFound(wxWindow* owner = nullptr);

    wxStaticText *Label1, *LblInstruction, *lblAddress;
    wxChoice* cbTrellan;   // filled by the caller
    wxButton *BtnApply, *Button1;
    bool ApplyClicked = false;

    // Fills the choice from a found-address text ("10, 2") and selects the first.
    void SetAddresses(const std::string& foundText);
    std::string ChosenAddress() const;

    void FormShow() { ApplyClicked = false; }
    void BtnApplyClick();
    void BtnCancelClick();

private:
    void Finish(int result);
};

}  // namespace quorvel
