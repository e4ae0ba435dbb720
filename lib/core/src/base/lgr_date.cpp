#include "qel/core/lgr_date.h"
#include "qel/core/strings.h"

#include "qel/core/exceptions.h"
#include "qel/core/float_text.h"
#include "qel/core/streams.h"
#include "qel/platform/crt.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <locale>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/time.h>

namespace Qel {

namespace {

std::atomic<int32> clock_setting{LgrDate::clock_local_standard};
// Not taken from the user's locale yet.
constexpr int32 date_order_untaken = std::numeric_limits<int32>::min();
std::atomic<int32> locale_date_order{date_order_untaken};

constexpr int64 ns_day = LgrDate::nsec_per_day;

// The user's locale as the environment names it (LC_ALL, LC_TIME, LANG);
// one that is not installed counts as the classic locale.
int32 user_locale_date_order() {
  try {
    return LgrDate::date_order_of(std::locale(""));
  } catch (const std::runtime_error&) {
    return LgrDate::date_order_of(std::locale::classic());
  }
}

bool leap(int32 year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

uint32 days_in_month(int32 year, uint32 month) {
  static const uint32 lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && leap(year)) return 29;
  return lengths[month - 1];
}

// Days from 1990-01-01 to the given (already clamped) date.
int64 days_from_date(int32 year, uint32 month, uint32 day) {
  int64 y;
  int64 m;
  if (month <= 2) {
    y = int64(year) - 1;
    m = int64(month) + 9;
  } else {
    y = year;
    m = int64(month) - 3;
  }
  const int64 c = y / 100;
  return c * 146097 / 4 + day + (153 * m + 2) / 5 + (y - 100 * c) * 1461 / 4 - 726774;
}

int64 current_unix_ms() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return int64(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

LgrDate from_unix_ms(int64 ms) {
  return LgrDate((ms - LgrDate::unix_epoch_offset_sec * 1000) * LgrDate::nsec_per_msec);
}

int32 piece_int(const std::string& piece) { return qel::platform::crt::atoi32(piece.c_str()); }
int32 piece_long(const std::string& piece) { return qel::platform::crt::strtol32(piece.c_str(), nullptr, 10); }

bool numeric(const std::string& piece) {
  for (char c : piece)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// 1 to 12 for a three-letter month name, 0 otherwise.
uint32 month_from_name(const std::string& piece) {
  static const char* names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                "jul", "aug", "sep", "oct", "nov", "dec"};
  for (uint32 i = 0; i < 12; ++i)
    if (Qel::same_ignoring_case(piece, names[i])) return i + 1;
  return 0;
}

struct SplitText {
  std::vector<std::string> pieces;
  std::string separators;

  const std::string& at(std::size_t index) const {
    if (index >= pieces.size()) throw MsgExcept("ListOf::seekToIndex: bounds error");
    return pieces[index];
  }
  std::string optional(std::size_t index) const {
    return index < pieces.size() ? pieces[index] : std::string();
  }
};

SplitText split_date_text(const char* text, bool t_separates) {
  SplitText result;
  std::string piece;
  char previous = 0;
  for (const char* p = text; *p != 0; ++p) {
    const char c = *p;
    if (c == ',') {
      previous = c;
      continue;
    }
    const bool separator = c == ' ' || c == '-' || c == '.' || c == '/' || c == ':' || c == ';' ||
                           (t_separates && c == 'T');
    if (separator) {
      if (!(c == ' ' && previous == ' ')) {
        result.pieces.push_back(piece);
        result.separators.push_back(c);
        piece.clear();
      }
    } else {
      piece.push_back(c);
    }
    previous = c;
  }
  if (!piece.empty()) result.pieces.push_back(piece);
  return result;
}

struct TimeOfDay {
  uint32 hour = 0;
  uint32 minute = 0;
  uint32 second = 0;
  uint32 nsec = 0;
};

uint32 fraction_to_nsec(std::string fraction) {
  if (!fraction.empty() && fraction[0] == '.') fraction.erase(0, 1);
  if (fraction.size() > 9) fraction.resize(9);
  int64 value = piece_long(fraction);
  if (value < 0) value = 0;
  for (std::size_t i = fraction.size(); i < 9; ++i) value *= 10;
  return uint32(value > 999999999 ? 999999999 : value);
}

TimeOfDay read_time(const SplitText& split, std::size_t first, bool with_fraction) {
  TimeOfDay t;
  t.hour = uint32(piece_int(split.optional(first)));
  t.minute = uint32(piece_int(split.optional(first + 1)));
  t.second = uint32(piece_int(split.optional(first + 2)));
  if (with_fraction) {
    t.nsec = fraction_to_nsec(split.optional(first + 3));
    if (Qel::same_ignoring_case(split.optional(first + 4), "PM")) t.hour += 12;
  }
  return t;
}

LgrDate build(int32 year, uint32 month, uint32 day, const TimeOfDay& t) {
  return LgrDate(year, month, day, t.hour, t.minute, t.second, t.nsec);
}

uint32 read_be32(const uint8* b) {
  return (uint32(b[0]) << 24) | (uint32(b[1]) << 16) | (uint32(b[2]) << 8) | uint32(b[3]);
}

// The fraction of the second as "." and nine digits less trailing zeros.
std::string fraction_text(uint32 nsec) {
  if (nsec == 0) return std::string();
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), ".%09u", nsec);
  std::string text(buffer);
  while (text.back() == '0') text.pop_back();
  return text;
}

bool is_time_put_letter(char c) { return std::strchr("ABHIMSUWXYZabcdjmpwy", c) != nullptr; }

// The run time's alternate ("#") form of the numeric conversions drops
// their leading zeros.
bool drops_zeros_when_alternate(char c) { return std::strchr("dHIjmMSUwWyY", c) != nullptr; }

}  // namespace

