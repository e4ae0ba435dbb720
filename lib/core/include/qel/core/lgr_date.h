// Logger date and time: signed nanoseconds since 1990-01-01 00:00:00.
#pragma once

#include "qel/core/strings.h"

#include <ctime>
#include <iosfwd>
#include <locale>

namespace Qel {

struct FloorDivision {
  int64 quotient;   // rounded toward minus infinity
  int64 remainder;  // never negative
};
FloorDivision floor_divide(int64 value, int64 divisor);

class LgrDate {
public:
  static constexpr int64 nsec_per_usec = 1000;
  static constexpr int64 nsec_per_msec = 1000000;
  static constexpr int64 nsec_per_sec = 1000000000;
  static constexpr int64 nsec_per_min = 60 * nsec_per_sec;
  static constexpr int64 nsec_per_hour = 60 * nsec_per_min;
  static constexpr int64 nsec_per_day = 24 * nsec_per_hour;
  static constexpr int64 nsec_per_week = 7 * nsec_per_day;
  static constexpr int64 unix_epoch_offset_sec = 631152000;  // 1970-01-01 to 1990-01-01
  static constexpr int64 ole_epoch_offset_days = 32874;      // 1899-12-30 to 1990-01-01

  // Clock settings of now().
  enum Clock : int32 { clock_local_standard = 1, clock_local = 2, clock_utc = 3 };

  LgrDate() noexcept : nanoseconds_(0) {}
  LgrDate(int64 nanoseconds) noexcept : nanoseconds_(nanoseconds) {}
  // Years below 50 are 20xx, 50 to 99 are 19xx; fields out of range are clamped.
  LgrDate(int32 year, uint32 month, uint32 day, uint32 hour = 0, uint32 minute = 0,
          uint32 second = 0, uint32 nsec = 0);
  virtual ~LgrDate() = default;
  LgrDate(const LgrDate&) = default;
  LgrDate& operator=(const LgrDate&) = default;

  static LgrDate from_time_t(uint32 seconds_since_1970);
  static LgrDate from_time_t64(int64 seconds_since_1970);
  static LgrDate from_ole_date(double days_since_1899);
  static LgrDate from_array_time(int32 year, int32 day_of_year, int32 hhmm, double seconds);
  // Throws MsgExcept "Unknown date format" for a text of no known form.
  static LgrDate from_str(const char* text);
  static LgrDate from_rfc1123_str(const char* text);
  static LgrDate from_marked_str(const char* text, int32 length);
  static LgrDate from_sec_nsec(const void* bytes);
  static LgrDate from_sec_nsec_be(const void* bytes);
  static LgrDate from_sec_be(const void* bytes);
  static LgrDate from_usec10_be(const void* bytes);

  // The current time by the clock setting (millisecond resolution).
  static LgrDate now();
  static LgrDate system();
  static LgrDate local();
  static LgrDate local_standard();
  static void set_clock_setting(int32 setting);
  static int32 get_clock_setting();

  // The order in which the user's locale writes numeric dates: 0 month,
  // day, year; 1 day, month, year; 2 year, month, day (from_str refuses
  // "1/2/2020" then, as for any other value). Until it is set, the first
  // reading takes it from the user's locale (its LC_TIME).
  static void set_locale_date_order(int32 order);
  static int32 get_locale_date_order();
  // Sets the order from the user's locale as the first reading does.
  static void take_user_locale_date_order();
  // The order of a locale's numeric dates, read from how it writes
  // 22 November 2003 (its "%x"); 0 when that shows no numeric day, month
  // and year.
  static int32 date_order_of(const std::locale& locale);

  int64 get_nanoseconds() const noexcept { return nanoseconds_; }
  void set_nanoseconds(int64 value) noexcept { nanoseconds_ = value; }
  // Whole seconds since 1990 (rounded toward minus infinity).
  int64 get_sec() const;

