#include "quorvel/frame/TimedMessage.h"

namespace quorvel {

TTimedMessage::TTimedMessage() { Reset(); }

TTimedMessage::~TTimedMessage() { CloseNow(false); }

void TTimedMessage::Reset() {
    OnMessageClose = nullptr;
    OnMessageShow = nullptr;
    DLGType = TQelMsgDlgType::mt_Information;
    Buttons = TQelMsgDlgButtons();
    BorderIcons = false;
    minShowTime = 2000;
}

void TTimedMessage::stopTimer() {
    if (FTimer != 0 && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(FTimer);
    FTimer = 0;
}

void TTimedMessage::ShowMsg(const std::string& text) {
    FMSG = text;
    FCloseCalled = false;
    FTimerFired = false;
    stopTimer();
    MessageForm.reset();
    if (CreateView) MessageForm = CreateView(*this, text);
    FTimer = qel::platform::main_loop().schedule(minShowTime, [this] {
        FTimer = 0;
        TimerClose();
    });
}

void TTimedMessage::TimerClose() {
    stopTimer();
    FTimerFired = true;
    if (readyToClose()) CloseNow(true);
}

void TTimedMessage::Close() {
    FCloseCalled = true;
    if (readyToClose()) CloseNow(true);
}

void TTimedMessage::CloseNow(bool sendEvents) {
    if (MessageForm) {
        if (MessageForm->IsShown() && BringCallingFormToFront) BringCallingFormToFront();
        MessageForm.reset();
    }
    stopTimer();
    if (sendEvents) {
        if (OnMessageClose) OnMessageClose(this);
        if (AutoEnableDisableParent && EnableCallingForm) EnableCallingForm(true);
    }
}

void TTimedMessage::setMsgText(const std::string& text) {
    if (MessageForm) MessageForm->SetText(text);
}

void TTimedMessage::MessageFormShow() {
    if (AutoEnableDisableParent && EnableCallingForm) EnableCallingForm(false);
    if (OnMessageShow) OnMessageShow(this);
}

void TTimedMessage::MessageFormClose() {
    if (AutoEnableDisableParent && EnableCallingForm) EnableCallingForm(true);
}

void TTimedMessage::MessageFormButtonClick(int modalResult) {
    if (OnButtonClicked) OnButtonClicked(this, modalResult);
}

}  // namespace quorvel