FloorDivision floor_divide(int64 value, int64 divisor) {
  int64 q = value / divisor;
  int64 r = value % divisor;
  if (r < 0) {
    r += divisor < 0 ? -divisor : divisor;
    q += divisor < 0 ? 1 : -1;
  }
  return {q, r};
}

LgrDate operator/(const LgrDate& a, const LgrDate& b) {
  if (b.nanoseconds_ == 0) throw std::invalid_argument("division by a zero interval");
  if (b.nanoseconds_ == -1) return LgrDate() - a;
  return a.nanoseconds_ / b.nanoseconds_;
}

// --------------------------------------------------------------- building

LgrDate::LgrDate(int32 year, uint32 month, uint32 day, uint32 hour, uint32 minute, uint32 second,
                 uint32 nsec)
    : nanoseconds_(0) {
  if (year >= 0 && year < 50)
    year += 2000;
  else if (year >= 50 && year < 100)
    year += 1900;
  set_date(year, month, day);
  set_time(hour, minute, second, nsec);
}

LgrDate LgrDate::from_time_t(uint32 seconds) { return from_time_t64(int64(seconds)); }

LgrDate LgrDate::from_time_t64(int64 seconds) {
  return LgrDate((seconds - unix_epoch_offset_sec) * nsec_per_sec);
}

LgrDate LgrDate::from_ole_date(double days) {
  const double whole = std::trunc(days);
  const double ms_exact = (days - whole) * 86400000.0;
  int64 ms = int64(ms_exact);
  if (ms_exact - double(ms) >= 0.5) ++ms;
  return LgrDate((int64(whole) - ole_epoch_offset_days) * ns_day + ms * nsec_per_msec);
}

LgrDate LgrDate::from_array_time(int32 year, int32 day_of_year, int32 hhmm, double seconds) {
  if (year == 0 || day_of_year == 0) {
    const LgrDate today = local();
    if (year == 0) year = today.year();
    if (day_of_year == 0) day_of_year = int32(today.day_of_year());
  }
  uint32 month;
  uint32 day;
  day_of_year_to_month_day(year, day_of_year, month, day);
  const double whole = std::floor(seconds);
  const auto nsec = uint32(std::llround((seconds - whole) * 1e9));
  LgrDate result;
  result.set_date(year, month, day);
  result.set_time(uint32(hhmm / 100), uint32(hhmm % 100), uint32(whole), nsec > 999999999 ? 999999999 : nsec);
  return result;
}

