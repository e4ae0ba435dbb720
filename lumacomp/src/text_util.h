// Small text routines shared by the compiler's passes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumacomp {

inline char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
std::string toUpper(std::string_view s);
// Equal without regard to case, to the ends of both.
bool sameText(std::string_view a, std::string_view b);
// Equal up to the end of the first name, where a blank also ends it;
// an empty first name never matches.
bool sameName(std::string_view first, std::string_view second);
std::string_view skipBlanks(std::string_view s);  // blanks and tabs
std::string trim(std::string_view s);               // blanks, tabs, line ends
bool isIdentChar(char c);                           // letters and # $ & [ ] _
bool isDigit(char c);
// Formats like printf into a string.
std::string vformat(const char* fmt, va_list ap);
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void put16(uint8_t* p, uint16_t v);
void put32(uint8_t* p, uint32_t v);
void put32be(uint8_t* p, uint32_t v);
uint16_t get16(const uint8_t* p);
// Whole-number part toward zero, saturated to 32 bits; 0 for the error value.
int32_t toInt32(double v);
// Nearest 4-byte float; values beyond its range become infinities.
float toFloat(double v);

}  // namespace lumacomp
