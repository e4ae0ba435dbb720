// Table and field definitions and the value table against messages written
// field by field from the layouts; the fuzz corpus replayed.
#include "quorvel/monitor/FastDataDefs.h"

#include "fast_data_fuzz.h"

#include "quorvel/client/QelLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace quorvel;
using namespace quorvel::FastData;

// Spells a message body field by field (big-endian, UTF-16BE texts).
struct DefsBody {
    TQelStream s;
    DefsBody& u32(std::uint32_t v) { return s.appendUInt4(v, true), *this; }
    DefsBody& i64(std::int64_t v) { return s.appendInt8(v), *this; }
    DefsBody& w(std::u16string_view t) { return s.appendUnicodeString(t), *this; }
    TQelStream& done() { return s.rewind(), s; }
};

// One column of a full definition: name, description, type, command,
// units, process, dimensions, pieces (size, start), aliases.
void DefsColumn(DefsBody& b, std::u16string_view name, std::uint32_t type, std::vector<std::uint32_t> dims,
                std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> pieces, bool alias = false) {
    b.w(name).w(u"desc").u32(type).u32(1).w(u"V").w(u"Smp");
    b.u32(std::uint32_t(dims.size()));
    for (auto d : dims) b.u32(d);
    b.u32(std::uint32_t(pieces.size()));
    for (auto& [size, start] : pieces) {
        b.u32(size).u32(std::uint32_t(start.size()));
        for (auto s : start) b.u32(s);
    }
    if (alias) b.u32(1).w(u"Other").u32(1).u32(2).u32(1);
    else b.u32(0);
}

class Defs : public ::testing::Test {
protected:
    void SetUp() override {
        TFormatSettings fs;
        fs.ThousandSeparator = ",";
        fs.DecimalSeparator = ".";
        fs.ShortDateFormat = "yyyy-mm-dd";
        fs.LongTimeFormat = "hh:nn:ss";
        SetFormatSettings(fs);
    }
    // The settings are the program's own: the tests that follow, in any
    // order, find them as they were.
    void TearDown() override { SetFormatSettings(FSaved); }

private:
    const TFormatSettings FSaved = FormatSettings();
};

TEST_F(Defs, FullDefinitionWithPiecesAliasesAndTextArrays) {
    DefsBody b;
    b.i64(1000000000).u32(500).u32(400).u32(4);
    DefsColumn(b, u"Volt", 9, {2, 3}, {{6, {1, 1}}}, true);
    DefsColumn(b, u"Part", 6, {6}, {{5, {4}}});
    DefsColumn(b, u"Name", 11, {3, 16}, {{48, {1, 1}}});
    DefsColumn(b, u"Flag", 10, {}, {});
    TDataTable t("Public", 7);
    ASSERT_TRUE(t.ReadDefinition(b.done()));
    EXPECT_EQ(t.FInterval, 1000000000);
    EXPECT_EQ(t.FSize, 500u);
    EXPECT_EQ(t.FOrigSize, 400u);
    EXPECT_EQ(t.FLastRecNum, 0xFFFFFFFFu);
    EXPECT_EQ(t.FieldNames(), "RecNum\nTimeStamp\nVolt\nPart\nName\nFlag\n");
    EXPECT_EQ(t.ExpandedNames(),
              "RecNum\nTimeStamp\nVolt(1,1)\nVolt(1,2)\nVolt(1,3)\nVolt(2,1)\nVolt(2,2)\nVolt(2,3)\n"
              "Part(4)\nPart(5)\nPart(6)\nName(1)\nName(2)\nName(3)\nFlag\n");
    TDataField* v = t.FindField("volt(2,3)");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->FOrigDataType, 9);
    EXPECT_EQ(v->GetDimSize(1), 3);
    EXPECT_EQ(v->GetDimSize(2), -1);
    EXPECT_EQ(v->GetDimSize(-1), -1);
    EXPECT_EQ(t.FindField("RecNum")->FOrigDataType, 0);
    EXPECT_EQ(t.FindField("TimeStamp")->FDataType, 32);

    // A body cut short is reported, never read past.
    DefsBody cut;
    cut.i64(1).u32(1).u32(1).u32(200);
    DefsColumn(cut, u"X", 9, {}, {});
    TDataTable t2("Public", 1);
    EXPECT_FALSE(t2.ReadDefinition(cut.done()));
}

