// The collector's table model against hand-written definitions, advise
// acknowledgements and records: pieces, aliases, two-dimensional strings,
// element names, values and their texts.
#include "quorvel/collect/DataTables.h"

#include "quorvel/client/QelLocale.h"

#include "NetmapRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace quorvel;
using netmaptest::Hex;

// A length-prefixed UTF-16BE text, as the layouts write it (ASCII only).
std::string W(const std::string& s) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08zX", s.size());
    std::string out = buf;
    for (char ch : s) {
        std::snprintf(buf, sizeof buf, "00%02X", unsigned(static_cast<unsigned char>(ch)));
        out += buf;
    }
    return out + " ";
}

// Text bytes padded with NUL to len.
std::string Bytes(const std::string& s, std::size_t len) {
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < len; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", i < s.size() ? unsigned(static_cast<unsigned char>(s[i])) : 0u);
        out += buf;
    }
    return out + " ";
}

TQelStream Stream(const std::string& hex) { return TQelStream(Hex(hex)); }

// Temp: 2 x 3 floats, one piece of 6 from (1,1), alias "Air" at (1,2) of 2;
// S: 3 texts of 16 characters; N: an Int4 scalar.
const std::string kDefinition =
    "000000003B9ACA00 000003E8 000007D0 00000003 " +
    W("Temp") + W("Air temperature") + "00000009 00000000 " + W("Deg C") + W("Smp") +
    "00000002 00000002 00000003 "
    "00000001 00000006 00000002 00000001 00000001 "
    "00000001 " + W("Air") + "00000002 00000001 00000002 00000002 " +
    W("S") + W("") + "0000000B 00000000 " + W("") + W("") +
    "00000002 00000003 00000010 "
    "00000001 00000030 00000002 00000001 00000001 "
    "00000000 " +
    W("N") + W("") + "00000006 00000001 " + W("") + W("") + "00000000 00000000 00000000";

// Acknowledgement: Temp(1,1), N, Temp(1,2) and S.
const std::string kAck = "00000004 " +
    W("Temp") + "00000009 00000000 " + W("Deg C") + W("Smp") + "00000002 00000001 00000001 " +
    W("N") + "00000006 00000001 " + W("") + W("") + "00000000 " +
    W("Temp") + "00000009 00000000 " + W("Deg C") + W("Smp") + "00000002 00000001 00000002 " +
    W("S") + "0000000B 00000000 " + W("") + W("") + "00000000";

// One record: number, file mark, time, unused; Temp(1,1), Temp(1,2), N... in
// the order the fields were first named: Temp's two values, N, S's block.
std::string Record(std::uint32_t recno, const char* t11, const char* t12, const char* n,
                   const std::string& s1, const std::string& s2, const std::string& s3) {
    char head[64];
    std::snprintf(head, sizeof head, "%08X 00000005 0000000000000000 00000000 ", recno);
    return std::string(head) + t11 + " " + t12 + " " + n + " " + Bytes(s1, 16) + Bytes(s2, 16) + Bytes(s3, 16);
}

class Tables : public ::testing::Test {
protected:
    void SetUp() override {
        saved = FormatSettings();
        SetFormatSettings(TFormatSettings{});  // ",", ".", M/d/yyyy h:nn:ss AMPM
        TQelStream def = Stream(kDefinition);
        ASSERT_TRUE(table.StoreDefinition(def));
        EXPECT_EQ(def.Remaining(), 0u);
    }
    void TearDown() override { SetFormatSettings(saved); }
    TFormatSettings saved;
    TTable table{nullptr, "Public", 7};
};

