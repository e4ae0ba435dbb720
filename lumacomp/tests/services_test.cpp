// Compiler services the instruction handlers build on: table statements, the
// output-processing set-up, the layout that sizes tables, parameter references
// and messages. Output instructions get minimal stand-in handlers here, so the
// shared set-up can be checked on its own.
#include <gtest/gtest.h>

#include <map>

#include "compiler.h"
#include "text_util.h"

namespace lumacomp {
namespace {

class MemFs : public FileSystem {
public:
    std::map<std::string, std::string> files;
    std::optional<std::string> read(const std::string& path) override {
        auto it = files.find(path);
        return it == files.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::unique_ptr<OutputFile> create(const std::string&) override { return nullptr; }
};

// A stand-in output handler: runs the set-up, registers the output, stores a
// record of `size` bytes with operation code `op`.
Compiler::Handler outputHandler(int valuesPerRep, bool wantDisable, uint16_t op, std::size_t size) {
    return [=](Compiler& c, const Stmt& s) {
        OutputDesc d;
        d.valuesPerRep = valuesPerRep;
        d.wantDisable = wantDisable;
        if (c.outputSetup(s, d) < 0) return 0;
        c.addOutput(d);
        std::vector<uint8_t> rec(size, 0);
        put16(rec.data(), op);
        c.appendCode(rec.data(), rec.size(), true);
        return 1;
    };
}

struct Compiled {
    MemFs fs;
    Compiler c{lx107Build(), fs};
    explicit Compiled(const std::string& source) {
        fs.files["p.qpb"] = source;
        c.setHandler(30, outputHandler(1, false, 17, 10));   // Sample
        c.setHandler(27, outputHandler(-1, true, 16, 16));   // Maximum with time
        c.compile("p.qpb", true);
    }
};

std::vector<uint8_t> W(std::initializer_list<uint16_t> words) {
    std::vector<uint8_t> b;
    for (uint16_t w : words) {
        b.push_back(uint8_t(w));
        b.push_back(uint8_t(w >> 8));
    }
    return b;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const char* const kTwoTables =
    "Public x(2), t\r\nUnits x = mm\r\n"
    "DataTable(Ten, 1, 10)\r\nSample(2, x)\r\nEndTable\r\n"
    "DataTable(Hourly, t > 1, -1)\r\nDataInterval(0, 60, min)\r\nMaximum(1, t, 0, 1)\r\nEndTable\r\n"
    "BeginProg\r\nScan(1,Sec)\r\nCallTable Ten\r\nCallTable Hourly\r\nNextScan\r\nEndProg\r\n";

TEST(LumacompTables, FieldsSizesAndCodeOfTwoTables) {
    Compiled p(kTwoTables);
    ASSERT_EQ(p.c.errorCount(), 0) << p.c.errorText();
    const auto& t = p.c.tables();
    ASSERT_EQ(t.size(), 4u);  // Status, Ten, Hourly, Public

    const Table& ten = t[1];
    EXPECT_EQ(ten.name, "Ten");
    EXPECT_EQ(ten.recordSize, 12u);           // time stamp + two values
    EXPECT_EQ(ten.spare, 43u);                // ceil(512 / 12)
    EXPECT_EQ(ten.size, 4);                   // (53 * 12 / 256) + 1 = 3, raised to 4
    EXPECT_EQ(ten.flags, kFlagCalled);
    ASSERT_EQ(ten.fields.size(), 1u);
    const FieldRec& x = ten.fields[0];
    EXPECT_EQ(x.name, "x");                   // Sample adds no suffix
    EXPECT_EQ(x.count, 2u);
    EXPECT_EQ(x.dim, 2u);
    EXPECT_EQ(x.offset, 4u);
    EXPECT_EQ(x.size, 8u);
    EXPECT_EQ(x.units, "mm");
    EXPECT_EQ(x.desc, "Smp");

    const Table& hourly = t[2];
    EXPECT_EQ(hourly.interval, 3600);
    EXPECT_EQ(hourly.flags, kFlagInterval | kFlagAutoSize | kFlagCalled);
    EXPECT_EQ(hourly.recordSize, 12u);
    ASSERT_EQ(hourly.fields.size(), 2u);
    EXPECT_EQ(hourly.fields[0].name, "t_Max");
    EXPECT_EQ(hourly.fields[0].offset, 4u);
    EXPECT_EQ(hourly.fields[1].name, "t_TMx");
    EXPECT_EQ(hourly.fields[1].type, 12);
    EXPECT_EQ(hourly.fields[1].offset, 8u);
    // budget 8388352 - 53*12 - 512 = 8387204 bytes; span = 8387204 / (12/3600) s;
    // blocks = 12 * span / (3600 * 256) = 32762.8
    EXPECT_EQ(hourly.size, 32762);

    // DataTable, output, EndTable for each table, then the scan with two CallTables.
    std::vector<uint8_t> expected = W({39, 8, 0, 0}) + W({17, 18, 0, 0, 0}) + W({23, 24, 0}) +
                                    W({39, 32, 1, 6}) + W({16, 48, 0, 0, 0, 0, 0, 0}) + W({23, 54, 1}) +
                                    W({2, 60, 1}) + W({1, 0, 66}) + W({1, 24, 72}) + W({0, 76});
    EXPECT_EQ(p.c.codeStream(), expected);
}

struct TableError { const char* name; std::string source; const char* errors; };

void PrintTo(const TableError& e, std::ostream* os) { *os << e.name; }

class TableErrors : public ::testing::TestWithParam<TableError> {};

TEST_P(TableErrors, Reported) {
    Compiled p(GetParam().source);
    EXPECT_EQ(p.c.errorText(), GetParam().errors);
}

const std::string kScan = "BeginProg\r\nScan(7,Sec)\r\nCallTable A\r\nNextScan\r\nEndProg\r\n";

INSTANTIATE_TEST_SUITE_P(Lumacomp, TableErrors, ::testing::Values(
    TableError{"OutsideTable", "Public x\r\nSample(1, x)\r\n" + kScan,
               "line 2: Data Processing instruction is outside of DataTable declaration.\r\n"
               "line 5: Could not find DataTable A."},
    TableError{"NotCalled", "Public x\r\nDataTable(A, 1, 10)\r\nSample(1, x)\r\nEndTable\r\n"
                            "BeginProg\r\nScan(1,Sec)\r\nNextScan\r\nEndProg\r\n",
               "DataTable A declared but not called."},
    TableError{"IntervalNotMultipleOfScan", "Public x\r\nDataTable(A, 1, 10)\r\nDataInterval(0, 1, min)\r\n"
                                            "Sample(1, x)\r\nEndTable\r\n" + kScan,
               "line 8: DataTable interval 60 sec not integrally divisible by scan interval 7 sec."},
    TableError{"AutoSizeNeedsInterval", "Public x\r\nDataTable(A, 1, -1)\r\nSample(1, x)\r\nEndTable\r\n" + kScan,
               "Table A must use DataInterval to auto-allocate."},
    TableError{"UndeclaredSource", "Public x\r\nDataTable(A, 1, 10)\r\nSample(1, q)\r\nEndTable\r\n" + kScan,
               "line 3: undeclared variable q\r\nline 4: Table A declared with no output fields."},
    TableError{"FieldNamesBeyondSource", "Public x(2)\r\nDataTable(A, 1, 10)\r\nSample(2, x)\r\n"
                                         "FieldNames \"a(3)\"\r\nEndTable\r\n" + kScan,
               "line 3: FieldNames array sizes out of bounds.\r\nline 5: Table A declared with no output fields."},
    TableError{"PredefinedFieldName", "Public x\r\nDataTable(A, 1, 10)\r\nSample(1, x)\r\nFieldNames \"Record\"\r\n"
                                      "EndTable\r\n" + kScan,
               "line 3: Record is a predefined field name."},
    TableError{"NestedDataTable", "Public x\r\nDataTable(A, 1, 10)\r\nDataTable(B, 1, 10)\r\n",
               "line 3: DataTable without EndTable."}),
    [](const ::testing::TestParamInfo<TableError>& i) { return std::string(i.param.name); });

TEST(LumacompTables, FieldNamesNameAndDescribeFields) {
    Compiled p("Public x(3)\r\nDataTable(A, 1, 10)\r\nSample(3, x)\r\nFieldNames \"first:the first, rest(2)\"\r\n"
               "EndTable\r\n" + kScan.substr(0, kScan.find("Scan(7")) + "Scan(1,Sec)\r\nCallTable A\r\nNextScan\r\nEndProg\r\n");
    ASSERT_EQ(p.c.errorCount(), 0) << p.c.errorText();
    const auto& f = p.c.tables()[1].fields;
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].name, "first");
    EXPECT_EQ(f[0].desc, "Smp the first");
    EXPECT_EQ(f[0].count, 1u);
    EXPECT_EQ(f[1].name, "rest");
    EXPECT_EQ(f[1].firstIndex, 2u);
    EXPECT_EQ(f[1].count, 2u);
    EXPECT_EQ(f[1].offset, 8u);
}

}  // namespace
}  // namespace lumacomp

