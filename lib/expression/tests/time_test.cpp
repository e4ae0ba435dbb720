// Time functions: stamps as values, new stamps, dates, zones and formats.
#include <cstdlib>
#include <ctime>

#include "qel/core/lgr_date.h"
#include "qel/expression/time.h"
#include "test_support.h"

namespace {

using namespace qel_test;

constexpr TimeStamp y2020 = 10957LL * 86400 * sec;  // 2020-01-01 00:00:00

TEST(TimeFunctions, Results) {
  const struct {
    const char* text;
    std::uint32_t kind;
    const char* value;
    TimeStamp stamp;
  } rows[] = {
      {"Timestamp(x)", kind_date, "2020-01-01 00:00:00", y2020},
      {"SetTimestamp(t, 0)", kind_string, "abc", 0},
      {"SetTimestamp(x, 1.5e9)", kind_double, "2.5", 1500000000},
      {"SetTimestamp(x, $\"1990-01-02\")", kind_double, "2.5", 86400 * sec},
      {"ToDate(1.9e9)", kind_date, "1990-01-01 00:00:01.9", 0},
      {"ToDate(d)", kind_date, "2000-01-01 00:00:00", 7 * sec},
      {"GmtToLocal(x)", kind_date, "1990-01-01 00:00:00.000000002", 2},
      {"LocalToGmt(d)", kind_date, "2000-01-01 00:00:00", 3652 * 86400 * sec},
      {"FormatTime(d, 12345)", kind_string, "12345", 7 * sec},
      {"FormatTime(d, $\"at noon\")", kind_string, "at noon", 7 * sec},
      {"FormatTime(d, $\"%Y/%m/%d %H:%M%x\")", kind_string, "2000/01/01 00:00", 7 * sec},
      {"FormatTime(ToDate(1.25e9), $\"%S.%3\")", kind_string, "01.250", 0},
  };
  for (const auto& row : rows) {
    ExpressionHandler h;
    h.tokenize(row.text);
    if (auto v = h.find_variable(u"x")) v->set_value_double(2.5, y2020);
    if (auto v = h.find_variable(u"t")) v->set_value_string("abc", y2020);
    if (auto v = h.find_variable(u"d")) v->set_value_string("2000-01-01", 7 * sec);
    std::shared_ptr<Operand> result;
    ASSERT_EQ(error_of([&] { result = std::dynamic_pointer_cast<Operand>(h.evaluate()); }), "no exception")
        << row.text;
    EXPECT_EQ(result->get_value_kind(), row.kind) << row.text;
    EXPECT_EQ(result->get_value_string(), row.value) << row.text;
    EXPECT_EQ(result->get_timestamp(), row.stamp) << row.text;
  }
}

TEST(TimeFunctions, ZoneConversionsUseTheOffsetAtTheDate) {
  const char* saved = std::getenv("TZ");
  const std::string old_zone = saved ? saved : "";
  setenv("TZ", "XST-2", 1);  // two hours east of UTC, no daylight saving
  tzset();
  const TimeStamp noon = y2020 + 12 * 3600 * sec;
  ExpressionHandler h;
  h.tokenize("LocalToGmt(x)");
  h.find_variable(u"x")->set_date(noon, 0);
  auto gmt = std::dynamic_pointer_cast<Operand>(h.evaluate());
  ExpressionHandler back;
  back.tokenize("GmtToLocal(x)");
  back.find_variable(u"x")->set_date(noon - 2 * 3600 * sec, 0);
  auto local = std::dynamic_pointer_cast<Operand>(back.evaluate());
  if (saved) setenv("TZ", old_zone.c_str(), 1);
  else unsetenv("TZ");
  tzset();
  EXPECT_EQ(gmt->get_value_nsec(), noon - 2 * 3600 * sec);
  EXPECT_EQ(gmt->get_timestamp(), noon);
  EXPECT_EQ(local->get_value_nsec(), noon);
}

TEST(TimeFunctions, Errors) {
  expect_errors({
      {"Timestamp()", "Timestamp requires one parameter"},
      {"SetTimestamp(1)", "SetTimestamp(value, timestamp) requires two values"},
      {"ToDate()", "ToDate() requires one parameter"},
      {"GmtToLocal()", "GmtToLocal() requires one operand"},
      {"LocalToGmt()", "LocalToGmt() requires one operand"},
      {"FormatTime(1)", "FormatTime() requires two parameters"},
      {"ToDate($\"abc\")", "Unknown date format"},
      {"SetTimestamp(1, $\"abc\")", "Unknown date format"},
  });
  ExpressionHandler handler;
  ValueStack not_operand{std::make_shared<ToDate>()};
  EXPECT_EQ(error_of([&] { ToDate().evaluate(not_operand, handler); }),
            "Expression syntax error - unable to perform ToDate");
  EXPECT_EQ(error_of([] { ToDate().get_argument_name(1); }), "unsupported argument index");
  EXPECT_EQ(u8(LocalToGmt().get_argument_name(3)), "valueTimestamp");
}

// Pins the zone and the clock of SystemTime and SystemTimeGmt for one test.
struct PinnedClock {
  std::string old_zone;
  bool had_zone;
  std::int32_t old_setting = Qel::LgrDate::get_clock_setting();
  PinnedClock(const char* zone, TimeStamp utc) {
    const char* saved = std::getenv("TZ");
    had_zone = saved != nullptr;
    old_zone = saved ? saved : "";
    setenv("TZ", zone, 1);
    tzset();
    set_utc_clock([utc] { return utc; });
  }
  ~PinnedClock() {
    set_utc_clock(nullptr);
    Qel::LgrDate::set_clock_setting(old_setting);
    if (had_zone) setenv("TZ", old_zone.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
};

std::shared_ptr<Operand> evaluate_text(const char* text) {
  ExpressionHandler h;
  h.tokenize(text);
  return std::dynamic_pointer_cast<Operand>(h.evaluate());
}

TEST(TimeFunctions, SystemClockFunctionsReadTheClock) {
  const TimeStamp noon = y2020 + 12 * 3600 * sec;
  {
    PinnedClock pinned("XST-2", noon);  // two hours east of UTC
    const struct {
      const char* text;
      std::int32_t clock_setting;
      TimeStamp expected;
    } rows[] = {
        {"SystemTimeGmt", Qel::LgrDate::clock_local_standard, noon},
        {"SystemTime", Qel::LgrDate::clock_local_standard, noon + 2 * 3600 * sec},
        {"systemtime()", Qel::LgrDate::clock_local, noon + 2 * 3600 * sec},
        {"SystemTime", Qel::LgrDate::clock_utc, noon},
    };
    for (const auto& row : rows) {
      Qel::LgrDate::set_clock_setting(row.clock_setting);
      const auto result = evaluate_text(row.text);
      ASSERT_NE(result, nullptr) << row.text;
      EXPECT_EQ(result->get_value_kind(), kind_date) << row.text;
      EXPECT_EQ(result->get_value_nsec(), row.expected) << row.text;
      EXPECT_EQ(result->get_timestamp(), row.expected) << row.text;
    }
  }
  // Without an injected clock, SystemTimeGmt lies between two readings of UTC.
  const TimeStamp before = Qel::LgrDate::system().get_nanoseconds();
  const TimeStamp now = evaluate_text("SystemTimeGmt")->get_value_nsec();
  EXPECT_LE(before, now);
  EXPECT_LE(now, Qel::LgrDate::system().get_nanoseconds());
  for (std::int32_t index : {-1, 0, 1}) {
    EXPECT_EQ(error_of([&] { SystemTime().get_argument_name(index); }), "invalid argument index");
    EXPECT_EQ(error_of([&] { SystemTimeGmt().get_argument_name(index); }), "invalid argument index");
  }
  EXPECT_EQ(SystemTime().get_category(), cat_time);
  EXPECT_EQ(SystemTimeGmt().get_max_arguments(), 0);
}

}  // namespace