TEST_F(Defs, ExpansionsOfPiecesAndTextFields) {
    struct Case {
        const char* what;
        std::int32_t type;
        std::vector<std::int32_t> dims;
        std::vector<std::uint32_t> sizes;
        std::vector<std::string> starts;
        const char* expected;
    } cases[] = {
        {"2x3 from (1,1)", 9, {2, 3}, {6}, {"1\n1"}, "A(1,1)\nA(1,2)\nA(1,3)\nA(2,1)\nA(2,2)\nA(2,3)\n"},
        {"5 from 4 in 6", 9, {6}, {5}, {"4"}, "A(4)\nA(5)\nA(6)\n"},
        {"carry past the first wraps", 9, {2, 2}, {3}, {"2\n2"}, "A(2,2)\nA(1,1)\nA(1,2)\n"},
        {"two pieces", 6, {4}, {2, 1}, {"1", "4"}, "A(1)\nA(2)\nA(4)\n"},
        {"ASCII 3x16", 11, {3, 16}, {48}, {"1\n1"}, "A(1)\nA(2)\nA(3)\n"},
        {"ASCII one dim", 11, {16}, {16}, {"1"}, "A\n"},
        {"ASCII 2x2x4 once each", 11, {2, 2, 4}, {16}, {"1\n1\n1"}, "A(1,1)\nA(1,2)\nA(2,1)\nA(2,2)\n"},
        {"scalar", 9, {}, {1}, {""}, "A\n"},
    };
    for (auto& c : cases) {
        TDataField f("A", c.type);
        f.FNumDims = std::int32_t(c.dims.size());
        f.FDimSize = c.dims;
        f.NumPieces = std::int32_t(c.sizes.size());
        f.PieceSize = c.sizes;
        f.PieceStartIdx = c.starts;
        EXPECT_EQ(f.ExpandArray(), c.expected) << c.what;
    }
}

TEST_F(Defs, AdviseDescriptionsShortAndExtended) {
    DefsBody def;
    def.i64(1).u32(10).u32(10).u32(3);
    DefsColumn(def, u"Temp", 9, {3}, {{3, {1}}});
    DefsColumn(def, u"Grid", 9, {3, 3}, {{9, {1, 1}}});
    DefsColumn(def, u"Cube", 6, {2, 2, 3}, {{12, {1, 1, 1}}});
    TDataTable t("Public", 1);
    ASSERT_TRUE(t.ReadDefinition(def.done()));

    // Short form: name, type, command, units, process, description, dims.
    DefsBody s;
    s.u32(3);
    s.w(u"Temp").u32(8).u32(1).w(u"C").w(u"Avg").w(u"Air").u32(1).u32(3);
    s.w(u"Temp").u32(8).u32(1).w(u"C").w(u"Avg").w(u"Air").u32(1).u32(3);
    s.w(u"Ghost").u32(9).u32(0).w(u"").w(u"").w(u"").u32(0);
    ASSERT_TRUE(t.ReadAdviseDescription(s.done(), false));
    EXPECT_EQ(t.ElementOrder(), "RecNum\nTimeStamp\nTemp(1)\nTemp(2)\nTemp(3)\nGhost\n");
    EXPECT_EQ(t.FindField("Temp")->FDataType, 8);
    EXPECT_EQ(t.FindField("Temp")->FOrigDataType, 9);
    EXPECT_EQ(t.FindField("Temp")->FDescription, "Air");
    EXPECT_FALSE(t.FindField("Ghost"));

    // Extended form adds element count and 1-based start.
    DefsBody x;
    x.u32(3);
    x.w(u"Grid").u32(9).u32(1).w(u"").w(u"").w(u"").u32(2).u32(3).u32(3).u32(3).u32(4);
    x.w(u"Cube").u32(6).u32(1).w(u"").w(u"").w(u"").u32(3).u32(2).u32(2).u32(3).u32(2).u32(6);
    x.w(u"Temp").u32(9).u32(1).w(u"").w(u"").w(u"").u32(1).u32(3).u32(2).u32(2);
    ASSERT_TRUE(t.ReadAdviseDescription(x.done(), true));
    EXPECT_EQ(t.ElementOrder(),
              "RecNum\nTimeStamp\nGrid(2,1)\nGrid(2,2)\nGrid(2,3)\nCube(1,2,3)\nCube(2,1,1)\nTemp(2)\nTemp(3)\n");

    // A description that claims more columns than bytes is refused.
    DefsBody lie;
    lie.u32(1000000);
    EXPECT_FALSE(t.ReadAdviseDescription(lie.done(), true));
}