LgrDate LgrDate::from_str(const char* text) {
  if (text == nullptr) throw MsgExcept("Unknown date format");
  const SplitText split = split_date_text(text, true);
  const auto& p = split.pieces;
  const std::size_t n = p.size();
  auto num = [&](std::size_t i) { return i < n && numeric(p[i]); };

  if (n >= 2 && num(0) && num(1) && p[0].size() <= 2 && p[1].size() <= 2) {
    const int32 order = get_locale_date_order();
    int32 month;
    int32 day;
    if (order == 0) {
      month = piece_int(split.at(0));
      day = piece_int(split.at(1));
    } else if (order == 1) {
      day = piece_int(split.at(0));
      month = piece_int(split.at(1));
    } else {
      throw MsgExcept("Unknown date format");
    }
    const int32 year = piece_int(split.at(2));
    return build(year, uint32(month), uint32(day), read_time(split, 3, true));
  }
  if (num(0) && (p[0].size() == 6 || p[0].size() == 8)) {
    const int32 value = piece_long(p[0]);
    return build(int32(value / 10000), uint32(value / 100 % 100), uint32(value % 100),
                 read_time(split, 1, true));
  }
  if (n >= 3 && num(0) && p[0].size() == 4 && num(1) && num(2)) {
    return build(piece_long(p[0]), uint32(piece_long(p[1])), uint32(piece_long(p[2])), read_time(split, 3, true));
  }
  if (n >= 2 && month_from_name(p[0]) != 0) {
    return build(piece_int(split.at(2)), month_from_name(p[0]), uint32(piece_int(split.at(1))),
                 read_time(split, 3, true));
  }
  if (n >= 2 && month_from_name(p[1]) != 0) {
    return build(piece_int(split.at(2)), month_from_name(p[1]), uint32(piece_int(split.at(0))),
                 read_time(split, 3, true));
  }
  if (num(0)) return build(0, 0, 0, read_time(split, 0, true));
  throw MsgExcept("Unknown date format");
}

LgrDate LgrDate::from_rfc1123_str(const char* text) {
  if (text == nullptr) throw MsgExcept("Unknown date format");
  const SplitText split = split_date_text(text, false);
  const std::size_t n = split.pieces.size();
  if (n == 8 && (split.separators.compare(0, 7, "    :: ") == 0 ||
                 split.separators.compare(0, 7, " -- :: ") == 0)) {
    return build(piece_int(split.at(3)), month_from_name(split.at(2)), uint32(piece_int(split.at(1))),
                 read_time(split, 4, true));
  }
  if (n == 7 && split.separators.compare(0, 6, "   :: ") == 0) {
    return build(piece_int(split.at(6)), month_from_name(split.at(1)), uint32(piece_int(split.at(2))),
                 read_time(split, 3, false));
  }
  return from_str(text);
}

LgrDate LgrDate::from_marked_str(const char* text, int32 length) {
  int32 year = 0;
  int32 day_of_year = 0;
  uint32 hour = 0;
  uint32 minute = 0;
  uint32 second = 0;
  int colons_after_t = -1;  // -1 until "T" is seen
  std::string digits;
  for (int32 i = 0; text != nullptr && i < length && text[i] != 0; ++i) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits.push_back(c);
      continue;
    }
    const int32 value = piece_int(digits);
    if (c == 'D') {
      year = value < 50 ? 2000 + value : 1900 + value;
    } else if (c == 'T') {
      day_of_year = value;
      colons_after_t = 0;
    } else if (c == ':' && colons_after_t == 0) {
      hour = uint32(value);
      colons_after_t = 1;
    } else if (c == ':' && colons_after_t == 1) {
      minute = uint32(value);
      colons_after_t = 2;
    } else if (c == 'C') {
      second = uint32(value);
    } else if (c != 'Y') {
      continue;
    }
    digits.clear();
  }
  uint32 month;
  uint32 day;
  day_of_year_to_month_day(year, day_of_year, month, day);
  LgrDate result;
  result.set_date(year, month, day);
  result.set_time(hour, minute, second, 0);
  return result;
}

