// Server time values (signed 64-bit nanoseconds since 1990-01-01) and their
// conversions to the date-time and system-time records of the program, and
// the kind of value a display shows for a server data-type code.
#pragma once

#include <cstdint>

namespace quorvel {

// Days since 1899-12-30, the time of day as the fraction. Before that day
// the whole part is negative and the fraction still counts forward from
// midnight in magnitude (-1.25 is 1899-12-29 06:00).
using TDateTime = double;

struct TSystemTime {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;
    std::uint16_t wDayOfWeek = 0;
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
};

struct TDateTimeParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Throws std::invalid_argument for components that name no date or time
// (years 1 .. 9999).
TDateTime EncodeDateTime(const TDateTimeParts& parts);
// Rounds to the nearest millisecond. Throws std::out_of_range for values
// outside the years 1 .. 9999 and for NaN.
TDateTimeParts DecodeDateTime(TDateTime value);

// Sub-millisecond parts are dropped (truncated).
TDateTime LgrDateToDateTime(std::int64_t value);
// The day of week is left 0.
void LgrDateToSystemTime(std::int64_t value, TSystemTime& systemtime);
std::int64_t DateTimeToLgrDate(TDateTime value);
// The day of week is ignored.
std::int64_t SystemTimeToLgrDate(const TSystemTime& systemtime);

// Value kinds of server data types.
enum : std::uint8_t {
    vkWhole = 1,
    vkReal = 2,
    vkText = 3,
    vkOther = 4,
    vkTimeStamp = 5,
};
std::uint8_t DataTypeToValueKind(std::uint32_t code);

}  // namespace quorvel
