// The compiler object: every piece of state of one compile lives here.
#pragma once

#include "lumacomp/lumacomp.h"
#include "lang_tables.h"
#include "qel/platform/crt.h"

#include <array>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumacomp {

// The image file of a source file: its name with the extension replaced by ".bin".
std::string imagePathFor(const std::string& sourcePath);

// Expression error codes.
enum ExprError : int {
    kErrNone = 0, kErrInvalid = 1, kErrSymbol = 3, kErrParen = 12, kErrExpectParen = 13,
    kErrIncomplete = 14, kErrPoint = 15, kErrComma = 16, kErrConstant = 17,
    kErrNumber = 19, kErrAssign = 20, kErrDimension = 22,
};
const char* exprErrorText(int code);

// Expression compile modes.
enum ExprMode : int { kModeValue = 0, kModeAssign = 1, kModeCase = 2, kModeVariable = 3 };

constexpr uint16_t kRefScratch = 0xFFFF;
constexpr uint16_t kRefDeferred = 0x8000;
constexpr uint32_t kAbsent = 0x80000000u;
constexpr uint32_t kArrayFlag = 1u << 30;
constexpr uint32_t kErrorValueBits = 0xFF8F8F8Fu;
constexpr int kVarLocations = 254;
constexpr int kMaxLineNumber = 4095;  // the statement head holds 12 bits
constexpr std::size_t kNameLimit = 16;  // characters of a variable or table name

// One field of a table record (also the first part of a variable).
struct FieldRec {
    uint32_t count = 1;
    uint32_t dim = 1;
    uint32_t firstIndex = 1;
    uint32_t size = 4;
    uint32_t offset = 0;
    uint8_t type = 9;
    std::string name;
    std::string units;
    std::string desc;
};

struct Variable {
    std::string name;
    int firstLoc = 0;
    int dim = 1;
    uint32_t kind = 0;  // 10 Public, 0 Dim
    uint16_t refWord() const { return uint16_t((firstLoc & 0xFF) | ((dim & 0xFF) << 8)); }
};

struct Constant {
    std::string name;
    float value = 0;
};

struct Alias {
    std::string declared;  // aliased text, variable with optional index
    std::string name;
    int location = 0;
    int count = 0;
};

struct UnitsEntry {
    std::string var;
    std::string text;
};

struct SubEntry {
    std::string name;
    uint16_t codeOffset = 0;
};

// One output-processing instruction of a table. Its handler fills the first
// group, the output-processing set-up fills the rest.
struct OutputDesc {
    int valuesPerRep = 1;       // -1: a value and its time (two values, time fields too)
    bool wantDisable = true;    // resolve the parameter after the source as disable variable
    uint8_t type = 9;           // data type of the value fields
    // filled by the set-up
    int processing = 0;         // Tot=0 ... ETo=7, TMx=9, TMn=10
    int reps = 1;
    uint16_t sourceRef = 0;
    uint16_t disableRef = 0;
    std::vector<FieldRec> fields;  // the field records this output adds, in record order
};

// What an output's source gives its field records: the name, the elements
// firstIndex to end (1-based) of a value of dimension dim, and the units; a
// program variable also gives its aliases (variable is its index, else -1).
struct OutputSource {
    std::string name;
    int dim = 1;
    int firstIndex = 1;
    int end = 0;
    std::string units;
    int variable = -1;
    bool valid = false;  // false: no source (the computed ETo value)
};

struct Table {
    int32_t interval = 0;
    int32_t intervalOffset = 0;
    uint32_t recordSize = 4;
    uint32_t spare = 0;
    int64_t size = 0;           // DataTable size; after the layout: 256-byte blocks
    std::vector<FieldRec> fields;
    uint16_t codeOffset = 0;
    std::string name;
    uint8_t flags = 0;          // bit0 interval given, bit1 auto size, bit2 called
    std::vector<OutputDesc> outputs;
    // Offsets inside the table-definition block, set while it is built.
    uint32_t tdbEntry = 0, tdbMarker = 0, tdbEnd = 0;
};

enum TableFlag : uint8_t { kFlagInterval = 1, kFlagAutoSize = 2, kFlagCalled = 4 };

