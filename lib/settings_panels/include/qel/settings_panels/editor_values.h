// The value rules of the component editors that need no window: integer
// ranges, floating-point text in the user's number format, bounded file
// reads and the date and time-of-day parts of a time stamp.
#pragma once

#include "qel/core/lgr_date.h"
#include "qel/device_config/components/comp_base.h"

#include <cstddef>
#include <cstdint>
#include <locale>
#include <string>

namespace PanelSettingsEditor2 {

// The description's limits of an integer or bit-field component, read back
// from format_min/format_max as 64-bit numbers (so a uint4 keeps 4294967295).
struct IntegerRange {
  int64_t minimum = 0;
  int64_t maximum = 0;
};
IntegerRange integer_range(Qel::Devorra::SettingComp::CompBase& comp);
// The value of an integer component (unsigned getter for uint4 and bit fields).
int64_t integer_value(Qel::Devorra::SettingComp::CompBase& comp);
// Stores through the setter of the component's width.
void store_integer(Qel::Devorra::SettingComp::CompBase& comp, int64_t value);

// The classic locale with the decimal point of the user's default locale
// (no digit grouping); the classic locale when the user's is unknown.
std::locale user_number_locale();
// The component's float text with its significant digits in that locale.
std::string float_text(Qel::Devorra::SettingComp::CompBase& comp, const std::locale& locale);
// Reads what the user typed: empty gives 0, a leading number that number,
// no number NaN or an infinity (never throws).
double float_from_text(const std::string& text, const std::locale& locale);

// Reads at most limit bytes of the file; false when it cannot be opened.
// truncated tells whether the file held more.
bool read_file_bounded(const std::string& path, std::size_t limit, std::string& out, bool& truncated);
// The most a TLS key or certificate file may hold.
constexpr std::size_t tls_file_limit = 1024 * 1024;

// The day of `day` at the time of day `time_of_day` (nanoseconds since
// midnight; a time of 24:xx lands on the next day).
Qel::LgrDate at_time_of_day(const Qel::LgrDate& day, int64_t time_of_day);
// Nanoseconds since midnight of a stamp.
int64_t time_of_day(const Qel::LgrDate& stamp);

}  // namespace PanelSettingsEditor2