TEST_F(Tables, DefinitionHoldsDimensionsPiecesAndAliases) {
    EXPECT_EQ(table.GetFields(), "FileMark\nRecNum\nTimeStamp\nTemp\nS\nN\n");
    EXPECT_EQ(table.Interval, 1000000000);
    EXPECT_EQ(table.OriginalSize, 2000u);
    EXPECT_TRUE(table.HaveDefs);
    TField* t = table.FindField("temp");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Description, "Air temperature");
    EXPECT_EQ(t->NumDims(), 2);
    EXPECT_EQ(t->GetDimSize(1), 3);
    EXPECT_EQ(t->GetDimSize(2), 0);
    EXPECT_EQ(t->GetPieceStartIdx(0), "1\n1");
    EXPECT_EQ(t->GetAliasName(0), "Air");
    EXPECT_EQ(t->GetAliasStartIdx(0), "1\n2");
    EXPECT_EQ(t->GetAliasSize(0), 2);
    EXPECT_THROW(t->GetPieceSize(1), std::out_of_range);
    try {
        t->GetAliasStartIdx(1);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Index out of bounds in \"GetAliasStartIndex\"");
    }
    EXPECT_EQ(table.FindField("N")->ModifyingCmd(), 1u);
    EXPECT_EQ(table.GetExpandedFields(),
              "FileMark\nRecNum\nTimeStamp\nTemp(1,1)\nTemp(1,2)\nTemp(1,3)\nTemp(2,1)\nTemp(2,2)\nTemp(2,3)\n"
              "S(1)\nS(2)\nS(3)\nN\n");

    // A new definition without N drops it; a temporary field stays.
    table.AddField("Tmp").FTemporary = true;
    std::string shorter = kDefinition;
    shorter.replace(shorter.find("00000003 "), 9, "00000002 ");
    TQelStream def = Stream(shorter.substr(0, shorter.find(W("N"))));
    ASSERT_TRUE(table.StoreDefinition(def));
    EXPECT_EQ(table.GetFields(), "Tmp\nFileMark\nRecNum\nTimeStamp\nTemp\nS\n");

    // A count beyond the bytes is refused before anything is allocated.
    TQelStream huge = Stream("0000000000000000 00000000 00000000 7FFFFFFF");
    EXPECT_FALSE(table.StoreDefinition(huge));
}

TEST_F(Tables, ExpandArrayWalksPiecesWithCarries) {
    TField f(&table, "T");
    const struct {
        std::uint32_t type;
        std::vector<std::int32_t> dims;
        std::vector<std::int32_t> pieces;
        std::vector<std::string> starts;
        const char* names;
    } cases[] = {
        {9, {}, {}, {}, "T\n"},
        {9, {4}, {3}, {"2"}, "T(2)\nT(3)\nT(4)\n"},
        {9, {4}, {6}, {"3"}, "T(3)\nT(4)\n"},  // one dimension: the piece ends at the end
        {9, {2, 3}, {4}, {"1\n3"}, "T(1,3)\nT(2,1)\nT(2,2)\nT(2,3)\n"},
        {9, {2, 2}, {1, 1}, {"1\n1", "2\n2"}, "T(1,1)\nT(2,2)\n"},
        {11, {16}, {16}, {"1"}, "T\n"},
        {11, {2, 8}, {16}, {"1\n1"}, "T(1)\nT(2)\n"},
        {9, {3}, {2147483647}, {"1"}, "T(1)\nT(2)\nT(3)\n"},  // a piece longer than the array
    };
    for (auto& c : cases) {
        f.FDataType = c.type;
        f.FDimSize = c.dims;
        f.FPieceSize = c.pieces;
        f.FPieceStartIdx = c.starts;
        EXPECT_EQ(f.ExpandArray(), c.names) << c.names;
    }
}

TEST_F(Tables, DataToStrByTypeAndValue) {
    TField f(&table, "V");
    const struct {
        std::uint32_t type;
        TQelVariant value;
        const char* text;
    } cases[] = {
        {9, 1234.5678, "1,234.57"},
        {9, 999.0, "999"},
        {9, 0.1, "0.1"},
        {9, 12345678.9, "12,345,680.00"},
        {9, std::nan(""), "NAN"},
        {9, std::numeric_limits<double>::infinity(), "INF"},
        {9, -std::numeric_limits<double>::infinity(), "-INF"},
        {9, -1234.5, "-1234.5"},
        {6, std::int32_t(-42), "-42"},
        {3, std::uint32_t(4294967295u), "4294967295"},
        {10, true, "True"},
        {11, std::string("abc"), "abc"},
        {9, TQelVariant{}, ""},
        {32, std::int64_t(0), "1/1/1990 12:00:00 AM"},
        {32, std::int64_t(86400000000000LL + 3723000000000LL), "1/2/1990 1:02:03 AM"},
    };
    for (auto& c : cases) {
        f.FDataType = c.type;
        EXPECT_EQ(f.DataToStr(c.value), c.text) << c.text;
    }
    f.FDataType = 9;
    f.SetFormatNumber(false);
    EXPECT_EQ(f.DataToStr(1234.5678), "1234.568");
}

