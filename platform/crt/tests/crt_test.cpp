#include "qel/platform/crt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

using namespace qel::platform::crt;
namespace crt = qel::platform::crt;

namespace {

// The first values of the Windows runtime's crt::rand() without srand / with crt::srand(1).
const std::vector<int> kSeedOne = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

TEST(Rand15, MatchesTheWindowsSequence) {
    Rand15 r;
    std::vector<int> got;
    for (std::size_t i = 0; i < kSeedOne.size(); ++i) got.push_back(r.next());
    EXPECT_EQ(got, kSeedOne);

    // State arithmetic wraps at 2^32: 0xFFFFFFFF * 214013 + 2531011 = 0x00235AC6 (mod 2^32).
    r.seed(0xFFFFFFFFu);
    EXPECT_EQ(r.next(), 0x0023);
    EXPECT_EQ(r.state(), 0x00235AC6u);
}

TEST(Rand15, ProcessWideGeneratorAndSrand) {
    crt::srand(1);
    EXPECT_EQ(crt::rand(), 41);
    EXPECT_EQ(crt::rand(), 18467);
    crt::srand(1);
    EXPECT_EQ(crt::rand(), 41);
    // Concurrent callers each get whole values from one sequence.
    crt::srand(1);
    std::vector<int> a, b;
    std::thread ta([&] { for (int i = 0; i < 5; ++i) a.push_back(crt::rand()); });
    std::thread tb([&] { for (int i = 0; i < 5; ++i) b.push_back(crt::rand()); });
    ta.join();
    tb.join();
    std::vector<int> all = a;
    all.insert(all.end(), b.begin(), b.end());
    std::sort(all.begin(), all.end());
    std::vector<int> want = kSeedOne;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(all, want);
}

struct LongCase {
    const char* text;
    int base;
    std::int32_t value;
    std::size_t used;
    bool range_error;
};

TEST(Strtol32, Table) {
    const LongCase cases[] = {
        {"123", 10, 123, 3, false},
        {"  \t-42xyz", 10, -42, 6, false},
        {"+7", 10, 7, 2, false},
        {"2147483647", 10, 2147483647, 10, false},
        {"2147483648", 10, INT32_MAX, 10, true},
        {"-2147483648", 10, INT32_MIN, 11, false},
        {"-2147483649", 10, INT32_MIN, 11, true},
        {"99999999999999999999", 10, INT32_MAX, 20, true},
        {"0x1F", 0, 31, 4, false},
        {"0x1f", 16, 31, 4, false},
        {"1f", 16, 31, 2, false},
        {"017", 0, 15, 3, false},
        {"0", 0, 0, 1, false},
        {"09", 0, 0, 1, false},
        {"0x", 16, 0, 0, false},
        {"zz", 36, 1295, 2, false},
        {"-80000000", 16, INT32_MIN, 9, false},
        {"80000000", 16, INT32_MAX, 8, true},
        {"", 10, 0, 0, false},
        {"   ", 10, 0, 0, false},
        {"-", 10, 0, 0, false},
        {"abc", 10, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " base " + std::to_string(c.base));
        errno = 0;
        const char* end = nullptr;
        EXPECT_EQ(strtol32(c.text, &end, c.base), c.value);
        EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.used);
        EXPECT_EQ(errno == ERANGE, c.range_error);
    }
}

TEST(Strtol32, InvalidBase) {
    const char* text = "12";
    const char* end = nullptr;
    errno = 0;
    EXPECT_EQ(strtol32(text, &end, 1), 0);
    EXPECT_EQ(end, text);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(strtoul32(text, &end, 37), 0u);
    EXPECT_EQ(errno, EINVAL);
}

struct ULongCase {
    const char* text;
    int base;
    std::uint32_t value;
    bool range_error;
};

TEST(Strtoul32, Table) {
    const ULongCase cases[] = {
        {"4294967295", 10, 0xFFFFFFFFu, false},
        {"4294967296", 10, 0xFFFFFFFFu, true},
        {"-1", 10, 0xFFFFFFFFu, false},
        {"-4294967295", 10, 1u, false},
        {"-4294967296", 10, 0xFFFFFFFFu, true},
        {"0xFFFFFFFF", 0, 0xFFFFFFFFu, false},
        {"0x100000000", 0, 0xFFFFFFFFu, true},
        {" 2147483648", 10, 0x80000000u, false},
        {"x", 10, 0u, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        errno = 0;
        EXPECT_EQ(strtoul32(c.text, nullptr, c.base), c.value);
        EXPECT_EQ(errno == ERANGE, c.range_error);
    }
}

TEST(Atoi32, ClampsAndIgnoresPrefixes) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"  -17 apples", -17}, {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX},
        {"-2147483649", INT32_MIN}, {"0x10", 0}, {"010", 10}, {"", 0}, {"+", 0},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(atoi32(text), value);
    }
    // A view needs no terminator.
    std::size_t used = 0;
    EXPECT_EQ(strtol32(std::string_view("12345", 3), &used, 10), 123);
    EXPECT_EQ(used, 3u);
}

}  // namespace
