#include "qel/platform/qeltypes.h"

#include <array>

namespace qel::platform {

namespace {

constexpr std::int64_t kNsPerSecond = 1000000000;
constexpr std::int64_t kNsPerDay = 86400 * kNsPerSecond;
constexpr std::int64_t kDaysFrom1970To1990 = 7305;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = floor_div(y, 400);
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = floor_div(z, 146097);
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

}  // namespace

extern "C" int qelGetTimeComponents(std::int32_t* year, std::int32_t* month, std::int32_t* day,
                                    std::int32_t* hour, std::int32_t* minute,
                                    std::int32_t* second, std::int32_t* nanoseconds,
                                    const std::int64_t* value) {
    if (!value) return 0;
    const std::int64_t days = floor_div(*value, kNsPerDay);
    std::int64_t rest = *value % kNsPerDay;
    if (rest < 0) rest += kNsPerDay;  // 0 .. kNsPerDay-1
    std::int64_t y;
    unsigned m, d;
    civil_from_days(days + kDaysFrom1970To1990, y, m, d);
    const std::int64_t secs = rest / kNsPerSecond;
    if (year) *year = static_cast<std::int32_t>(y);
    if (month) *month = static_cast<std::int32_t>(m);
    if (day) *day = static_cast<std::int32_t>(d);
    if (hour) *hour = static_cast<std::int32_t>(secs / 3600);
    if (minute) *minute = static_cast<std::int32_t>(secs / 60 % 60);
    if (second) *second = static_cast<std::int32_t>(secs % 60);
    if (nanoseconds) *nanoseconds = static_cast<std::int32_t>(rest % kNsPerSecond);
    return 1;
}

extern "C" int qelSetTimeComponents(std::int64_t* value, std::int32_t year, std::int32_t month,
                                    std::int32_t day, std::int32_t hour, std::int32_t minute,
                                    std::int32_t second, std::int32_t nanoseconds) {
    if (!value) return 0;
    const std::int64_t month0 = static_cast<std::int64_t>(month) - 1;
    const std::int64_t y = year + floor_div(month0, 12);
    const auto m = static_cast<unsigned>(month0 - floor_div(month0, 12) * 12 + 1);
    const std::int64_t days =
        days_from_civil(y, m, 1) - kDaysFrom1970To1990 + (static_cast<std::int64_t>(day) - 1);
    const __int128 total = static_cast<__int128>(days) * kNsPerDay +
                           static_cast<__int128>(hour) * 3600 * kNsPerSecond +
                           static_cast<__int128>(minute) * 60 * kNsPerSecond +
                           static_cast<__int128>(second) * kNsPerSecond + nanoseconds;
    if (total > INT64_MAX || total < INT64_MIN) return 0;
    *value = static_cast<std::int64_t>(total);
    return 1;
}

extern "C" std::uint32_t qelCrc32(const void* data, std::size_t count, std::uint32_t seed) {
    static const auto table = make_crc_table();
    if (!data) return seed;
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t c = ~seed;
    for (std::size_t i = 0; i < count; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

}  // namespace qel::platform
