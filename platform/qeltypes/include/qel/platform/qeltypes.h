// Calendar components of the server's time values, and the CRC used to key
// setting values.
//
// A time value is a signed 64-bit count of nanoseconds since 1990-01-01
// 00:00:00 (proleptic Gregorian calendar, no time zone, no leap seconds).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel::platform {

extern "C" {

// Splits *value into year, month (1-12), day (1-31), hour, minute, second
// and nanoseconds (0-999999999). Values before 1990 count backwards, so -1
// is 1989-12-31 23:59:59.999999999. Returns 1, or 0 when value is null.
int qelGetTimeComponents(std::int32_t* year, std::int32_t* month, std::int32_t* day,
                         std::int32_t* hour, std::int32_t* minute, std::int32_t* second,
                         std::int32_t* nanoseconds, const std::int64_t* value);

// Builds *value from components. Components outside their usual range carry
// into the next larger unit (month 13 is January of the next year, day 0 the
// last day of the month before, second 60 the next minute, negative values
// borrow). Returns 1; returns 0 and leaves *value unchanged when value is
// null or the time does not fit in 64 bits.
int qelSetTimeComponents(std::int64_t* value, std::int32_t year, std::int32_t month,
                         std::int32_t day, std::int32_t hour, std::int32_t minute,
                         std::int32_t second, std::int32_t nanoseconds);

// The CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320) over count
// bytes, continuing from seed: qelCrc32(d, n, 0) is the common CRC-32, and
// qelCrc32(b, m, qelCrc32(a, n, s)) equals the CRC of a followed by b.
std::uint32_t qelCrc32(const void* data, std::size_t count, std::uint32_t seed);

}  // extern "C"

}  // namespace qel::platform
