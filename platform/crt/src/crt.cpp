#include "qel/platform/crt.h"

#include <cerrno>
#include <cstring>
#include <mutex>

namespace qel::platform::crt {

namespace {

std::mutex g_rand_mutex;
Rand15 g_rand;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

struct Parsed {
    std::uint64_t magnitude = 0;  // saturates just above 2^32
    bool negative = false;
    bool overflow = false;        // magnitude passed 0xFFFFFFFF
    std::size_t consumed = 0;     // 0: no conversion
    bool bad_base = false;
};

Parsed parse(std::string_view s, int base) {
    Parsed out;
    if (base != 0 && (base < 2 || base > 36)) {
        out.bad_base = true;
        return out;
    }
    std::size_t i = 0;
    while (i < s.size() && is_space(s[i])) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        out.negative = s[i] == '-';
        ++i;
    }
    const bool has_0x = i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X');
    if (base == 0) {
        if (has_0x)
            base = 16;
        else if (i < s.size() && s[i] == '0')
            base = 8;
        else
            base = 10;
    }
    if (base == 16 && has_0x) i += 2;  // "0x" without digits converts nothing
    bool any = false;
    for (; i < s.size(); ++i) {
        const int d = digit_value(s[i]);
        if (d >= base) break;
        any = true;
        out.magnitude = out.magnitude * base + d;
        if (out.magnitude > 0xFFFFFFFFull) {
            out.overflow = true;
            out.magnitude = 0x100000000ull;
        }
    }
    if (any) out.consumed = i;
    return out;
}

std::int32_t to_long(const Parsed& p) {
    const std::uint64_t limit = p.negative ? 0x80000000ull : 0x7FFFFFFFull;
    if (p.overflow || p.magnitude > limit) {
        errno = ERANGE;
        return p.negative ? INT32_MIN : INT32_MAX;
    }
    return p.negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(p.magnitude))
                      : static_cast<std::int32_t>(p.magnitude);
}

std::uint32_t to_ulong(const Parsed& p) {
    if (p.overflow) {
        errno = ERANGE;
        return 0xFFFFFFFFu;
    }
    const auto m = static_cast<std::uint32_t>(p.magnitude);
    return p.negative ? 0u - m : m;
}

template <typename T>
T convert(std::string_view s, std::size_t* consumed, int base, T (*finish)(const Parsed&)) {
    const Parsed p = parse(s, base);
    if (consumed) *consumed = p.consumed;
    if (p.bad_base) {
        errno = EINVAL;
        return 0;
    }
    if (p.consumed == 0) return 0;
    return finish(p);
}

}  // namespace

void srand(std::uint32_t seed) {
    std::lock_guard lock(g_rand_mutex);
    g_rand.seed(seed);
}

int rand() {
    std::lock_guard lock(g_rand_mutex);
    return g_rand.next();
}

std::int32_t strtol32(std::string_view text, std::size_t* consumed, int base) {
    return convert<std::int32_t>(text, consumed, base, to_long);
}

std::uint32_t strtoul32(std::string_view text, std::size_t* consumed, int base) {
    return convert<std::uint32_t>(text, consumed, base, to_ulong);
}

std::int32_t atoi32(std::string_view text) { return strtol32(text, nullptr, 10); }

std::int32_t strtol32(const char* str, const char** end, int base) {
    std::size_t used = 0;
    const std::int32_t v = strtol32(std::string_view(str), &used, base);
    if (end) *end = str + used;
    return v;
}

std::uint32_t strtoul32(const char* str, const char** end, int base) {
    std::size_t used = 0;
    const std::uint32_t v = strtoul32(std::string_view(str), &used, base);
    if (end) *end = str + used;
    return v;
}

std::int32_t atoi32(const char* str) { return atoi32(std::string_view(str)); }

}  // namespace qel::platform::crt