LgrDate LgrDate::from_sec_nsec(const void* bytes) {
  int32 seconds;
  uint32 nsec;
  std::memcpy(&seconds, bytes, 4);
  std::memcpy(&nsec, static_cast<const uint8*>(bytes) + 4, 4);
  return LgrDate(int64(seconds) * nsec_per_sec + nsec);
}

LgrDate LgrDate::from_sec_nsec_be(const void* bytes) {
  const auto* b = static_cast<const uint8*>(bytes);
  const auto seconds = int32(read_be32(b));
  return LgrDate(int64(seconds) * nsec_per_sec + read_be32(b + 4));
}

LgrDate LgrDate::from_sec_be(const void* bytes) {
  return LgrDate(int64(read_be32(static_cast<const uint8*>(bytes))) * nsec_per_sec);
}

LgrDate LgrDate::from_usec10_be(const void* bytes) {
  const auto* b = static_cast<const uint8*>(bytes);
  int64 count = 0;
  for (int i = 0; i < 6; ++i) count = (count << 8) | b[i];
  return LgrDate(count * 10000);
}

// ------------------------------------------------------------------ clocks

LgrDate LgrDate::now() {
  switch (clock_setting.load()) {
    case clock_local_standard:
      return local_standard();
    case clock_local:
      return local();
    case clock_utc:
      return system();
    default:
      return LgrDate();
  }
}

LgrDate LgrDate::system() { return from_unix_ms(current_unix_ms()); }

LgrDate LgrDate::local() {
  const int64 ms = current_unix_ms();
  const std::time_t seconds = std::time_t(floor_divide(ms, 1000).quotient);
  struct tm fields {};
  localtime_r(&seconds, &fields);
  return from_unix_ms(ms + int64(fields.tm_gmtoff) * 1000);
}

LgrDate LgrDate::local_standard() {
  const int64 ms = current_unix_ms();
  const std::time_t seconds = std::time_t(floor_divide(ms, 1000).quotient);
  struct tm fields {};
  localtime_r(&seconds, &fields);
  int64 offset = fields.tm_gmtoff;
  if (fields.tm_isdst > 0) {
    tzset();
    offset = -int64(timezone);  // the standard offset east of UTC
  }
  return from_unix_ms(ms + offset * 1000);
}

void LgrDate::set_clock_setting(int32 setting) { clock_setting.store(setting); }
int32 LgrDate::get_clock_setting() { return clock_setting.load(); }
void LgrDate::set_locale_date_order(int32 order) { locale_date_order.store(order); }

int32 LgrDate::get_locale_date_order() {
  int32 order = locale_date_order.load();
  if (order != date_order_untaken) return order;
  const int32 taken = user_locale_date_order();
  // A setting made meanwhile wins.
  return locale_date_order.compare_exchange_strong(order, taken) ? taken : order;
}

void LgrDate::take_user_locale_date_order() { locale_date_order.store(user_locale_date_order()); }

int32 LgrDate::date_order_of(const std::locale& locale) {
  struct tm fields {};
  fields.tm_year = 103;
  fields.tm_mon = 10;
  fields.tm_mday = 22;
  fields.tm_wday = 6;
  fields.tm_yday = 325;
  std::ostringstream text;
  text.imbue(locale);
  std::use_facet<std::time_put<char>>(locale).put(std::ostreambuf_iterator<char>(text), text, ' ', &fields, 'x');
  const std::string written = text.str();
  const std::size_t day = written.find("22");
  const std::size_t month = written.find("11");
  std::size_t year = written.find("2003");
  if (year == std::string::npos) year = written.find("03");
  if (day == std::string::npos || month == std::string::npos || year == std::string::npos) return 0;
  if (year < month && year < day) return 2;
  return month < day ? 0 : 1;
}

// ------------------------------------------------------------------ fields

int64 LgrDate::get_sec() const { return floor_divide(nanoseconds_, nsec_per_sec).quotient; }

