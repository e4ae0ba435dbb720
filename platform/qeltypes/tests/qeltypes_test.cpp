#include "qel/platform/qeltypes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace qel::platform;

namespace {

struct TimeCase {
    std::int64_t value;
    std::int32_t y, mo, d, h, mi, s, ns;
};

// Nanoseconds since 1990-01-01 and their calendar components.
const TimeCase kTimes[] = {
    {0, 1990, 1, 1, 0, 0, 0, 0},
    {-1, 1989, 12, 31, 23, 59, 59, 999999999},
    {93784000000005, 1990, 1, 2, 2, 3, 4, 5},
    {-631152000000000000, 1970, 1, 1, 0, 0, 0, 0},
    {320716800000000000, 2000, 3, 1, 0, 0, 0, 0},           // after 29 February 2000
    {1078056000000000000, 2024, 2, 29, 12, 0, 0, 0},
    {3376684800000000000, 2097, 1, 1, 0, 0, 0, 0},           // 2096 is a leap year, 2100 not
    {INT64_MAX, 2282, 4, 11, 23, 47, 16, 854775807},
    {INT64_MIN, 1697, 9, 21, 0, 12, 43, 145224192},
};

TEST(TimeComponents, SplitAndBuildAgree) {
    for (const auto& c : kTimes) {
        SCOPED_TRACE(std::to_string(c.value));
        std::int32_t y, mo, d, h, mi, s, ns;
        ASSERT_EQ(qelGetTimeComponents(&y, &mo, &d, &h, &mi, &s, &ns, &c.value), 1);
        EXPECT_EQ((std::array{y, mo, d, h, mi, s, ns}),
                  (std::array{c.y, c.mo, c.d, c.h, c.mi, c.s, c.ns}));
        std::int64_t back = 42;
        ASSERT_EQ(qelSetTimeComponents(&back, c.y, c.mo, c.d, c.h, c.mi, c.s, c.ns), 1);
        EXPECT_EQ(back, c.value);
    }
}

TEST(TimeComponents, OutOfRangeComponentsCarry) {
    struct Carry {
        std::int32_t y, mo, d, h, mi, s, ns;
        std::int64_t value;
    };
    const Carry cases[] = {
        {1989, 13, 1, 0, 0, 0, 0, 0},                         // month 13
        {1990, 1, 0, 0, 0, 0, 0, -86400000000000},            // day 0
        {2000, 3, 0, 0, 0, 0, 0, 320630400000000000},         // 29 February 2000
        {1990, 1, 1, 0, 0, 60, 0, 60000000000},               // second 60
        {1990, 1, 1, 0, 0, 0, -1, -1},                        // negative nanoseconds
        {1990, 0, 1, 0, 0, 0, 0, -2678400000000000},          // month 0: December 1989
        {1990, 1, 1, 25, 0, 0, 0, 90000000000000},            // hour 25
    };
    for (const auto& c : cases) {
        std::int64_t v = 0;
        ASSERT_EQ(qelSetTimeComponents(&v, c.y, c.mo, c.d, c.h, c.mi, c.s, c.ns), 1);
        EXPECT_EQ(v, c.value) << c.y << "-" << c.mo << "-" << c.d;
    }
}

TEST(TimeComponents, RefusesWhatDoesNotFit) {
    std::int64_t v = 7;
    EXPECT_EQ(qelSetTimeComponents(&v, 2283, 1, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(qelSetTimeComponents(&v, 1600, 1, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(qelSetTimeComponents(&v, INT32_MAX, INT32_MAX, INT32_MAX, 0, 0, 0, 0), 0);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(qelSetTimeComponents(nullptr, 1990, 1, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(qelGetTimeComponents(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr),
              0);
    // Unwanted components may be left out.
    std::int32_t day = 0;
    const std::int64_t t = 93784000000005;
    EXPECT_EQ(qelGetTimeComponents(nullptr, nullptr, &day, nullptr, nullptr, nullptr, nullptr, &t), 1);
    EXPECT_EQ(day, 2);
}

TEST(Crc32, KnownValuesAndChaining) {
    const std::string check = "123456789";
    EXPECT_EQ(qelCrc32(check.data(), check.size(), 0), 0xCBF43926u);
    EXPECT_EQ(qelCrc32("", 0, 0), 0u);
    EXPECT_EQ(qelCrc32(nullptr, 0, 234), 234u);
    EXPECT_EQ(qelCrc32("a", 1, 0), 0xE8B7BE43u);
    EXPECT_EQ(qelCrc32("6789", 4, qelCrc32("12345", 5, 0)), 0xCBF43926u);
    // The seed changes the key; letter case changes the key.
    EXPECT_NE(qelCrc32("abc", 3, 234), qelCrc32("abc", 3, 0));
    EXPECT_NE(qelCrc32("abc", 3, 234), qelCrc32("ABC", 3, 234));
}

}  // namespace
