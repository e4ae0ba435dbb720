#include "quorvel/frame/IntervalHolder.h"

#include "quorvel/client/StringLoader.h"

#include <limits>

namespace quorvel {

namespace {

const TTimeUnitInfo kUnits[kTimeUnitCount] = {
    {1, 999, -999, 3, "TimeUnitLongCaption_ms", "milliseconds", "TimeUnitShortCaption_ms", "ms"},
    {1000, 59, -59, 2, "TimeUnitLongCaption_sec", "seconds", "TimeUnitShortCaption_sec", "s"},
    {60000, 59, -59, 2, "TimeUnitLongCaption_min", "minutes", "TimeUnitShortCaption_min", "m"},
    {3600000, 23, -23, 2, "TimeUnitLongCaption_hr", "hours", "TimeUnitShortCaption_hr", "h"},
    {86400000, 53375995582LL, -11574074074LL, 0, "TimeUnitLongCaption_day", "day", "TimeUnitShortCaption_day", "d"},
};

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// |v| without overflow at the 64-bit minimum.
std::uint64_t magnitude(std::int64_t v) {
    return v < 0 ? static_cast<std::uint64_t>(-(v + 1)) + 1u : static_cast<std::uint64_t>(v);
}

std::int64_t satAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kMax : kMin;
    return r;
}

std::int64_t satMul(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? kMin : kMax;
    return r;
}

// p without its first digit (the sign stays); no digits left gives 0.
std::int64_t dropFirstDigit(std::int64_t p) {
    std::string s = std::to_string(magnitude(p));
    s.erase(0, 1);
    if (s.empty()) return 0;
    const std::int64_t v = std::stoll(s);
    return p < 0 ? -v : v;
}

}  // namespace

const TTimeUnitInfo& TimeUnitInfo(TTimeUnit u) { return kUnits[u]; }

std::int64_t IntervalToQelTime(std::int64_t ms) { return satMul(ms, 1000000); }

// ---- value holder ---------------------------------------------------------

TIntervalHolder::TIntervalHolder(std::function<TTimeUnitSet()> shownUnits, bool wrap)
    : FShown(std::move(shownUnits)), FWrap(wrap) {}

void TIntervalHolder::split(std::int64_t value) {
    const TTimeUnitSet shown = FShown ? FShown() : 0x1F;
    std::uint64_t rest = magnitude(value);
    for (int u = tuDay; u >= tuMillisecond; --u) {
        const auto& info = kUnits[u];
        if (!(shown & (1u << u))) {
            TimeUnitValues[u] = 0;
            continue;
        }
        const std::uint64_t field = std::min<std::uint64_t>(rest / static_cast<std::uint64_t>(info.Length),
                                                            static_cast<std::uint64_t>(info.MaxField));
        rest -= field * static_cast<std::uint64_t>(info.Length);
        TimeUnitValues[u] = static_cast<std::int64_t>(field);
    }
    if (value < 0)
        for (auto& f : TimeUnitValues) f = -f;
    rebuild();
}

void TIntervalHolder::rebuild() {
    const TTimeUnitSet shown = FShown ? FShown() : 0x1F;
    std::int64_t sum = 0;
    for (int u = tuMillisecond; u <= tuDay; ++u)
        if (shown & (1u << u)) sum = satAdd(sum, satMul(TimeUnitValues[u], kUnits[u].Length));
    FInterval = sum;
}

void TIntervalHolder::changed() {
    if (OnChange) OnChange(this);
}

void TIntervalHolder::SetInterval(std::int64_t value) {
    split(value);
    changed();
}

void TIntervalHolder::SetIntervalWithoutEvent(std::int64_t value) { split(value); }

void TIntervalHolder::SetField(TTimeUnit u, std::int64_t value) {
    const auto& info = kUnits[u];
    TimeUnitValues[u] = static_cast<std::int64_t>(std::min<std::uint64_t>(magnitude(value),
                                                                         static_cast<std::uint64_t>(info.MaxField)));
    for (auto& f : TimeUnitValues) {
        const std::int64_t m = static_cast<std::int64_t>(std::min<std::uint64_t>(magnitude(f), kMax));
        f = value < 0 ? -m : m;
    }
    rebuild();
    changed();
}

void TIntervalHolder::SetSignKeepingFields(bool negative) {
    for (auto& f : TimeUnitValues) {
        const std::int64_t m = static_cast<std::int64_t>(std::min<std::uint64_t>(magnitude(f), kMax));
        f = negative ? -m : m;
    }
    rebuild();
    changed();
}