void LgrDate::split_date(int32& year, uint32& month, uint32& day) const {
  const int64 d = floor_divide(nanoseconds_, ns_day).quotient;
  int64 a = 4 * d + 2907095;
  const int64 century = a / 146097;
  a -= 146097 * century;
  const int64 b = (a / 4) * 4 + 3;
  const int64 year_in_century = b / 1461;
  a = ((a / 4) * 4 - 1461 * year_in_century + 7) / 4 * 5;
  const int64 m = (a - 3) / 153;
  day = uint32(((a - 3) % 153 + 5) / 5);
  int64 y = 100 * century + year_in_century;
  if (m > 9) {
    month = uint32(m - 9);
    ++y;
  } else {
    month = uint32(m + 3);
  }
  year = int32(y);
}

void LgrDate::split_time(uint32& hour, uint32& minute, uint32& second, uint32& nsec) const {
  const FloorDivision s = floor_divide(nanoseconds_, nsec_per_sec);
  nsec = uint32(s.remainder);
  const FloorDivision m = floor_divide(s.quotient, 60);
  second = uint32(m.remainder);
  const FloorDivision h = floor_divide(m.quotient, 60);
  minute = uint32(h.remainder);
  hour = uint32(floor_divide(h.quotient, 24).remainder);
}

int32 LgrDate::year() const {
  int32 y;
  uint32 m, d;
  split_date(y, m, d);
  return y;
}

uint32 LgrDate::month() const {
  int32 y;
  uint32 m, d;
  split_date(y, m, d);
  return m;
}

uint32 LgrDate::day() const {
  int32 y;
  uint32 m, d;
  split_date(y, m, d);
  return d;
}

uint32 LgrDate::hour() const { return uint32(floor_divide(nanoseconds_, ns_day).remainder / nsec_per_hour); }
uint32 LgrDate::minute() const { return uint32(floor_divide(nanoseconds_, nsec_per_hour).remainder / nsec_per_min); }
uint32 LgrDate::second() const { return uint32(floor_divide(nanoseconds_, nsec_per_min).remainder / nsec_per_sec); }
uint32 LgrDate::nsec() const { return uint32(floor_divide(nanoseconds_, nsec_per_sec).remainder); }

uint32 LgrDate::day_of_week() const {
  const int64 d = floor_divide(nanoseconds_, ns_day).quotient;
  return uint32(floor_divide(d + 726776, 7).remainder + 1);
}

uint32 LgrDate::day_of_year() const {
  int32 y;
  uint32 m, d;
  split_date(y, m, d);
  const int64 today = floor_divide(nanoseconds_, ns_day).quotient;
  return uint32(today - days_from_date(y, 1, 1) + 1);
}

bool LgrDate::is_leap_year() const { return leap(year()); }

void LgrDate::to_tm(struct tm& out) const {
  int32 y;
  uint32 mo, d, h, mi, s, ns;
  split_date(y, mo, d);
  split_time(h, mi, s, ns);
  out = tm{};
  out.tm_sec = int(s);
  out.tm_min = int(mi);
  out.tm_hour = int(h);
  out.tm_mday = int(d);
  out.tm_mon = int(mo) - 1;
  out.tm_year = y - 1900;  // negative before 1900, so %Y still shows the year
  out.tm_wday = int(day_of_week()) - 1;
  out.tm_yday = int(day_of_year()) - 1;
  out.tm_isdst = -1;
}

int64 LgrDate::to_time_t() const {
  struct tm fields;
  to_tm(fields);
  return int64(mktime(&fields));
}

int64 LgrDate::gmt_offset() const {
  struct tm as_utc;
  to_tm(as_utc);
  struct tm as_local = as_utc;
  const int64 utc_seconds = int64(timegm(&as_utc));
  const int64 local_seconds = int64(mktime(&as_local));
  return (utc_seconds - local_seconds) * nsec_per_sec;
}

double LgrDate::to_ole_date() const {
  return double(nanoseconds_ % ns_day) / double(ns_day) + double(nanoseconds_ / ns_day + ole_epoch_offset_days);
}

