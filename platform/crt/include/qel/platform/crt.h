// C-runtime behaviours of the Windows toolchain that results depend on: the
// 15-bit rand/srand generator and conversions to a 32-bit long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qel::platform::crt {

inline constexpr int kRandMax = 0x7FFF;

// The Windows C runtime's linear congruential generator: the state becomes
// state * 214013 + 2531011 and each call yields bits 16..30 of it.
class Rand15 {
public:
    explicit Rand15(std::uint32_t seed = 1) : state_(seed) {}
    void seed(std::uint32_t seed) { state_ = seed; }
    int next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }
    std::uint32_t state() const { return state_; }

private:
    std::uint32_t state_;
};

// One process-wide generator (seed 1 until srand is called). Thread-safe.
void srand(std::uint32_t seed);
int rand();

// strtol of a 32-bit long: leading white space, an optional sign, then digits
// of `base` (0: decimal, or octal after "0", or hexadecimal after "0x";
// base 16 also accepts "0x"). Out of range: LONG_MIN or LONG_MAX of 32 bits
// and errno = ERANGE. Without digits: 0 and *end = str. A base other than 0
// or 2..36: 0, *end = str and errno = EINVAL. end may be null.
std::int32_t strtol32(const char* str, const char** end, int base);
// strtoul of a 32-bit unsigned long: like strtol32, but a leading minus
// negates the result modulo 2^32, and out of range gives 0xFFFFFFFF with
// errno = ERANGE (also for a negative number out of range).
std::uint32_t strtoul32(const char* str, const char** end, int base);
// atoi as the current Windows runtime does it: decimal only, clamped to
// INT_MIN/INT_MAX with errno = ERANGE when out of range; 0 without digits.
std::int32_t atoi32(const char* str);

// The same over a string view (no terminating NUL needed); *consumed gets
// the number of characters used (0 when nothing was converted).
std::int32_t strtol32(std::string_view text, std::size_t* consumed, int base);
std::uint32_t strtoul32(std::string_view text, std::size_t* consumed, int base);
std::int32_t atoi32(std::string_view text);

}  // namespace qel::platform::crt
