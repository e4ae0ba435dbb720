#include "quorvel/netmap/SettingsDef.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::settingsdef;

namespace {

std::vector<std::uint8_t> Bytes(std::initializer_list<int> b) { return {b.begin(), b.end()}; }

struct Parsed {
    TSettingsLibrary lib;
    std::vector<std::string> errors;
    explicit Parsed(std::string_view text)
    {
        lib.OnError = [this](const std::string& r) { errors.push_back(r); };
        lib.LoadFromText(text);
    }
    const TSettingDefinition& Dev(std::size_t i) const { return *lib.SettingDefinitions().at(i); }
};

// ---- schema language -----------------------------------------------------------

TEST(SettingsSchema, BuiltInDefinitions)
{
    TSettingsLibrary lib;
    std::vector<std::string> errors;
    lib.OnError = [&](const std::string& r) { errors.push_back(r); };
    lib.LoadFromFile("/nonexistent/Settings.txt");
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(lib.SettingDefinitions().size(), 107u);
    EXPECT_EQ(lib.CollectAreaSettingDefinitions().size(), 30u);
    EXPECT_EQ(lib.OrvaneSettingDefinitions().size(), 64u);

    const auto* d2 = lib.GetSettingDefinitionByID(2);
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(d2->Name, "maxTimeOnline");
    EXPECT_EQ(d2->Fields.at(0).DefaultValue.AsCardinal, 60000u);
    EXPECT_TRUE(lib.GetSettingDefinitionByID(13)->ReadOnly_);
    EXPECT_FALSE(lib.GetSettingDefinitionByID(2)->ReadOnly_);
    EXPECT_EQ(lib.GetSettingDefinitionByID(11)->Fields.at(0).Kind, TVarType::vt_Cardinal);
    EXPECT_EQ(lib.GetSettingDefinitionByID(7), nullptr);

    const auto* d24 = lib.GetSettingDefinitionByID(24);
    ASSERT_EQ(d24->Fields.size(), 3u);
    EXPECT_TRUE(d24->Fields[0].IndexField);
    EXPECT_EQ(d24->Fields[0].nIndexedFields, 2u);
    EXPECT_EQ(d24->Fields[2].Name, "dialStr");

    const auto* c17 = lib.GetCollectAreaSettingDefinitionByID(17);
    EXPECT_EQ(c17->Fields.at(0).DefaultValue.Text, u"%a\\%s_%n.dat");
    EXPECT_TRUE(lib.GetCollectAreaSettingDefinitionByID(2)->Fields.at(0).DefaultValue.AsBoolean);
    EXPECT_EQ(lib.GetOrvaneSettingDefinitionByID(15)->Name, "cqrSettings");
}

TEST(SettingsSchema, SettingsFileOverridesBuiltIn)
{
    auto dir = std::filesystem::temp_directory_path() / ("qset_schema_test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = (dir / "Settings.txt").string();
    std::ofstream(file) << "setting only {\r\n Id = 3;\r\n Field(v, Uint2, 9);\r\n Field(t, AsciiString, 'caf\xE9');\r\n}\r\nEnd\r\n";
    TSettingsLibrary lib;
    lib.LoadFromFile(file);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(lib.SettingDefinitions().size(), 1u);
    EXPECT_EQ(lib.GetSettingDefinitionByID(3)->Fields.at(0).DefaultValue.AsWord, 9);
    EXPECT_EQ(lib.GetSettingDefinitionByID(3)->Fields.at(1).DefaultValue.Text, u"caf\u00e9");
    EXPECT_TRUE(lib.OrvaneSettingDefinitions().empty());
}

TEST(SettingsSchema, KeywordsCaseAndEnd)
{
    Parsed p("setting a {Id=1;} Setting b {Id=2;} SETTING c {Id=3;} junk collectareasetting d {} "
             "ORVANESETTING e {Id=4;} end setting f {Id=5;}");
    EXPECT_TRUE(p.errors.empty());
    EXPECT_EQ(p.lib.SettingDefinitions().size(), 3u);
    EXPECT_EQ(p.lib.CollectAreaSettingDefinitions().size(), 1u);
    EXPECT_EQ(p.lib.OrvaneSettingDefinitions().size(), 1u);
    EXPECT_EQ(p.lib.GetSettingDefinitionByID(5), nullptr);
    // no Id: id 0, never found for a positive id
    EXPECT_EQ(p.lib.CollectAreaSettingDefinitions()[0]->SettingId, 0u);
    // a text without End stops quietly at its last character
    Parsed q("setting g { Id = 7; Field(x, Uint31");
    EXPECT_EQ(q.lib.GetSettingDefinitionByID(7)->Fields.size(), 1u);
}

TEST(SettingsSchema, FieldsGroupsDefaultsMultipliers)
{
    Parsed p("setting s { Id = 1; Field(pre, cardinal); IndexField(count, Uint31); "
             "[ Field(a, Uint2); Field(b, AsciiString); ] Field(x, Uint31, ignore, 0.5); "
             "Field(t, AsciiString, 'IGNORE'); Field(m, Uintt31, 4); Field(w, UnicodeString, hello); "
             "IndexField(plain, Uint31); Field(r, IEEE8, 2, 1.25); }");
    EXPECT_TRUE(p.errors.empty()) << p.errors.front();
    const auto& f = p.Dev(0).Fields;
    ASSERT_EQ(f.size(), 10u);
    const char* names[] = {"pre", "count", "a", "b", "x", "t", "m", "w", "plain", "r"};
    for (std::size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i].Name, names[i]);
    EXPECT_EQ(f[0].Kind, TVarType::vt_Cardinal);
    EXPECT_TRUE(f[1].IndexField);
    EXPECT_EQ(f[1].nIndexedFields, 2u);
    EXPECT_EQ(f[3].Kind, TVarType::vt_String);
    EXPECT_TRUE(f[4].UseMultiplier);
    EXPECT_DOUBLE_EQ(f[4].Multiplier, 0.5);
    EXPECT_EQ(f[4].DefaultValue.AsCardinal, 0u);
    EXPECT_TRUE(f[5].DefaultValue.Text.empty());
    EXPECT_EQ(f[6].Kind, TVarType::vt_Cardinal);
    EXPECT_EQ(f[6].DefaultValue.AsCardinal, 4u);
    EXPECT_EQ(f[7].DefaultValue.Text, u"hello");
    EXPECT_FALSE(f[8].IndexField);
    EXPECT_EQ(f[9].Kind, TVarType::vt_Extended);
    EXPECT_EQ(f[9].DefaultValue.AsExtended, 2.0L);
    EXPECT_DOUBLE_EQ(f[9].Multiplier, 1.25);
}

TEST(SettingsSchema, UniqueItems)
{
    Parsed p("setting u { Id = 9; Unique; UniqueRootException(5); Field(a, byte); "
             "Unique(NoSuchModel, 'Duplicate address', Immediate); UniqueRootException(6, true); "
             "UniqueException(NoSuchModel); ReadOnly; }");
    EXPECT_TRUE(p.errors.empty()) << p.errors.front();
    const auto& d = p.Dev(0);
    EXPECT_TRUE(d.Unique);
    EXPECT_TRUE(d.ReadOnly_);
    ASSERT_EQ(d.UniqueEntries.size(), 2u);
    EXPECT_EQ(d.UniqueEntries[0].RootExceptionSetting, 5u);
    EXPECT_FALSE(d.UniqueEntries[0].RootExceptionValue);
    EXPECT_FALSE(d.UniqueEntries[0].Immediate);
    EXPECT_EQ(d.UniqueEntries[1].Warning, "Duplicate address");
    EXPECT_TRUE(d.UniqueEntries[1].Immediate);
    EXPECT_EQ(d.UniqueEntries[1].RootExceptionSetting, 6u);
    EXPECT_TRUE(d.UniqueEntries[1].RootExceptionValue);
    EXPECT_EQ(d.Fields.size(), 1u);
}

TEST(SettingsSchema, ErrorsAndRecovery)
{
    struct Case {
        const char* text;
        std::vector<std::string> errors;
        std::vector<std::string> fieldsOfLast;  // fields of the last device entry
    };
    const Case cases[] = {
        {"setting a\r\n{\r\nId 5; Field(x, byte); }\r\nsetting b { Field(y, byte); }",
         {"'=' Expected Line 3"}, {"y"}},
        {"setting a { Field x, byte); Field(y, byte); }", {"'(' Expected Line 1"}, {"y"}},
        {"setting a { Field(x byte); Field(y, byte); }", {"',' Expected Line 1"}, {"y"}},
        {"setting a { Field(x, byte, 5; Field(y, byte); }", {"')' Expected Line 1"}, {"x", "y"}},
        {"setting a { Field(x, byte) Field(y, byte); }", {"';' Expected Line 1"}, {"x", "y"}},
        {"setting a { Field(x, Uint31, 1, 1.2.3); }", {"Invalid multiplier Line 1"}, {"x"}},
        {"setting a { Field(x, Uint31, -1); }", {"Name or value expected. Line 1", "')' Expected Line 1"}, {"x"}},
        {"setting a { Field(x, AsciiString, abc); }",
         {"String expression expected. Line 1", "')' Expected Line 1"}, {"x"}},
        {"setting a { Id = ; Field(x, byte); }", {"cardinal expected Line 1"}, {"x"}},
        {"setting a { Id = 99999999999; }", {"cardinal expected Line 1"}, {}},
        {"setting a Id = 1; setting b { Field(y, byte); }", {"'{' Expected Line 1"}, {"y"}},
        {"setting a { UniqueRootException(5); Field(z, byte); }\nsetting b { Field(y, byte); }",
         {"There is no unique entry to modify. Line 1"}, {"y"}},
        {"setting a { Unique(1x, 'w'); Field(z, byte); } setting b { }", {"name expected Line 1"}, {}},
        {"setting a {\n\tField(x, byte); }", {"name expected Line 2"}, {"x"}},
    };
    for (const auto& c : cases) {
        Parsed p(c.text);
        EXPECT_EQ(p.errors, c.errors) << c.text;
        ASSERT_FALSE(p.lib.SettingDefinitions().empty()) << c.text;
        std::vector<std::string> names;
        for (const auto& f : p.lib.SettingDefinitions().back()->Fields) names.push_back(f.Name);
        EXPECT_EQ(names, c.fieldsOfLast) << c.text;
    }
    // CR and LF join words: "Fie\r\nld" is the keyword Field.
    Parsed j("setting a { Fie\r\nld(x, by\nte); }");
    EXPECT_TRUE(j.errors.empty());
    EXPECT_EQ(j.Dev(0).Fields.at(0).Kind, TVarType::vt_Byte);
}

TEST(SettingsSchema, SharedInstanceRefCount)
{
    TSettingsLibrary* a = TSettingsLibrary::Create();
    TSettingsLibrary* b = TSettingsLibrary::Create();
    EXPECT_EQ(a, b);
    EXPECT_EQ(TSettingsLibrary::RefCount(), 2);
    TSettingsLibrary::Free();
    EXPECT_EQ(TSettingsLibrary::RefCount(), 1);
    TSettingsLibrary::Free();
    EXPECT_EQ(TSettingsLibrary::RefCount(), 0);
}

// ---- settings block ------------------------------------------------------------

class SettingsBlock : public ::testing::Test {
protected:
    void SetUp() override { lib.LoadFromText(BuiltInSettingsText()); }

