// The program's message dialog: icon, word-wrapped text and any of the
// thirteen buttons, laid out from the message font; Ctrl+C copies its
// text. Also the wx view of the timed message.
#pragma once

#include "quorvel/frame/QelNotification.h"
#include "quorvel/frame/TimedMessage.h"

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxStaticText;

namespace quorvel {

class TQelMessageForm : public wxDialog {
public:
    explicit TQelMessageForm(wxWindow* owner);
    TNotifyEvent OnButtonClick;
    wxStaticText* Message = nullptr;
    // The text as it was given (the label holds it as shown).
    std::string Text;
    // The dialog result of the last clicked button.
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int r) { FModalResult = r; }
    // The text Ctrl+C puts on the clipboard.
    std::string ClipboardText() const;
    // Ends a modal dialog with the result, hides a modeless one.
    void Finish(int result);
    // Makes the button the one Enter presses (and gives it the focus).
    void SetDefaultButton(TQelMsgDlgBtn button);

private:
    int FModalResult = mrNone;
};

// Builds the dialog, not yet shown; the caller shows it and destroys it.
// With directEvents the click goes straight to buttonClick (the modal
// loop still ends with the button's result); otherwise OnButtonClick fires
// and the dialog closes.
TQelMessageForm* CreateQelMessageDialog(const std::string& text, TQelMsgDlgType type, TQelMsgDlgButtons buttons,
                                        wxWindow* owner, bool directEvents, TNotifyEvent buttonClick);
// Shows the message modally and returns the button's result.
int QelMessageDlg(const std::string& text, TQelMsgDlgType type, TQelMsgDlgButtons buttons, wxWindow* owner = nullptr);

// Lets a timed message show itself as a stay-on-top message dialog over
// the calling form.
void AttachTimedMessage(TTimedMessage& message, wxWindow* callingForm);

}  // namespace quorvel
