#include "quorvel/netmap/Settings.h"

#include "quorvel/client/QelLocale.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

TEST(SettingsValue, StrToQelValueTable)
{
    struct Case { const char* text; TVarType kind; std::int64_t want; };
    const Case cases[] = {
        {"-5", TVarType::vt_Integer, -5},
        {"65537", TVarType::vt_Word, 1},
        {"70000", TVarType::vt_SmallInt, 4464},
        {"4294967297", TVarType::vt_Cardinal, 1},
        {"-9000000000", TVarType::vt_Int64, -9000000000LL},
        {"258", TVarType::vt_Byte, 2},
        {"TRUE", TVarType::vt_Boolean, 1},
        {"false", TVarType::vt_Boolean, 0},
        {"7", TVarType::vt_Boolean, 1},
        {"0", TVarType::vt_Boolean, 0},
        {"12abc", TVarType::vt_Integer, 12},
    };
    for (const auto& c : cases) {
        TQelValue v = StrToQelValue(c.text, c.kind);
        EXPECT_EQ(v.Kind, c.kind) << c.text;
        EXPECT_TRUE(SameQelValue(v, TQelValue::Of(c.kind, c.want))) << c.text;
    }
    EXPECT_DOUBLE_EQ(StrToQelValue("0.25", TVarType::vt_Double).AsDouble, 0.25);
    EXPECT_EQ(StrToQelValue("h\xC3\xA9", TVarType::vt_String).Text, u"h\u00e9");
}

TEST(SettingsValue, SameQelValueUsesKindOfFirst)
{
    EXPECT_TRUE(SameQelValue(TQelValue::Str(u"abc"), TQelValue::Str(u"ABC")));
    EXPECT_FALSE(SameQelValue(TQelValue::Str(u"abc"), TQelValue::Str(u"abd")));
    EXPECT_FALSE(SameQelValue(TQelValue::Str(u"\u00e9"), TQelValue::Str(u"\u00c9")));
    EXPECT_TRUE(SameQelValue(TQelValue::Of(TVarType::vt_Word, 0x1234),
                             TQelValue::Of(TVarType::vt_Cardinal, 0xFFFF1234)));
    EXPECT_FALSE(SameQelValue(TQelValue::Int(1), TQelValue::Int(2)));
}

TEST(SettingsValue, ReadQelValueBigEndianCodings)
{
    const std::uint8_t bytes[] = {
        0x00, 0x00, 0x00, 0x02, 'h', 'i',          // AsciiString
        0x00, 0x00, 0x00, 0x01, 0x00, 0x41,        // UnicodeString
        0xFF, 0xFF, 0xFF, 0xFE,                    // Int4 -2
        0x80, 0x00,                                // Int2
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02,  // Int8
        0x3F, 0xC0, 0x00, 0x00,                    // Ieee4 1.5
        0x40, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // Ieee8 2.5
        0x01,                                      // Bool
    };
    TQelStream s(bytes, sizeof bytes);
    TQelValue v(TVarType::vt_String);
    ReadQelValue(s, v);
    EXPECT_EQ(v.Text, u"hi");
    v.Kind = TVarType::vt_WideString;
    ReadQelValue(s, v);
    EXPECT_EQ(v.Text, u"A");
    v.Kind = TVarType::vt_Integer;
    ReadQelValue(s, v);
    EXPECT_EQ(v.AsInteger, -2);
    v.Kind = TVarType::vt_SmallInt;
    ReadQelValue(s, v);
    EXPECT_EQ(v.AsSmallInt, -32768);
    v.Kind = TVarType::vt_Int64;
    ReadQelValue(s, v);
    EXPECT_EQ(v.AsInt64, 0x100000002LL);
    v.Kind = TVarType::vt_Double;
    ReadQelValue(s, v);
    EXPECT_EQ(v.AsDouble, 1.5);
    v.Kind = TVarType::vt_Extended;
    ReadQelValue(s, v);
    EXPECT_EQ(v.AsExtended, 2.5L);
    v.Kind = TVarType::vt_Boolean;
    ReadQelValue(s, v);
    EXPECT_TRUE(v.AsBoolean);
    EXPECT_EQ(s.cmpEnd(), 0);
}