// A statement record as handed to a pass-2 handler.
struct Stmt {
    const uint32_t* words = nullptr;  // words[0] is the head
    uint32_t index = 0;               // word index of the head in the statement list
    unsigned instruction() const { return words[0] & 0x3FF; }
    unsigned length() const { return (words[0] >> 10) & 0x3FF; }
    uint32_t param(int n) const { return words[n]; }  // 1-based
    std::string text(int n) const { return reinterpret_cast<const char*>(words + n); }
};

struct EvalResult {
    bool ok = false;
    float value = 0;
    int location = -1;  // variable location for code naming a variable or element
};

class Params;

class Compiler {
public:
    Compiler(const ModelBuild& build, FileSystem& fs);

    // Runs pass 1, pass 2, the layout and the image writer.
    void compile(const std::string& sourcePath, bool noImage);

    int errorCount() const { return errorCount_; }
    int warningCount() const { return warningCount_; }
    const std::string& errorText() const { return errorText_; }
    const std::string& warningText() const { return warningText_; }
    const std::vector<Table>& tables() const { return tables_; }
    const std::vector<uint8_t>& tableDefinitions() const { return tdb_; }

    // ---- messages and support routines
    void reportError(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void reportWarning(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    uint16_t appendCode(const uint8_t* bytes, std::size_t len, bool link);
    uint16_t codeSize() const { return uint16_t(code_.size()); }
    uint32_t appendPool(const uint8_t* bytes, std::size_t len);
    int64_t intervalToSeconds(int64_t value, int64_t units, bool report = true);
    static uint16_t signature(uint16_t seed, const uint8_t* bytes, std::size_t len);
    uint16_t decodeParamRef(uint32_t word, const char* paramName);
    uint16_t checkRepsFit(uint32_t word, int kind, int reps);
    uint16_t resolveParamRef(uint32_t word);
    bool isConstantRef(uint32_t word);
    // Code words that a reference names, up to and with its final opcode.
    std::vector<uint16_t> codeOf(uint16_t ref) const;
    void putCode16(uint32_t pos, uint16_t v);

    // ---- expressions
    int compileExpr(const std::string& text, int mode, bool store, uint16_t& ref);
    int compileParam(const std::string& text, int mode, bool store, uint16_t& ref);
    EvalResult evaluate(uint16_t ref, int reps = 1);
    EvalResult evaluateCode(std::vector<uint16_t> code, int reps = 1);
    bool parseNumber(const std::string& text, bool integerMode, float& value, bool report = true);
    bool lastUsedVariable() const { return exprUsedVariable_; }

    // ---- variables and tables
    // Shared set-up of every output-processing instruction (statement record `s`):
    // checks, source, FieldNames, record bytes and field records.
    // Returns the number of field records it adds, or -1 when it failed.
    int outputSetup(const Stmt& s, OutputDesc& d);
    using Handler = std::function<int(Compiler&, const Stmt&)>;
    // Replaces the pass-2 handler of an instruction row.
    void setHandler(unsigned row, Handler h);
    // Registers an output with the table being declared; EndTable adds its fields.
    void addOutput(const OutputDesc& d);
    const std::vector<uint8_t>& codeStream() const { return code_; }
    int findVariable(const std::string& name) const;
    int declareVariable(const std::string& text, int dim, uint32_t kind);
    std::string variableAt(int loc) const;
    int findConstant(const std::string& name) const;
    bool checkNameAgainstConstants(const std::string& name);
    bool resolveTableField(const std::string& name, bool hasIndex, int index,
                           uint16_t& tableNo, uint16_t& fieldNo);

private:
    friend struct Handlers;
    // pass 1
    void pass1();
    void processLine(std::string line);
    void processStatement(const std::string& stmt, std::string& rest);
    bool buildRecord(unsigned instr, const std::string& stmt, std::size_t cursor,
                     bool nameParen, std::string* ifBody);
    void declareConst(const std::string& rest);
    void declareAlias(const std::string& rest);
    void declareUnits(const std::string& rest);
    bool declareList(const std::string& text, uint32_t kind);
    // Integer constant expression of a parameter; false after a reported problem.
    bool constParam(const std::string& text, int32_t& value);
    std::string replaceAliases(const std::string& text) const;
    void resolveAliases();
    // pass 2
    void setupPass2();
    void pass2();
    int dispatch(const Stmt& s);

public:
    // ---- pass-2 handlers (a negative result ends pass 2)
    int handleEndOfProgram(const Stmt& s);
    int handleBeginProg(const Stmt& s);
    int handleScan(const Stmt& s);
    int handleNextScan(const Stmt& s);
    int handleInterruptSequence(const Stmt& s);
    int handleSub(const Stmt& s);
    int handleEndSub(const Stmt& s);
    int handleExitSub(const Stmt& s);
    int handleCall(const Stmt& s);
    int handleFor(const Stmt& s);
    int handleNextFor(const Stmt& s);
    int handleNext(const Stmt& s);
    int handleExitFor(const Stmt& s);
    int handleDo(const Stmt& s);
    int handleWhile(const Stmt& s);
    int handleLoop(const Stmt& s);
    int handleWend(const Stmt& s);
    int handleExitDo(const Stmt& s);
    int handleIf(const Stmt& s);
    int handleSelect(const Stmt& s);
    int handleElseIf(const Stmt& s);
    int handleElse(const Stmt& s);
    int handleCase(const Stmt& s);
    int handleBlockEnd(const Stmt& s);
    int handleEnd(const Stmt& s);
    int handleExit(const Stmt& s);
    int handleAssignment(const Stmt& s);
    int handleNothing(const Stmt& s);
    int handleNotYetSupported(const Stmt& s);
    int handleDataTable(const Stmt& s);
    int handleEndTable(const Stmt& s);
    int handleCallTable(const Stmt& s);
    int handleDataInterval(const Stmt& s);
    // measurement, port, clock and calculation
    int handleVoltSe(const Stmt& s);
    int handleExDelSE(const Stmt& s);
    int handleThermSX301(const Stmt& s);
    int handleExciteV(const Stmt& s);
    int handlePulsecount(const Stmt& s);
    int handlePeriodAvg(const Stmt& s);
    int handleRawWord(const Stmt& s);
    int handleOneRef(const Stmt& s);
    int handlePort(const Stmt& s);
    int handleDelay(const Stmt& s);
    int handleScanLEDOff(const Stmt& s);
    int handleRealTime(const Stmt& s);
    int handleRectPolar(const Stmt& s);
    int handleSpatial(const Stmt& s);
    // communication
    int handlePrint(const Stmt& s);
    int handleValueExchange(const Stmt& s);
    int handleSendGetData(const Stmt& s);
    int handleReadSendGetInfo(const Stmt& s);
    int handleSendData(const Stmt& s);
    int handleSetStatus(const Stmt& s);
    int handleRFPortTest(const Stmt& s);
    int handleModBus(const Stmt& s);
    int handleSdi12Recorder(const Stmt& s);
    int handleSdi12SensorSetup(const Stmt& s);
    int handleSdi12SensorResponse(const Stmt& s);
    int handleSerialInput(const Stmt& s);
    int handleLoggerIdentify(const Stmt& s);
    // output processing
    int handleRunningValue(const Stmt& s);
    int handleExtreme(const Stmt& s);
    int handleSample(const Stmt& s);
    int handleWindVector(const Stmt& s);
    int handleETo(const Stmt& s);
    // satellite transmitter
    int handleGoesData(const Stmt& s);
    int handleGoesStatus(const Stmt& s);
    int handleGoesSetup(const Stmt& s);
    int handleGoesGps(const Stmt& s);
    // Build gate: reports `format` with the gate text when this build refuses it.
    void buildGate(const char* format, bool refused);
    bool interruptCheck();

private:
    // Lowers the reservation mark by n private locations; returns its low byte.
    uint8_t reserveLocations(int64_t n);
    void storeRecord(const std::vector<uint8_t>& r);
    void putScaling(std::vector<uint8_t>& r, const Params& p, int mult, int off, std::size_t multAt,
                    std::size_t multFlag, std::size_t offAt, std::size_t offFlag);
    int exDelCommon(const Params& p, bool therm);
    bool insideTable(const char* name);
    bool setUpOutput(const Stmt& s, OutputDesc& d);
    int doCommon(uint32_t kind, uint32_t cond, bool isDo);
    int loopCommon(uint32_t kind, uint32_t cond);
    int blockOpen(uint32_t cond, uint16_t kind);
    int branch(uint32_t cond, bool hasCond, uint16_t kind);
    // layout and image
    void layout();
    void makePublicFields(Table& t);
    bool buildTableDefinitions();
    void writeImage(bool noImage);

    // expression compiler internals
    struct Token {
        int kind = 0;
        uint32_t bits = 0;   // number value
        int row = -1;        // function table row or variable index
        std::string text;
    };
    void lexNext();
    void emit(uint16_t w) { ex_.code.push_back(w); }
    void emitOp(uint16_t op);
    void emit32(uint32_t v) { emit(uint16_t(v & 0xFFFF)); emit(uint16_t(v >> 16)); }
    void setError(int e) { if (ex_.err == 0) ex_.err = e; }
    void depth(int delta);
    void parseExpression();
    void parseRelation(bool caseItem);
    void parseSum();
    void parseTerm();
    void parseFactor();
    void parsePrimary();
    void parseFunction(int row);
    void parseTableField(const std::string& name);
    bool specialFunction(int row, uint32_t& number);
    bool resolveDeferred(std::vector<uint16_t>& code);

    struct ExprState {
        std::string text;
        std::size_t pos = 0;
        Token tok;
        std::vector<uint16_t> code;
        std::size_t lastOp = SIZE_MAX;
        int err = 0;
        int depth = 0;
        int maxDepth = 0;
        int mode = 0;
        int nest = 0;          // parentheses and argument lists entered
        bool sawIs = false;    // the current relation holds IS
        bool usesTableField = false;
    } ex_;
    bool exprUsedVariable_ = false;

    std::array<Handler, kInstructionRows> handlers_;
    void installDefaultHandlers();
    void makeOutputFields(Table& t, OutputDesc& d, const OutputSource& src, const std::string& fieldNames);
    bool tableFieldSource(const std::string& source, const std::string& fieldNames, OutputDesc& d, OutputSource& src);
    std::string unitsOf(const std::string& variable) const;
    ModelBuild build_;
    FileSystem& fs_;
    std::string sourcePath_;

    // messages
    std::string errorText_, warningText_;
    int errorCount_ = 0, warningCount_ = 0;
    int line_ = 0;
    unsigned instruction_ = 0;

    // pass 1 tables
    std::vector<uint32_t> stmts_;
    uint32_t recordCount_ = 0;
    std::vector<Constant> constants_;
    std::vector<Alias> aliases_;
    std::vector<UnitsEntry> units_;
    std::vector<SubEntry> subs_;
    std::vector<Variable> vars_;
    int usedLocations_ = 0;
    uint16_t sourceSignature_ = 0xAAAA;
    bool scanSeen_ = false;
    int64_t pass1ScanInterval_ = 0;
    bool pass1Stop_ = false;
    std::vector<int> timeUntilTransmitUsed_;

    // code, pool, deferred expressions
    std::vector<uint8_t> code_;
    std::vector<uint8_t> pool_;
    std::vector<std::vector<uint16_t>> deferred_;
    std::array<float, kVarLocations> mem_{};
    int quietFaults_ = 0;
    bool quiet_ = false;
    qel::platform::crt::Rand15 rand_;  // RND and RANDOMIZE at compile time

    // control-structure state
    struct ForEntry { uint16_t control; uint32_t exitPos; };
    struct DoEntry { uint16_t control; uint32_t recordPos; };
    struct BlockEntry {
        uint16_t operand;
        uint32_t branchPos;
        std::vector<uint32_t> jumps;
        bool elseSeen = false;
    };
    int32_t programStart_ = -1;
    int subDepth_ = 0;
    std::size_t subCursor_ = 0;
    int scanDepth_ = 0;
    bool scanCompiled_ = false;
    uint16_t scanInterval_ = 0;
    bool interrupt_ = false;
    bool loopInInterrupt_ = false;
    int blockDepth_ = 0;
    std::vector<ForEntry> forStack_;
    std::vector<DoEntry> doStack_;
    std::vector<BlockEntry> blockStack_;
    int reserveMark_ = kVarLocations;
    uint16_t optionBits_ = 0;

    // program-wide state of the communication instructions
    std::vector<uint8_t> sdiSetup_;   // record of the first SDI12SensorSetup
    bool serialInputUsed_ = false;
    int loggerIdentifyCount_ = 0;
    int modbusMasters_ = 0;
    std::array<int, 3> modbusSlaves_{};  // per ComPort 1 to 3

    // header fields set by handlers
    uint16_t hdrProgramStart_ = 0, hdrScanOffset_ = 0, hdrScanInterval_ = 0, hdrInterrupt_ = 0;

    // tables
    std::vector<Table> tables_;
    int openTable_ = -1;
    std::vector<uint8_t> tdb_;
    int publicFieldCount_ = 0;
};

}  // namespace lumacomp
