// A non-modal message that stays up for a minimum time: Close before that
// time takes effect when it has passed, Close after it acts at once. The
// dialog window comes from a factory (the wx view in the program, a fake
// in tests); the minimum time runs on the main loop.
#pragma once

#include "quorvel/frame/QelNotification.h"

#include "qel/platform/mainloop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quorvel {

// The dialog window of a timed message.
class iTimedMessageView {
public:
    virtual ~iTimedMessageView() = default;
    // Sets the text of every label on the dialog (no resize).
    virtual void SetText(const std::string& text) = 0;
    virtual bool IsShown() const = 0;
};

class TTimedMessage {
public:
    using TModalEvent = std::function<void(void* Sender, int ModalResult)>;
    // Builds and shows the dialog for the text; the view reports its show,
    // its close and button clicks back through MessageFormShow,
    // MessageFormClose and MessageFormButtonClick.
    using TViewFactory = std::function<std::unique_ptr<iTimedMessageView>(TTimedMessage& self, const std::string& text)>;

    TTimedMessage();
    ~TTimedMessage();
    TTimedMessage(const TTimedMessage&) = delete;
    TTimedMessage& operator=(const TTimedMessage&) = delete;

    TViewFactory CreateView;
    // The calling form: enabled and disabled with AutoEnableDisableParent,
    // brought to the front when the dialog goes.
    std::function<void(bool enabled)> EnableCallingForm;
    std::function<void()> BringCallingFormToFront;

    TQelMsgDlgType DLGType = TQelMsgDlgType::mt_Information;
    TQelMsgDlgButtons Buttons;
    std::uint32_t minShowTime = 2000;
    bool AutoEnableDisableParent = false;
    bool BorderIcons = false;
    TNotifyEvent OnMessageClose, OnMessageShow;
    TModalEvent OnButtonClicked;
    std::int32_t CloseCode = 0;

    void Reset();
    void ShowMsg(const std::string& text);
    void Close();
    void CloseNow(bool sendEvents = true);
    void setMsgText(const std::string& text);
    bool Showing() const { return MessageForm != nullptr; }
    const std::string& Msg() const { return FMSG; }
    bool CloseCalled() const { return FCloseCalled; }
    bool TimerFired() const { return FTimerFired; }

    void TimerClose();
    void MessageFormShow();
    void MessageFormClose();
    void MessageFormButtonClick(int modalResult);

private:
    bool readyToClose() const { return FCloseCalled && (minShowTime == 0 || FTimerFired); }
    void stopTimer();

    std::unique_ptr<iTimedMessageView> MessageForm;
    qel::platform::TimerId FTimer = 0;
    bool FCloseCalled = false;
    bool FTimerFired = false;
    std::string FMSG;
};

}  // namespace quorvel