    bool Decode(const std::vector<std::uint8_t>& bytes, bool outcomes = false)
    {
        TQelStream s(bytes);
        TSettingsBlockOwner owner;
        owner.Lookup = [this](std::uint32_t id) { return lib.GetSettingDefinitionByID(id); };
        owner.RecordFor = [this](std::uint32_t id) {
            auto& r = records[id];
            if (!r) {
                r = TSetting::Create();
                r->SetSettingID(id);
                r->SetDeviceId(77);
            }
            return r;
        };
        error.clear();
        return DecodeSettingsBlock(s, outcomes, owner, error);
    }
    std::vector<std::string> Names(std::uint32_t id)
    {
        std::vector<std::string> out;
        std::string n;
        TQelValue v;
        for (std::uint32_t i = 1; records[id]->GetFieldByIndex(i, n, v); ++i) out.push_back(n);
        return out;
    }

    TSettingsLibrary lib;
    std::map<std::uint32_t, SettingRef> records;
    std::string error;
};

TEST_F(SettingsBlock, EncodeOneRecord)
{
    TSetting s;
    s.SetSettingID(2);
    s.SetField("maxTimeOnline", TQelValue::Card(60000));
    EXPECT_EQ(s.ToStream()->Bytes(), Bytes({0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0xEA, 0x60}));

    TSetting b;
    b.SetSettingID(10);
    b.SetField("doHoleCollect", TQelValue::Bool(true));
    EXPECT_EQ(b.ToStream()->Bytes(), Bytes({0, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0, 1, 0xFF}));
}

TEST_F(SettingsBlock, IndexGroupDecodesAndEncodesBack)
{
    const auto block = Bytes({0, 0, 0, 1,  0, 0, 0, 24,  0, 0, 0, 22,
                              0, 0, 0, 2,                  // count
                              0, 0, 0, 5,  0, 0, 0, 2, 'A', 'B',  // delay1, dialStr1
                              0, 0, 0, 7,  0, 0, 0, 0});   // delay2, dialStr2
    ASSERT_TRUE(Decode(block)) << error;
    auto rec = records.at(24);
    EXPECT_EQ(rec->GetName(), "dialStrList");
    EXPECT_EQ(rec->GetDeviceId(), 77u);
    EXPECT_EQ(Names(24), (std::vector<std::string>{"count", "delay1", "dialStr1", "delay2", "dialStr2"}));
    TQelValue v;
    ASSERT_TRUE(rec->GetField("dialStr1", v));
    EXPECT_EQ(v.Text, u"AB");
    EXPECT_EQ(rec->ToStream()->Bytes(), block);

    // a shorter group over the longer one leaves none of the old entries
    ASSERT_TRUE(Decode(Bytes({0, 0, 0, 1, 0, 0, 0, 24, 0, 0, 0, 14, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 2, 'C', 'D'})));
    EXPECT_EQ(Names(24), (std::vector<std::string>{"count", "delay1", "dialStr1"}));
    EXPECT_EQ(records.at(24)->Getcount(), 3u);
}

TEST_F(SettingsBlock, UnknownIdsOutcomesAndBooleans)
{
    ASSERT_TRUE(Decode(Bytes({0, 0, 0, 3,
                              0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 9,
                              0, 0, 0x03, 0xE7, 0, 0, 0, 3, 1, 2, 3,  // id 999: not in the schema
                              0, 0, 0, 10, 0, 0, 0, 1, 1})))          // boolean 1 reads true
        << error;
    TQelValue v;
    ASSERT_TRUE(records.at(2)->GetField("maxTimeOnline", v));
    EXPECT_EQ(v.AsCardinal, 9u);
    EXPECT_EQ(records.at(999)->Getcount(), 0u);
    bool b = false;
    EXPECT_TRUE(records.at(10)->GetValue(b, 1));
    EXPECT_TRUE(b);

    // with outcomes: an outcome other than 1 ends the entry and leaves the record
    ASSERT_TRUE(Decode(Bytes({0, 0, 0, 2,
                              0, 0, 0, 2, 0, 0, 0, 5,
                              0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0, 1, 0x2A}), true))
        << error;
    ASSERT_TRUE(records.at(2)->GetField("maxTimeOnline", v));
    EXPECT_EQ(v.AsCardinal, 9u);
    ASSERT_TRUE(records.at(12)->GetField("switchId", v));
    EXPECT_EQ(v.AsByte, 0x2A);

    ASSERT_TRUE(Decode(Bytes({0, 0, 0, 0})));
    EXPECT_EQ(records.size(), 4u);
}

TEST_F(SettingsBlock, MalformedBlocksAreRefusedWhole)
{
    const std::vector<std::uint8_t> cases[] = {
        Bytes({0, 0}),                                         // no count
        Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2}),           // count far beyond the bytes
        Bytes({0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 3}),  // second entry cut
        Bytes({0, 0, 0, 1, 0, 0, 0, 2, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1}),  // length too long
        Bytes({0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0}),     // field longer than its value
        Bytes({0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 6, 0x10, 0, 0, 0, 'a', 'b'}),  // text past the value
        Bytes({0, 0, 0, 1, 0, 0, 0, 24, 0, 0, 0, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1}),  // group count
        Bytes({0, 0, 0, 1, 0, 0, 0, 19, 0, 0, 0, 8, 0, 0, 0, 1, 0x40, 0, 0, 0}),  // wide text too long
    };
    for (const auto& c : cases) {
        records.clear();
        EXPECT_FALSE(Decode(c));
        EXPECT_NE(error.find("Malformed settings block"), std::string::npos);
        EXPECT_TRUE(records.empty()) << error;
    }
}

}  // namespace