void TIntervalHolder::SetWrap(bool wrap) {
    FWrap = wrap;
    if (!wrap) return;
    for (auto& f : TimeUnitValues) f = static_cast<std::int64_t>(std::min<std::uint64_t>(magnitude(f), kMax));
    rebuild();
}

// ---- picker model ---------------------------------------------------------

TIntervalPickerModel::TIntervalPickerModel()
    : FMinInterval([this] { return FShownTimeUnits; }, false),
      FIntervalFields([this] { return FShownTimeUnits; }, true),
      FMaxInterval([this] { return FShownTimeUnits; }, false) {
    FMinInterval.SetIntervalWithoutEvent(0);
    FMaxInterval.SetIntervalWithoutEvent(std::int64_t{1} << 62);
    FIntervalFields.OnChange = [this](void*) { applyRange(); };
    FMinInterval.OnChange = [this](void*) {
        if (FMaxInterval.Interval() < FMinInterval.Interval())
            FMaxInterval.SetIntervalWithoutEvent(FMinInterval.Interval());
        applyRange();
    };
    FMaxInterval.OnChange = [this](void*) {
        if (FMaxInterval.Interval() < FMinInterval.Interval())
            FMinInterval.SetIntervalWithoutEvent(FMaxInterval.Interval());
        applyRange();
    };
    LoadCaptions();
}

void TIntervalPickerModel::applyRange() {
    if (FInRange) return;
    FInRange = true;
    const std::int64_t v = FIntervalFields.Interval();
    if (v > FMaxInterval.Interval())
        FIntervalFields.SetIntervalWithoutEvent(Wrap ? FMinInterval.Interval() : FMaxInterval.Interval());
    else if (v < FMinInterval.Interval())
        FIntervalFields.SetIntervalWithoutEvent(Wrap ? FMaxInterval.Interval() : FMinInterval.Interval());
    FInRange = false;
    invalidate();
}

void TIntervalPickerModel::invalidate() {
    if (OnInvalidate) OnInvalidate();
}

void TIntervalPickerModel::userChanged() {
    if (OnChange) OnChange(Sender);
}

void TIntervalPickerModel::SetInterval(std::int64_t ms) { FIntervalFields.SetInterval(ms); }
void TIntervalPickerModel::SetMinInterval(std::int64_t ms) { FMinInterval.SetInterval(ms); }
void TIntervalPickerModel::SetMaxInterval(std::int64_t ms) { FMaxInterval.SetInterval(ms); }

void TIntervalPickerModel::SetMinTimeUnit(TTimeUnit u) {
    FMinTimeUnit = std::min(u, FMaxTimeUnit);
    SetCurrTimeUnit(FCurrTimeUnit);
}

void TIntervalPickerModel::SetMaxTimeUnit(TTimeUnit u) {
    FMaxTimeUnit = std::max(u, FMinTimeUnit);
    SetCurrTimeUnit(FCurrTimeUnit);
}

void TIntervalPickerModel::SetCurrTimeUnit(TTimeUnit u) {
    FShownTimeUnits = 0;
    for (int i = FMinTimeUnit; i <= FMaxTimeUnit; ++i) FShownTimeUnits |= TimeUnitBit(static_cast<TTimeUnit>(i));
    int c = u;
    while (!(FShownTimeUnits & (1u << c))) c = (c + 1) % kTimeUnitCount;
    FCurrTimeUnit = static_cast<TTimeUnit>(c);
    invalidate();
}

void TIntervalPickerModel::Step(int direction) {
    const std::int64_t old = Interval();
    std::int64_t next = satAdd(old, direction > 0 ? kUnits[FCurrTimeUnit].Length : -kUnits[FCurrTimeUnit].Length);
    // Past the maximum: the minimum when wrapping, else the maximum stays.
    if (next > FMaxInterval.Interval()) next = Wrap ? FMinInterval.Interval() : FMaxInterval.Interval();
    if ((old < 0 && next > 0) || (old > 0 && next < 0)) {
        FIntervalFields.SetSignKeepingFields(next < 0);
    } else {
        FIntervalFields.SetInterval(next);
    }
    userChanged();
}

