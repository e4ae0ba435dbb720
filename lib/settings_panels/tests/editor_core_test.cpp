// The component editors' logic without windows: enable expressions over a
// fake host, the status of a store, integer ranges, float text in the
// user's locale, bounded file reads and time-of-day arithmetic.
#include "editor_fixture.h"

#include "qel/device_config/components/array_stamp.h"
#include "qel/settings_panels/editor_values.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace editor_test;

namespace {

class Editor : public CompEditorCore {
public:
  using CompEditorCore::CompEditorCore;
  void show_status(const std::string& text, bool is_error) override {
    shown = text;
    red = is_error;
  }
  std::string shown;
  bool red = false;
};

struct EnableCase {
  const char* expression;
  int position;
  bool enabled;
};

}  // namespace

TEST(EnableExpression, FunctionsOverTheSettings) {
  FakeHost host;
  SettingHandle bytes = host.fake->add(1);
  SettingHandle name = host.fake->add(9);
  SettingHandle mode = host.fake->add(6);
  bytes->get_component(1)->set_int4(3);
  name->get_component(0)->set_str("abc", false);
  mode->get_component(0)->set_uint1(2);
  // Setting 20 of the cases is the Bytes setting under another identifier.
  host.fake->settings[20] = bytes;

  const EnableCase cases[] = {
      {"CompPos() = 0", 0, true},
      {"CompPos() = 0", 1, false},
      {"compvalue(20, 1) = 3", 1, true},
      {"COMPVALUE(1, 1) = 4", 1, false},
      {"CompValue(9, 0) = $\"abc\"", 0, true},
      {"CompValue(9, 0) = $\"abd\"", 0, false},
      {"CompValue(6, 0) = 2", 0, true},          // an enum gives its number
      {"SettingVal(6) = $\"Fast\"", 0, true},
      {"CompValue(6) = 99", 0, true},            // one argument: too few operands
      {"CompValue(77, 0) = 99", 0, true},        // no such setting
      {"CompValue(1, 9) = 99", 0, true},         // past the components
      {"0.5", 0, false},
      {"-2", 0, true},
      {"0", 0, false},
      {"1", 0, true},
      {"1 +", 0, true},                          // does not compile
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    // The expression rides on a component description of its own.
    auto desc = bytes->get_component(0)->get_desc();
    const std::string saved = desc->enable_expr;
    desc->enable_expr = c.expression;
    Editor editor(&host, bytes, bytes->get_component(uint32_t(c.position)), c.position);
    editor.get_component()->desc->enable_expr = c.expression;
    EXPECT_EQ(editor.is_enabled(), c.enabled);
    desc->enable_expr = saved;
    bytes->get_component(1)->desc->enable_expr.clear();
  }
}

TEST(EnableExpression, FollowsValuesAndFailsOpenWithoutManager) {
  FakeHost host;
  SettingHandle bytes = host.fake->add(1);
  auto comp = bytes->get_component(0);
  comp->desc->enable_expr = "CompValue(1, 1) = 5";
  Editor editor(&host, bytes, comp, 0);
  EXPECT_FALSE(editor.is_enabled());
  bytes->get_component(1)->set_int4(5);
  EXPECT_TRUE(editor.is_enabled());  // compiled once, evaluated afresh
  bytes->get_component(1)->set_int4(4);
  EXPECT_FALSE(editor.is_enabled());

  host.manager = SettingsManagerHandle();  // a level dialog has no manager
  Editor orphan(&host, bytes, comp, 0);
  EXPECT_TRUE(orphan.is_enabled());
  comp->desc->enable_expr.clear();
  Editor plain(&host, bytes, comp, 0);
  EXPECT_TRUE(plain.is_enabled());
}

TEST(EnableExpression, TokensDescribeThemselves) {
  FakeHost host;
  SettingHandle bytes = host.fake->add(1);
  Editor editor(&host, bytes, bytes->get_component(0), 0);
  EnableExpressionTokenFactory factory(&editor);
  auto pos = factory.make_token(nullptr, u"compPOS", 0);
  auto value = factory.make_token(nullptr, u"CompValue", 0);
  auto setting = factory.make_token(nullptr, u"settingval", 0);
  EXPECT_EQ(pos->to_text(), "CompPos()");
  EXPECT_EQ(value->to_text(), "CompValue()");
  EXPECT_EQ(setting->to_text(), "SettingVal()");
  auto* f = dynamic_cast<Qel::Expression::Function*>(value.get());
  ASSERT_TRUE(f);
  EXPECT_EQ(std::u16string(f->get_argument_name(1)), u"comp_index");
  EXPECT_THROW(f->get_argument_name(2), std::invalid_argument);
  EXPECT_THROW(dynamic_cast<Qel::Expression::Function&>(*pos).get_argument_name(0), std::invalid_argument);
  EXPECT_EQ(factory.make_token(nullptr, u"PI", 0)->to_text(), "PI");
}