TEST_F(Tables, AdviseRecordsAreStoredByDataIndex) {
    TQelStream ack = Stream(kAck);
    ASSERT_TRUE(table.ReadAdviseAck(ack));
    EXPECT_EQ(table.CollectedFields(), "Temp\nN\nS\n");
    EXPECT_EQ(table.FindField("Temp")->DataIndexes(), "1,1\n1,2\n");

    TQelStream recs = Stream(Record(11, "449A522B", "40200000", "FFFFFFFE", "North", "South", "East") +
                             Record(12, "41480000", "7FC00000", "00000003", "n", "s", "e"));
    ASSERT_TRUE(table.StoreRecords(recs, 2));
    EXPECT_EQ(recs.Remaining(), 0u);
    TField* t = table.FindField("Temp");
    TField* n = table.FindField("N");
    TField* s = table.FindField("S");
    EXPECT_EQ(std::get<double>(t->GetDataValue("1,1", 0)), double(1234.5678f));
    EXPECT_EQ(t->GetStrDataValue("1,2", 1), "NAN");
    EXPECT_EQ(t->GetStrDataValue("1,1", 1), "12.5");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(t->GetDataValue("1,1", 2)));  // past the batch
    EXPECT_EQ(t->GetStrDataValue("1,1", 2), "");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(t->GetDataValue("1, 2", 0)));  // exact text
    EXPECT_EQ(std::get<std::int32_t>(n->GetDataValue("0", 0)), -2);
    EXPECT_EQ(std::get<std::int32_t>(table.FindField("RecNum")->GetDataValue("0", 1)), 12);
    EXPECT_EQ(std::get<std::int32_t>(table.FindField("FileMark")->GetDataValue("0", 0)), 5);
    // Texts: those of the last record, by position; no per-character values.
    EXPECT_EQ(s->GetStrDataValue("2", 0), "s");
    EXPECT_EQ(s->GetStrDataValue("0", 0), "n");
    EXPECT_EQ(s->GetStrDataValue("4", 0), "");
    EXPECT_THROW(s->GetStrDataValue("x", 0), std::invalid_argument);
    EXPECT_EQ(std::get<std::string>(s->GetDataValue("1", 0)), "");

    std::string name, index;
    const struct {
        const char* in;
        const char* name;
        const char* index;
    } parse[] = {{"Temp", "Temp", "0"}, {"Temp(2,3)", "Temp", "2,3"}, {"Temp(2", "Temp", "0"}, {"T)x(", "T)x", ""}};
    for (auto& p : parse) {
        ParseArray(p.in, name, index);
        EXPECT_EQ(name, p.name);
        EXPECT_EQ(index, p.index);
    }

    // A batch announcing more records than it holds is refused whole.
    TQelStream shortBatch = Stream(Record(13, "449A522B", "40200000", "00000001", "a", "b", "c"));
    EXPECT_FALSE(table.StoreRecords(shortBatch, 1000000));
    // A collected field that a newer definition removed: the batch cannot be read.
    table.FieldList.erase(table.FieldList.end() - 1);  // N
    TQelStream next = Stream(Record(13, "449A522B", "40200000", "00000001", "a", "b", "c"));
    EXPECT_FALSE(table.StoreRecords(next, 1));
}

