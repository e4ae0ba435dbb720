// The input controls without their windows: the number edit's value rules,
// key filter and change check; the baud-rate list and the masks per device
// type; the moment picker's layout and the date picker's checks.
#pragma once

#include "quorvel/client/DeviceSupport.h"
#include "quorvel/frame/QelFormState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

// ---- number edit ------------------------------------------------------------

class TNumberEditModel {
public:
    enum class TKeyAction { Pass, Drop, Enter, Refuse };

    double MaxValue() const { return FMaxValue; }
    double MinValue() const { return FMinValue; }
    double Value() const { return FValue; }
    bool AllowFloat() const { return FAllowFloat; }
    // The text the control shows (set by the value setters).
    const std::string& Text() const { return FText; }
    const std::string& OldText() const { return FOldText; }

    // Each setter that changes the value rewrites Text and calls
    // OnValueChange with the stored value. The value's text must pass
    // CheckChange as typed text does: SetValue and SetText return 0 when
    // it did, else the error code, with value and texts left unchanged
    // (the control reports the code as for a refused key).
    unsigned SetValue(double v);
    // Reads the text with "." as the decimal point (0 when it is no number).
    unsigned SetText(const std::string& text);
    void SetMaxValue(double v);
    void SetMinValue(double v);
    void SetAllowFloat(bool v);
    std::function<void(double)> OnValueChange;

    // Judges a typed character against the text that remains once the
    // selection is removed; a refusal carries its error code.
    TKeyAction FilterKey(char32_t key, const std::string& remaining, unsigned& code) const;
    // Judges the text after a change: 0 when valid (the value is stored
    // without OnValueChange and the text becomes the last accepted text),
    // else the error code (the control puts OldText back).
    unsigned CheckChange(const std::string& text);
    // The message of an error code.
    std::string ErrorMessage(unsigned code) const;

private:
    double FMaxValue = 2147483647, FValue = 0, FMinValue = 0;
    bool FAllowFloat = true;
    std::string FText = "0";
    std::string FOldText = "0";
};

// ---- baud rates -----------------------------------------------------------

enum TBaudRate : std::uint8_t { br300, br1200, br2400, br4800, br9600, br19200, br38400, br57600, br115200, brNull };
using TBaudRateSet = std::uint16_t;  // bit n for the rate of value n
constexpr TBaudRateSet kAllBaudRates = 511;

TBaudRate BaudRateOf(std::uint32_t rate);
std::uint32_t BaudRateNumber(TBaudRate r);
// The list texts of the rates in the mask, ascending.
std::vector<std::string> BaudRateTexts(TBaudRateSet mask);
// The entry to select for a rate: its own when the mask holds it, else the
// last entry (-1 for an empty list).
int BaudRateIndex(std::uint32_t rate, TBaudRateSet mask);
TBaudRateSet getDeviceBaudMask(TOvsDevType type);

// ---- date, time and moment pickers ------------------------------------------

struct TMomentLayout {
    TQelRect DateL, DateP, TimeL, TimeP;
    int Height = 0;
};
TMomentLayout LayoutMomentPicker(int groupWidth, int groupHeight, int pickerHeight, int labelHeight);

// The error text for setting a picker's date (whole days, 0: none), empty
// when it is allowed. minDate/maxDate 0 mean no bound.
std::string CheckPickerDate(double date, bool showCheckbox, double minDate, double maxDate);
// An hour the control reports above 23 after an AM/PM edit: the previous
// hour moved by 12.
int ShiftHourBy12(int previousHour);

}  // namespace quorvel