double LgrDate::to_julian_date() const {
  int32 y;
  uint32 m, d;
  split_date(y, m, d);
  // Fliegel and Van Flandern's day number (integer arithmetic).
  const int64 a = (14 - int64(m)) / 12;
  const int64 yy = int64(y) + 4800 - a;
  const int64 mm = int64(m) + 12 * a - 3;
  const int64 day_number = int64(d) + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
  const double time_of_day = double(floor_divide(nanoseconds_, ns_day).remainder) / double(ns_day);
  return double(day_number) - 0.5 + time_of_day;
}

void LgrDate::set_date(int32 year, uint32 month, uint32 day) {
  if (year <= 0) year = 1;
  if (month == 0) month = 1;
  if (month > 12) month = 12;
  if (day == 0) day = 1;
  const uint32 length = days_in_month(year, month);
  if (day > length) day = length;
  const int64 time_of_day = floor_divide(nanoseconds_, ns_day).remainder;
  // Dates beyond the count's range (about 1698 to 2282) saturate.
  int64 result;
  if (__builtin_mul_overflow(days_from_date(year, month, day), ns_day, &result) ||
      __builtin_add_overflow(result, time_of_day, &result))
    result = year < 1990 ? std::numeric_limits<int64>::min() : std::numeric_limits<int64>::max();
  nanoseconds_ = result;
}

void LgrDate::set_time(uint32 hour, uint32 minute, uint32 second, uint32 nsec) {
  if (hour > 24) hour = 24;
  if (minute > 59) minute = 59;
  if (second > 59) second = 59;
  if (nsec > 1000000000) nsec = 1000000000;
  int64 date;
  if (__builtin_sub_overflow(nanoseconds_, floor_divide(nanoseconds_, ns_day).remainder, &date)) return;
  const int64 time_of_day = int64(hour) * nsec_per_hour + int64(minute) * nsec_per_min +
                            int64(second) * nsec_per_sec + nsec;
  if (__builtin_add_overflow(date, time_of_day, &nanoseconds_)) nanoseconds_ = std::numeric_limits<int64>::max();
}

void LgrDate::set_nsec(uint32 nsec) {
  int64 whole;
  int64 result;
  if (__builtin_sub_overflow(nanoseconds_, floor_divide(nanoseconds_, nsec_per_sec).remainder, &whole) ||
      __builtin_add_overflow(whole, int64(nsec), &result))
    return;
  nanoseconds_ = result;
}

void adjust_date_for_hours(LgrDate& date, int32 hour_a, int32 hour_b) {
  auto in_day = [](int32 h) { return h >= 7 && h <= 17; };
  if (in_day(hour_a) || in_day(hour_b)) return;
  date += LgrDate(hour_a < hour_b ? LgrDate::nsec_per_day : -LgrDate::nsec_per_day);
}

