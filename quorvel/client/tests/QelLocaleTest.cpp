// Numbers, dates and times come out in the user's formats: separators and
// patterns pinned here, the way windows format them.
#include "quorvel/client/QelLocale.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

struct PinnedFormats : ::testing::Test {
    void SetUp() override {
        TFormatSettings s;
        s.ThousandSeparator = ",";
        s.DecimalSeparator = ".";
        s.ShortDateFormat = "yyyy-mm-dd";
        s.LongTimeFormat = "hh:nn:ss";
        SetFormatSettings(s);
    }
};

}  // namespace

TEST_F(PinnedFormats, NumberPatterns) {
    struct Case {
        const char* pattern;
        double value;
        const char* text;
    } cases[] = {
        {",0  Bps", 12345, "12,345  Bps"},
        {",0  rps", 0, "0  rps"},
        {",0", -1234567, "-1,234,567"},
        {"#,##0.####", 1234.5, "1,234.5"},
        {"#,##0.####", 0.00004, "0"},
        {"#,##0.####", 3.14159265, "3.1416"},
        {"0.00", 2.5, "2.50"},
        {"0.00", -0.001, "0.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
    EXPECT_EQ(FormatNumber("%n", 1234.567), "1,234.57");
    EXPECT_EQ(FormatNumber("%.2n MB", 1048576.0), "1,048,576.00 MB");
    EXPECT_EQ(FormatNumber("%.0n", 999999.6), "1,000,000");
}

TEST_F(PinnedFormats, OtherSeparatorsAreUsedAndReadBack) {
    TFormatSettings s = FormatSettings();
    s.ThousandSeparator = ".";
    s.DecimalSeparator = ",";
    SetFormatSettings(s);
    EXPECT_EQ(FormatFloat(",0  Bps", 12345), "12.345  Bps");
    EXPECT_EQ(FloatToStr(4094.5), "4094,5");
    double v = 0;
    EXPECT_TRUE(TryStrToFloat("12,25", v));
    EXPECT_DOUBLE_EQ(v, 12.25);
    EXPECT_FALSE(TryStrToFloat("12a", v));
    EXPECT_FALSE(TryStrToFloat("", v));
}

TEST_F(PinnedFormats, ShortestGeneralForm) {
    EXPECT_EQ(FloatToStr(4094), "4094");
    EXPECT_EQ(FloatToStr(0.1), "0.1");
    EXPECT_EQ(FloatToStr(-10), "-10");
    EXPECT_EQ(FloatToStr(2147483647), "2147483647");
    EXPECT_EQ(FloatToStr(1e20), "1E+20");
}

TEST_F(PinnedFormats, DateTimePatterns) {
    const TDateTime t = EncodeDateTime({2024, 3, 7, 14, 5, 9, 42});
    EXPECT_EQ(FormatDateTime("ddddd hh:mm:ss.zzz", t), "2024-03-07 14:05:09.042");
    EXPECT_EQ(FormatDateTime("c", t), "2024-03-07 14:05:09");
    EXPECT_EQ(FormatDateTime("h:nn AMPM", t), "2:05 PM");
    EXPECT_EQ(FormatDateTime("d/m/yy", t), "7/3/24");
}

// Letter runs in either case, minutes after an hour, twelve-hour clocks,
// quoted text and the nested date and time patterns.
TEST_F(PinnedFormats, DateTimePatternTable) {
    const TDateTime afternoon = EncodeDateTime({2024, 3, 7, 14, 5, 9, 42});
    const TDateTime midnight = EncodeDateTime({2024, 11, 2, 0, 7, 3, 5});
    struct Case {
        const char* pattern;
        TDateTime value;
        const char* text;
    } const cases[] = {
        {"mmmm mmm mm m", afternoon, "March Mar 03 3"},
        {"hh:m", afternoon, "14:5"},
        {"HH:MM DD", afternoon, "14:05 07"},
        {"yyyy yyy yy y", afternoon, "2024 2024 24 24"},
        {"zzz z sss s", afternoon, "042 42 099 9"},
        {"'at' h \"o'clock\"", afternoon, "at 14 o'clock"},
        {"AMPM h:nn", afternoon, "PM 2:05"},
        {"am/pm hh", midnight, "am 12"},
        {"tt c", afternoon, "14:05:09 2024-03-07 14:05:09"},
        {"ddddd", midnight, "2024-11-02"},
        {"hh:nn:ss.zzz", midnight, "00:07:03.005"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, c.value), c.text) << c.pattern;
}

TEST(LocaleFormats, ReadFromTheProcessLocale) {
    EXPECT_EQ(PatternFromStrftime("%m/%d/%Y"), "mm/dd/yyyy");
    EXPECT_EQ(PatternFromStrftime("%I:%M:%S %p"), "hh:nn:ss AMPM");
    const TFormatSettings c = FormatSettingsFromLocale("C");
    EXPECT_EQ(c.DecimalSeparator, ".");
    EXPECT_EQ(c.ThousandSeparator, ",");
    const TFormatSettings unknown = FormatSettingsFromLocale("xx_NOPE.UTF-8");
    EXPECT_EQ(unknown.DecimalSeparator, ".");
}
