#include "quorvel/client/QelTypes.h"

#include <qel/platform/qeltypes.h>

#include <cmath>
#include <stdexcept>

namespace quorvel {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
// Days from 0001-01-01 to 1899-12-30 in the proleptic Gregorian calendar.
constexpr std::int64_t kMinDay = -693593;   // 0001-01-01
constexpr std::int64_t kMaxDay = 2958465;   // 9999-12-31

// Days since 1970-01-01 of a civil date, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// 1899-12-30 as days since 1970-01-01.
const std::int64_t kEpochShift = DaysFromCivil(1899, 12, 30);

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}

TDateTimeParts ServerParts(std::int64_t value) {
    std::int32_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ns = 0;
    qel::platform::qelGetTimeComponents(&y, &mo, &d, &h, &mi, &s, &ns, &value);
    return {y, mo, d, h, mi, s, ns / 1000000};
}

std::int64_t ServerValue(const TDateTimeParts& p) {
    std::int64_t value = 0;
    qel::platform::qelSetTimeComponents(&value, p.year, p.month, p.day, p.hour, p.minute, p.second,
                                        p.millisecond * 1000000);
    return value;
}

}  // namespace

TDateTime EncodeDateTime(const TDateTimeParts& p) {
    if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
        p.day > DaysInMonth(p.year, p.month) || p.hour < 0 || p.hour > 23 || p.minute < 0 ||
        p.minute > 59 || p.second < 0 || p.second > 59 || p.millisecond < 0 || p.millisecond > 999)
        throw std::invalid_argument("date or time components out of range");
    double days = static_cast<double>(DaysFromCivil(p.year, static_cast<unsigned>(p.month),
                                                    static_cast<unsigned>(p.day)) -
                                      kEpochShift);
    double time = static_cast<double>(((p.hour * 60 + p.minute) * 60 + p.second) * 1000 + p.millisecond) /
                  static_cast<double>(kMsPerDay);
    return days < 0 ? days - time : days + time;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
    if (!(value >= static_cast<double>(kMinDay) - 1.0 && value <= static_cast<double>(kMaxDay) + 1.0))
        throw std::out_of_range("date-time value out of range");
    // Rounded to whole milliseconds; the date is the whole part (towards
    // zero), the time the magnitude of the fraction.
    std::int64_t ms = std::llround(value * static_cast<double>(kMsPerDay));
    std::int64_t day = ms / kMsPerDay;
    std::int64_t inDay = (ms < 0 ? -ms : ms) % kMsPerDay;
    if (day < kMinDay || day > kMaxDay) throw std::out_of_range("date-time value out of range");
    TDateTimeParts p;
    CivilFromDays(day + kEpochShift, p.year, p.month, p.day);
    p.millisecond = static_cast<int>(inDay % 1000);
    p.second = static_cast<int>(inDay / 1000 % 60);
    p.minute = static_cast<int>(inDay / 60000 % 60);
    p.hour = static_cast<int>(inDay / 3600000);
    return p;
}

TDateTime LgrDateToDateTime(std::int64_t value) { return EncodeDateTime(ServerParts(value)); }

void LgrDateToSystemTime(std::int64_t value, TSystemTime& st) {
    TDateTimeParts p = ServerParts(value);
    st = TSystemTime{};
    st.wYear = static_cast<std::uint16_t>(p.year);
    st.wMonth = static_cast<std::uint16_t>(p.month);
    st.wDay = static_cast<std::uint16_t>(p.day);
    st.wHour = static_cast<std::uint16_t>(p.hour);
    st.wMinute = static_cast<std::uint16_t>(p.minute);
    st.wSecond = static_cast<std::uint16_t>(p.second);
    st.wMilliseconds = static_cast<std::uint16_t>(p.millisecond);
}

std::int64_t DateTimeToLgrDate(TDateTime value) { return ServerValue(DecodeDateTime(value)); }

std::int64_t SystemTimeToLgrDate(const TSystemTime& st) {
    TDateTimeParts p{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
    EncodeDateTime(p);  // rejects components that name no date or time
    return ServerValue(p);
}

std::uint8_t DataTypeToValueKind(std::uint32_t code) {
    switch (code) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 19: case 20: case 21: case 22:
        return vkWhole;
    case 10: case 17: case 30: case 31:
        return vkOther;
    case 14: case 23: case 28: case 29: case 32: case 33:
        return vkTimeStamp;
    case 7: case 8: case 9: case 12: case 13: case 15: case 18: case 24: case 25: case 26: case 27:
        return vkReal;
    default:  // 0, 11, 16 and every code above 33
        return vkText;
    }
}

}  // namespace quorvel
