// The program's own message boxes without the window: dialog types and the
// thirteen buttons with their captions and results, the default and cancel
// roles, the layout of a message dialog from the font's character size,
// the text copied by Ctrl+C, and the notification record that models hand
// to their observers.
#pragma once

#include "quorvel/frame/QelFormState.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

enum class TQelMsgDlgType : std::uint8_t { mt_Warning, mt_Error, mt_Information, mt_Confirmation, mt_Custom };

enum class TQelMsgDlgBtn : std::uint8_t {
    mb_Yes, mb_No, mb_OK, mb_Abort, mb_Retry, mb_Ignore, mb_All, mb_NoToAll, mb_YesToAll, mb_Merge,
    mb_Reset, mb_Cancel, mb_Help
};
constexpr int kQelMsgDlgBtnCount = 13;

// A set of buttons: bit n for the button of value n.
class TQelMsgDlgButtons {
public:
    constexpr TQelMsgDlgButtons() = default;
    constexpr explicit TQelMsgDlgButtons(std::uint16_t bits) : FBits(bits & 0x1FFF) {}
    constexpr TQelMsgDlgButtons(std::initializer_list<TQelMsgDlgBtn> list) {
        for (auto b : list) FBits |= static_cast<std::uint16_t>(1u << static_cast<unsigned>(b));
    }
    constexpr bool Contains(TQelMsgDlgBtn b) const { return (FBits >> static_cast<unsigned>(b)) & 1u; }
    constexpr std::uint16_t Bits() const { return FBits; }
    int Count() const;
    // The buttons in dialog order.
    std::vector<TQelMsgDlgBtn> List() const;

private:
    std::uint16_t FBits = 0;
};

// Dialog results.
enum : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
    mrAll = 12, mrNoToAll = 13, mrYesToAll = 14, mrMerge = 15, mrReset = 16
};

struct TQelMsgDlgButtonInfo {
    const char* Key;
    const char* English;
    int ModalResult;
};
const TQelMsgDlgButtonInfo& MsgDlgButtonInfo(TQelMsgDlgBtn b);
// The caption through the string loader (group "QelInterfaces").
std::string MsgDlgButtonCaption(TQelMsgDlgBtn b);
// The caption of a dialog type; empty for mt_Custom (the application's title).
std::string MsgDlgTypeCaption(TQelMsgDlgType t);
bool MsgDlgTypeHasIcon(TQelMsgDlgType t);

// The default button: OK, else Yes, else Retry. The cancel button: Cancel,
// else No, else OK; none when the set lacks it.
TQelMsgDlgBtn DefaultButton(TQelMsgDlgButtons set);
std::optional<TQelMsgDlgBtn> CancelButton(TQelMsgDlgButtons set);

// Layout of a message dialog in pixels.
struct TMsgDlgMetrics {
    int HorzMargin, VertMargin, HorzSpacing, VertSpacing, ButtonWidth, ButtonHeight, ButtonSpacing;
};
// From the average character size (text extent of "A".."Z","a".."z" / 52).
TMsgDlgMetrics MsgDlgMetrics(int charWidth, int charHeight);

struct TMsgDlgLayout {
    TMsgDlgMetrics Metrics{};
    int ClientWidth = 0, ClientHeight = 0;
    TQelRect Icon;           // empty without an icon
    TQelRect Message;        // the label
    std::vector<std::pair<TQelMsgDlgBtn, TQelRect>> Buttons;
};
// textWidth/textHeight: the word-wrapped text's extent; buttonCaptionWidths:
// the measured one-line width of each button kind's caption + 8 (cached by
// the caller for the life of the process).
TMsgDlgLayout LayoutMessageDialog(int charWidth, int charHeight, int textWidth, int textHeight,
                                  TQelMsgDlgType type, TQelMsgDlgButtons buttons,
                                  const std::array<int, kQelMsgDlgBtnCount>& buttonCaptionWidths,
                                  bool rightToLeft = false);

// The text as the dialog shows it: each line break of the text (CR LF, a
// lone CR or LF) one new line, tabs as eight spaces. The dialog wraps only
// a line wider than its text area, so a text's own breaks stay its only ones.
std::string MessageDialogLines(const std::string& text);

// The text Ctrl+C puts on the clipboard.
std::string MessageDialogClipboardText(const std::string& caption, const std::string& message,
                                       const std::vector<std::string>& buttonCaptions);

class iNotification {
public:
    virtual ~iNotification() = default;
    virtual std::string GetCaption() const = 0;
    virtual std::int32_t GetFlags() const = 0;
    virtual std::string GetNoticeText() const = 0;
    virtual void SetCaption(const std::string& v) = 0;
    virtual void SetFlags(std::int32_t v) = 0;
    virtual void SetNoticeText(const std::string& v) = 0;
    virtual TQelMsgDlgType GetNotificationType() const = 0;
    virtual void SetNotificationType(TQelMsgDlgType v) = 0;
    virtual void* GetOwner() const = 0;
    virtual void SetOwner(void* v) = 0;
    virtual void SetOnClick(TNotifyEvent v) = 0;
    virtual TNotifyEvent GetOnClick() const = 0;
    virtual TQelMsgDlgButtons GetButtonSet() const = 0;
    virtual void SetButtonSet(TQelMsgDlgButtons v) = 0;
};

// Shared by reference (std::shared_ptr<iNotification>).
class TNotification final : public iNotification {
public:
    std::string GetCaption() const override { return FCaption; }
    std::int32_t GetFlags() const override { return FFlags; }
    std::string GetNoticeText() const override { return FNoticeText; }
    void SetCaption(const std::string& v) override { FCaption = v; }
    void SetFlags(std::int32_t v) override { FFlags = v; }
    void SetNoticeText(const std::string& v) override { FNoticeText = v; }
    TQelMsgDlgType GetNotificationType() const override { return FNotificationType; }
    void SetNotificationType(TQelMsgDlgType v) override { FNotificationType = v; }
    void* GetOwner() const override { return FOwner; }
    void SetOwner(void* v) override { FOwner = v; }
    void SetOnClick(TNotifyEvent v) override { FOnClick = std::move(v); }
    TNotifyEvent GetOnClick() const override { return FOnClick; }
    TQelMsgDlgButtons GetButtonSet() const override { return FButtonSet; }
    void SetButtonSet(TQelMsgDlgButtons v) override { FButtonSet = v; }

private:
    std::string FCaption;
    std::string FNoticeText;
    std::int32_t FFlags = 0;
    void* FOwner = nullptr;
    TQelMsgDlgButtons FButtonSet;
    TNotifyEvent FOnClick;
    TQelMsgDlgType FNotificationType = TQelMsgDlgType::mt_Warning;
};

}  // namespace quorvel
