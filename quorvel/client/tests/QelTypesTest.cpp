#include "quorvel/client/QelTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace quorvel;

namespace {

constexpr std::int64_t kNsPerMs = 1000000;
constexpr std::int64_t kNsPerDay = 86400LL * 1000 * kNsPerMs;

TEST(QelTypes, ServerTimeToDateTimeAndBack) {
    // 1990-01-01 is day 32874 of the date-time scale.
    const struct {
        std::int64_t value;
        TDateTimeParts parts;
        std::int64_t back;  // what the date-time converts back to
    } cases[] = {
        {0, {1990, 1, 1, 0, 0, 0, 0}, 0},
        {999999, {1990, 1, 1, 0, 0, 0, 0}, 0},  // below a millisecond: dropped
        {kNsPerMs, {1990, 1, 1, 0, 0, 0, 1}, kNsPerMs},
        {kNsPerDay / 2 + 1999999, {1990, 1, 1, 12, 0, 0, 1}, kNsPerDay / 2 + kNsPerMs},
        {-1, {1989, 12, 31, 23, 59, 59, 999}, -kNsPerMs},
        {59 * kNsPerDay + 3723004 * kNsPerMs, {1990, 3, 1, 1, 2, 3, 4}, 59 * kNsPerDay + 3723004 * kNsPerMs},
        {3652 * kNsPerDay, {2000, 1, 1, 0, 0, 0, 0}, 3652 * kNsPerDay},
    };
    for (const auto& c : cases) {
        TDateTime dt = LgrDateToDateTime(c.value);
        TDateTimeParts p = DecodeDateTime(dt);
        EXPECT_EQ(std::tie(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond),
                  std::tie(c.parts.year, c.parts.month, c.parts.day, c.parts.hour, c.parts.minute,
                           c.parts.second, c.parts.millisecond))
            << c.value;
        EXPECT_EQ(DateTimeToLgrDate(dt), c.back) << c.value;

        TSystemTime st;
        st.wDayOfWeek = 6;
        LgrDateToSystemTime(c.value, st);
        EXPECT_EQ(st.wDayOfWeek, 0);
        EXPECT_EQ(st.wYear, c.parts.year);
        EXPECT_EQ(st.wMilliseconds, c.parts.millisecond);
        st.wDayOfWeek = 3;  // ignored
        EXPECT_EQ(SystemTimeToLgrDate(st), c.back) << c.value;
    }
    EXPECT_EQ(LgrDateToDateTime(0), 32874.0);
    EXPECT_EQ(LgrDateToDateTime(kNsPerDay / 4), 32874.25);
}

TEST(QelTypes, DateTimeScale) {
    const struct {
        TDateTimeParts parts;
        TDateTime value;
    } cases[] = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
        {{1899, 12, 30, 6, 0, 0, 0}, 0.25},
        {{1899, 12, 29, 6, 0, 0, 0}, -1.25},  // before day 0 the fraction counts in magnitude
        {{1990, 1, 1, 18, 0, 0, 0}, 32874.75},
        {{2000, 2, 29, 0, 0, 0, 0}, 36585.0},
        {{1, 1, 1, 0, 0, 0, 0}, -693593.0},
        {{9999, 12, 31, 0, 0, 0, 0}, 2958465.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDateTime(c.parts), c.value) << c.value;
        TDateTimeParts p = DecodeDateTime(c.value);
        EXPECT_EQ(std::tie(p.year, p.month, p.day, p.hour), std::tie(c.parts.year, c.parts.month, c.parts.day, c.parts.hour))
            << c.value;
    }
    for (TDateTimeParts bad : {TDateTimeParts{1990, 2, 29}, TDateTimeParts{1990, 13, 1},
                               TDateTimeParts{0, 1, 1}, TDateTimeParts{1990, 1, 1, 24},
                               TDateTimeParts{1990, 1, 1, 0, 0, 0, 1000}})
        EXPECT_THROW(EncodeDateTime(bad), std::invalid_argument);
    for (double bad : {std::nan(""), 1e300, -1e300, 2958466.5, std::numeric_limits<double>::infinity()})
        EXPECT_THROW(DateTimeToLgrDate(bad), std::out_of_range) << bad;
    TSystemTime st;
    st.wYear = 1990;
    st.wMonth = 13;
    st.wDay = 1;
    EXPECT_THROW(SystemTimeToLgrDate(st), std::invalid_argument);
}

TEST(QelTypes, DataTypeValueKinds) {
    const struct {
        std::uint8_t kind;
        std::set<std::uint32_t> codes;
    } cases[] = {
        {1, {1, 2, 3, 4, 5, 6, 19, 20, 21, 22}},
        {4, {10, 17, 30, 31}},
        {5, {14, 23, 28, 29, 32, 33}},
        {2, {7, 8, 9, 12, 13, 15, 18, 24, 25, 26, 27}},
    };
    for (std::uint32_t code = 0; code <= 40; ++code) {
        std::uint8_t want = 3;  // 0, 11, 16 and every code above 33
        for (const auto& c : cases)
            if (c.codes.count(code)) want = c.kind;
        EXPECT_EQ(DataTypeToValueKind(code), want) << code;
    }
    EXPECT_EQ(DataTypeToValueKind(0xFFFFFFFFu), 3);
}

}  // namespace