void TIntervalPickerModel::typed(std::int64_t p) {
    const TTimeUnit u = FCurrTimeUnit;
    const auto& info = kUnits[u];
    while (p > info.MaxField) p = dropFirstDigit(p);
    while (p < info.MinField) p = dropFirstDigit(p);
    const std::int64_t base = satAdd(Interval(), -satMul(FIntervalFields.getTimeUnitValue(u), info.Length));
    auto compose = [&] { return satAdd(base, satMul(p, info.Length)); };
    std::int64_t next = compose();
    while (next > FMaxInterval.Interval() && p != 0) {
        p = dropFirstDigit(p);
        next = compose();
    }
    // A negative field below a negative minimum loses digits, as a field
    // above the maximum does (growing it would only take it further down).
    while (next < FMinInterval.Interval() && p < 0) {
        p = dropFirstDigit(p);
        next = compose();
    }
    // Grows the field by a digit until the minimum is reached (bounded by
    // the field's largest value).
    while (next < FMinInterval.Interval() && p >= 0 && p * 10 + 1 <= info.MaxField) {
        p = p * 10 + 1;
        next = compose();
    }
    FIntervalFields.SetInterval(next);
    userChanged();
}

void TIntervalPickerModel::TypeDigit(int d) {
    const std::int64_t f = FIntervalFields.getTimeUnitValue(FCurrTimeUnit);
    const bool negative = Interval() < 0;
    // A field already at its widest cannot take another digit in front.
    const std::int64_t p = std::llabs(f) > kMax / 100 ? f : (negative ? f * 10 - d : f * 10 + d);
    typed(p);
}

void TIntervalPickerModel::Backspace() { typed(FIntervalFields.getTimeUnitValue(FCurrTimeUnit) / 10); }

void TIntervalPickerModel::TypeMinus() {
    const std::int64_t v = Interval();
    if (v != 0) {
        FIntervalFields.SetInterval(v == kMin ? kMax : -v);
        userChanged();
    } else {
        Step(-1);
    }
}

void TIntervalPickerModel::SelectLargerUnit() {
    int c = FCurrTimeUnit;
    do c = c >= FMaxTimeUnit ? FMinTimeUnit : c + 1;
    while (!IsShown(static_cast<TTimeUnit>(c)));
    FCurrTimeUnit = static_cast<TTimeUnit>(c);
    invalidate();
}

void TIntervalPickerModel::SelectSmallerUnit() {
    int c = FCurrTimeUnit;
    do c = c <= FMinTimeUnit ? FMaxTimeUnit : c - 1;
    while (!IsShown(static_cast<TTimeUnit>(c)));
    FCurrTimeUnit = static_cast<TTimeUnit>(c);
    invalidate();
}

std::string TIntervalPickerModel::FieldText(TTimeUnit u) const {
    std::string s = std::to_string(magnitude(FIntervalFields.getTimeUnitValue(u)));
    const int digits = kUnits[u].Digits;
    if (leadingZeros)
        while (static_cast<int>(s.size()) < digits) s.insert(s.begin(), '0');
    return s;
}

std::string TIntervalPickerModel::CaptionText(TTimeUnit u) const {
    return UseLongTimeUnitCaptions[u] ? FLongCaptions[u] : FShortCaptions[u];
}

void TIntervalPickerModel::LoadCaptions() {
    for (int u = 0; u < kTimeUnitCount; ++u) {
        FLongCaptions[u] = GetTranslatedString(kUnits[u].LongKey, "QelIntervalPicker", kUnits[u].LongDefault);
        FShortCaptions[u] = GetTranslatedString(kUnits[u].ShortKey, "QelIntervalPicker", kUnits[u].ShortDefault);
    }
}

void TIntervalPickerModel::Layout(const TTextWidth& width, int height) {
    int x = 8;
    const int space = width(" ");
    for (int u = tuDay; u >= tuMillisecond; --u) {
        const auto unit = static_cast<TTimeUnit>(u);
        if (!IsShown(unit)) {
            FValueRects[u] = FCaptionRects[u] = TQelRect{};
            continue;
        }
        const int valueEnd = x + space + width(FieldText(unit));
        const int captionEnd = valueEnd + width(CaptionText(unit)) + 1;
        FValueRects[u] = TQelRect{x, 2, valueEnd - x, height - 4};
        FCaptionRects[u] = TQelRect{valueEnd, 2, captionEnd - valueEnd, height - 4};
        x = captionEnd + space;
    }
}

bool TIntervalPickerModel::UnitAt(int x, int y, TTimeUnit& unit) const {
    auto inside = [&](const TQelRect& r) {
        return r.Width > 0 && x >= r.Left && x < r.Left + r.Width && y >= r.Top && y < r.Top + r.Height;
    };
    for (int u = 0; u < kTimeUnitCount; ++u)
        if (IsShown(static_cast<TTimeUnit>(u)) && (inside(FValueRects[u]) || inside(FCaptionRects[u]))) {
            unit = static_cast<TTimeUnit>(u);
            return true;
        }
    return false;
}

}  // namespace quorvel