// A new advise on the same table: its batches hold only their own records,
// however many the advise before held.
TEST_F(Tables, ANewAdviseHoldsOnlyItsOwnRecords) {
    for (int round = 0; round < 2; ++round) {
        TQelStream ack = Stream(kAck);
        ASSERT_TRUE(table.ReadAdviseAck(ack));
        TQelStream two = Stream(Record(11, "449A522B", "40200000", "FFFFFFFE", "a", "b", "c") +
                                Record(12, "41480000", "40200000", "00000003", "d", "e", "f"));
        ASSERT_TRUE(table.StoreRecords(two, 2));
        TQelStream again = Stream(kAck);
        ASSERT_TRUE(table.ReadAdviseAck(again));
        TField* t = table.FindField("Temp");
        EXPECT_TRUE(std::holds_alternative<std::monostate>(t->GetDataValue("1,1", 0)));
        TQelStream one = Stream(Record(13, "41480000", "40200000", "00000007", "g", "h", "i"));
        ASSERT_TRUE(table.StoreRecords(one, 1));
        EXPECT_EQ(std::get<double>(t->GetDataValue("1,1", 0)), 12.5);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(t->GetDataValue("1,1", 1)));
        EXPECT_EQ(std::get<std::int32_t>(table.FindField("N")->GetDataValue("0", 0)), 7);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(table.FindField("N")->GetDataValue("0", 1)));
        EXPECT_EQ(std::get<std::int32_t>(table.FindField("RecNum")->GetDataValue("0", 0)), 13);
    }
}

TEST_F(Tables, VariableValueBlocksByTheLayout) {
    TField f(&table, "V");
    auto block = [&](std::uint32_t type, std::vector<std::int32_t> dims, auto write) {
        f.FOrigDataType = type;
        f.FDimSize = std::move(dims);
        TQelStream b;
        write(b);
        return b.Bytes();
    };
    const struct {
        std::uint32_t type;
        std::vector<std::int32_t> dims;
        const char* index;
        float value;
        const char* hex;
    } numbers[] = {
        {6, {}, "", 2.5f, "00000000 00000002"},                   // ties to even
        {6, {}, "", 3.5f, "00000000 00000004"},
        {6, {}, "", -2.5f, "00000000 FFFFFFFE"},
        {2, {3}, "2", 7.5f, "00000001 00000002 0008"},
        {1, {}, "", 300.0f, "00000000 FF"},                       // held to the type's range
        {9, {}, "", 2.5f, "00000000 40200000"},                   // IEEE as it is
        {9, {2, 3}, "(1,3)", 12.5f, "00000002 00000001 00000003 41480000"},
    };
    for (auto& n : numbers)
        EXPECT_EQ(block(n.type, n.dims, [&](TQelStream& b) { AppendVariableValue(b, f, n.index, n.value); }),
                  Hex(n.hex))
            << n.hex;
    // A Boolean on an array element: the subscripts, then one byte.
    EXPECT_EQ(block(10, {4}, [&](TQelStream& b) { AppendVariableValue(b, f, "3", true); }),
              Hex("00000001 00000003 FF"));
    EXPECT_EQ(block(10, {4}, [&](TQelStream& b) { AppendVariableValue(b, f, "3", false); }),
              Hex("00000001 00000003 00"));
    // A text: Name(3) of 3 texts of 16 characters, and a text without index.
    EXPECT_EQ(block(11, {3, 16}, [&](TQelStream& b) { AppendVariableText(b, f, "3", "ab"); }),
              Hex("00000002 00000003 00000001 00000002 6162"));
    EXPECT_EQ(block(11, {16}, [&](TQelStream& b) { AppendVariableText(b, f, "", "ab"); }),
              Hex("00000000 00000002 6162"));
    // Subscripts must be numbers, and numbers and Booleans need all of them.
    EXPECT_THROW(block(9, {2}, [&](TQelStream& b) { AppendVariableValue(b, f, "x", 1.0f); }), std::invalid_argument);
    EXPECT_THROW(block(10, {2, 3}, [&](TQelStream& b) { AppendVariableValue(b, f, "1", true); }),
                 std::invalid_argument);
}

}  // namespace