TEST_F(Defs, MonitorDescriptionAddsAndUpdatesFields) {
    TDataTable t("Public", 1);
    t.FieldList.Add("BattV", std::make_unique<TDataField>("BattV", 9));
    t.FindField("BattV")->FOrigDataType = 9;
    DefsBody b;
    b.u32(2);
    b.w(u"BattV").u32(8).u32(1).w(u"V").w(u"Smp").w(u"Battery").u32(0);
    b.w(u"New").u32(6).u32(0).w(u"").w(u"").w(u"").u32(2).u32(7).u32(8);
    ASSERT_TRUE(t.ReadMonitorDescription(b.done()));
    EXPECT_EQ(t.FindField("BattV")->FDataType, 8);
    EXPECT_EQ(t.FindField("BattV")->FOrigDataType, 9);
    EXPECT_EQ(t.FindField("New")->FDataType, 6);
    EXPECT_EQ(t.FindField("New")->FOrigDataType, 0);
}

TEST_F(Defs, ValuesAsVariantsAndTexts) {
    struct Case {
        std::int32_t code;
        const char* hex;
        const char* text;
        std::size_t width;
    } cases[] = {
        {3, "00 12 D6 87", "1,234,567", 4},
        {1, "FF", "255", 1},
        {5, "FF FE", "-2", 2},
        {6, "FF FF FF FF", "-1", 4},
        {12, "00 00 03 E8", "1,000", 4},
        {10, "00", "false", 1},
        {17, "07", "true", 1},
        {9, "35 86 37 BD", "1E-06", 4},          // 0.000001: scientific
        {9, "41 45 70 A4", "12.34", 4},
        {9, "4B 18 96 80", "1E+07", 4},          // needs 8 integer digits
        {18, "40 09 21 FB 54 44 2D 18", "3.141592654", 8},
        {7, "3F C0", "1.5", 2},                  // the bytes as a 2-byte float
        {32, "00 00 00 00 00 00 00 00", "1990-01-01", 8},
        {14, "00 00 00 0D F8 47 58 00", "1990-01-01 00:01:00", 8},
        {0, "", "", 0},
        {40, "", "", 0},
    };
    for (auto& c : cases) {
        TQelStream m;
        m.appendHex(std::string(c.hex) + " ");
        m.rewind();
        EXPECT_EQ(ReadValueText(m, c.code), c.text) << c.code;
        EXPECT_EQ(m.Position(), c.width) << c.code;
        m.rewind();
        ReadValue(m, c.code);
        EXPECT_EQ(m.Position(), c.width) << c.code;
    }
    // Type 7 as a variant: the two bytes as a signed 16-bit integer.
    TQelStream m;
    m.appendHex("FF FE ");
    m.rewind();
    EXPECT_EQ(std::get<std::int16_t>(ReadValue(m, 7)), -2);
    // Other locales' separators.
    TFormatSettings fs = FormatSettings();
    fs.ThousandSeparator = ".";
    fs.DecimalSeparator = ",";
    SetFormatSettings(fs);
    EXPECT_EQ(GeneralText(12.5, 7), "12,5");
    m.Clear();
    m.appendHex("00 12 D6 87 ");
    m.rewind();
    EXPECT_EQ(ReadValueText(m, 3), "1.234.567");
}

