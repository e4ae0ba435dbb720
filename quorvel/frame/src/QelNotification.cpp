#include "quorvel/frame/QelNotification.h"

#include "quorvel/client/StringLoader.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

const TQelMsgDlgButtonInfo kButtons[kQelMsgDlgBtnCount] = {
    {"S_MsgDlgYes", "&Yes", mrYes},           {"S_MsgDlgNo", "&No", mrNo},
    {"S_MsgDlgOk", "OK", mrOk},               {"S_MsgDlgAbort", "&Abort", mrAbort},
    {"S_MsgDlgRetry", "&Retry", mrRetry},     {"S_MsgDlgIgnore", "&Ignore", mrIgnore},
    {"S_MsgDlgAll", "&All", mrAll},           {"S_MsgDlgNoToAll", "N&o to All", mrNoToAll},
    {"S_MsgDlgYesToAll", "Yes to &All", mrYesToAll}, {"S_MsgDlgMerge", "Merge", mrMerge},
    {"S_MsgDlgReset", "Reset", mrReset},      {"S_MsgDlgCancel", "Cancel", mrCancel},
    {"S_MsgDlgHelp", "&Help", mrNone},
};

// Multiply, then divide with rounding.
int mulDiv(int a, int b, int c) { return static_cast<int>(std::lround(static_cast<double>(a) * b / c)); }

}  // namespace

int TQelMsgDlgButtons::Count() const {
    int n = 0;
    for (int i = 0; i < kQelMsgDlgBtnCount; ++i) n += (FBits >> i) & 1;
    return n;
}

std::vector<TQelMsgDlgBtn> TQelMsgDlgButtons::List() const {
    std::vector<TQelMsgDlgBtn> out;
    for (int i = 0; i < kQelMsgDlgBtnCount; ++i)
        if ((FBits >> i) & 1) out.push_back(static_cast<TQelMsgDlgBtn>(i));
    return out;
}

const TQelMsgDlgButtonInfo& MsgDlgButtonInfo(TQelMsgDlgBtn b) { return kButtons[static_cast<int>(b)]; }

std::string MsgDlgButtonCaption(TQelMsgDlgBtn b) {
    const auto& info = MsgDlgButtonInfo(b);
    return GetTranslatedString(info.Key, "QelInterfaces", info.English);
}

std::string MsgDlgTypeCaption(TQelMsgDlgType t) {
    switch (t) {
    case TQelMsgDlgType::mt_Warning: return GetTranslatedString("S_MsgDlgWarning", "QelInterfaces", "Warning");
    case TQelMsgDlgType::mt_Error: return GetTranslatedString("S_MsgDlgError", "QelInterfaces", "Error");
    case TQelMsgDlgType::mt_Information:
        return GetTranslatedString("S_MsgDlgInformation", "QelInterfaces", "Information");
    case TQelMsgDlgType::mt_Confirmation: return GetTranslatedString("S_MsgDlgConfirm", "QelInterfaces", "Confirm");
    case TQelMsgDlgType::mt_Custom: break;
    }
    return {};
}

bool MsgDlgTypeHasIcon(TQelMsgDlgType t) { return t != TQelMsgDlgType::mt_Custom; }

TQelMsgDlgBtn DefaultButton(TQelMsgDlgButtons set) {
    if (set.Contains(TQelMsgDlgBtn::mb_OK)) return TQelMsgDlgBtn::mb_OK;
    if (set.Contains(TQelMsgDlgBtn::mb_Yes)) return TQelMsgDlgBtn::mb_Yes;
    return TQelMsgDlgBtn::mb_Retry;
}

std::optional<TQelMsgDlgBtn> CancelButton(TQelMsgDlgButtons set) {
    if (set.Contains(TQelMsgDlgBtn::mb_Cancel)) return TQelMsgDlgBtn::mb_Cancel;
    if (set.Contains(TQelMsgDlgBtn::mb_No)) return TQelMsgDlgBtn::mb_No;
    if (set.Contains(TQelMsgDlgBtn::mb_OK)) return TQelMsgDlgBtn::mb_OK;
    return std::nullopt;
}

TMsgDlgMetrics MsgDlgMetrics(int w, int h) {
    return TMsgDlgMetrics{mulDiv(8, w, 4),  mulDiv(8, h, 8),  mulDiv(10, w, 4), mulDiv(10, h, 8),
                          mulDiv(50, w, 4), mulDiv(14, h, 8), mulDiv(4, w, 4)};
}

TMsgDlgLayout LayoutMessageDialog(int charWidth, int charHeight, int textWidth, int textHeight,
                                  TQelMsgDlgType type, TQelMsgDlgButtons buttons,
                                  const std::array<int, kQelMsgDlgBtnCount>& widths, bool rightToLeft) {
    TMsgDlgLayout l;
    l.Metrics = MsgDlgMetrics(charWidth, charHeight);
    const auto& m = l.Metrics;
    int buttonWidth = m.ButtonWidth;
    const auto list = buttons.List();
    for (auto b : list) buttonWidth = std::max(buttonWidth, widths[static_cast<int>(b)]);
    int blockWidth = textWidth, blockHeight = textHeight;
    const bool icon = MsgDlgTypeHasIcon(type);
    if (icon) {
        blockWidth += m.HorzSpacing + 32;
        blockHeight = std::max(blockHeight, 32);
    }
    const int n = static_cast<int>(list.size());
    const int groupWidth = n == 0 ? 0 : n * buttonWidth + (n - 1) * m.ButtonSpacing;
    l.ClientWidth = std::max(groupWidth, blockWidth) + 2 * m.HorzMargin;
    l.ClientHeight = blockHeight + m.ButtonHeight + m.VertSpacing + 2 * m.VertMargin;
    if (icon) l.Icon = TQelRect{m.HorzMargin, m.VertMargin, 32, 32};
    l.Message = TQelRect{m.HorzMargin + blockWidth - textWidth, m.VertMargin, textWidth, textHeight};
    if (rightToLeft) l.Message.Left = l.ClientWidth - l.Message.Left - l.Message.Width;
    int x = (l.ClientWidth - groupWidth) / 2;
    const int y = blockHeight + m.VertMargin + m.VertSpacing;
    for (auto b : list) {
        l.Buttons.emplace_back(b, TQelRect{x, y, buttonWidth, m.ButtonHeight});
        x += buttonWidth + m.ButtonSpacing;
    }
    return l;
}

std::string MessageDialogLines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += '\n';
        } else if (c == '\t') {
            out += "        ";
        } else {
            out += c;
        }
    }
    return out;
}

std::string MessageDialogClipboardText(const std::string& caption, const std::string& message,
                                       const std::vector<std::string>& buttonCaptions) {
    const std::string d = std::string(27, '-') + "\r\n";
    std::string buttons;
    for (const auto& c : buttonCaptions) {
        std::string s = c;
        s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
        buttons += s + "   ";
    }
    return d + caption + "\r\n" + d + message + "\r\n" + d + buttons + "\r\n" + d;
}

}  // namespace quorvel