TEST(EditorStatus, StoreOutcomes) {
  FakeHost host;
  SettingHandle bytes = host.fake->add(1);
  Editor editor(&host, bytes, bytes->get_component(1), 1);
  editor.store([] { throw std::invalid_argument("I1"); });
  EXPECT_EQ(editor.shown, "Invalid value: I1");
  EXPECT_TRUE(editor.red);
  EXPECT_TRUE(editor.get_has_error());
  EXPECT_FALSE(host.auto_refresh);
  EXPECT_EQ(host.changes, 0);  // nothing changed yet
  editor.store([&] { bytes->get_component(1)->set_int4(11); });
  EXPECT_EQ(editor.shown, "I1 is out of range");
  editor.store([] { throw std::runtime_error("boom"); });
  EXPECT_EQ(editor.shown, "Unable to set the value for I1: boom");
  editor.store([] { throw std::range_error("I1"); }, true);
  EXPECT_EQ(editor.shown, "I1 is out of range");
  EXPECT_EQ(bytes->get_component(1)->get_int4(), -10);  // the old value kept
  editor.store([&] { bytes->get_component(1)->set_int4(-10); });  // equal to the old one
  EXPECT_EQ(editor.shown, "*");
  EXPECT_FALSE(editor.red);
  EXPECT_FALSE(editor.get_has_error());
  EXPECT_EQ(host.changes, 1);
  editor.report_focus();
  EXPECT_EQ(host.focused, 1);
}

TEST(EditorValues, IntegerRanges) {
  FakeHost host;
  SettingHandle bytes = host.fake->add(1), longs = host.fake->add(3), packed = host.fake->add(16);
  struct {
    CompHandle comp;
    int64_t minimum, maximum;
  } cases[] = {{bytes->get_component(0), 1, 200},
               {bytes->get_component(1), -10, 10},
               {longs->get_component(0), 0, 4294967295LL},
               {longs->get_component(1), -2147483648LL, 2147483647},
               {packed->get_component(0), 0, 7}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.comp->get_name());
    const IntegerRange r = integer_range(*c.comp.operator->());
    EXPECT_EQ(r.minimum, c.minimum);
    EXPECT_EQ(r.maximum, c.maximum);
  }
  auto& u4 = *longs->get_component(0).operator->();
  store_integer(u4, 3000000000LL);
  EXPECT_EQ(u4.get_uint4(), 3000000000u);
  EXPECT_EQ(integer_value(u4), 3000000000LL);
  EXPECT_THROW(store_integer(u4, -1), std::out_of_range);
}

TEST(EditorValues, FloatTextFollowsTheDecimalSeparator) {
  auto desc = sim_all_catalog()->settings.front();  // any; the float comes from Real
  (void)desc;
  FakeHost host;
  SettingHandle real = host.fake->add(5);
  auto f = real->get_component(1);  // D: double, 15 digits
  f->set_double(2.5);
  const std::locale classic = std::locale::classic();
  EXPECT_EQ(float_text(*f.operator->(), classic), "2.5");
  EXPECT_EQ(float_from_text("2.5", classic), 2.5);
  EXPECT_EQ(float_from_text("", classic), 0.0);
  EXPECT_TRUE(std::isnan(float_from_text("abc", classic)));
  EXPECT_EQ(float_from_text("-inf", classic), -INFINITY);

  try {
    std::locale("de_DE.UTF-8");
  } catch (const std::exception&) {
    GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/deps generates it)";
  }
  const char* old = std::getenv("LC_ALL");
  const std::string saved = old ? old : "";
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  const std::locale user = user_number_locale();
  if (old) setenv("LC_ALL", saved.c_str(), 1);
  else unsetenv("LC_ALL");
  f->set_double(12345.5);
  EXPECT_EQ(float_text(*f.operator->(), user), "12345,5");  // no grouping
  EXPECT_EQ(float_from_text("2,5", user), 2.5);
}

TEST(EditorValues, BoundedFileRead) {
  const std::string path = ::testing::TempDir() + "/bounded.txt";
  {
    std::ofstream out(path, std::ios::binary);
    out << "0123456789";
  }
  std::string text;
  bool truncated = true;
  ASSERT_TRUE(read_file_bounded(path, 9, text, truncated));
  EXPECT_EQ(text, "012345678");
  EXPECT_TRUE(truncated);
  ASSERT_TRUE(read_file_bounded(path, 10, text, truncated));
  EXPECT_EQ(text, "0123456789");
  EXPECT_FALSE(truncated);
  EXPECT_FALSE(read_file_bounded(path + ".missing", 10, text, truncated));
  std::remove(path.c_str());
}

TEST(EditorValues, TimeOfDay) {
  using Qel::LgrDate;
  const LgrDate day(2024, 3, 10, 23, 59, 59);
  EXPECT_EQ(time_of_day(day), (23 * 3600 + 59 * 60 + 59) * LgrDate::nsec_per_sec);
  EXPECT_EQ(at_time_of_day(day, 12 * LgrDate::nsec_per_hour).get_nanoseconds(),
            LgrDate(2024, 3, 10, 12).get_nanoseconds());
  // 24:30 moves to the next day.
  EXPECT_EQ(at_time_of_day(day, 24 * LgrDate::nsec_per_hour + 30 * LgrDate::nsec_per_min).get_nanoseconds(),
            LgrDate(2024, 3, 11, 0, 30).get_nanoseconds());
}
