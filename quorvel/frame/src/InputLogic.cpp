#include "quorvel/frame/InputLogic.h"

#include "quorvel/client/QelLocale.h"

#include <cmath>
#include <cstdlib>

namespace quorvel {

// ---- number edit ------------------------------------------------------------

unsigned TNumberEditModel::SetValue(double v) {
    if (!std::isfinite(v)) v = 0;
    if (!FAllowFloat)
        v = std::trunc(v);
    else if (v > FMaxValue)
        v = FMaxValue;
    // The text a value gives is judged as if it had been typed: a value
    // below the minimum, or a whole number above the maximum, is refused
    // and the value and the last accepted text stay as they were.
    const std::string text = FloatToStr(v);
    const unsigned code = CheckChange(text);
    if (code != 0) return code;
    FValue = v;
    if (OnValueChange) OnValueChange(FValue);
    return 0;
}

unsigned TNumberEditModel::SetText(const std::string& text) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) v = 0;
    return SetValue(v);
}

void TNumberEditModel::SetMaxValue(double v) {
    FMaxValue = v;
    if (FMaxValue < FMinValue) FMinValue = FMaxValue;
    if (!FAllowFloat) FMaxValue = std::trunc(FMaxValue);
    if (FValue > FMaxValue) SetValue(FMaxValue);
}

void TNumberEditModel::SetMinValue(double v) {
    FMinValue = v;
    if (FMinValue > FMaxValue) FMaxValue = FMinValue;
    if (!FAllowFloat) FMinValue = std::trunc(FMinValue);
    if (FValue < FMinValue) SetValue(FMinValue);
}

void TNumberEditModel::SetAllowFloat(bool v) {
    FAllowFloat = v;
    if (!v) SetValue(std::trunc(FValue));
}

TNumberEditModel::TKeyAction TNumberEditModel::FilterKey(char32_t key, const std::string& remaining,
                                                         unsigned& code) const {
    code = 0;
    switch (key) {
    case U'.':
        if (!FAllowFloat || remaining.find('.') != std::string::npos) {
            code = 1;
            return TKeyAction::Refuse;
        }
        return TKeyAction::Pass;
    case U'\r': return TKeyAction::Enter;
    case U' ':
    case U'+': code = 4; return TKeyAction::Refuse;
    case U'-': return FMinValue >= 0 ? TKeyAction::Drop : TKeyAction::Pass;
    default: return TKeyAction::Pass;
    }
}

unsigned TNumberEditModel::CheckChange(const std::string& text) {
    if (text.empty() || text == "-") {
        FValue = 0;
        FOldText = text;
        FText = text;
        return 0;
    }
    double v = 0;
    if (!TryStrToFloat(text, v)) return 4;
    if (v > FMaxValue) return 3;
    if (v < FMinValue) return 5;
    FValue = v;
    FOldText = text;
    FText = text;
    return 0;
}

std::string TNumberEditModel::ErrorMessage(unsigned code) const {
    switch (code) {
    case 1: return "Floating point value not allowed.";
    case 2: return "Negative value not allowed.";
    case 3: return "Value must be less than " + FloatToStr(FMaxValue) + ".";
    case 4: return "Invalid Key Pressed.";
    case 5: return "Value must be greater than " + FloatToStr(FMinValue) + ".";
    default: return {};
    }
}

// ---- baud rates -----------------------------------------------------------

namespace {
const std::uint32_t kRates[9] = {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
}

TBaudRate BaudRateOf(std::uint32_t rate) {
    for (int i = 0; i < 9; ++i)
        if (kRates[i] == rate) return static_cast<TBaudRate>(i);
    return brNull;
}

std::uint32_t BaudRateNumber(TBaudRate r) { return r < brNull ? kRates[r] : 0; }

std::vector<std::string> BaudRateTexts(TBaudRateSet mask) {
    std::vector<std::string> out;
    for (int i = 0; i < 9; ++i)
        if (mask & (1u << i)) out.push_back(std::to_string(kRates[i]));
    return out;
}

int BaudRateIndex(std::uint32_t rate, TBaudRateSet mask) {
    const auto texts = BaudRateTexts(mask);
    const TBaudRate r = BaudRateOf(rate);
    if (r != brNull && (mask & (1u << r))) {
        int index = 0;
        for (int i = 0; i < r; ++i) index += (mask >> i) & 1;
        return index;
    }
    return static_cast<int>(texts.size()) - 1;
}

TBaudRateSet getDeviceBaudMask(TOvsDevType type) {
    switch (static_cast<int>(type)) {
    case 7: case 8: case 23: case 44: case 52: case 53: case 54: case 63: case 64: case 66: case 67: return 498;
    case 14: case 15: return 499;
    case 13: case 16: case 49: return 19;
    case 20: case 46: case 47: return 115;
    case 21: case 42: return 114;
    case 36: case 60: return 510;
    case 43: return 80;
    default: break;
    }
    if (TOrvaneDevice::IsALogger(type)) return TOrvaneDevice::IsTableBased(type) ? 18 : 19;
    return kAllBaudRates;
}

// ---- pickers --------------------------------------------------------------

TMomentLayout LayoutMomentPicker(int groupWidth, int groupHeight, int pickerHeight, int labelHeight) {
    TMomentLayout l;
    l.Height = pickerHeight + labelHeight + 20;
    const int w = groupWidth / 2 - 12;
    const int labelTop = (groupHeight - pickerHeight - labelHeight - 2) / 2 + 3;
    const int pickerTop = labelTop + labelHeight + 2;
    l.DateP = TQelRect{5, pickerTop, w, pickerHeight};
    l.TimeP = TQelRect{w + 20, pickerTop, w, pickerHeight};
    l.DateL = TQelRect{5, labelTop, w, labelHeight};
    l.TimeL = TQelRect{w + 20, labelTop, w, labelHeight};
    return l;
}

std::string CheckPickerDate(double date, bool showCheckbox, double minDate, double maxDate) {
    const double days = std::trunc(date);
    auto text = [](const char* fmt, double d) {
        std::string s(fmt);
        s.replace(s.find("%s"), 2, FormatDateTime("ddddd", d));
        return s;
    };
    if (days == 0 && !showCheckbox) return "You must be in ShowCheckbox mode to set to this date";
    if (days == 0) return {};
    if (maxDate != 0 && days > std::trunc(maxDate)) return text("Date exceeds maximum of %s", maxDate);
    if (minDate != 0 && std::trunc(minDate) > days) return text("Date is less than minimum of %s", minDate);
    return {};
}

int ShiftHourBy12(int previousHour) { return previousHour < 12 ? previousHour + 12 : previousHour - 12; }

}  // namespace quorvel
