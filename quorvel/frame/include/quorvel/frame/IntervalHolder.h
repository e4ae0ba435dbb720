// The interval picker without its window: an interval (signed 64-bit ms)
// split into day, hour, minute, second and millisecond fields, the range
// it is kept in, stepping and typing into the selected field, and where
// each field and caption is drawn.
#pragma once

#include "quorvel/frame/QelFormState.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace quorvel {

enum TTimeUnit : std::uint8_t { tuMillisecond, tuSecond, tuMinute, tuHour, tuDay };
constexpr int kTimeUnitCount = 5;

// Bit n for the unit of value n.
using TTimeUnitSet = std::uint8_t;
constexpr TTimeUnitSet TimeUnitBit(TTimeUnit u) { return static_cast<TTimeUnitSet>(1u << u); }

struct TTimeUnitInfo {
    std::int64_t Length;
    std::int64_t MaxField;
    std::int64_t MinField;
    int Digits;  // 0: no leading zeros
    const char* LongKey;
    const char* LongDefault;
    const char* ShortKey;
    const char* ShortDefault;
};
const TTimeUnitInfo& TimeUnitInfo(TTimeUnit u);

// Interval (ms) to the server's time span (ns), saturating at the ends of
// the 64-bit range.
std::int64_t IntervalToQelTime(std::int64_t ms);
// Nanoseconds to milliseconds, toward zero.
inline std::int64_t QelTimeToInterval(std::int64_t ns) { return ns / 1000000; }

class TIntervalHolder {
public:
    // shownUnits: the units of the owning picker.
    explicit TIntervalHolder(std::function<TTimeUnitSet()> shownUnits, bool wrap = false);

    std::int64_t Interval() const { return FInterval; }
    void SetInterval(std::int64_t value);
    void SetIntervalWithoutEvent(std::int64_t value);
    std::int64_t getTimeUnitValue(TTimeUnit u) const { return TimeUnitValues[u]; }
    // The Milliseconds ... Days setters.
    void SetField(TTimeUnit u, std::int64_t value);
    // Every field keeps its magnitude and takes the given sign; the
    // interval is rebuilt from the fields.
    void SetSignKeepingFields(bool negative);
    bool Wrap() const { return FWrap; }
    void SetWrap(bool wrap);

    TNotifyEvent OnChange;

private:
    void split(std::int64_t value);
    void rebuild();
    void changed();

    std::function<TTimeUnitSet()> FShown;
    std::int64_t FInterval = 0;
    std::array<std::int64_t, kTimeUnitCount> TimeUnitValues{};
    bool FWrap = false;
};

class TIntervalPickerModel {
public:
    TIntervalPickerModel();

    // Value and range. Setting the interval from code fires no OnChange.
    std::int64_t Interval() const { return FIntervalFields.Interval(); }
    void SetInterval(std::int64_t ms);
    std::int64_t QelTime() const { return IntervalToQelTime(Interval()); }
    void SetQelTime(std::int64_t ns) { SetInterval(QelTimeToInterval(ns)); }
    TIntervalHolder& minInterval() { return FMinInterval; }
    TIntervalHolder& maxInterval() { return FMaxInterval; }
    TIntervalHolder& IntervalFields() { return FIntervalFields; }
    void SetMinInterval(std::int64_t ms);
    void SetMaxInterval(std::int64_t ms);

    TTimeUnit minTimeUnit() const { return FMinTimeUnit; }
    TTimeUnit maxTimeUnit() const { return FMaxTimeUnit; }
    void SetMinTimeUnit(TTimeUnit u);
    void SetMaxTimeUnit(TTimeUnit u);
    TTimeUnitSet shownTimeUnits() const { return FShownTimeUnits; }
    bool IsShown(TTimeUnit u) const { return (FShownTimeUnits & TimeUnitBit(u)) != 0; }
    TTimeUnit CurrTimeUnit() const { return FCurrTimeUnit; }
    void SetCurrTimeUnit(TTimeUnit u);
    bool Wrap = true;
    bool leadingZeros = true;
    std::array<bool, kTimeUnitCount> UseLongTimeUnitCaptions{};

    // The user's edits; each fires OnChange.
    void Step(int direction);
    void TypeDigit(int digit);
    void Backspace();
    void TypeMinus();
    void SelectLargerUnit();
    void SelectSmallerUnit();

    // Called after every change the user makes.
    TNotifyEvent OnChange;
    // Called after every change of value or range (repaint).
    std::function<void()> OnInvalidate;
    void* Sender = nullptr;

    // Texts and layout.
    std::string FieldText(TTimeUnit u) const;
    std::string CaptionText(TTimeUnit u) const;
    // Re-reads the ten captions from the group "QelIntervalPicker".
    void LoadCaptions();
    using TTextWidth = std::function<int(const std::string&)>;
    void Layout(const TTextWidth& width, int height);
    const std::array<TQelRect, kTimeUnitCount>& timeUnitRects() const { return FValueRects; }
    const std::array<TQelRect, kTimeUnitCount>& timeUnitCaptionRects() const { return FCaptionRects; }
    // The unit whose value or caption rectangle holds the point, if shown.
    bool UnitAt(int x, int y, TTimeUnit& unit) const;

private:
    void applyRange();
    void typed(std::int64_t p);
    void userChanged();
    void invalidate();

    TTimeUnit FMinTimeUnit = tuMillisecond, FMaxTimeUnit = tuDay, FCurrTimeUnit = tuDay;
    TTimeUnitSet FShownTimeUnits = 0x1F;
    TIntervalHolder FMinInterval, FIntervalFields, FMaxInterval;
    std::array<std::string, kTimeUnitCount> FLongCaptions, FShortCaptions;
    std::array<TQelRect, kTimeUnitCount> FValueRects{}, FCaptionRects{};
    bool FInRange = false;
};

}  // namespace quorvel