TEST_F(Defs, SetValuesTravelAsWholeNumbersBooleansOrIeee4) {
    // Sets: whole-number and Boolean types in their own form, every other type as an
    // Ieee4, whatever the width of its record values.
    struct Case {
        std::int32_t code;
        double value;
        const char* hex;
    } cases[] = {
        {6, 2.5, "00 00 00 02 "},
        {6, 3.5, "00 00 00 04 "},
        {20, -1, "FF FF FF FF "},
        {1, 2.5, "02 "},
        {2, -5, "00 00 "},
        {21, 70000, "FF FF "},
        {3, 7, "00 00 00 07 "},
        {22, 1.5, "00 00 00 02 "},
        {5, -2, "FF FE "},
        {19, 3, "00 03 "},
        {10, 2, "FF "},
        {31, 0, "00 "},
        {4, 7, "40 E0 00 00 "},
        {7, -2, "C0 00 00 00 "},
        {12, 70000, "47 88 B8 00 "},
        {14, 5, "40 A0 00 00 "},
        {18, 1.5, "3F C0 00 00 "},
        {25, 1.5, "3F C0 00 00 "},
        {9, 1.5, "3F C0 00 00 "},
    };
    for (auto& c : cases) {
        TQelStream s;
        WriteVariableValue(s, c.code, c.value);
        EXPECT_EQ(s.toStr(), c.hex) << c.code << " " << c.value;
    }
    // Gets are read by the value type, as records are; the last of the values counts.
    struct Reply {
        const char* hex;
        TQelVariant value;
    } replies[] = {
        {"00 00 00 12 00 00 00 01 3F F8 00 00 00 00 00 00 ", 1.5},
        {"00 00 00 09 00 00 00 02 40 E0 00 00 C0 00 00 00 ", -2.0},
        {"00 00 00 01 00 00 00 01 07 ", std::uint8_t(7)},
        {"00 00 00 13 00 00 00 01 FF FE ", std::int16_t(-2)},
        {"00 00 00 1F 00 00 00 01 FF ", true},
        {"00 00 00 0B 00 00 00 04 41 42 00 43 ", std::string("AB")},
    };
    for (auto& r : replies) {
        TQelStream m;
        m.appendHex(r.hex);
        m.rewind();
        TQelVariant v;
        ASSERT_TRUE(ReadVariableReply(m, v)) << r.hex;
        EXPECT_EQ(v, r.value) << r.hex;
        EXPECT_EQ(m.Remaining(), 0u) << r.hex;
    }
    // Two values announced, one short: refused.
    TQelStream shortBody;
    shortBody.appendHex("00 00 00 12 00 00 00 02 3F F8 00 00 00 00 00 00 ");
    shortBody.rewind();
    TQelVariant v;
    EXPECT_FALSE(ReadVariableReply(shortBody, v));
}

TEST_F(Defs, ProcessOptions) {
    TDataField f("A", 9);
    f.SetProcess("FFT,1,2,33");
    EXPECT_EQ(f.FProcessType, "FFT");
    EXPECT_EQ(f.FProcessOption, 33);
    f.SetProcess("fts,1,2,3,44,5");
    EXPECT_EQ(f.FProcessOption, 44);
    f.SetProcess("FFT,1");  // no number at its place: unchanged
    EXPECT_EQ(f.FProcessOption, 44);
    f.SetProcess("Smp");  // no comma: type and option unchanged
    EXPECT_EQ(f.FProcessType, "FFT");
}

TEST(FastDataFuzzCorpus, ReplaysWithoutBreakingAProperty) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QEL_FAST_DATA_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        quorvel::fuzz::fast_data_one_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
