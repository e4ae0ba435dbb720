// Golden-file suite: each case is a source program with its command line and
// the files and exit code the compiler must produce. Expected image bytes are
// laid out by hand below from the image format, never taken from the compiler.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <new>
#include <set>
#include <sstream>

#include "lumacomp/lumacomp.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- in-memory files

class MemFile : public lumacomp::OutputFile {
public:
    explicit MemFile(std::string& target) : target_(target) {}
    void write(std::string_view b) override { target_.append(b); }

private:
    std::string& target_;
};

class MemFs : public lumacomp::FileSystem {
public:
    std::map<std::string, std::string> files;
    std::set<std::string> unwritable;
    std::optional<std::string> read(const std::string& path) override {
        auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    std::unique_ptr<lumacomp::OutputFile> create(const std::string& path) override {
        if (unwritable.count(path)) return nullptr;
        files[path].clear();
        return std::make_unique<MemFile>(files[path]);
    }
};

// ---- byte helpers for hand-made expectations

Bytes W(std::initializer_list<uint16_t> words) {  // little-endian 16-bit words
    Bytes b;
    for (uint16_t w : words) {
        b.push_back(uint8_t(w));
        b.push_back(uint8_t(w >> 8));
    }
    return b;
}
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
void le16(Bytes& b, uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void le32(Bytes& b, uint32_t v) { le16(b, v & 0xFFFF); le16(b, v >> 16); }
void be32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void fixedText(Bytes& b, const std::string& s, std::size_t width, uint8_t fill) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    b.insert(b.end(), width - s.size() - 1, fill);
}
void cstr(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

uint16_t sig(const uint8_t* p, std::size_t n) {
    unsigned v = 0xAAAA;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned hi = v >> 8, lo = v & 0xFF;
        unsigned rot = ((lo << 1) | (lo >> 7)) & 0xFF;
        v = (lo << 8) | ((hi + p[i] + rot) & 0xFF);
    }
    return uint16_t(v);
}
uint16_t sig(const std::string& s) { return sig(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

struct Field {
    std::string name;
    uint8_t type;
    uint16_t offset, size;
    uint32_t count, dim;
};

// The built-in Status table, as the language defines it.
const std::vector<Field> kStatus = {
    {"OSversion", 0x8B, 0, 32, 32, 1},      {"OSDate", 0x8B, 32, 8, 8, 1},
    {"OSSignature", 0x95, 40, 2, 1, 1},     {"ProgName", 0x8B, 42, 64, 64, 1},
    {"ProgSig", 0x95, 106, 2, 1, 1},        {"CalOffset", 24, 108, 4, 1, 1},
    {"TrellanAddress", 21, 112, 2, 1, 1},   {"RfInstalled", 21, 114, 2, 1, 1},
    {"RfNetAddr", 21, 116, 2, 1, 1},        {"RfAddress", 21, 118, 2, 1, 1},
    {"RfHopSeq", 21, 120, 2, 1, 1},         {"RfPwrMode", 11, 122, 8, 8, 1},
    {"Rf_ForceOn", 21, 130, 2, 1, 1},       {"Rf_Protocol", 21, 132, 2, 1, 1},
    {"MaxTXPacket", 21, 134, 2, 1, 1},      {"RfSignalLevel", 21, 136, 2, 1, 1},
    {"RfRxTrellanCnt", 21, 138, 2, 1, 1},   {"VarOutOfBounds", 21, 140, 2, 1, 1},
    {"SkipScan", 21, 142, 2, 1, 1},         {"TrapCode", 21, 144, 2, 1, 1},
    {"WatchDogCnt", 21, 146, 2, 1, 1},      {"ResetTables", 21, 148, 2, 1, 1},
    {"BattVoltage", 24, 150, 4, 1, 1},      {"SerialNum", 22, 154, 4, 1, 1},
};

struct TdfField {
    uint8_t type;
    std::string name, desc, units;
    uint32_t first, count, dim;
};
// Table entry of the table-definition block; program tables carry FF FF FF FF.
Bytes tdfEntry(const std::string& name, bool builtIn, const std::vector<TdfField>& fields) {
    Bytes b;
    cstr(b, name);
    be32(b, builtIn ? 1 : 0xFFFFFFFF);
    b.push_back(12);
    b.insert(b.end(), 16, 0);
    for (const TdfField& f : fields) {
        b.push_back(f.type);
        cstr(b, f.name);
        b.push_back(0);
        cstr(b, f.desc);
        cstr(b, f.units);
        b.push_back(0);
        be32(b, f.first);
        be32(b, f.count);
        if (f.dim > 1) be32(b, f.dim);
        b.insert(b.end(), 4, 0);
    }
    b.push_back(0);
    return b;
}
// Entry of a built-in table whose fields have no description or units.
Bytes tdbEntry(const std::string& name, const std::vector<Field>& fields) {
    std::vector<TdfField> f;
    for (const Field& x : fields) f.push_back({x.type, x.name, "", "", 1, x.count, x.dim});
    return tdfEntry(name, true, f);
}

Bytes tableDefinitions(const std::vector<Field>& pub) {
    return Bytes{1} + tdbEntry("Status", kStatus) + tdbEntry("Public", pub);
}

// A whole image for a program with Status and Public tables only.
struct ImageSpec {
    std::string model;
    Bytes code, pool;
    std::vector<Field> pub;
    uint16_t locations;       // used variable locations
    uint16_t programStart, scanOffset, scanInterval;
    std::string progName, source;
};

Bytes image(const ImageSpec& s) {
    Bytes tdb = tableDefinitions(s.pub);
    const uint32_t poolOff = 46 + uint32_t(s.code.size());
    const uint32_t versionOff = poolOff + uint32_t(s.pool.size());
    const uint32_t headersOff = versionOff + 108;
    const uint32_t fieldsOff = headersOff + 2 * 46;
    const uint32_t tdbOff = fieldsOff + 24 * uint32_t(kStatus.size() + s.pub.size());
    const uint32_t length = tdbOff + uint32_t(tdb.size());

    Bytes h;
    le16(h, 0x5AFE);
    le16(h, sig(s.model));
    le16(h, 0xFFFF);
    le16(h, 0);  // image signature, filled below
    le16(h, length - 8);
    le16(h, 46);
    le16(h, s.programStart);
    le16(h, s.scanOffset);
    le16(h, poolOff);
    le16(h, s.scanInterval);
    le16(h, uint16_t(s.pub.size()));
    le16(h, 254);
    le16(h, 254);
    le16(h, headersOff);
    le16(h, 0xFFFF);
    le16(h, 2);
    le16(h, 2);
    le16(h, tdbOff);
    le16(h, uint16_t(tdb.size()));
    le16(h, 0);
    le32(h, 0xFFFFFFFF);
    le16(h, 0);

    Bytes v;
    fixedText(v, s.model, 32, 0xFF);
    fixedText(v, "150820", 8, 0);
    v.push_back(0xFF);
    v.push_back(0xFF);
    fixedText(v, s.progName, 64, 0);
    le16(v, sig(s.source));

    // Block offsets of the two entries: Status starts after the first byte.
    const uint32_t statusEnd = 1 + uint32_t(tdbEntry("Status", kStatus).size());
    Bytes th;
    auto header = [&](uint16_t first, uint16_t recSize, uint16_t fieldAt, uint32_t entry,
                      uint32_t end, const std::string& name, uint8_t nFields) {
        le16(th, first);
        le16(th, 0xFFFF);
        le16(th, recSize);
        le16(th, 0);
        le32(th, 0);
        le32(th, 0);
        le16(th, 1);
        le16(th, fieldAt);
        le16(th, entry + uint32_t(name.size()) + 1);
        le16(th, entry);
        le16(th, end);
        le16(th, sig(tdb.data() + entry, end - entry));
        fixedText(th, name, 16, 0xFF);
        th.push_back(0);
        th.push_back(nFields);
    };
    header(uint16_t(versionOff), 158, uint16_t(fieldsOff), 1, statusEnd, "Status", 24);
    header(0xFFFF, uint16_t(4 * s.locations), uint16_t(fieldsOff + 24 * 24), statusEnd,
           uint32_t(tdb.size()), "Public", uint8_t(s.pub.size()));

    Bytes fr;
    auto fieldRec = [&](const Field& f) {
        le16(fr, f.offset);
        le16(fr, f.size);
        le16(fr, f.type);
        fixedText(fr, f.name, 17, 0xFF);
        fr.push_back(0xFF);
    };
    for (const Field& f : kStatus) fieldRec(f);
    for (const Field& f : s.pub) fieldRec(f);

    Bytes img = h + s.code + s.pool + v + th + fr + tdb;
    uint16_t imageSig = sig(img.data() + 8, img.size() - 8);
    img[6] = uint8_t(imageSig);
    img[7] = uint8_t(imageSig >> 8);
    return img;
}

// ---- programs used by several cases

const std::string kMinimal =
    "Public x\r\nBeginProg\r\n  Scan(1,Sec)\r\n    x = 1\r\n  NextScan\r\nEndProg\r\n";

// Public x (location 0), a (1), b (2) and Dim y(3) (3 to 5), then a one-second
// scan around `body`, which starts on line 5.
std::string prog(const std::string& body) {
    return "Public x, a, b\r\nDim y(3)\r\nBeginProg\r\nScan(1,Sec)\r\n" + body + "NextScan\r\nEndProg\r\n";
}
// Code of that program: the scan record, the body's records from offset 6, NextScan.
Bytes scanCode(const Bytes& body) {
    uint16_t end = uint16_t(6 + body.size() + 4);
    return W({2, 6, 1}) + body + W({0, end});
}

std::string failed(const std::string& errors) { return "prog.qpb -- Compile Failed!\r\n\n" + errors; }
const std::string kOk = "prog.qpb -- Compiled OK.\r\n";

std::string manyLines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\r\n";
    return s;
}

// ---- the table

struct Golden {
    std::string name;
    std::vector<std::string> args;  // after the invoking name "lumacomp"
    std::string source;             // contents of prog.qpb; none when empty
    int exitCode = 0;
    std::string results;            // expected text of `resultsPath`
    std::string resultsPath = "res.txt";
    bool lx105c = false;
    std::string console;            // checked when not empty
    Bytes image;                    // whole prog.bin, when not empty
    Bytes code, pool;               // sections of prog.bin, when not empty
    std::map<std::string, std::string> files;  // further files and their contents
    std::set<std::string> unwritable;
    bool noImage = false;           // prog.bin must not exist
    bool noFiles = false;           // nothing at all may be written
    std::map<std::size_t, uint16_t> header;  // image header words by byte offset
};

void PrintTo(const Golden& g, std::ostream* os) { *os << g.name; }

const std::vector<Field> kPublicX = {{"x", 9, 0, 4, 1, 1}};

std::vector<Golden> cases() {
    const std::vector<std::string> std = {"prog.qpb", "res.txt"};
    const Bytes minimalCode = W({2, 6, 1, 3, 12, 0, 0, 16});
    const Bytes minimalPool = W({35, 0x0000, 0x3F80, 47, 0x0100, 39});
    std::vector<Golden> c;

    // ---- command line and output files
    c.push_back({.name = "NoArguments", .args = {}, .exitCode = 1,
                 .results = " -- Compile Failed!\r\n\nNo Program File.", .resultsPath = "lumacmple.xxx"});
    c.push_back({.name = "VersionThenCompile", .args = {"-v", "prog.qpb", "res.txt"}, .source = kMinimal,
                 .results = "[Version]\r\nlumacomp VERSION:LX107.Std.04  DATE:150820\r\n" + kOk,
                 .console = "\r\nlumacomp VERSION:LX107.Std.04  DATE:150820\r\n" + kOk});
    c.push_back({.name = "VersionOnlyReadsNothing", .args = {"-dv", "missing.qpb", "res.txt"},
                 .results = "[Version]\r\nlumacomp VERSION:LX107.Std.04  DATE:150820\r\n", .noImage = true});
    // Nothing is compiled after -d, so no output name can clash with the program.
    c.push_back({.name = "VersionOnlyWithProgramNamedLikeItsImage",
                 .args = {"-d", "prog.bin", "res.txt"},
                 .results = "[Version]\r\nlumacomp VERSION:LX107.Std.04  DATE:150820\r\n"});
    c.push_back({.name = "VersionLx105c", .args = {"-d", "prog.qpb", "res.txt"},
                 .results = "[Version]\r\nlumacomp VERSION:LX105c.Std.04  DATE:150820\r\n", .lx105c = true});
    c.push_back({.name = "UnknownOptionCompilesOn", .args = {"-xm", "prog.qpb", "res.txt"}, .source = kMinimal,
                 .results = kOk, .console = "illegal option!\n" + kOk, .code = minimalCode});
    c.push_back({.name = "ListingOptionWithoutName", .args = {"-l"}, .exitCode = 1,
                 .results = " -- Compile Failed!\r\n\nNo Program File.", .resultsPath = "lumacmple.xxx",
                 .console = "Option -l needs a file name.\n -- Compile Failed!\r\n\nNo Program File."});
    c.push_back({.name = "MissingProgramFile", .args = {"nofile.qpb", "res.txt"}, .exitCode = 1,
                 .results = "nofile.qpb -- Compile Failed!\r\n\nCould not open nofile.qpb."});
    c.push_back({.name = "ThreePositionalArguments", .args = {"a", "b", "c"}, .exitCode = 1, .noFiles = true});
    c.push_back({.name = "ResultsFileCannotBeOpened", .args = {"prog.qpb", "res.txt"}, .source = kMinimal,
                 .exitCode = 1, .results = "", .console = "Unable to open file res.txt.",
                 .unwritable = {"res.txt"}, .noImage = true});
    c.push_back({.name = "OptionAfterProgramIsResultsName", .args = {"prog.qpb", "-v"}, .source = kMinimal,
                 .results = kOk, .resultsPath = "-v"});
    c.push_back({.name = "CheckOnlyWritesNoImage", .args = {"-n", "prog.qpb", "res.txt"}, .source = kMinimal,
                 .results = kOk, .noImage = true});
    c.push_back({.name = "ListingBesideSource", .args = {"-lout.txt", "dir\\prog.qpb", "res.txt"}, .source = kMinimal,
                 .exitCode = 0, .results = "dir\\prog.qpb -- Compiled OK.\r\n",
                 .files = {{"dir\\out.txt", std::string(52, '-') +
                                                "\r\nTable: Public\r\nInterval: Event\r\nFields:\r\n x\r\n\r\n"},
                           {"dir\\prog.bin", ""}}});
    c.push_back({.name = "ListingNameWithDriveKept", .args = {"-l", "c:\\x.txt", "prog.qpb", "res.txt"},
                 .source = kMinimal, .results = kOk,
                 .files = {{"c:\\x.txt", std::string(52, '-') +
                                             "\r\nTable: Public\r\nInterval: Event\r\nFields:\r\n x\r\n\r\n"}}});
    // A side file that cannot be created: the console says so (each text
    // names the other kind of file), the compile still succeeds.
    c.push_back({.name = "ListingCannotBeCreated",
                 .args = {"-lbad.lst", "prog.qpb", "res.txt"},
                 .source = kMinimal,
                 .results = kOk,
                 .console = "Unable to create listtdf file: bad.lst\r\n" + kOk,
                 .unwritable = {"bad.lst"}});
    c.push_back({.name = "TableDefinitionsCannotBeCreated",
                 .args = {"-zbad.tdf", "prog.qpb", "res.txt"},
                 .source = kMinimal,
                 .results = kOk,
                 .console = "Unable to create list file: bad.tdf\r\n" + kOk,
                 .unwritable = {"bad.tdf"}});
    {
        Bytes tdf = Bytes{1} + tableDefinitions(kPublicX);
        c.push_back({.name = "TableDefinitionFile", .args = {"-zt.tdf", "prog.qpb", "res.txt"},
                     .source = kMinimal, .results = kOk,
                     .files = {{"t.tdf", std::string(tdf.begin(), tdf.end())}}});
    }

    // ---- minimal complete program, byte-exact in both builds
    for (bool lx105c : {false, true}) {
        ImageSpec spec{lx105c ? "LX105c.Std.04" : "LX107.Std.04", minimalCode, minimalPool, kPublicX,
                       1, 0, 0, 1, "prog.qpb", kMinimal};
        c.push_back({.name = lx105c ? "MinimalImageLx105c" : "MinimalImageLx107", .args = std,
                     .source = kMinimal, .results = kOk, .lx105c = lx105c, .image = image(spec)});
    }
    {
        // A program name without a point: its last character becomes one.
        ImageSpec spec{"LX107.Std.04", minimalCode, minimalPool, kPublicX, 1, 0, 0, 1, "pro.", kMinimal};
        c.push_back({.name = "ProgramNameWithoutPoint", .args = {"prog", "res.txt"},
                     .source = "", .results = "prog -- Compiled OK.\r\n",
                     .files = {{"prog", kMinimal}, {"prog.bin", [&] {
                                   Bytes b = image(spec);
                                   return std::string(b.begin(), b.end());
                               }()}}});
    }
    {
        // Arrays and aliases split the Public table's fields.
        std::string src = "Public t(3), v\r\nAlias t(2) = mid\r\nUnits v = m/s\r\nBeginProg\r\nScan(1,Sec)\r\n"
                          "mid = 2\r\nNextScan\r\nEndProg\r\n";
        std::vector<Field> pub = {{"t", 9, 0, 4, 1, 3}, {"mid", 9, 4, 4, 1, 3}, {"t", 9, 8, 4, 1, 3},
                                  {"v", 9, 12, 4, 1, 1}};
        // first index of each split field: 1, 2, 3 (written into the block below)
        Bytes code = W({2, 6, 1, 3, 12, 0, 0, 16});
        Bytes pool = W({35, 0x0000, 0x4000, 35, 0x0000, 0x4000, 48, 0x0300, 39});
        c.push_back({.name = "AliasSplitsPublicField", .args = {"-lpub.lst", "prog.qpb", "res.txt"}, .source = src,
                     .results = kOk, .code = code, .pool = pool,
                     .files = {{"pub.lst", std::string(52, '-') + "\r\nTable: Public\r\nInterval: Event\r\nFields:\r\n"
                                           " t(1)\r\n mid(2)\r\n t(3)\r\n v\tUnits: m/s\r\n\r\n"}}});
    }

    // ---- parse errors
    c.push_back({.name = "UnknownInstruction", .args = std, .source = prog("Frobnicate 3\r\n"), .exitCode = 1,
                 .results = failed("line 5: Unknown instruction Frobnicate 3.")});
    c.push_back({.name = "LineTooLong", .args = std, .source = "Public x\r\n' " + std::string(600, 'c') + "\r\nnope\r\n",
                 .exitCode = 1, .results = failed("line 2: Line exceeds max characters of 512.")});
    c.push_back({.name = "TooManyLines", .args = std, .source = manyLines(4095) + "Public x\r\n", .exitCode = 1,
                 .results = failed("Program exceeds max of 4095 lines.")});
    c.push_back({.name = "MultipleScans", .args = std, .source = prog("Scan(2,Sec)\r\n"), .exitCode = 1,
                 .results = failed("line 5: Multiple Scans declared.")});
    c.push_back({.name = "ConstTooLarge", .args = std, .source = "Const Big = 16777216\r\n" + prog(""),
                 .exitCode = 1, .results = failed("line 1: Maximum CONST is 16777215.")});
    c.push_back({.name = "ConstNamesAndAssignment", .args = std,
                 .source = "Const TRUE = 1\r\nConst B\r\nConst 9c = 1\r\nPublic v\r\nConst v = 2\r\n"
                           "Const w = v + 1\r\n",
                 .exitCode = 1,
                 .results = failed("line 1: TRUE is already in use as a predefined CONST.\r\n"
                                   "line 2: CONST needs assignment.\r\n"
                                   "line 3: Const name 9c illegal, starts with a number.\r\n"
                                   "line 5: v already declared as a variable.\r\n"
                                   "line 6: Variable used in CONST expression.")});
    c.push_back({.name = "ParameterChecks", .args = std,
                 .source = "Public x\r\nBeginProg\r\nScan(x,Sec)\r\nDelay(1.5,Sec,3)\r\nDo Maybe\r\n"
                           "End While\r\nNext For\r\nDim\r\nPublic q = 2\r\nIf\r\nSub\r\n",
                 .exitCode = 1,
                 .results = failed("line 3: Variable illegal in Parameter: x.\r\n"
                                   "line 4: Illegal parameter 1.5 = 1.5; integer evaluation expected.\r\n"
                                   "line 4: Too many parameters:  3.\r\n"
                                   "line 5: Illegal parameter Maybe, expecting constant integer.\r\n"
                                   "line 6: Illegal END or EXIT While.\r\n"
                                   "line 7: Illegal NEXT For.\r\n"
                                   "line 8: Variable not named.\r\n"
                                   "line 9: '=' not allowed in variable declaration.\r\n"
                                   "line 10: Invalid or missing expression.\r\n"
                                   "line 11: Too few parameters in instruction.")});
    c.push_back({.name = "DeclarationChecks", .args = std,
                 .source = "Public x, x\r\nDim 2y\r\nPublic m(2, 3)\r\nAlias q = z\r\nAlias x\r\n"
                           "Units x mm\r\n",
                 .exitCode = 1,
                 .results = failed("line 1: x already declared as a variable.\r\n"
                                   "line 2: Variable name 2y illegal, starts with a number\r\n"
                                   "line 3: Variable m dimension exceeds max of 1.\r\n"
                                   "line 4: q not yet declared so cannot be aliased.\r\n"
                                   "line 5: Need '=' in alias definition: x.\r\n"
                                   "line 6: Need '=' in units definition: x mm.")});
    // An alias with an error is still entered: the later statement reads
    // through it (z stands for q).
    c.push_back({.name = "AliasWithAnErrorIsStillEntered",
                 .args = std,
                 .source = "Public x\r\nAlias q = z\r\nz = 1\r\n",
                 .exitCode = 1,
                 .results = failed("line 2: q not yet declared so cannot be aliased.\r\n"
                                   "line 3: undeclared variable q\r\n"
                                   "line 3: Invalid, or out of place expression: q = 1.")});
    // A For header without TO: its end part is empty, which the expression
    // compiler refuses.
    c.push_back({.name = "ForWithoutTo",
                 .args = std,
                 .source = prog("For a = 1\r\nNext\r\n"),
                 .exitCode = 1,
                 .results = failed("line 5: Invalid, or out of place expression: .")});
    c.push_back({.name = "ExpressionErrors", .args = std,
                 .source = prog("x = a < b < c\r\nx = y(1, 2)\r\nx = (a + 1\r\nx = q + 1\r\n"
                                "x = SIN a\r\nx = a ! b\r\n1 = x\r\nx = 1.2.3\r\n"),
                 .exitCode = 1,
                 .results = failed("line 5: Incomplete expression: x = a < b < c.\r\n"
                                   "line 6: Invalid dimension: x = y(1, 2).\r\n"
                                   "line 7: No Matching, or out of place ) in expression: x = (a + 1.\r\n"
                                   "line 8: undeclared variable q\r\n"
                                   "line 8: Invalid, or out of place expression: x = q + 1.\r\n"
                                   "line 9: Expression expects ( : x = SIN a.\r\n"
                                   "line 10: Invalid symbol in expression: x = a ! b.\r\n"
                                   "line 11: Invalid assignment in expression: 1 = x.\r\n"
                                   "line 12: Invalid . in expression: x = 1.2.3.")});
    c.push_back({.name = "ExpressionLengthLimit", .args = std,
                 .source = prog("x = " + std::string(252, '1') + "\r\nx = " + std::string(251, '1') + "\r\n"),
                 .exitCode = 1, .results = failed("line 5: Expression exceeds max length of 256.")});
    {
        std::string body, expected;
        for (int i = 0; i < 30; ++i) body += "zzzzzzzzzzzzzzzzzzzz\r\n";
        // Ten messages fit the 512-byte text; the eleventh only leaves its separator.
        for (int line = 1; line <= 10; ++line)
            expected += "line " + std::to_string(line) + ": Unknown instruction zzzzzzzzzzzzzzzzzzzz.\r\n";
        c.push_back({.name = "ErrorTextIsBounded", .args = std, .source = body, .exitCode = 1,
                     .results = failed(expected)});
    }

    {
        std::string deep = "x = a";
        for (int i = 0; i < 30; ++i) deep = deep.substr(0, 4) + "a+(" + deep.substr(4) + ")";
        c.push_back({.name = "ExpressionStackDepth", .args = std, .source = prog(deep + "\r\n"), .exitCode = 1,
                     .results = failed("line 5: Expression exceeds stack depth, it must be broken up.")});
    }
    {
        // 28 sums left open, then SIN(1) + 1: a call takes its argument
        // off as it pushes its result, so the stack reaches 30 and no more.
        std::string deep = "x = ";
        for (int i = 0; i < 28; ++i) deep += "1+(";
        deep += "SIN(1)+1" + std::string(28, ')');
        c.push_back(
            {.name = "FunctionCallAtTheStackLimit", .args = std, .source = prog(deep + "\r\n"), .results = kOk});
    }
    c.push_back({.name = "VariableMemoryExceeded", .args = std,
                 .source = "Dim a(200), b(60)\r\nPublic x\r\nBeginProg\r\nScan(1,Sec)\r\nNextScan\r\nEndProg\r\n",
                 .exitCode = 1,
                 .results = failed("Insufficient Memory for variables and output processing, memory exceeded by 7 "
                                   "locations.")});
    c.push_back({.name = "TooManyPublicValues", .args = std,
                 .source = "Public x(129)\r\nBeginProg\r\nScan(1,Sec)\r\nNextScan\r\nEndProg\r\n", .exitCode = 1,
                 .results = failed("Maximim number of public variables 128 exceeded by 1.")});
    {
        // The minimal image is 1625 bytes. Each further "name = 1" adds 6 bytes of code and
        // 12 of pool; each further character of the variable's name adds one byte to the
        // table-definition block. 421 more assignments and a 14-character name give
        // 1625 + 421 * 18 + 13 = 9216 bytes, the largest image the logger accepts.
        auto sized = [](const std::string& name) {
            std::string s = "Public " + name + "\r\nBeginProg\r\nScan(1,Sec)\r\n";
            for (int i = 0; i < 422; ++i) s += name + " = 1\r\n";
            return s + "NextScan\r\nEndProg\r\n";
        };
        c.push_back({.name = "ImageAtSizeLimit", .args = std, .source = sized("abcdefghijklmn"), .results = kOk,
                     .files = {{"prog.bin", ""}}});
        c.push_back({.name = "ImageOverSizeLimit", .args = std, .source = sized("abcdefghijklmno"), .exitCode = 1,
                     .results = failed("Binary image exceeds max size by 1 bytes."), .noImage = true});
    }

    // ---- expression code
    const uint16_t X = 0x0100, A = 0x0101, B = 0x0102, Y = 0x0303;
    auto assign = [](uint16_t at, uint16_t ref) { return W({3, uint16_t(at + 6), ref}); };
    struct Expr { const char* name; std::string body; Bytes pool; };
    const Expr exprs[] = {
        {"AssignConstant", "x = 3\r\n", W({35, 0, 0x4040, 47, X, 39})},
        {"AssignSumAndProduct", "x = a + b * 2\r\n", W({36, A, 36, B, 35, 0, 0x4000, 7, 5, 47, X, 39})},
        {"AssignNegatedPower", "x = -a ^ 2\r\n", W({36, A, 35, 0, 0x4000, 59, 10, 47, X, 39})},
        {"AssignElement", "y(2) = a\r\n", W({35, 0, 0x4000, 36, A, 48, Y, 39})},
        {"AssignFromElement", "x = y(a)\r\n", W({36, A, 46, Y, 47, X, 39})},
        {"AssignFunction", "x = ATN2(a, b) MOD 4\r\n",
         W({36, A, 36, B, 3, 16, 0, 35, 0, 0x4080, 9, 47, X, 39})},
        {"LogAndLnAreOneFunction", "x = LN(a) + LOG(b)\r\n", W({36, A, 3, 7, 0, 36, B, 3, 7, 0, 5, 47, X, 39})},
        {"AssignComparisonValue", "x = a <> b\r\n", W({36, A, 36, B, 17, 47, X, 39})},
        {"NotBindsTighterThanEquals", "x = NOT a = b\r\n", W({36, A, 14, 36, B, 20, 47, X, 39})},
        {"LogicalOperatorsLeftToRight", "x = a > 1 AND b <= 2 OR a >= b\r\n",
         W({36, A, 35, 0, 0x3F80, 15, 36, B, 35, 0, 0x4000, 18, 13, 36, A, 36, B, 16, 11, 47, X, 39})},
        {"HexBinaryAndNamedConstants", "x = &H1F + &B101 - TRUE\r\n",
         W({35, 0, 0x41F8, 35, 0, 0x40A0, 5, 35, 0, 0xBF80, 6, 47, X, 39})},
        {"ConstFoldsPowerRightToLeft", "x = P\r\n", W({35, 0, 0x4400, 47, X, 39})},
        {"ConstFoldsRoundHalfAway", "x = R\r\n", W({35, 0, 0xC040, 47, X, 39})},
        {"ConstFoldsRoundToHundreds", "x = H\r\n", W({35, 0, 0x4496, 47, X, 39})},
        // The first 15-bit random number is 41: 41 / 32768 = 1.01001b * 2^-10.
        {"ConstFoldsFirstRandomNumber", "x = Q\r\n", W({35, 0, 0x3AA4, 47, X, 39})},
    };
    for (const Expr& e : exprs) {
        std::string consts = "Const P = 2^3^2\r\nConst R = ROUND(-2.5, 0)\r\nConst H = ROUND(1234.5, -2)\r\n"
                             "Const Q = RND\r\n";
        c.push_back({.name = e.name, .args = std, .source = consts + prog(e.body), .results = kOk,
                     .code = scanCode(assign(6, 0)), .pool = e.pool});
    }
    // Table fields are set aside until the tables are known, then resolved into the pool.
    c.push_back({.name = "TableFieldsResolved", .args = std,
                 .source = prog("x = Public.a(1,1) + Status.BattVoltage(1,2)\r\n"), .results = kOk,
                 .code = scanCode(assign(6, 0)),
                 .pool = W({35, 0, 0x3F80, 35, 0, 0x3F80, 57, 0xFFFF, 1, 35, 0, 0x3F80, 35, 0, 0x4000, 57, 0xFFFE,
                            22, 5, 47, X, 39})});
    c.push_back({.name = "TableFieldNotFound", .args = std, .source = prog("x = Public.q(1,1)\r\n"), .exitCode = 1,
                 .results = failed("line 5: Could not find Public.q(1).")});
    // Comparisons as conditions: the If's condition is compiled in value mode.
    c.push_back({.name = "IfComparison", .args = std, .source = prog("If a >= 1.5 Then\r\nEndIf\r\n"),
                 .results = kOk,
                 .code = scanCode(W({30, 16, 0, 0, 20}) + W({24, 20})),
                 .pool = W({36, A, 35, 0, 0x3FC0, 16, 39})});
    c.push_back({.name = "CaseList", .args = std,
                 .source = prog("Select Case a\r\nCase 1, 4 TO 6, IS > 9\r\nx = 1\r\nCase Else\r\nEndSelect\r\n"),
                 .results = kOk,
                 .code = scanCode(W({30, 16, 0, 1, 20}) + W({64, 58}) + W({29, 32, 4, 0, 1, 42}) +
                                  assign(32, 42) + W({64, 58}) + W({29, 54, 0, 0, 2, 58}) + W({24, 58})),
                 .pool = W({49, A}) + W({35, 0, 0x3F80, 58, 35, 0, 0x4080, 35, 0, 0x40C0, 45, 11, 44, 35, 0,
                                         0x4110, 15, 11, 39}) +
                         W({35, 0, 0x3F80, 47, X, 39})});

    // ---- program structure
    c.push_back({.name = "IfElseIfElse", .args = std,
                 .source = prog("If a > 1 Then\r\nx = 1\r\nElseIf a > 0 Then\r\nx = 2\r\nElse\r\nx = 3\r\nEndIf\r\n"),
                 .results = kOk,
                 .code = scanCode(W({30, 16, 0, 0, 26}) + assign(16, 14) + W({64, 70}) + W({29, 38, 26, 0, 0, 48}) +
                                  assign(38, 40) + W({64, 70}) + W({29, 60, 0, 0, 2, 70}) + assign(60, 52) +
                                  W({24, 70})),
                 .pool = W({36, A, 35, 0, 0x3F80, 15, 39}) + W({35, 0, 0x3F80, 47, X, 39}) +
                         W({36, A, 35, 0, 0, 15, 39}) + W({35, 0, 0x4000, 47, X, 39}) +
                         W({35, 0, 0x4040, 47, X, 39})});
    c.push_back({.name = "SingleLineIfElse", .args = std,
                 .source = prog("If a THEN x = 1 ELSE x = 2 : b = 3\r\n"),
                 .results = kOk,
                 .code = scanCode(W({30, 16, 0, 0, 26}) + assign(16, 4) + W({64, 48}) + W({29, 38, 0, 0, 2, 48}) +
                                  assign(38, 16) + W({24, 48}) + assign(48, 28)),
                 .pool = W({49, A}) + W({35, 0, 0x3F80, 47, X, 39}) + W({35, 0, 0x4000, 47, X, 39}) +
                         W({35, 0, 0x4040, 47, B, 39})});
    c.push_back({.name = "DoLoopWhile", .args = std, .source = prog("Do\r\nx = x + 1\r\nLoop While x < 5\r\n"),
                 .results = kOk,
                 .code = scanCode(W({28, 18, 0x8000, 18, 18, 32}) + assign(18, 0) + W({27, 32, 10, 1})),
                 .pool = W({36, X, 35, 0, 0x3F80, 5, 47, X, 39}) + W({36, X, 35, 0, 0x40A0, 19, 39})});
    c.push_back({.name = "WhileWendAndExitDo", .args = std, .source = prog("While a\r\nExitDo\r\nWend\r\n"),
                 .results = kOk,
                 .code = scanCode(W({28, 18, 1, 0, 6, 32}) + W({25, 24, 10}) + W({27, 32, 10, 0x8000})),
                 .pool = W({49, A})});
    c.push_back({.name = "ForNextWithExit", .args = std,
                 .source = prog("For a = 1 To 3\r\nx = x + a\r\nExit For\r\nNext a\r\n"),
                 .results = kOk,
                 .code = scanCode(W({32, 22, 4, 0, 0, 10, 22, 40}) + assign(22, 16) + W({26, 34, 12}) +
                                  W({31, 40, 12})),
                 .pool = W({49, A}) + W({40, 0, 0x3F80}) + W({40, 0, 0x4040}) +
                         W({36, X, 36, A, 5, 47, X, 39})});
    c.push_back({.name = "ForWithStep", .args = std, .source = prog("FOR a = 10 TO 1 STEP -1\r\nNEXT\r\n"),
                 .results = kOk,
                 .code = scanCode(W({32, 22, 4, 0, 16, 10, 22, 28}) + W({31, 28, 12})),
                 .pool = W({49, A}) + W({40, 0, 0x4120}) + W({40, 0, 0x3F80}) + W({35, 0, 0x3F80, 10, 39})});
    {
        // Program start and scan offset both lie after the subroutine (offset 18).
        std::string src = "Public x\r\nSub Tick\r\nx = x + 1\r\nExitSub\r\nEndSub\r\nBeginProg\r\nScan(1,Sec)\r\n"
                          "Tick\r\nCall tick\r\nNextScan\r\nEndProg\r\n";
        Bytes code = W({41, 4}) + assign(4, 0) + W({43, 14}) + W({42, 18}) + W({2, 24, 1}) + W({40, 4, 30}) +
                     W({40, 4, 36}) + W({0, 40});
        Bytes pool = W({36, X, 35, 0, 0x3F80, 5, 47, X, 39});
        ImageSpec spec{"LX105c.Std.04", code, pool, kPublicX, 1, 18, 18, 1, "prog.qpb", src};
        c.push_back({.name = "SubAndCall", .args = std, .source = src, .results = kOk, .lx105c = true,
                     .image = image(spec)});
    }
    c.push_back({.name = "InterruptSequenceWithLoop", .args = std,
                 .source = "Public x\r\nBeginProg\r\nScan(1,Sec)\r\nx = 1\r\nNextScan\r\nInterruptSequence\r\n"
                           "Do\r\nx = 2\r\nLoop\r\nEndProg\r\n",
                 .results = kOk,
                 .code = W({2, 6, 1}) + assign(6, 0) + W({0, 16}) + W({59, 20}) + W({28, 32, 0x8000, 0, 32, 46}) +
                         assign(32, 12) + W({27, 46, 24, 0x8000}),
                 .pool = W({35, 0, 0x3F80, 47, X, 39}) + W({35, 0, 0x4000, 47, X, 39})});
    c.push_back({.name = "InterruptSequenceRunsOnce", .args = std,
                 .source = "Public x\r\nBeginProg\r\nScan(1,Sec)\r\nNextScan\r\nInterruptSequence\r\nx = 2\r\n"
                           "EndProg\r\n",
                 .results = kOk + "Warning: Interrupt Sequence will only run once, use do loop."});
    c.push_back({.name = "ScanUnitsMinutes", .args = std,
                 .source = "Public x\r\nBeginProg\r\nScan(1,min)\r\nNextScan\r\nEndProg\r\n", .results = kOk,
                 .code = W({2, 6, 60}) + W({0, 10})});

    // ---- bracketing and structure messages
    struct Msg { const char* name; std::string source; std::string errors; };
    const Msg msgs[] = {
        {"ScanWithoutNextScan", "Public x\r\nBeginProg\r\nScan(1,Sec)\r\nx = 1\r\nEndProg\r\n",
         "line 5: Scan without NextScan."},
        {"NoBeginProgAndNoScan", "Public x\r\n", "line 1: No BeginProg in Program.\r\n"
                                                 "line 1: Program must have a Scan ... NextScan."},
        {"NoPublicVariable", "Dim x\r\nBeginProg\r\nScan(1,Sec)\r\nNextScan\r\nEndProg\r\n",
         "Must have at least public variable defined"},
        {"NextWithoutFor", prog("Next a\r\n"),
         "line 5: FOR NEXT statement illegally has SCAN without NEXT SCAN.\r\nline 5: NEXT without FOR."},
        {"ForBracketingScan", prog("For a = 1 To 2\r\n"), "line 6: FOR loop bracketing Scan..NextScan."},
        {"DoBracketingScan", prog("Do\r\n"), "line 6: DO or While bracketing Scan..NextScan."},
        {"IfBracketingScan", prog("If a Then\r\n"), "line 6: IF or SELECT bracketing Scan..NextScan."},
        {"DuplicateElse", prog("If a Then\r\nElse\r\nElse\r\nEndIf\r\n"), "line 7: If statement with duplicate Else."},
        {"ElseWithoutIf", prog("Else\r\n"), "line 5: Else with no If."},
        {"CaseElseWithoutSelect", prog("Case Else\r\n"), "line 5: Else with no If."},
        {"ElseIfWithoutIf", prog("ElseIf a Then\r\n"), "line 5: Case with no Select."},
        {"EndIfWithoutIf", prog("End If\r\n"), "line 5: END IF without IF or END SELECT without SELECT."},
        {"SelectNeedsCase", prog("Select a\r\n"), "line 5: Use Select Case."},
        {"ExitDoOutsideLoop", prog("Exit Do\r\n"), "line 5: Exit Do without DO."},
        {"ExitForOutsideLoop", prog("ExitFor\r\n"), "line 5: Exit For without FOR."},
        {"LoopWithoutDo", prog("Loop\r\n"),
         "line 5: LOOP statement illegally has SCAN without NEXT SCAN.\r\nline 5: LOOP without DO."},
        {"ConditionAtDoAndLoop", prog("Do While a\r\nLoop Until b\r\n"),
         "line 6: Do ... Loop with condition at Do and Loop."},
        {"EndAloneAndEndProg", prog("End\r\nEnd PROG\r\nExit\r\n"), "line 5: END ???\r\nline 6: END ???\r\nline 7: EXIT ???"},
        {"SubAfterBeginProg", "Public x\r\nBeginProg\r\nSub Late\r\nEndSub\r\nScan(1,Sec)\r\nNextScan\r\nEndProg\r\n",
         "line 3: Sub must be declared before BeginProg."},
        {"NestedSub", "Public x\r\nSub A\r\nSub B\r\nEndSub\r\nEndSub\r\n",
         "line 3: Sub declared within another Sub.\r\nline 4: EndSub without Sub or nested subs."},
        {"CallOfUnknownSub", prog("Call Nowhere\r\n"), "line 5: Could not find function name Nowhere."},
        {"ScanInsideInterruptSequence", "Public x\r\nBeginProg\r\nInterruptSequence\r\nScan(1,Sec)\r\n",
         "line 4: Instruction can not be used within the InterruptSequence section."},
        {"AssignmentOutsideProgram", "Public x\r\nx = 1\r\n", "line 2: Expression used outside of BeginProg..EndProg."},
        {"UsedAfterNextScan", "Public x\r\nBeginProg\r\nScan(1,Sec)\r\nNextScan\r\nx = 1\r\nEndProg\r\n",
         "line 5: Expression used after NextScan."},
        {"ScanIntervalTooLarge", "Public x\r\nBeginProg\r\nScan(2,day)\r\nNextScan\r\nEndProg\r\n",
         "line 3: Scan interval of 172800 seconds is outside 0 to 65535."},
        {"ScanInMilliseconds", "Public x\r\nBeginProg\r\nScan(5,msec)\r\nNextScan\r\nEndProg\r\n",
         "line 3: Units of msec not supported."},
        {"TableStatementsChecked", "Public x\r\nDataTable(Status, 1, 10)\r\nDataInterval(0, 10, sec)\r\nEndTable\r\n",
         "line 2: Duplicate table name Status.\r\n"
         "line 3: DataTable interval 10 too short, must be at least one minute.\r\n"
         "line 4: Table T$1 declared with no output fields."},
        {"TableOutsideDeclaration", "Public x\r\nDataInterval(0, 1, min)\r\nEndTable\r\n",
         "line 2: DataInterval must be used inside a table declaration.\r\nline 3: EndTable without DataTable."},
    };
    for (const Msg& m : msgs)
        c.push_back({.name = m.name, .args = std, .source = m.source, .exitCode = 1, .results = failed(m.errors),
                     .noImage = true});
    c.push_back({.name = "ForAroundScanIsAccepted", .args = std,
                 .source = "Public a\r\nBeginProg\r\nFor a = 1 To 2\r\nScan(1,Sec)\r\nNext a\r\nNextScan\r\n"
                           "EndProg\r\n",
                 .results = kOk});

    return c;
}

// ---- instruction families: each case compiles prog(body) (body from line 5)
// or its own source and gives the expected records or messages.

// A record of `size` zero bytes with `parts` laid over it at their offsets.
Bytes rec(std::size_t size, std::initializer_list<std::pair<std::size_t, Bytes>> parts) {
    Bytes b(size, 0);
    for (const auto& [at, bytes] : parts) std::copy(bytes.begin(), bytes.end(), b.begin() + std::ptrdiff_t(at));
    return b;
}
Bytes txt(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes B(std::initializer_list<uint8_t> bytes) { return Bytes(bytes); }
std::string lines(int first, std::initializer_list<const char*> msgs) {
    std::string out;
    for (const char* m : msgs) out += (out.empty() ? "" : "\r\n") + ("line " + std::to_string(first) + ": ") + m;
    return out;
}
std::string withScan(const std::string& decl, const std::string& body) {
    return decl + "BeginProg\r\nScan(1,Sec)\r\n" + body + "NextScan\r\nEndProg\r\n";
}

// Pool of the prog() variables: x 0x0100, a 0x0101, b 0x0102, y 0x0303.
std::vector<Golden> measurementCases() {
    const std::vector<std::string> std = {"prog.qpb", "res.txt"};
    std::vector<Golden> c;
    // pool: y 0, 1.5 at 4, a at 10
    c.push_back({.name = "VoltSeFitsSix", .args = std, .source = prog("VoltSe(y(), 3, 3, 1.5, a)\r\n"),
                 .results = kOk, .code = scanCode(W({5, 22, 0x0200, 0, 10, 4, 3, 0}))});
    c.push_back({.name = "InstructionNameInLowerCase",
                 .args = std,
                 .source = prog("voltse(y(), 3, 3, 1.5, a)\r\n"),
                 .results = kOk,
                 .code = scanCode(W({5, 22, 0x0200, 0, 10, 4, 3, 0}))});
    c.push_back({.name = "VoltSeBoundary", .args = std, .source = prog("VoltSe(y(), 5, 2, 1, 0)\r\n"), .exitCode = 1,
                 .results = failed(lines(5, {"Reps too large for Destination variable.",
                                             "Reps 5 plus channel 2 is outside of measurement boundry"}))});
    c.push_back({.name = "VoltSeChannel", .args = std, .source = prog("VoltSe(x, 1, 7, 1, 0)\r\n"), .exitCode = 1,
                 .results = failed(lines(5, {"Invalid Channel 7, must be 1..6.",
                                             "Reps 1 plus channel 7 is outside of measurement boundry"}))});
    // pool: x 0, 1 at 4, 0 at 10; delay 65000 stored less 400
    c.push_back({.name = "ExDelSE", .args = std, .source = prog("ExDelSE(x, 1, 1, 2, mv5000, 65000, 1, 0)\r\n"),
                 .results = kOk, .code = scanCode(W({6, 26, 0, 0x0105, 0, 10, 4, 64600, 0x0001, 0}))});
    c.push_back({.name = "ExDelSEDelayTooSmall", .args = std, .source = prog("ExDelSE(x, 1, 1, 1, 2500, 400, 1, 0)\r\n"),
                 .exitCode = 1, .results = failed(lines(5, {"Delay 400 too small, must be at least 500uSec."}))});
    c.push_back({.name = "ExDelSEDelayTooLarge", .args = std,
                 .source = prog("ExDelSE(x, 1, 1, 3, 1000, 70000, 1, 0)\r\n"), .exitCode = 1,
                 .results = failed(lines(5, {"Invalid Excitation channel 3, must be 1 or 2.",
                                             "Invalid Excitation voltage 1000, must be 2500 or 5000.",
                                             "Delay 70000 too large, must be less than 65000uSec."}))});
    c.push_back({.name = "ThermSX301NoBoundary", .args = std, .source = prog("ThermSX301(x, 1, 6, 1, 1, 0)\r\n"),
                 .results = kOk, .code = scanCode(W({6, 26, 0x0500, 0x0002, 0, 10, 4, 6000, 0x0101, 0}))});
    c.push_back({.name = "ExciteV", .args = std, .source = prog("ExciteV(2, 5000)\r\nExciteV(1, mv2500)\r\n"),
                 .results = kOk, .code = scanCode(W({12, 12, 0x0105, 12, 18, 0x0002}))});
    c.push_back({.name = "ExciteVRefused", .args = std, .source = prog("ExciteV(3, 0)\r\nExciteV(1, 100)\r\n"),
                 .exitCode = 1,
                 .results = failed(lines(5, {"Incorrect Excitation channel 3 must be 1 or 2."}) + "\r\n" +
                                   lines(6, {"Incorrect excitation voltage level 100 must be 0, 2500 or 5000."}))});
    // pool: x 0, 1 at 4, 0 at 10, a 16, 1 at 20, 0 at 26; one location reserved each
    c.push_back({.name = "PulsecountOptionWord", .args = std,
                 .source = prog("Pulsecount(x, 1, 0, 0, 1, 0)\r\nPulsecount(a, 6, 2, 1, 1, 0)\r\n"), .results = kOk,
                 .code = scanCode(W({10, 20, 0x0001, 0, 10, 4, 253, 10, 34, 0x2106, 16, 26, 20, 252})),
                 .header = {{22, 252}, {38, 0x004C}}});
    // pool: x 0, 1 at 4, 0 at 10
    c.push_back({.name = "PeriodAvg", .args = std, .source = prog("PeriodAvg(x, 2, 7, 10, 100, 2, 1, 0)\r\n"),
                 .results = kOk, .code = scanCode(W({9, 24, 0, 4, 10, 10, 100, 0x8000, 0x0702})),
                 .header = {{38, 0x8000}}});
    c.push_back({.name = "PeriodAvgRefused", .args = std, .source = prog("PeriodAvg(x, 5, 0, 65001, 0, 9, 1, 0)\r\n"),
                 .exitCode = 1,
                 .results = failed(lines(5, {"Invalid channel 5, must be 1..4.",
                                             "Max number of cycles for PeriodAvg is 65000.",
                                             "Time out must be greater than zero."}))});
    c.push_back({.name = "PulsecountChannels", .args = std,
                 .source = prog("Pulsecount(x, 0, 2, 0, 1, 0)\r\nPulsecount(x, 3, 0, 2, 1, 0)\r\n"), .exitCode = 1,
                 .results = failed(lines(5, {"Channel 0 cannot be used for Switch Closure."}) + "\r\n" +
                                   lines(6, {"Invalid Channel 3, must be 0..2, or 6.",
                                             "Invalid POption 2, POption must be 0 or 1."}))});
    c.push_back({.name = "PulsecountInBlockWarns", .args = std,
                 .source = prog("If a > 1 Then\r\nPulsecount(x, 1, 0, 0, 1, 0)\r\nEndIf\r\n"),
                 .results = kOk + "Warning: PulseCount will not work within WHILE or FOR loop."});
    c.push_back({.name = "Ports", .args = std,
                 .source = prog("PortSet(2, a)\r\nPortGet(x, 1)\r\nAnalogPortGet(x, 6)\r\nAnalogPortSet(6, b)\r\n"),
                 .results = kOk,
                 // pool: a 0, x 4, x 8, b 12
                 .code = scanCode(W({21, 14, 0, 0x8000, 20, 22, 1, 4, 36, 30, 256, 8, 37, 38, 8192, 12}))});
    c.push_back({.name = "PortsRefused", .args = std,
                 .source = prog("PortSet(3, a)\r\nPortGet(x, 0)\r\nAnalogPortGet(x, 7)\r\nAnalogPortSet(0, b)\r\n"),
                 .exitCode = 1,
                 .results = failed(lines(5, {"Incorrect Control Port Channel in SetPort() 3."}) + "\r\n" +
                                   lines(6, {"Incorrect Control Port Channel in GetPort() 0."}) + "\r\n" +
                                   lines(7, {"Incorrect Analog Channel in AnalogPortGet() 7."}) + "\r\n" +
                                   lines(8, {"Incorrect Analog Channel in AnalogPortSet() 0."}))});
    c.push_back({.name = "DelayUnits", .args = std, .source = prog("Delay(150, msec)\r\nDelay(150, sec)\r\nDelay(1, 3)\r\n"),
                 .exitCode = 1,
                 .results = failed(lines(6, {"Delay cannot be greater than 100 seconds: value entered=150."}) + "\r\n" +
                                   lines(7, {"Invalid units in Delay function=3."}))});
    // pool: x 0, y 4, 1 at 8, x 14, 2 at 18, 3 at 24
    c.push_back({.name = "ClockAndSimpleRecords", .args = std,
                 .source = prog("RealTime(x)\r\nRealTime(y(), 8)\r\nScanLEDOff\r\nClockSet(1)\r\nPanelTemp(x)\r\n"
                                "Ticker250ms(2)\r\nRandomize(3)\r\n"),
                 .results = kOk,
                 .code = scanCode(W({45, 14, 0, 0, 45, 22, 4, 8, 13, 26, 46, 32, 8, 7, 38, 14, 52, 44, 18, 35, 50,
                                     24}))});
    c.push_back({.name = "RealTimeElement", .args = std, .source = prog("RealTime(y(), 9)\r\n"), .exitCode = 1,
                 .results = failed(lines(5, {"Invalid element requested from realtime (must be < 9)."}))});
    // pool: x 0, y 4, a 8, b 12
    c.push_back({.name = "SpatialAndRectPolar", .args = std,
                 .source = prog("AvgSpa(x, 3, y())\r\nRectPolar(a, b)\r\n"), .results = kOk,
                 // AvgSpa: source, (unset), dest, 3 values, 1 result, kind 2; RectPolar: ref b, ref a
                 .code = scanCode(W({34, 22, 4, 0, 0, 3, 1, 2, 44, 30, 12, 8}))});
    c.push_back({.name = "MaxSpaScalarDest", .args = std, .source = prog("MaxSpa(x, 3, y())\r\n"), .exitCode = 1,
                 .results = failed(lines(5, {"MaxSpa requires a dest array with at least 2 elements."}))});
    return c;
}

std::vector<Golden> communicationCases() {
    const std::vector<std::string> std = {"prog.qpb", "res.txt"};
    std::vector<Golden> c;
    // pool: 9600 at 0 (the port is evaluated, not stored), x at 6
    c.push_back({.name = "PrintControlPort", .args = std, .source = prog("Print(C1, 9600, \"ab\"; x)\r\n"),
                 .results = kOk,
                 .code = scanCode(rec(130, {{0, W({33, 136, 0, 6})}, {14, W({2, 9600})}, {18, txt("ab")},
                                            {118, B({1, 0})}, {123, B({59, 0})}, {128, B({2, 0})}}))});
    c.push_back({.name = "PrintCharacterAndLongestText", .args = std,
                 .source = prog("Print(2, 9600, CHR$(13), \"1234567890123456789\")\r\n"), .results = kOk,
                 .code = scanCode(rec(130, {{0, W({33, 136})}, {14, W({2, 9600})}, {18, B({13})},
                                            {38, txt("1234567890123456789")}, {118, B({2, 1})}, {123, B({44, 0})},
                                            {128, B({1, 0})}}))});
    // The item reads as CHR$(number) as far as the closing parenthesis
    // matches; a blank before it does not make it an expression.
    c.push_back(
        {.name = "PrintCharacterWithBlankBeforeParenthesis",
         .args = std,
         .source = prog("Print(2, 9600, CHR$(13 ))\r\n"),
         .results = kOk,
         .code = scanCode(rec(
             130,
             {{0, W({33, 136})}, {14, W({1, 9600})}, {18, B({13})}, {118, B({2})}, {123, B({0})}, {128, B({1, 0})}}))});
    c.push_back({.name = "PrintRfBaud", .args = std, .source = prog("Print(1, 1200, x)\r\n"), .exitCode = 1,
                 .results = failed(lines(5, {"RF port must use baud rate of 9600."}))});
    c.push_back({.name = "PrintWithoutPort", .args = std, .source = prog("Print(\"a\", \"b\")\r\n"), .exitCode = 1,
                 .results = failed(lines(5, {"Invalid Port.", "Invalid Port."}))});
    // The ")" that closes the list ends it with the item: no check follows.
    c.push_back({.name = "PrintItemClosingTheListEndsIt",
                 .args = std,
                 .source = prog("Print(\"a\", x)\r\n"),
                 .exitCode = 1,
                 .results = failed(lines(5, {"Invalid Port.", "Invalid Port 0."}))});
    c.push_back({.name = "PrintTooMany", .args = std, .source = prog("Print(2, 9600, 1, 2, 3, 4, 5, 6)\r\n"),
                 .exitCode = 1, .results = failed(lines(5, {"Too many parameters in Print(), max is 5."}))});
    c.push_back({.name = "PrintLongText", .args = std, .source = prog("Print(2, 9600, \"12345678901234567890\")\r\n"),
                 .exitCode = 1,
                 .results = failed(lines(5, {"Print string 12345678901234567890 is too long, max is 19."}))});
    // pool: x 0, y 4, a 8; the request packet is big-endian
    c.push_back({.name = "GetValuePacket", .args = std, .source = prog("GetValue(x, y(), a, Temp, 1, 5, 7, 3)\r\n"),
                 .results = kOk,
                 .code = scanCode(rec(62, {{0, W({49, 68, 0, 8, 0x0303, 5, 7})},
                                           {14, B({0xA0, 7, 0, 7, 0x10, 5, 0, 5, 26, 1, 0, 3}) + txt("Public") +
                                                    B({0, 9}) + txt("Temp")},
                                           {60, B({25, 0})}}))});
    c.push_back({.name = "SetValuePacket", .args = std, .source = prog("SetValue(x, y(), a, Temp, 2, 5, 7, 3)\r\n"),
                 .results = kOk,
                 .code = scanCode(rec(64, {{0, W({48, 70, 5, 7})},
                                           {8, B({0xA0, 7, 0, 7, 0x10, 5, 0, 5, 27, 1, 0, 3}) + txt("Public") +
                                                   B({0, 9}) + txt("Temp")},
                                           {54, W({0, 8, 0x0303, 25})}, {62, B({1})}}))});
    // pool: x 0, y 4, y(2) 8 (10 bytes), x 18, a 22
    c.push_back({.name = "SendGetDataAndInfo", .args = std,
                 .source = prog("SendGetData(x, y(), y(2), 2, 5, 7, 9)\r\nReadSendGetInfo(x, 2)\r\nRFPortTest(a)\r\n"),
                 .results = kOk,
                 .code = scanCode(W({38, 36, 0, 0x0303, 0x0204, 0xB007, 0, 0x1005, 0, 0x2200, 9, 0, 3, 2, 0x0001}) +
                                  W({47, 44, 18, 1}) + W({51, 50, 22}))});
    c.push_back({.name = "SetValueRefused", .args = std,
                 .source = prog("SetValue(x, y(), a, Temp, 3, 0, 4095, 3)\r\nGetValue(x, y(), a, ABCDEFGHIJKLMNOPQ, 1, 5, 7, 3)\r\n"),
                 .exitCode = 1,
                 .results = failed(lines(5, {"Invalid Port 3 must be either 1-RF or 2-RS232.",
                                             "Invalid host address 0 must greater than zero or less than 4095.",
                                             "Invalid repeater address 4095 must be (0 < address < 4095)."}) +
                                   "\r\n" + lines(6, {"Invalid FieldName string. The Max characters is 16 & Min is 1)."}))});
    c.push_back({.name = "SendGetDataTooMany", .args = std,
                 .source = withScan("Public x\r\nDim g(18)\r\n", "SendGetData(x, g(), x, 1, 5, 7, 0)\r\n"), .exitCode = 1,
                 .results = failed(lines(5, {"The LX105f cannot get 18 number of variables, must be <= 17."}))});
    c.push_back({.name = "SendDataToPublic", .args = std, .source = prog("SendData(2, -1, 12, Public)\r\n"),
                 .results = kOk,
                 .code = scanCode(rec(26, {{0, W({62, 32, 12, 12, 1})},
                                           {10, B({0x80, 12, 0x20, 12, 0x10, 12, 0, 12, 0x14, 0x01})},
                                           {25, B({1})}}))});
    c.push_back({.name = "SendDataUnknownTable", .args = std, .source = prog("SendData(1, 3, 12, Nope)\r\n"),
                 .exitCode = 1, .results = failed(lines(5, {"Table Nope, not found"}))});
    // pool: 6 at 0, a at 6; RfPwrMode follows 14 writable bytes, SkipScan 34
    c.push_back({.name = "SetStatus", .args = std, .source = prog("SetStatus(RfPwrMode, 6)\r\nSetStatus(SkipScan, a)\r\n"),
                 .results = kOk,
                 .code = scanCode(rec(16, {{0, W({50, 22})}, {6, B({11, 14})}, {8, txt("NO_RF")}}) +
                                  W({50, 38, 6, uint16_t(21 | (34 << 8)), 0, 0, 0, 0}))});
    c.push_back({.name = "SetStatusRefused", .args = std,
                 .source = prog("SetStatus(RfPwrMode, 8)\r\nSetStatus(OSversion, 1)\r\nSetStatus(Nope, 1)\r\n"),
                 .exitCode = 1,
                 .results = failed(lines(5, {"Invalid setting for RfPwrMode."}) + "\r\n" +
                                   lines(6, {"Field OSversion cannot be written to."}) + "\r\n" +
                                   lines(7, {"Field Nope not found in status table."}))});
    // pool: x 0, a 4, y 8, b 12, 0 at 16; 76-byte buffer reserves 25 locations
    c.push_back({.name = "ModBusMasterDataType", .args = std,
                 .source = prog("ModBusMaster(x, 2, 9600, a, 103, y(), b, 0, 1, 100)\r\n"), .results = kOk,
                 .code = scanCode(W({63, 34, 8, 0, 4, 1, 3, 9600, 12, 16, 100, 76, 0x01E5, 0x0001})),
                 .header = {{22, 229}}});
    c.push_back({.name = "ModBusMasterNegativeFunction", .args = std,
                 .source = prog("ModBusMaster(x, 2, 9600, a, -3, y(), b, 0, 1, 100)\r\n"), .results = kOk,
                 .code = scanCode(W({63, 34, 8, 0, 4, 1, 3, 9600, 12, 16, 100, 76, 0x01E5, 0x0100}))});
    // pool: a 0, y 4, b 8; buffer 4 * 3 + 12
    c.push_back({.name = "ModBusSlave", .args = std, .source = prog("ModBusSlave(3, 1200, a, y(), b, 1, 7)\r\n"),
                 .results = kOk, .code = scanCode(W({63, 34, 4, 8, 0, 2, 0, 1200, 7, 0, 0, 24, 242, 0x0100}))});
    // Function 0 makes the master a slave of its own parameters, one place
    // later: the function word (0) is the ModBus variable, y() the boolean
    // variable, b the flag and the last-but-one value the slave's parameter 7.
    // pool: x 0, a 4, y 8
    c.push_back({.name = "ModBusMasterFunctionZeroIsASlave",
                 .args = std,
                 .source = prog("ModBusMaster(x, 3, 9600, a, 0, y(), b, 0, 1, 100)\r\n"),
                 .results = kOk,
                 .code = scanCode(W({63, 34, 0, 8, 4, 2, 0, 9600, 16, 0, 0, 16, 0x00F4, 0x0100}))});
    c.push_back({.name = "ModBusTwoSlavesOnePort", .args = std,
                 .source = prog("ModBusSlave(2, 9600, a, y(), 0)\r\nModBusSlave(2, 9600, a, y(), 0)\r\n"), .exitCode = 1,
                 .results = failed(lines(6, {"Only one ModBusSlave() instruction can be used for this COM port"}))});
    c.push_back({.name = "ModBusMasterAfterSlave", .args = std,
                 .source = prog("ModBusSlave(2, 9600, a, y(), 0)\r\nModBusMaster(x, 1, 9600, a, 3, y(), b, 0, 1, 100)\r\n"),
                 .exitCode = 1,
                 .results = failed(lines(6, {"Can't use both Slave and Master instructions in one program"}))});
    // pool: y 0, 1 at 4, 0 at 10
    c.push_back({.name = "Sdi12Command", .args = std, .source = prog("SDI12Recorder(y(), \"0M!\", 1, 0)\r\n"),
                 .results = kOk, .code = scanCode(rec(26, {{0, W({14, 32, 0, 4, 10, 0})}, {12, txt("0M!")}}))});
    c.push_back({.name = "Sdi12CommandNamesVariable", .args = std, .source = prog("SDI12Recorder(y(), \"0R%2b%!\", 1, 0)\r\n"),
                 .results = kOk, .code = scanCode(rec(26, {{0, W({14, 32, 0, 4, 10, 2})}, {12, txt("0R%%!")}}))});
    c.push_back({.name = "Sdi12CommandUnknownVariable", .args = std,
                 .source = prog("SDI12Recorder(y(), \"0R%1zz%!\", 1, 0)\r\n"), .exitCode = 1,
                 .results = failed(lines(5, {"Could not find variable zz."}))});
    c.push_back({.name = "Sdi12CommandCountTooLong",
                 .args = std,
                 .source = prog("SDI12Recorder(y(), \"0R%1000b%!\", 1, 0)\r\n"),
                 .exitCode = 1,
                 .results = failed(lines(5, {"SDI12 command string too long, (max is 11)"}))});
    // pool: a 0, y 4; the response copies the set-up's fields and reserved locations
    c.push_back({.name = "Sdi12Sensor", .args = std,
                 .source = prog("SDI12SensorSetup(2, 1, a, 10)\r\nSDI12SensorResponse(y())\r\n"), .results = kOk,
                 .code = scanCode(W({60, 24, 0, 0, 10, 0x0002, 0xF5FB, 0, 0, 61, 42, 0, 4, 10, 0x0002, 0xF5FB, 0, 0})),
                 .header = {{22, 245}}});
    c.push_back({.name = "Sdi12ResponseWithoutSetup", .args = std, .source = prog("SDI12SensorResponse(y())\r\n"),
                 .exitCode = 1, .results = failed(lines(5, {"SDI12SensorReponse must be preceeded by SDI12Setup."}))});
    c.push_back({.name = "SerialInputDefaults", .args = std, .source = prog("SerialInput(y(), 3, 0, \"ab\", 2)\r\n"),
                 .results = kOk,
                 .code = scanCode(rec(48, {{0, W({57, 54, 0, 3, 9600})}, {10, txt("ab")}, {43, B({245, 1, 241})}}))});
    c.push_back({.name = "SerialInputRefused", .args = std,
                 .source = prog("SerialInput(y(), 3, 0, ab, 3)\r\nSerialInput(y(), 3, 0, ab)\r\nSerialInput(y(), 3, 0, ab)\r\n"),
                 .exitCode = 1,
                 .results = failed(lines(5, {"Invalid Port"}) + "\r\n" + lines(6, {"Only one SerialInput can be defined."}))});
    c.push_back({.name = "LoggerIdentifyEscapes", .args = std, .source = prog("LoggerIdentify(ab, \"xy\\r\\n\")\r\n"),
                 .results = kOk, .code = scanCode(rec(50, {{0, W({58, 56})}, {4, txt("ab")}, {10, txt("xy\r\n")}}))});
    c.push_back({.name = "LoggerIdentifyTrailingBackslash", .args = std, .source = prog("LoggerIdentify(ab, \"xy\\\")\r\n"),
                 .results = kOk, .code = scanCode(rec(50, {{0, W({58, 56})}, {4, txt("ab")}, {10, txt("xy")}}))});
    c.push_back({.name = "LoggerIdentifyRefused", .args = std,
                 .source = prog("LoggerIdentify(abcde, x)\r\n"), .exitCode = 1,
                 .results = failed(lines(5, {"Input identify filter string abcde too long, limit to 4 characters"}))});
    return c;
}

std::string dashes() { return std::string(52, '-') + "\r\n"; }

std::vector<Golden> outputCases() {
    const std::vector<std::string> std = {"prog.qpb", "res.txt"};
    std::vector<Golden> c;
    // pool: trigger 1 at 0, disables 0 at 6, 12, 18; sources y at 24, 28, 32, 36 (compiled in pass 2).
    // Reserved: Average 1 + 3, StdDev 1 + 9, Maximum with time 1 + 6, Sample none.
    c.push_back({.name = "RunningValuesReserve", .args = std,
                 .source = withScan("Public x, a, b\r\nDim y(3)\r\nDataTable(T, 1, 10)\r\nAverage(3, y, 0)\r\n"
                                    "StdDev(3, y, 0)\r\nMaximum(3, y, 0, 1)\r\nSample(3, y)\r\nEndTable\r\n",
                                    "CallTable T\r\n"),
                 .results = kOk,
                 .code = W({39, 8, 0, 0}) + W({15, 22, 24, 6, 3, 0, 0x01FA}) + W({15, 36, 28, 12, 3, 0, 0x00F0}) +
                         W({16, 52, 32, 18, 0, 3, 0x01E9, 0x0001}) + W({17, 62, 36, 0, 3}) + W({23, 68, 0}) +
                         W({2, 74, 1}) + W({1, 0, 80}) + W({0, 84}),
                 .header = {{22, 233}}});
    {
        // Each table's records carry its own number; the listing and the
        // table-definition file describe both tables.
        const std::string src = withScan(
            "Public t\r\nUnits t = mm\r\nDataTable(A, 1, 10)\r\nDataInterval(0, 10, min)\r\nTotalize(1, t, 0)\r\n"
            "EndTable\r\nDataTable(B, 1, 10)\r\nTotalize(1, t, 0)\r\nEndTable\r\n",
            "CallTable A\r\nCallTable B\r\n");
        const std::string listing = dashes() + "Table: A\r\nInterval: 600 Seconds\r\nFields:\r\n t_Tot\tUnits: mm\r\n\r\n" +
                                    dashes() + "Table: B\r\nInterval: Event\r\nFields:\r\n t_Tot\tUnits: mm\r\n\r\n" +
                                    dashes() + "Table: Public\r\nInterval: Event\r\nFields:\r\n t\tUnits: mm\r\n\r\n";
        const TdfField tot{9, "t_Tot", "Tot", "mm", 1, 1, 1};
        const Bytes tdf = Bytes{1, 1} + tdbEntry("Status", kStatus) + tdfEntry("A", false, {tot}) +
                          tdfEntry("B", false, {tot}) + tdfEntry("Public", true, {{9, "t", "", "mm", 1, 1, 1}});
        c.push_back({.name = "TwoTablesOwnNumbers", .args = {"-lt.lst", "-zt.tdf", "prog.qpb", "res.txt"},
                     .source = src, .results = kOk,
                     .code = W({39, 8, 0, 0}) + W({15, 22, 24, 6, 1, 0, 0x02FC}) + W({23, 28, 0}) +
                             W({39, 36, 1, 12}) + W({15, 50, 28, 18, 1, 1, 0x02FA}) + W({23, 56, 1}) +
                             W({2, 62, 1}) + W({1, 0, 68}) + W({1, 28, 74}) + W({0, 78}),
                     .files = {{"t.lst", listing}, {"t.tdf", std::string(tdf.begin(), tdf.end())}}});
    }
    // pool: trigger 0, parameters 5 to 8 at 6, 12, 18, 24; sources t1 30, t1 34, t2 38, t2 42, t3 46, t4 50
    c.push_back({.name = "EToDailyOutputs", .args = {"-lt.lst", "prog.qpb", "res.txt"},
                 .source = withScan("Public t1, t2, t3, t4\r\nDataTable(E, 1, 10)\r\nEToDaily(t1, t2, t3, t4, 1, 2, 3, 4)\r\n"
                                    "EndTable\r\n",
                                    "CallTable E\r\n"),
                 .results = kOk,
                 .code = W({39, 8, 0, 0}) + W({19, 32, 30, 38, 46, 50, 24, 6, 12, 18, 0xF300, 0x0100}) +
                         W({23, 38, 0}) + W({2, 44, 1}) + W({1, 0, 50}) + W({0, 54}),
                 .files = {{"t.lst", dashes() + "Table: E\r\nInterval: Event\r\nFields:\r\n t1_Max\r\n t1_TMx\r\n"
                                                " t1_Min\r\n t1_TMn\r\n t2_Max\r\n t2_Min\r\n t3_Avg\r\n t4_Tot\r\n"
                                                " ETo\r\n\r\n" +
                                         dashes() + "Table: Public\r\nInterval: Event\r\nFields:\r\n t1\r\n t2\r\n"
                                                " t3\r\n t4\r\n\r\n"}}});
    c.push_back({.name = "EToHourlyOutputs", .args = {"-lt.lst", "prog.qpb", "res.txt"},
                 .source = withScan("Public t1, t2, t3, t4\r\nDataTable(E, 1, 10)\r\nETo(t1, t2, t3, t4, 1, 2, 3, 4)\r\n"
                                    "EndTable\r\n",
                                    "CallTable E\r\n"),
                 .results = kOk,
                 .files = {{"t.lst", dashes() + "Table: E\r\nInterval: Event\r\nFields:\r\n t1_Avg\r\n t2_Avg\r\n"
                                                " t3_Avg\r\n t4_Avg\r\n ETo\r\n\r\n" +
                                         dashes() + "Table: Public\r\nInterval: Event\r\nFields:\r\n t1\r\n t2\r\n"
                                                " t3\r\n t4\r\n\r\n"}}});
    // pool: trigger 0, b 6, 0 at 10, source a 16 (pass 2); option 2 gives four values
    c.push_back({.name = "WindVectorFourValues", .args = {"-lt.lst", "prog.qpb", "res.txt"},
                 .source = withScan("Public a, b\r\nDataTable(W, 1, 10)\r\nWindVector(a, b, 0, 5, 2)\r\nEndTable\r\n",
                                    "CallTable W\r\n"),
                 .results = kOk,
                 .code = W({39, 8, 0, 0}) + W({18, 22, 16, 6, 10, 0xF900, 0x0502}) + W({23, 28, 0}) +
                         W({2, 34, 1}) + W({1, 0, 40}) + W({0, 44}),
                 .files = {{"t.lst", dashes() + "Table: W\r\nInterval: Event\r\nFields:\r\n a_WVc(1)\r\n a_WVc(2)\r\n"
                                                " a_WVc(3)\r\n a_WVc(4)\r\n\r\n" +
                                         dashes() + "Table: Public\r\nInterval: Event\r\nFields:\r\n a\r\n b\r\n\r\n"}}});
    c.push_back({.name = "WindVectorBadOption", .args = std,
                 .source = withScan("Public a, b\r\nDataTable(W, 1, 10)\r\nWindVector(a, b, 0, 5, 3)\r\nEndTable\r\n",
                                    "CallTable W\r\n"),
                 .exitCode = 1, .results = failed(lines(3, {"Invalid Output Option in WindVector"}))});
    c.push_back({.name = "SampleOutsideTable", .args = std, .source = prog("Sample(1, x)\r\nx = 1\r\n"), .exitCode = 1,
                 .results = failed(lines(5, {"Sample must be used inside a table declaration."}))});
    // A set-up that fails inside a block ends pass 2: the later unknown table
    // is not reported.
    c.push_back({.name = "OutputInsideIfEndsPassTwo",
                 .args = std,
                 .source = withScan("Public x\r\nDataTable(T, 1, 10)\r\nIf x > 0 Then\r\nSample(1, x)\r\nEnd If\r\n"
                                    "EndTable\r\n",
                                    "CallTable Nowhere\r\n"),
                 .exitCode = 1,
                 .results = failed(lines(4, {"Data Processing instruction is inside of conditional statement."})),
                 .noImage = true});
    return c;
}

// Outputs whose source is a field of a table declared before: Table.Field,
// Table.Field(i, j) and the special fields, which take their names from a
// FieldNames list.
std::vector<Golden> tableFieldSourceCases() {
    const std::vector<std::string> std = {"prog.qpb", "res.txt"};
    const std::vector<std::string> listed = {"-lt.lst", "-zt.tdf", "prog.qpb", "res.txt"};
    const std::string tableA =
        "Public t, u(3)\r\nUnits t = mm\r\nDataTable(A, 1, 10)\r\nTotalize(1, t, 0)\r\n"
        "Sample(3, u)\r\nEndTable\r\n";
    auto withB = [&](const std::string& outputs) {
        return withScan(tableA + "DataTable(B, 1, 10)\r\n" + outputs + "EndTable\r\n",
                        "CallTable A\r\nCallTable B\r\n");
    };
    const Bytes one = W({35, 0, 0x3F80});
    const TdfField publicT{9, "t", "", "mm", 1, 1, 1}, publicU{9, "u", "", "", 1, 3, 3};
    const Bytes statusAndA = Bytes{1, 1} + tdbEntry("Status", kStatus) +
                             tdfEntry("A", false, {{9, "t_Tot", "Tot", "mm", 1, 1, 1}, {9, "u", "Smp", "", 1, 3, 3}});
    const std::string listingA = dashes() +
                                 "Table: A\r\nInterval: Event\r\nFields:\r\n t_Tot\tUnits: mm\r\n u(1)\r\n"
                                 " u(2)\r\n u(3)\r\n\r\n";
    const std::string listingPublic = dashes() +
                                      "Table: Public\r\nInterval: Event\r\nFields:\r\n t\tUnits: mm\r\n"
                                      " u(1)\r\n u(2)\r\n u(3)\r\n\r\n";
    auto tdfWithB = [&](const std::vector<TdfField>& b) {
        const Bytes all = statusAndA + tdfEntry("B", false, b) + tdfEntry("Public", true, {publicT, publicU});
        return std::string(all.begin(), all.end());
    };
    std::vector<Golden> c;
    // pool: trigger A 0, disable 6, trigger B 12; pass 2: t 18, u 22, then the
    // resolved field at 26: its element (1, 1), table 1 (A), field 0 (t_Tot).
    // A reserves 2 locations (mark 252); the Sample of B none.
    c.push_back({.name = "SampleOfAnotherTablesField",
                 .args = listed,
                 .source = withB("Sample(1, A.t_Tot)\r\n"),
                 .results = kOk,
                 .code = W({39, 8, 0, 0}) + W({15, 22, 18, 6, 1, 0, 0x02FC}) + W({17, 32, 22, 0, 3}) + W({23, 38, 0}) +
                         W({39, 46, 1, 12}) + W({17, 56, 26, 1, 1}) + W({23, 62, 1}) + W({2, 68, 1}) + W({1, 0, 74}) +
                         W({1, 38, 80}) + W({0, 84}),
                 .pool = W({40, 0, 0x3F80}) + W({40, 0, 0}) + W({40, 0, 0x3F80}) + W({49, 0x0100}) + W({49, 0x0301}) +
                         one + one + W({57, 1, 0, 39}),
                 .files = {{"t.lst", listingA + dashes() +
                                         "Table: B\r\nInterval: Event\r\nFields:\r\n t_Tot\tUnits: mm\r\n"
                                         "\r\n" +
                                         listingPublic},
                           {"t.tdf", tdfWithB({{9, "t_Tot", "Smp", "mm", 1, 1, 1}})}}});
    // Elements 2 and 3 of u(3), their maximum with its time: the referenced
    // field's dimension, first index and names, with the processing suffix.
    c.push_back(
        {.name = "MaximumOfTableFieldElements",
         .args = listed,
         .source = withB("Maximum(2, A.u(1, 2), 0, 1)\r\n"),
         .results = kOk,
         .pool = W({40, 0, 0x3F80}) + W({40, 0, 0}) + W({40, 0, 0x3F80}) + W({40, 0, 0}) + W({49, 0x0100}) +
                 W({49, 0x0301}) + one + W({35, 0, 0x4000, 57, 1, 1, 39}),
         .files = {{"t.lst", listingA + dashes() +
                                 "Table: B\r\nInterval: Event\r\nFields:\r\n u_Max(2)\r\n"
                                 " u_Max(3)\r\n u_TMx(2)\r\n u_TMx(3)\r\n\r\n" +
                                 listingPublic},
                   {"t.tdf", tdfWithB({{9, "u_Max", "Max", "", 2, 2, 3}, {12, "u_TMx", "TMx", "", 2, 2, 3}})}}});
    // The special fields: a name from the list each; Public and Status
    // fields name their variable or Status field.
    c.push_back({.name = "SpecialPublicAndStatusFields",
                 .args = listed,
                 .source = withB("Sample(1, A.TIMESTAMP)\r\nFieldNames \"Stamp:of A\"\r\nSample(1, a.record(1, 1))\r\n"
                                 "FieldNames \"Rec\"\r\nAverage(1, Public.t, 0)\r\nSample(1, Status.BattVoltage)\r\n"),
                 .results = kOk,
                 .files = {{"t.lst", listingA + dashes() +
                                         "Table: B\r\nInterval: Event\r\nFields:\r\n Stamp\r\n Rec\r\n"
                                         " t_Avg\tUnits: mm\r\n BattVoltage\r\n\r\n" +
                                         listingPublic},
                           {"t.tdf", tdfWithB({{9, "Stamp", "Smp of A", "", 1, 1, 1},
                                               {9, "Rec", "Smp", "", 1, 1, 1},
                                               {9, "t_Avg", "Avg", "mm", 1, 1, 1},
                                               {9, "BattVoltage", "Smp", "", 1, 1, 1}})}}});
    // The special fields' codes in the resolved source: TIMESTAMP 0x8003, RECORD 0x8002.
    c.push_back({.name = "SpecialFieldCodes",
                 .args = std,
                 .source = withB("Sample(1, A.TIMESTAMP)\r\nFieldNames \"Stamp\"\r\nSample(1, A.Record)\r\n"
                                 "FieldNames \"Rec\"\r\n"),
                 .results = kOk,
                 .pool = W({40, 0, 0x3F80}) + W({40, 0, 0}) + W({40, 0, 0x3F80}) + W({49, 0x0100}) + W({49, 0x0301}) +
                         one + one + W({57, 1, 0x8003, 39}) + one + one + W({57, 1, 0x8002, 39})});
    struct Refused {
        const char* name;
        const char* outputs;
        const char* message;
    };
    const Refused refused[] = {
        {"SpecialFieldNeedsFieldNames", "Sample(1, A.OUTPUT)\r\n",
         "Must use FieldNames with .OUTPUT, .RECORD, or .TIMESTAMP."},
        {"TableFieldOfUnknownTable", "Sample(1, Nowhere.t_Tot)\r\n", "Could not find DataTable Nowhere."},
        {"UnknownFieldOfTable", "Sample(1, A.t)\r\n", "Could not find A.t."},
        {"ElementBeyondTheField", "Sample(1, A.u(1, 4))\r\n", "Could not find A.u(4)."},
        {"TableFieldOfTheOpenTable", "Sample(1, B.x)\r\n", "Could not find B.x."},
        {"RepsBeyondTheField", "Sample(3, A.u(1, 2))\r\n", "Reps too large for Source variable."},
        {"ElementBelowOne", "Sample(1, A.u(1, 0))\r\n", "Could not find A.u(0)."},
        // An expression that holds a field is no field: the table is the text
        // before the first point.
        {"SpecialFieldInsideAnExpression", "Sample(1, 1.5+A.TIMESTAMP(1, 1))\r\n", "Could not find DataTable 1."},
        {"FieldInsideAnExpression", "Sample(1, .5+A.u(1, 1))\r\n", "Could not find DataTable ."},
    };
    for (const Refused& r : refused)
        c.push_back({.name = r.name,
                     .args = std,
                     .source = withB(r.outputs),
                     .exitCode = 1,
                     .results = failed(lines(8, {r.message})),
                     .noImage = true});

    // A field that does not start at element 1: the tail of an array, and an
    // alias of one element. Named without an index, the source starts where
    // the field does and holds only the field's elements.
    const std::string tail =
        "Public u(4)\r\nDataTable(A, 1, 10)\r\nSample(2, u(3))\r\nEndTable\r\n"
        "DataTable(B, 1, 10)\r\n";
    auto withTail = [&](const std::string& outputs) {
        return withScan(tail + outputs + "EndTable\r\n", "CallTable A\r\nCallTable B\r\n");
    };
    const std::string tailA = dashes() + "Table: A\r\nInterval: Event\r\nFields:\r\n u(3)\r\n u(4)\r\n\r\n";
    c.push_back({.name = "SourceFieldStartsAtItsFirstElement",
                 .args = listed,
                 .source = withTail("Sample(2, A.u)\r\n"),
                 .results = kOk,
                 .files = {{"t.lst", tailA + dashes() +
                                         "Table: B\r\nInterval: Event\r\nFields:\r\n u(3)\r\n u(4)\r\n\r\n" + dashes() +
                                         "Table: Public\r\nInterval: Event\r\nFields:\r\n u(1)\r\n u(2)\r\n u(3)\r\n"
                                         " u(4)\r\n\r\n"}}});
    c.push_back({.name = "RepsBeyondAFieldThatStartsLater",
                 .args = std,
                 .source = withTail("Sample(4, A.u)\r\n"),
                 .exitCode = 1,
                 .results = failed(lines(6, {"Reps too large for Source variable."})),
                 .noImage = true});
    c.push_back(
        {.name = "AliasFieldKeepsItsElement",
         .args = listed,
         .source = withScan("Public v(3)\r\nAlias v(2) = mid\r\nDataTable(A, 1, 10)\r\nSample(3, v)\r\n"
                            "EndTable\r\nDataTable(B, 1, 10)\r\nSample(1, A.mid)\r\nEndTable\r\n",
                            "CallTable A\r\nCallTable B\r\n"),
         .results = kOk,
         .files = {{"t.lst", dashes() +
                                 "Table: A\r\nInterval: Event\r\nFields:\r\n v(1)\r\n mid(2)\r\n"
                                 " v(3)\r\n\r\n" +
                                 dashes() + "Table: B\r\nInterval: Event\r\nFields:\r\n mid(2)\r\n\r\n" + dashes() +
                                 "Table: Public\r\nInterval: Event\r\nFields:\r\n v(1)\r\n mid(2)\r\n"
                                 " v(3)\r\n\r\n"}}});
    return c;
}

std::vector<Golden> satelliteCases() {
    const std::vector<std::string> std = {"prog.qpb", "res.txt"};
    const std::string gps = withScan("Public g(6), h(7)\r\n", "GOESGPS(g(), h())\r\n");
    std::vector<Golden> c;
    c.push_back({.name = "GpsRefusedByLx105c", .args = std, .source = gps, .exitCode = 1,
                 .results = failed(lines(4, {"GOESgpsData is not accepted, requires different OS version"})),
                 .lx105c = true});
    c.push_back({.name = "GpsCompiledByLx107", .args = std, .source = gps, .results = kOk,
                 .code = scanCode(W({56, 14, 0, 4}))});
    c.push_back({.name = "GpsArraysTooSmall", .args = std,
                 .source = withScan("Public g(5), h(6)\r\n", "GOESGPS(g(), h())\r\n"), .exitCode = 1,
                 .results = failed(lines(4, {"First array 5 must be at least 6", "Second array 6 must be at least 7"}))});
    c.push_back({.name = "StatusRefusedByLx105c", .args = std, .source = prog("GOESStatus(x, 3)\r\n"), .exitCode = 1,
                 .results = failed(lines(5, {"GOESStatus is not accepted, requires different OS version"})),
                 .lx105c = true});
    c.push_back({.name = "StatusRecord", .args = std, .source = prog("GOESStatus(x, 3)\r\n"), .results = kOk,
                 .code = scanCode(W({54, 16, 0, 0x0000, 0x0301}))});
    c.push_back({.name = "StatusDestTooSmall", .args = std, .source = prog("GOESStatus(y(), 1)\r\n"), .exitCode = 1,
                 .results = failed(lines(5, {"GOESStatus requires a dest array with at least 13 elements."}))});
    // three blocks, each closed by the big-endian 16-bit sum of its bytes
    c.push_back({.name = "SetupBlocks", .args = std,
                 .source = prog("GOESSetup(x, 1234, 60, 100, 300, 200, 1200, \"0_1_0_0\", \"0_0_30\", \"1_0_0\")\r\n"),
                 .results = kOk,
                 .code = scanCode(rec(40, {{0, W({55, 46, 0})},
                                           {6, B({2, 2, 0, 100, 0, 1, 0, 0, 0, 0, 30, 60, 0, 0, 0, 195})},
                                           {22, B({3, 3, 0, 200, 1, 0, 0, 0, 0, 207})},
                                           {32, B({1, 0, 0, 4, 0xD2, 0, 215})}}))});
    c.push_back({.name = "SetupRefused", .args = std,
                 .source = prog("GOESSetup(x, 1235, 0, 567, 300, 1, 2400, \"0_0_5_0\", \"24_0_0\", \"0_5_0\")\r\n"),
                 .exitCode = 1,
                 .results = failed(lines(5, {"PlatFormID = 4d3 must be an even address",
                                             "Invalid MsgWindow = 0 only 1 to 120 are accepted",
                                             "STChannel 567 must be 0-566", "Invalid STBaud 2400 must be 100,300 or 1200",
                                             "Interval must be greater than 10 minutes",
                                             "Invalid STOffset Hours 24 must be 0-23",
                                             "Interval must be greater than 10 Minutes"}))});
    c.push_back({.name = "SetupFourteenDays", .args = std,
                 .source = prog("GOESSetup(x, 2, 1, 1, 100, 1, 100, \"14_0_0_1\", \"0_0_0\", \"1_0_0\")\r\n"),
                 .exitCode = 1, .results = failed(lines(5, {"Interval can not be greater than 14 days"}))});
    // Each part is read as a number: no digits read as 0, -1 as its low byte.
    c.push_back({.name = "SetupIntervalPartsReadAsNumbers",
                 .args = std,
                 .source = prog("GOESSetup(x, 2, 1, 1, 100, 1, 100, \"-1_x_30_0\", \"0_0_0\", \"1_0_0\")\r\n"),
                 .exitCode = 1,
                 .results = failed(lines(5, {"Invalid STInterval Days 255 must be 0-14"}))});
    c.push_back({.name = "SetupIntervalFormatStops", .args = std,
                 .source = prog("GOESSetup(x, 2, 1, 1, 100, 1, 100, \"1_0\", \"0_0_0\", \"1_0_0\")\r\nExciteV(3, 0)\r\n"),
                 .exitCode = 1,
                 .results = failed(lines(5, {"Invalid STInterval string must be in the format xx_xx_xx_xx"}))});
    {
        // pool: trigger 0, r 6, p 10, source r 14 (pass 2)
        const std::string decl = "Public p\r\nDim r(2)\r\nDataTable(G, 1, 10)\r\nSample(2, r)\r\n"
                                 "FieldNames \"a:u:cm, b:u:mmm\"\r\nEndTable\r\n";
        c.push_back({.name = "DataFieldTexts", .args = std,
                     .source = withScan(decl, "CallTable G\r\nGOESData(r(), G, p, 0, 0)\r\n"), .results = kOk,
                     .code = W({39, 8, 0, 0}) + W({17, 18, 14, 0, 2}) + W({23, 24, 0}) + W({2, 30, 1}) +
                             W({1, 0, 36}) +
                             rec(176, {{0, W({53, 212, 6, 10, 1, 2, 2})}, {14, txt("cm")}, {28, W({3})},
                                       {30, txt("mmm")}, {172, B({253})}}) +
                             W({0, 216})});
        std::string nine = decl;
        nine.replace(nine.find("a:u:cm, b:u:mmm"), 15, "a:u:12, b:u:3");
        c.push_back({.name = "DataFormatNineValues", .args = std,
                     .source = withScan(nine, "CallTable G\r\nGOESData(r(), G, p, 0, 9)\r\n"), .results = kOk,
                     .code = W({39, 8, 0, 0}) + W({17, 18, 14, 0, 2}) + W({23, 24, 0}) + W({2, 30, 1}) +
                             W({1, 0, 36}) +
                             rec(176, {{0, W({53, 212, 6, 10, 1, 2, 12})}, {28, W({3})}, {172, B({253, 0, 9})}}) +
                             W({0, 216})});
        // A field that carries a compression value or a prefix text must be a single value.
        std::string array = decl;
        array.replace(array.find("a:u:cm, b:u:mmm"), 15, "a(2):u:12");
        for (const char* format : {"9", "0"})
            c.push_back({.name = std::string("DataArrayFieldFormat") + format, .args = std,
                         .source = withScan(array, std::string("CallTable G\r\nGOESData(r(), G, p, 0, ") + format +
                                                       ")\r\nExciteV(3, 0)\r\n"),
                         .exitCode = 1,
                         .results = failed(lines(10, {"compression/prefix tbl field can not be an array"}))});
        c.push_back({.name = "DataOnPublicStops", .args = std,
                     .source = withScan(decl, "CallTable G\r\nGOESData(r(), Public, p, 0, 0)\r\nExciteV(3, 0)\r\n"),
                     .exitCode = 1, .results = failed(lines(10, {"Could not find DataTable Public"}))});
    }
    return c;
}

class GoldenTest : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenTest, Produces) {
    const Golden& g = GetParam();
    MemFs fs;
    fs.unwritable = g.unwritable;
    if (!g.source.empty()) {
        fs.files["prog.qpb"] = g.source;
        fs.files["dir\\prog.qpb"] = g.source;
    }
    for (const auto& [path, text] : g.files)
        if (path == "prog") fs.files[path] = text;  // a source given under another name
    const auto inputs = fs.files;

    std::vector<std::string> args{"lumacomp"};
    args.insert(args.end(), g.args.begin(), g.args.end());
    std::ostringstream console;
    int rc = lumacomp::runDriver(args, g.lx105c ? lumacomp::lx105cBuild() : lumacomp::lx107Build(), fs,
                                 console);
    EXPECT_EQ(rc, g.exitCode);
    if (g.noFiles) {
        EXPECT_EQ(fs.files, inputs);
        return;
    }
    if (!g.unwritable.count(g.resultsPath)) {
        ASSERT_TRUE(fs.files.count(g.resultsPath)) << g.resultsPath;
        EXPECT_EQ(fs.files[g.resultsPath], g.results);
    }
    if (!g.console.empty()) {
        EXPECT_EQ(console.str(), g.console);
    }
    for (const auto& [path, text] : g.files) {
        ASSERT_TRUE(fs.files.count(path)) << path;
        if (!text.empty()) {
            EXPECT_EQ(fs.files[path], text) << path;
        }
    }
    if (g.noImage) {
        EXPECT_FALSE(fs.files.count("prog.bin"));
    }
    if (g.image.empty() && g.code.empty() && g.pool.empty()) return;
    ASSERT_TRUE(fs.files.count("prog.bin"));
    const std::string& img = fs.files["prog.bin"];
    Bytes got(img.begin(), img.end());
    if (!g.image.empty()) {
        EXPECT_EQ(got, g.image);
    }
    ASSERT_GE(got.size(), 46u);
    std::size_t poolOff = got[16] | (got[17] << 8);
    std::size_t headersOff = got[26] | (got[27] << 8);
    ASSERT_LE(poolOff, headersOff - 108);
    if (!g.code.empty()) {
        EXPECT_EQ(Bytes(got.begin() + 46, got.begin() + std::ptrdiff_t(poolOff)), g.code);
    }
    if (!g.pool.empty()) {
        EXPECT_EQ(Bytes(got.begin() + std::ptrdiff_t(poolOff), got.begin() + std::ptrdiff_t(headersOff - 108)),
                  g.pool);
    }
    for (const auto& [at, word] : g.header) {
        EXPECT_EQ(got[at] | (got[at + 1] << 8), word) << "header offset " << at;
    }
}

INSTANTIATE_TEST_SUITE_P(Lumacomp, GoldenTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Golden>& i) { return i.param.name; });
INSTANTIATE_TEST_SUITE_P(LumacompMeasurement, GoldenTest, ::testing::ValuesIn(measurementCases()),
                         [](const ::testing::TestParamInfo<Golden>& i) { return i.param.name; });
INSTANTIATE_TEST_SUITE_P(LumacompCommunication, GoldenTest, ::testing::ValuesIn(communicationCases()),
                         [](const ::testing::TestParamInfo<Golden>& i) { return i.param.name; });
INSTANTIATE_TEST_SUITE_P(LumacompOutputProcessing, GoldenTest, ::testing::ValuesIn(outputCases()),
                         [](const ::testing::TestParamInfo<Golden>& i) { return i.param.name; });
INSTANTIATE_TEST_SUITE_P(LumacompTableFieldSources, GoldenTest, ::testing::ValuesIn(tableFieldSourceCases()),
                         [](const ::testing::TestParamInfo<Golden>& i) { return i.param.name; });
INSTANTIATE_TEST_SUITE_P(LumacompSatellite, GoldenTest, ::testing::ValuesIn(satelliteCases()),
                         [](const ::testing::TestParamInfo<Golden>& i) { return i.param.name; });

// Memory that cannot be had while the source is read ends the compile as a
// failed one, reported in the results file, not the program.
TEST(LumacompMemory, AllocationFailureIsAnError) {
    struct NoMemoryFs : MemFs {
        std::optional<std::string> read(const std::string&) override { throw std::bad_alloc(); }
    } fs;
    std::ostringstream console;
    EXPECT_EQ(lumacomp::runDriver({"lumacomp", "prog.qpb", "res.txt"}, lumacomp::lx107Build(), fs, console), 1);
    EXPECT_EQ(fs.files["res.txt"], failed("out of memory"));
    EXPECT_FALSE(fs.files.count("prog.bin"));
}

TEST(LumacompSignature, MatchesKnownValue) {
    EXPECT_EQ(sig("abc"), 0xCC5C);  // the helper the expected images rely on
    EXPECT_EQ(sig(""), 0xAAAA);
}

}  // namespace