namespace lumacomp {
namespace {

// Services the instruction handlers use to turn parameters into locations.
struct RefCase { const char* text; int reps; int kind; uint16_t word; uint16_t fitWord; const char* errors; };

void PrintTo(const RefCase& c, std::ostream* os) { *os << c.text; }

class ParamRefs : public ::testing::TestWithParam<RefCase> {};

TEST_P(ParamRefs, Decode) {
    // Public a (location 0), Dim y(4) (locations 1 to 4)
    MemFs fs;
    fs.files["p.qpb"] = "Public a\r\nDim y(4)\r\nBeginProg\r\nScan(1,Sec)\r\nNextScan\r\nEndProg\r\n";
    Compiler c(lx107Build(), fs);
    c.compile("p.qpb", true);
    ASSERT_EQ(c.errorCount(), 0);
    const RefCase& rc = GetParam();
    uint16_t ref = 0;
    ASSERT_EQ(c.compileExpr(rc.text, kModeVariable, true, ref), 0);
    EXPECT_EQ(c.decodeParamRef(ref, "Dest"), rc.word);
    EXPECT_EQ(c.checkRepsFit(ref, rc.kind, rc.reps), rc.fitWord);
    EXPECT_EQ(c.errorText(), rc.errors);
}

INSTANTIATE_TEST_SUITE_P(Lumacomp, ParamRefs, ::testing::Values(
    RefCase{"y", 4, 1, 0x0401, 0x0401, ""},
    RefCase{"y(2)", 3, 1, 0x0302, 0x0401, ""},                        // element: 3 values left from location 2
    RefCase{"y(2)", 4, 1, 0x0302, 0x0401, "Reps too large for Destination variable."},
    RefCase{"y", 5, 2, 0x0401, 0x0401, "Reps too large for Source variable."},
    RefCase{"y(3)", 3, 3, 0x0203, 0x0401, "Source variable array not big enough."},
    RefCase{"0", 1, 1, 0x0000, 0x0000, ""},
    RefCase{"a + 1", 1, 1, 0xFFFF, 0xFFFF, "Invalid Dest param."}));

TEST(LumacompSupport, UnitConversionAndSignature) {
    MemFs fs;
    Compiler c(lx107Build(), fs);
    EXPECT_EQ(c.intervalToSeconds(2, 4), 7200);
    EXPECT_EQ(c.intervalToSeconds(3, 5), 259200);
    EXPECT_EQ(c.intervalToSeconds(5, 1), 0);
    EXPECT_EQ(c.intervalToSeconds(5, 9), 0);
    EXPECT_EQ(c.errorText(), "Units of msec not supported.");
    const uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(Compiler::signature(0xAAAA, abc, 3), 0xCC5C);
    uint8_t odd[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(c.appendCode(odd, 5, false), 6);  // code is kept in whole 16-bit words
}

TEST(LumacompSupport, WarningsThenErrorStartsNewLine) {
    MemFs fs;
    Compiler c(lx107Build(), fs);
    c.reportWarning("one");
    c.reportWarning("two");
    c.reportError("bad");
    EXPECT_EQ(c.warningText(), "Warning: one\r\nWarning: two");
    EXPECT_EQ(c.errorText(), "\r\nbad");
}

}  // namespace
}  // namespace lumacomp