TEST(SettingsRecord, EncodingLayoutAndFieldEdits)
{
    TSetting s;
    s.SetField("a", TQelValue::Of(TVarType::vt_Word, 0x7E7E));
    // marker, name length (little-endian), name, kind, value in host order
    EXPECT_EQ(s.GetSettingData(), std::string("~~\x01\x00\x00\x00" "a\x06\x7E\x7E", 10));
    s.SetField("b", TQelValue::Str(u"x"));
    s.SetField("c", TQelValue::Card(3));
    EXPECT_EQ(s.GetSettingData().substr(10, 14), std::string("~~\x01\x00\x00\x00" "b\x00\x02\x00\x00\x00" "x\x00", 14));

    s.SetField("b", TQelValue::Str(u"a much longer text"));
    EXPECT_EQ(s.Getcount(), 3u);
    std::string name;
    TQelValue v;
    ASSERT_TRUE(s.GetFieldByIndex(2, name, v));
    EXPECT_EQ(name, "b");
    EXPECT_EQ(v.Text, u"a much longer text");
    ASSERT_TRUE(s.GetFieldByIndex(3, name, v));
    EXPECT_EQ(name, "c");
    EXPECT_EQ(v.AsCardinal, 3u);
    ASSERT_TRUE(s.GetField("A", v));
    EXPECT_EQ(v.AsWord, 0x7E7E);
    EXPECT_FALSE(s.GetField("", v));

    name = "keep";
    EXPECT_FALSE(s.GetFieldByIndex(0, name, v));
    EXPECT_FALSE(s.GetFieldByIndex(4, name, v));
    EXPECT_EQ(name, "keep");
    EXPECT_EQ(v.Kind, TVarType::vt_String);
    EXPECT_TRUE(v.Text.empty());

    s.RemoveField("b");
    EXPECT_EQ(s.Getcount(), 2u);
    ASSERT_TRUE(s.GetFieldByIndex(2, name, v));
    EXPECT_EQ(name, "c");
    s.RemoveField("nothere");
    EXPECT_EQ(s.Getcount(), 2u);
}

TEST(SettingsRecord, TextAndClipboardForms)
{
    TSetting one;
    one.SetName("maxTimeOnline");
    one.SetSettingID(2);
    one.SetField("maxTimeOnline", TQelValue::Card(60000));
    EXPECT_EQ(one.Text(), "maxTimeOnline\r\n  60000 \r\n");
    EXPECT_EQ(one.GetClipboardString(), "2 {  60000 };");

    TSetting three;
    three.SetName("s");
    three.SetSettingID(9);
    three.SetField("on", TQelValue::Bool(true));
    three.SetField("t", TQelValue::Str(u"a\r\nb"));
    three.SetField("d", TQelValue::Real(TVarType::vt_Double, 1.5));
    EXPECT_EQ(three.Text(), "s\r\n _on=true \r\n _t=a\r\nb \r\n _d=1.5 \r\n");
    EXPECT_EQ(three.GetClipboardString(), "9 {  true  \"a~~b\"  1.5 };");

    TSetting none;
    none.SetSettingID(4);
    EXPECT_EQ(none.GetClipboardString(), "4 { };");
}

TEST(SettingsRecord, RealValuesUseTheUsersDecimalSeparator)
{
    const TFormatSettings saved = FormatSettings();
    TFormatSettings comma = saved;
    comma.DecimalSeparator = ",";
    SetFormatSettings(comma);
    TSetting s;
    s.SetName("r");
    s.SetSettingID(7);
    s.SetField("a", TQelValue::Real(TVarType::vt_Double, 1.5));
    s.SetField("b", TQelValue::Real(TVarType::vt_Extended, 2.0));
    s.SetField("c", TQelValue::Real(TVarType::vt_Double, 0.123456));
    const std::string text = s.Text();
    const std::string clip = s.GetClipboardString();
    SetFormatSettings(saved);
    EXPECT_EQ(text, "r\r\n _a=1,5 \r\n _b=2,0 \r\n _c=0,1235 \r\n");
    EXPECT_EQ(clip, "7 {  1,5  2,0  0,1235 };");
}

TEST(SettingsRecord, TypedGetValue)
{
    TSetting s;
    s.SetField("flag", TQelValue::Bool(false));
    s.SetField("n", TQelValue::Int(-7));
    s.SetField("t", TQelValue::Str(u"x", TVarType::vt_WideString));
    bool b = true;
    EXPECT_TRUE(s.GetValue(b, 1));
    EXPECT_FALSE(b);
    std::int32_t i = 0;
    EXPECT_TRUE(s.GetValue(i, 2));
    EXPECT_EQ(i, -7);
    std::u16string t = u"keep";
    EXPECT_FALSE(s.GetValue(t, 2));
    EXPECT_EQ(t, u"keep");
    EXPECT_TRUE(s.GetValue(t, 3));
    EXPECT_EQ(t, u"x");
    std::uint32_t c = 5;
    EXPECT_FALSE(s.GetValue(c, 9));
    EXPECT_EQ(c, 0u);
}

}  // namespace