  void split_date(int32& year, uint32& month, uint32& day) const;
  void split_time(uint32& hour, uint32& minute, uint32& second, uint32& nsec) const;
  int32 year() const;
  uint32 month() const;
  uint32 day() const;
  uint32 hour() const;
  uint32 minute() const;
  uint32 second() const;
  uint32 nsec() const;
  uint32 day_of_week() const;  // 1 Sunday to 7 Saturday
  uint32 day_of_year() const;  // 1 to 366
  bool is_leap_year() const;

  void to_tm(struct tm& out) const;
  int64 to_time_t() const;  // the date taken as local time
  int64 gmt_offset() const;  // nanoseconds east of UTC at this local date
  double to_ole_date() const;
  double to_julian_date() const;

  void set_date(int32 year, uint32 month, uint32 day);
  void set_time(uint32 hour, uint32 minute, uint32 second, uint32 nsec);
  void set_nsec(uint32 nsec);

  std::ostream& format(std::ostream& out, const StrAsc& pattern) const;
  std::wostream& format(std::wostream& out, const StrUni& pattern) const;
  // Appends the formatted text to out and returns it.
  StrAsc& format(StrAsc& out, const StrAsc& pattern) const;
  StrUni& format(StrUni& out, const StrUni& pattern) const;
  std::ostream& format_rfc1123(std::ostream& out) const;
  std::wostream& format_rfc1123(std::wostream& out) const;
  StrAsc& format_rfc1123(StrAsc& out) const;
  // Flags: 8 year, 4 day of year, 2 hour and minute, 1 second; 16 writes
  // midnight as hour 24 of the day before.
  std::ostream& format_array(std::ostream& out, uint32 flags) const;

  LgrDate& operator+=(const LgrDate& other) { return *this = *this + other; }
  LgrDate& operator-=(const LgrDate& other) { return *this = *this - other; }
  // Sums, differences and products wrap like two's-complement counts;
  // division by a zero interval throws std::invalid_argument.
  friend LgrDate operator+(const LgrDate& a, const LgrDate& b) {
    return int64(uint64(a.nanoseconds_) + uint64(b.nanoseconds_));
  }
  friend LgrDate operator-(const LgrDate& a, const LgrDate& b) {
    return int64(uint64(a.nanoseconds_) - uint64(b.nanoseconds_));
  }
  friend LgrDate operator*(const LgrDate& a, const LgrDate& b) {
    return int64(uint64(a.nanoseconds_) * uint64(b.nanoseconds_));
  }
  friend LgrDate operator/(const LgrDate& a, const LgrDate& b);
  friend bool operator==(const LgrDate& a, const LgrDate& b) { return a.nanoseconds_ == b.nanoseconds_; }
  friend bool operator!=(const LgrDate& a, const LgrDate& b) { return a.nanoseconds_ != b.nanoseconds_; }
  friend bool operator<(const LgrDate& a, const LgrDate& b) { return a.nanoseconds_ < b.nanoseconds_; }
  friend bool operator<=(const LgrDate& a, const LgrDate& b) { return a.nanoseconds_ <= b.nanoseconds_; }
  friend bool operator>(const LgrDate& a, const LgrDate& b) { return a.nanoseconds_ > b.nanoseconds_; }
  friend bool operator>=(const LgrDate& a, const LgrDate& b) { return a.nanoseconds_ >= b.nanoseconds_; }

private:
  std::ostream& format_plain(std::ostream& out, const StrAsc& pattern) const;

  int64 nanoseconds_;
};

// When neither hour lies from 7 to 17 the date moves one day: forward when
// hour_a < hour_b, back otherwise.
void adjust_date_for_hours(LgrDate& date, int32 hour_a, int32 hour_b);

// Month (1-12) and day of month of a day of the year (0 counts as 1).
void day_of_year_to_month_day(int32 year, int32 day_of_year, uint32& month, uint32& day);

}  // namespace Qel
