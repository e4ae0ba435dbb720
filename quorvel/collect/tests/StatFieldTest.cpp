// Display texts and record reading of a communication statistic.
#include "quorvel/collect/StatField.h"

#include "quorvel/client/QelLocale.h"

#include "NetmapRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace quorvel;
using stats::TField;

class StatText : public ::testing::Test {
protected:
    void SetUp() override {
        saved = FormatSettings();
        SetFormatSettings(TFormatSettings{});  // ",", ".", M/d/yyyy h:nn:ss AMPM
    }
    void TearDown() override { SetFormatSettings(saved); }
    TFormatSettings saved;
};

TEST_F(StatText, ToStringByTypeUnitsAndName) {
    constexpr std::int64_t kSecond = 1000000000;
    const struct {
        const char* name;
        std::int32_t type;
        const char* units;
        TQelVariant value;
        const char* text;
    } cases[] = {
        {"Total Retries", 3, "", std::uint32_t(4294967295u), ""},
        {"Total Retries", 6, "", std::int32_t(-1), ""},
        {"Total Retries", 3, "", std::uint32_t(12345), "12,345"},
        {"link time remaining", 3, "", std::uint32_t(30), "30 s"},
        {"Avg Error Rate", 9, "", 0.0123, "1.23%"},
        {"Avg Err Rate", 9, "", 0.0123, "1.23%"},
        {"Lith_Batt_Volt", 9, "", 1234.5678, "1,234.568"},
        {"Lith_Batt_Volt", 9, "", std::nan(""), ""},
        {"Lith_Batt_Volt", 9, "", HUGE_VAL, "INF"},
        {"Lith_Batt_Volt", 18, "", -HUGE_VAL, "-INF"},
        {"Avg Error Rate", 9, "", HUGE_VAL, "INF%"},
        {"Polling_Active", 10, "", true, "True"},
        {"Polling_Active", 10, "", false, "False"},
        {"Line State", 11, "", std::string("on-line"), "on-line"},
        {"Last Clock Check", 14, "", std::int64_t(0), ""},
        {"Last Clock Check", 14, "", std::int64_t(86400 * kSecond), "1/2/1990 12:00:00 AM"},
        {"Up", 14, "interval", std::int64_t(90061 * kSecond), "01 01:01:01"},
        {"Up", 14, "interval", std::int64_t(-90061 * kSecond), "01 01:01:01"},
        {"Odd", 0, "", std::uint32_t(5), ""},
        {"Odd", 40, "", std::uint32_t(5), ""},
        {"Null", 3, "", TQelVariant{}, ""},
    };
    for (auto& c : cases) {
        TField f(c.name, c.type, c.name, c.units);
        f.SetStatValue(c.value);
        EXPECT_EQ(f.ToString(), c.text) << c.name << " type " << c.type;
    }
}

TEST_F(StatText, EnumerationsAndTheirTexts) {
    TField f("Collection State", 3, "Coll State", "Enum");
    f.SetProcess("\"1=Idle\",\"2=Busy\"");
    ASSERT_EQ(f.EnumeratedStrings(), (std::vector<std::string>{"Idle", "Busy"}));
    const std::pair<std::uint32_t, const char*> shown[] = {{0, "Idle"}, {1, "Idle"}, {2, "Busy"}, {3, ""}};
    for (auto& [v, text] : shown) {
        f.SetStatValue(v);
        EXPECT_EQ(f.ToString(), text) << v;
    }
    // A list without a "," after an item ends there instead of reading it again.
    EXPECT_EQ(stats::EnumerationTexts("\"1=A\" 2=B"), (std::vector<std::string>{"A"}));
    EXPECT_EQ(stats::EnumerationTexts("\"1=A\",\"2=B"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(stats::EnumerationTexts("\"1=A\","), (std::vector<std::string>{"A"}));
    EXPECT_TRUE(stats::EnumerationTexts("").empty());
    // A "," before an item's "=" does not start another item: one text per "=".
    EXPECT_EQ(stats::EnumerationTexts("\"a,b,c=X\""), (std::vector<std::string>{"X"}));
    EXPECT_EQ(stats::EnumerationTexts("\"1,=A\",\"2=B\""), (std::vector<std::string>{"A", "B"}));
    // Other units keep the process text only.
    TField plain("x", 3, "x", "");
    plain.SetProcess("\"1=A\"");
    EXPECT_TRUE(plain.EnumeratedStrings().empty());
}

TEST(StatRecord, ValuesAreReadByDataType) {
    auto bytes = netmaptest::Hex("FF  FFFE  00000001  8000  3F800000  FF  6162000000  000000000000000A");
    TQelStream r(bytes);
    TField u8("a", 1, "a", ""), i16("b", 2, "b", ""), u32("c", 3, "c", ""), s16("d", 5, "d", ""),
        f4("e", 8, "e", ""), b("f", 10, "f", ""), text("g", 11, "g", "", 5), t("h", 14, "h", ""), none("i", 0, "i", "");
    for (TField* f : {&u8, &i16, &u32, &s16, &f4, &b, &none, &text, &t}) f->ReadValue(r);
    EXPECT_EQ(u8.StatValue(), TQelVariant(std::uint8_t(255)));
    EXPECT_EQ(i16.StatValue(), TQelVariant(std::uint16_t(65534)));
    EXPECT_EQ(u32.StatValue(), TQelVariant(std::uint32_t(1)));
    EXPECT_EQ(s16.StatValue(), TQelVariant(std::int16_t(-32768)));
    EXPECT_EQ(f4.StatValue(), TQelVariant(1.0));
    EXPECT_EQ(b.StatValue(), TQelVariant(true));
    EXPECT_EQ(none.StatValue(), TQelVariant());
    EXPECT_EQ(text.StatValue(), TQelVariant(std::string("ab")));
    EXPECT_EQ(t.StatValue(), TQelVariant(std::int64_t(10)));
    EXPECT_EQ(r.cmpEnd(), 0);
}

}  // namespace
