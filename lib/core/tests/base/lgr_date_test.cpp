#include "qel/core/exceptions.h"
#include "qel/core/lgr_date.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <string>

namespace {

using Qel::LgrDate;
constexpr int64 day_ns = LgrDate::nsec_per_day;
constexpr int64 days_1970_to_1990 = 7305;

std::string fmt(const LgrDate& d, const char* pattern) {
  std::ostringstream out;
  d.format(out, StrAsc(pattern));
  return out.str();
}

// Numbers grouped by three with "." between, as a German locale writes them.
struct Grouping : std::numpunct<char> {
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// A locale whose "%x" writes a fixed text.
struct FixedDate : std::time_put<char> {
  explicit FixedDate(std::string text) : text(std::move(text)) {}
  iter_type do_put(iter_type out, std::ios_base&, char, const std::tm*, char, char) const override {
    return std::copy(text.begin(), text.end(), out);
  }
  std::string text;
};

const char* const day_month_year_locale = "de_DE.UTF-8";

bool installed(const char* name) {
  try {
    std::locale{name};
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

// Puts the date order back as it was.
class OrderGuard {
public:
  OrderGuard() : order_(LgrDate::get_locale_date_order()) {}
  ~OrderGuard() { LgrDate::set_locale_date_order(order_); }
  OrderGuard(const OrderGuard&) = delete;
  OrderGuard& operator=(const OrderGuard&) = delete;

private:
  int32 order_;
};

// Sets (or, with nullptr, removes) an environment variable for one scope.
class EnvGuard {
public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvGuard() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

private:
  const char* name_;
  std::optional<std::string> old_;
};

// Sets the local time zone for one test and restores UTC afterwards.
class ZoneGuard {
public:
  explicit ZoneGuard(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard() {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

TEST(LgrDateTest, EveryDayFrom1800To2200SplitsAndRebuilds) {
  using namespace std::chrono;
  const int64 first = (sys_days{year{1800} / January / 1}.time_since_epoch().count()) - days_1970_to_1990;
  const int64 last = (sys_days{year{2200} / December / 31}.time_since_epoch().count()) - days_1970_to_1990;
  for (int64 n = first; n <= last; ++n) {
    const year_month_day expected{sys_days{days{n + days_1970_to_1990}}};
    const int64 time_of_day = (n * 7919) % day_ns;  // some time of day, varying
    const LgrDate date(n * day_ns + (time_of_day < 0 ? -time_of_day : time_of_day));
    int32 y;
    uint32 m, d;
    date.split_date(y, m, d);
    ASSERT_EQ(y, int(expected.year())) << n;
    ASSERT_EQ(m, unsigned(expected.month())) << n;
    ASSERT_EQ(d, unsigned(expected.day())) << n;
    ASSERT_EQ(date.day_of_week(), weekday{sys_days{days{n + days_1970_to_1990}}}.c_encoding() + 1) << n;

    LgrDate rebuilt(time_of_day < 0 ? -time_of_day : time_of_day);
    rebuilt.set_date(y, m, d);
    ASSERT_EQ(rebuilt, date) << n;
  }
}

TEST(LgrDateTest, FieldsAroundTheEpoch) {
  const LgrDate zero;
  EXPECT_EQ(zero.year(), 1990);
  EXPECT_EQ(zero.month(), 1u);
  EXPECT_EQ(zero.day(), 1u);
  EXPECT_EQ(zero.day_of_week(), 2u);
  EXPECT_EQ(zero.day_of_year(), 1u);

  const LgrDate before(-1);
  uint32 h, mi, s, ns;
  before.split_time(h, mi, s, ns);
  EXPECT_EQ(fmt(before, "%Y-%m-%d %H:%M:%S"), "1989-12-31 23:59:59");
  EXPECT_EQ(ns, 999999999u);
  EXPECT_EQ(before.day_of_week(), 1u);

  EXPECT_EQ(LgrDate(49, 1, 1).year(), 2049);
  EXPECT_EQ(LgrDate(50, 1, 1).year(), 1950);
  EXPECT_EQ(LgrDate(1800, 1, 1).year(), 1800);
  EXPECT_EQ(LgrDate(2020, 12, 31).day_of_year(), 366u);
  EXPECT_TRUE(LgrDate(2000, 6, 1).is_leap_year());
  EXPECT_FALSE(LgrDate(1900, 6, 1).is_leap_year());
}

TEST(LgrDateTest, ClampingSetters) {
  struct Case {
    int32 year;
    uint32 month;
    uint32 day;
    const char* expected;
  };
  const Case cases[] = {{2021, 2, 30, "2021-02-28"}, {2020, 2, 30, "2020-02-29"}, {2020, 13, 5, "2020-12-05"},
                        {2020, 0, 0, "2020-01-01"},  {1750, 3, 3, "1750-03-03"}};
  for (const auto& c : cases) {
    LgrDate d;
    d.set_date(c.year, c.month, c.day);
    EXPECT_EQ(fmt(d, "%Y-%m-%d"), c.expected);
  }
  LgrDate d(2020, 1, 5, 10, 0, 0);
  d.set_time(25, 70, 70, 0);
  EXPECT_EQ(fmt(d, "%Y-%m-%d %H:%M:%S"), "2020-01-06 00:59:59");
  d.set_time(1, 2, 3, 2000000000);
  EXPECT_EQ(fmt(d, "%H:%M:%S"), "01:02:04");
  d.set_nsec(5);
  EXPECT_EQ(d.nsec(), 5u);
  // Dates outside the count's range saturate instead of wrapping.
  LgrDate far;
  far.set_date(0, 1, 1);
  EXPECT_EQ(far.get_nanoseconds(), std::numeric_limits<int64>::min());
  far.set_date(3000, 1, 1);
  EXPECT_EQ(far.get_nanoseconds(), std::numeric_limits<int64>::max());
}

TEST(LgrDateTest, PatternFormatting) {
  struct Case {
    LgrDate date;
    const char* pattern;
    const char* expected;
  };
  const LgrDate base(2020, 1, 5, 12, 34, 56);
  const Case cases[] = {
      {base + LgrDate(500000000), "%x", ".5"},
      {base + LgrDate(123456700), "%x", ".1234567"},
      {base + LgrDate(123456780), "%x", ".12345678"},
      {base, "%x", ""},
      {base + LgrDate(5000000), "%3", "005"},
      {base + LgrDate(5000000), "%#3", "005"},
      {base, "100%% %Y-%m-%dT%H:%M:%S", "100% 2020-01-05T12:34:56"},
      {base, "%a %b %j %y", "Sun Jan 005 20"},
      {base, "%#d/%#m %#j", "5/1 5"},
      {LgrDate(2020, 1, 2, 0, 0, 30), "%Y-%m-%d %#H:%M:%S", "2020-01-01 24:00:30"},
      {LgrDate(2020, 1, 2, 0, 1, 30), "%Y-%m-%d %#H:%M:%S", "2020-01-02 00:01:30"},
      {base, "%q%", ""},
      {LgrDate(2000, 1, 1, 12, 0, 0), "%J", "2451545"},
      {base, "%z", "000"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt(c.date, c.pattern), c.expected) << c.pattern;

  // The fraction's digits stay plain digits on a stream whose locale groups
  // numbers; the strftime letters still follow that locale.
  const std::locale grouping(std::locale::classic(), new Grouping);
  const LgrDate fine = base + LgrDate(123456789);
  for (const char* pattern : {"%9", "%6", "%1"}) {
    std::ostringstream out;
    out.imbue(grouping);
    fine.format(out, StrAsc(pattern));
    EXPECT_EQ(out.str(), std::string("123456789").substr(0, std::size_t(pattern[1] - '0'))) << pattern;
  }
  std::ostringstream grouped;
  grouped.imbue(grouping);
  grouped << 123456789;
  EXPECT_EQ(grouped.str(), "123.456.789") << "the locale does group numbers";

  StrAsc out("at ");
  base.format(out, StrAsc("%H"));
  EXPECT_EQ(out.to_string(), "at 12");
  StrAsc web;
  LgrDate(1994, 11, 6, 8, 49, 37).format_rfc1123(web);
  EXPECT_EQ(web.to_string(), "Sun, 06 Nov 1994 08:49:37 GMT");
  std::wostringstream wide;
  base.format(wide, StrUni(u"%Y\u00E9"));
  EXPECT_EQ(wide.str(), L"2020\u00E9");
}

TEST(LgrDateTest, UtcOffsetFollowsTheZone) {
  struct Case {
    const char* zone;
    const char* expected;
  };
  const Case cases[] = {{"CST6", "-600"}, {"CET-1", "100"}, {"IST-5:30", "530"}, {"NST3:30", "-3-30"}};
  for (const auto& c : cases) {
    ZoneGuard zone(c.zone);
    EXPECT_EQ(fmt(LgrDate(2020, 1, 5, 12, 0, 0), "%z"), c.expected) << c.zone;
  }
  ZoneGuard zone("CET-1");
  EXPECT_EQ(LgrDate(2020, 1, 5).to_time_t(), 1578178800);  // 2020-01-05 00:00 at UTC+1
}

TEST(LgrDateTest, ArrayForm) {
  std::ostringstream a;
  LgrDate(2020, 2, 1, 13, 7, 5).format_array(a, 15);
  EXPECT_EQ(a.str(), "2020,32,1307,5");
  std::ostringstream b;
  LgrDate(2021, 1, 1, 0, 0, 0).format_array(b, 31);
  EXPECT_EQ(b.str(), "2020,366,2400,0");
  std::ostringstream c;
  LgrDate(2021, 3, 1, 0, 5, 1, 250000000).format_array(c, 3);
  EXPECT_EQ(c.str(), "005,1.25");
}

TEST(LgrDateTest, ParsingTable) {
  const OrderGuard guard;
  LgrDate::set_locale_date_order(0);
  struct Case {
    const char* text;
    const char* expected;  // "%Y-%m-%d %H:%M:%S.%9"
  };
  const Case cases[] = {
      {"2020-01-05T12:34:56.5", "2020-01-05 12:34:56.500000000"},
      {"2020/1/5", "2020-01-05 00:00:00.000000000"},
      {"05-Jan-2020", "2020-01-05 00:00:00.000000000"},
      {"Jan 5, 2020", "2020-01-05 00:00:00.000000000"},
      {"jan 5 2020 10:11", "2020-01-05 10:11:00.000000000"},
      {"20200105", "2020-01-05 00:00:00.000000000"},
      {"200105 07:08:09", "2020-01-05 07:08:09.000000000"},
      {"1/2/2020", "2020-01-02 00:00:00.000000000"},
      {"2020-01-05 3:04:05.123 PM", "2020-01-05 15:04:05.123000000"},
      {"2020-01-05 3:04:05 PM", "2020-01-05 03:04:05.000000000"},
      {"12:34:56", "1956-12-31 00:00:00.000000000"},
      {"123", "2000-01-02 00:00:00.000000000"},
      {"2020-1-5 1:2:3.1234567891", "2020-01-05 01:02:03.123456789"},
  };
  for (const auto& c : cases) {
    const LgrDate d = LgrDate::from_str(c.text);
    EXPECT_EQ(fmt(d, "%Y-%m-%d %H:%M:%S.%9"), c.expected) << c.text;
  }
  for (const char* bad : {"", "hello", "x1/2"}) {
    try {
      LgrDate::from_str(bad);
      ADD_FAILURE() << bad;
    } catch (const Qel::MsgExcept& e) {
      EXPECT_STREQ(e.what(), "Unknown date format");
    }
  }
}

TEST(LgrDateTest, LocaleDateOrder) {
  const OrderGuard guard;
  LgrDate::set_locale_date_order(1);
  EXPECT_EQ(fmt(LgrDate::from_str("1/2/2020"), "%Y-%m-%d"), "2020-02-01");
  LgrDate::set_locale_date_order(2);
  EXPECT_THROW(LgrDate::from_str("1/2/2020"), Qel::MsgExcept);
  LgrDate::set_locale_date_order(0);
  EXPECT_EQ(fmt(LgrDate::from_str("1/2/2020"), "%Y-%m-%d"), "2020-01-02");
}

TEST(LgrDateTest, DateOrderOfALocale) {
  struct Case {
    const char* written;  // how the locale writes 22 November 2003
    int32 order;
  };
  for (const Case& c : {Case{"11/22/03", 0}, Case{"22.11.2003", 1}, Case{"22/11/03", 1}, Case{"2003-11-22", 2},
                        Case{"03.11.22", 2}, Case{"22 Nov 2003", 0}, Case{"", 0}}) {
    const std::locale written(std::locale::classic(), new FixedDate(c.written));
    EXPECT_EQ(LgrDate::date_order_of(written), c.order) << c.written;
  }
  EXPECT_EQ(LgrDate::date_order_of(std::locale::classic()), 0);
  if (!installed(day_month_year_locale)) GTEST_SKIP() << day_month_year_locale << " is not installed";
  EXPECT_EQ(LgrDate::date_order_of(std::locale(day_month_year_locale)), 1);
}

// The order comes from the user's locale as the environment names it: at
// the first reading, or again when asked.
TEST(LgrDateTest, OrderFromTheUsersLocale) {
  if (!installed(day_month_year_locale)) GTEST_SKIP() << day_month_year_locale << " is not installed";
  const EnvGuard all("LC_ALL", nullptr);
  const EnvGuard time("LC_TIME", day_month_year_locale);
  const OrderGuard guard;
  LgrDate::take_user_locale_date_order();
  EXPECT_EQ(LgrDate::get_locale_date_order(), 1);
  EXPECT_EQ(fmt(LgrDate::from_str("1/2/2020"), "%Y-%m-%d"), "2020-02-01");
  {
    const EnvGuard classic("LC_TIME", "C");
    LgrDate::take_user_locale_date_order();
    EXPECT_EQ(fmt(LgrDate::from_str("1/2/2020"), "%Y-%m-%d"), "2020-01-02");
  }
}

// The first reading, in a fresh process where nothing has read the order.
TEST(LgrDateDeathTest, FirstReadingTakesTheUsersLocale) {
  if (!installed(day_month_year_locale)) GTEST_SKIP() << day_month_year_locale << " is not installed";
  const EnvGuard all("LC_ALL", nullptr);
  const EnvGuard time("LC_TIME", day_month_year_locale);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(fmt(LgrDate::from_str("1/2/2020"), "%Y-%m-%d") == "2020-02-01" ? 0 : 1),
              testing::ExitedWithCode(0), "");
}

TEST(LgrDateTest, WebAndMarkedTexts) {
  const char* pattern = "%Y-%m-%d %H:%M:%S.%9";
  for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                           "Sun Nov 6 08:49:37 1994", "Sun Nov  6 08:49:37 1994"})
    EXPECT_EQ(fmt(LgrDate::from_rfc1123_str(text), pattern), "1994-11-06 08:49:37.000000000") << text;
  EXPECT_EQ(fmt(LgrDate::from_rfc1123_str("1994-11-06"), "%Y-%m-%d"), "1994-11-06");

  const char marked[] = "Y20D060T13:45:30C";
  EXPECT_EQ(fmt(LgrDate::from_marked_str(marked, int32(sizeof(marked) - 1)), "%Y-%m-%d %H:%M:%S"),
            "2020-02-29 13:45:30");
}

TEST(LgrDateTest, BinaryFormsAndConversions) {
  const uint8 sec_nsec_be[] = {0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x05};
  EXPECT_EQ(LgrDate::from_sec_nsec_be(sec_nsec_be).get_nanoseconds(), 2000000005);
  const uint8 negative_be[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(LgrDate::from_sec_nsec_be(negative_be).get_nanoseconds(), -1000000000);
  const int32 host[2] = {3, 7};
  EXPECT_EQ(LgrDate::from_sec_nsec(host).get_nanoseconds(), 3000000007);
  const uint8 sec_be[] = {0x80, 0x00, 0x00, 0x00};
  EXPECT_EQ(LgrDate::from_sec_be(sec_be).get_nanoseconds(), int64(0x80000000) * 1000000000);
  const uint8 usec10[] = {0x00, 0x00, 0x00, 0x00, 0x01, 0x00};
  EXPECT_EQ(LgrDate::from_usec10_be(usec10).get_nanoseconds(), 256 * 10000);

  EXPECT_EQ(LgrDate::from_time_t(631152000).get_nanoseconds(), 0);
  EXPECT_DOUBLE_EQ(LgrDate(2020, 1, 5, 6, 0, 0).to_ole_date(), 43835.25);
  EXPECT_EQ(LgrDate::from_ole_date(43835.25), LgrDate(2020, 1, 5, 6, 0, 0));
  EXPECT_EQ(LgrDate::from_ole_date(32874.0 + 0.0000000058), LgrDate(int64(1000000)));  // 0.5 ms rounds up
  EXPECT_EQ(LgrDate::from_array_time(2020, 60, 1307, 5.25), LgrDate(2020, 2, 29, 13, 7, 5, 250000000));

  struct tm fields;
  LgrDate(2020, 1, 5, 1, 2, 3).to_tm(fields);
  EXPECT_EQ(fields.tm_year, 120);
  EXPECT_EQ(fields.tm_mon, 0);
  EXPECT_EQ(fields.tm_wday, 0);
  EXPECT_EQ(fields.tm_yday, 4);
  EXPECT_EQ(LgrDate(2020, 1, 5).to_time_t(), 1578182400);
}

TEST(LgrDateTest, ClockAndHourAdjustment) {
  LgrDate::set_clock_setting(LgrDate::clock_utc);
  const LgrDate utc = LgrDate::now();
  EXPECT_LE((LgrDate::system() - utc).get_nanoseconds(), 1000 * LgrDate::nsec_per_msec);
  {
    ZoneGuard zone("CET-1");
    LgrDate::set_clock_setting(LgrDate::clock_local);
    const int64 difference = (LgrDate::now() - LgrDate::system()).get_nanoseconds();
    EXPECT_NEAR(double(difference), double(LgrDate::nsec_per_hour), 1e9);
  }
  LgrDate::set_clock_setting(99);
  EXPECT_EQ(LgrDate::now().get_nanoseconds(), 0);
  LgrDate::set_clock_setting(LgrDate::clock_local_standard);

  const LgrDate start(2020, 1, 5);
  struct Case {
    int32 a;
    int32 b;
    int64 shift;
  };
  const Case cases[] = {{23, 1, -day_ns}, {1, 23, day_ns}, {8, 23, 0}, {3, 3, -day_ns}};
  for (const auto& c : cases) {
    LgrDate d = start;
    Qel::adjust_date_for_hours(d, c.a, c.b);
    EXPECT_EQ((d - start).get_nanoseconds(), c.shift) << c.a << "," << c.b;
  }
  EXPECT_EQ((LgrDate(7 * day_ns) / LgrDate(day_ns)).get_nanoseconds(), 7);
  EXPECT_THROW(LgrDate(5) / LgrDate(0), std::invalid_argument);
  const LgrDate latest(std::numeric_limits<int64>::max());
  EXPECT_EQ((latest + LgrDate(1)).get_nanoseconds(), std::numeric_limits<int64>::min());  // wraps, no fault
  const auto division = Qel::floor_divide(-7, 2);
  EXPECT_EQ(division.quotient, -4);
  EXPECT_EQ(division.remainder, 1);
}

}  // namespace