void day_of_year_to_month_day(int32 year, int32 day_of_year, uint32& month, uint32& day) {
  static const int32 starts[] = {1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
  if (day_of_year <= 0) day_of_year = 1;
  const int32 extra = leap(year) ? 1 : 0;
  month = 1;
  int32 start = 1;
  for (int32 i = 0; i < 12; ++i) {
    const int32 s = starts[i] + (i >= 2 ? extra : 0);
    if (s <= day_of_year) {
      month = uint32(i + 1);
      start = s;
    }
  }
  day = uint32(day_of_year - start + 1);
}

// -------------------------------------------------------------- formatting

std::ostream& LgrDate::format(std::ostream& out, const StrAsc& pattern) const {
  if (hour() == 0 && minute() == 0) {
    const uint32 at = pattern.find("%#H", 3, 0, false);
    if (at < pattern.length()) {
      StrAsc changed(pattern);
      changed.cut(at, 3);
      changed.insert("24", 2, at);
      return LgrDate(nanoseconds_ - ns_day).format_plain(out, changed);
    }
  }
  return format_plain(out, pattern);
}

std::ostream& LgrDate::format_plain(std::ostream& out, const StrAsc& pattern) const {
  out << std::dec;
  struct tm fields;
  to_tm(fields);
  const auto& writer = std::use_facet<std::time_put<char>>(out.getloc());
  const char* p = pattern.storage();
  const char* end = p + pattern.length();
  auto put_time = [&](std::ostream& target, char letter) {
    writer.put(std::ostreambuf_iterator<char>(target), target, ' ', &fields, letter);
  };
  while (p < end) {
    if (*p != '%') {
      out.put(*p++);
      continue;
    }
    ++p;
    if (p == end) break;
    bool alternate = false;
    if (*p == '#') {
      ++p;
      if (p == end) break;
      alternate = !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '%');
    }
    const char c = *p++;
    if (c == '%') {
      out.put('%');
    } else if (c >= '1' && c <= '9') {
      // The first digits of the nine, as plain digits whatever the
      // stream's locale would do with a number (no grouping).
      const uint32 digits = uint32(c - '0');
      char nine[16];
      std::snprintf(nine, sizeof nine, "%09u", unsigned(nsec()));
      out.write(nine, digits);
    } else if (c == 'x') {
      out << fraction_text(nsec());
    } else if (c == 'n') {
      put_time(out, 'x');
    } else if (c == 'J') {
      float_to_stream(out, to_julian_date(), 15);
    } else if (c == 'z') {
      const int64 minutes = gmt_offset() / nsec_per_min;
      const char fill = out.fill('0');
      out << minutes / 60 << std::setw(2) << minutes % 60;
      out.fill(fill);
    } else if (is_time_put_letter(c)) {
      if (alternate && c != 'H' && drops_zeros_when_alternate(c)) {
        OStrAscStream text;
        text.imbue(out.getloc());
        put_time(text, c);
        std::string digits = text.str().to_string();
        while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
        out << digits;
      } else {
        put_time(out, c);
      }
    }
  }
  return out;
}

std::wostream& LgrDate::format(std::wostream& out, const StrUni& pattern) const {
  OStrAscStream narrow;
  narrow.imbue(out.getloc());
  StrAsc utf8;
  format(narrow, pattern.to_utf8(utf8));
  return out << StrUni(narrow.str(), true);
}

StrAsc& LgrDate::format(StrAsc& out, const StrAsc& pattern) const {
  OStrAscStream text;
  format(text, pattern);
  out.append(text.str());
  return out;
}

StrUni& LgrDate::format(StrUni& out, const StrUni& pattern) const {
  OStrAscStream text;
  StrAsc utf8;
  format(text, pattern.to_utf8(utf8));
  out.append(StrUni(text.str(), true));
  return out;
}

namespace {
const char rfc1123_pattern[] = "%a, %d %b %Y %H:%M:%S GMT";
}

std::ostream& LgrDate::format_rfc1123(std::ostream& out) const { return format(out, StrAsc(rfc1123_pattern)); }

std::wostream& LgrDate::format_rfc1123(std::wostream& out) const {
  return format(out, StrUni(rfc1123_pattern, true));
}

StrAsc& LgrDate::format_rfc1123(StrAsc& out) const { return format(out, StrAsc(rfc1123_pattern)); }

std::ostream& LgrDate::format_array(std::ostream& out, uint32 flags) const {
  int32 y;
  uint32 mo, d, h, mi, s, ns;
  split_date(y, mo, d);
  split_time(h, mi, s, ns);
  int32 doy = int32(day_of_year());
  if ((flags & 16) != 0 && h == 0 && mi == 0) {
    h = 24;
    if (doy == 1) {
      --y;
      doy = leap(y) ? 366 : 365;
    } else {
      --doy;
    }
  }
  const char fill = out.fill();
  bool first = true;
  auto separate = [&]() {
    if (!first) out << ',';
    first = false;
  };
  out << std::dec;
  if ((flags & 8) != 0) {
    separate();
    out << y;
  }
  if ((flags & 4) != 0) {
    separate();
    out << doy;
  }
  if ((flags & 2) != 0) {
    separate();
    out << h << std::setw(2) << std::setfill('0') << mi;
  }
  if ((flags & 1) != 0) {
    separate();
    out << s << fraction_text(ns);
  }
  out.fill(fill);
  return out;
}

}  // namespace Qel
