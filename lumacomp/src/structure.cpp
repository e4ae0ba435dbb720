// Pass-2 handlers that give a program its shape, and the handler registry.
#include <array>

#include "compiler.h"
#include "text_util.h"

namespace lumacomp {

namespace {
using Handler = int (Compiler::*)(const Stmt&);

}  // namespace

// Compile handler of every instruction row; row 0 handles the end record.
// Instructions whose handlers are not written yet report so and compile on.
constexpr std::array<Handler, kInstructionRows> makeHandlers() {
    std::array<Handler, kInstructionRows> h{};
    for (auto& e : h) e = &Compiler::handleNotYetSupported;
    h[0] = &Compiler::handleEndOfProgram;
    h[kInScan] = &Compiler::handleScan;
    h[kInCall] = &Compiler::handleCall;
    h[kInExpression] = &Compiler::handleAssignment;
    h[kInIf] = &Compiler::handleIf;
    h[kInWhile] = &Compiler::handleWhile;
    h[kInBeginProg] = &Compiler::handleBeginProg;
    h[kInSelect] = &Compiler::handleSelect;
    h[kInCase] = &Compiler::handleCase;
    h[kInDo] = &Compiler::handleDo;
    h[kInLoop] = &Compiler::handleLoop;
    h[kInElse] = &Compiler::handleElse;
    h[kInFieldNames] = &Compiler::handleNothing;
    h[kInDim] = &Compiler::handleNothing;
    h[kInPublic] = &Compiler::handleNothing;
    h[kInFor] = &Compiler::handleFor;
    h[kInNext] = &Compiler::handleNext;
    h[kInEnd] = &Compiler::handleEnd;
    h[kInEndIf] = &Compiler::handleBlockEnd;
    h[kInEndSelect] = &Compiler::handleBlockEnd;
    h[kInElseIf] = &Compiler::handleElseIf;
    h[kInWend] = &Compiler::handleWend;
    h[kInCallTable] = &Compiler::handleCallTable;
    h[kInDataTable] = &Compiler::handleDataTable;
    h[kInDataInterval] = &Compiler::handleDataInterval;
    h[kInNextScan] = &Compiler::handleNextScan;
    h[kInEndTable] = &Compiler::handleEndTable;
    h[kInResetTable] = &Compiler::handleNothing;
    h[kInSub] = &Compiler::handleSub;
    h[kInEndSub] = &Compiler::handleEndSub;
    h[kInExitSub] = &Compiler::handleExitSub;
    h[kInExitDo] = &Compiler::handleExitDo;
    h[kInExitFor] = &Compiler::handleExitFor;
    h[kInExit] = &Compiler::handleExit;
    h[kInStationName] = &Compiler::handleNothing;
    h[kInInterruptSequence] = &Compiler::handleInterruptSequence;
    // measurement, port, clock and calculation
    h[14] = &Compiler::handleVoltSe;
    h[15] = &Compiler::handleExDelSE;
    h[16] = &Compiler::handleThermSX301;
    h[17] = &Compiler::handleRawWord;        // PanelTemp
    h[18] = &Compiler::handleRawWord;        // Battery
    h[19] = &Compiler::handlePeriodAvg;
    h[20] = &Compiler::handlePulsecount;
    h[21] = &Compiler::handleRawWord;        // SwBatt
    h[22] = &Compiler::handleExciteV;
    h[23] = &Compiler::handleScanLEDOff;
    h[37] = &Compiler::handlePort;
    h[38] = &Compiler::handlePort;
    h[39] = &Compiler::handleDelay;
    h[61] = &Compiler::handleRectPolar;
    for (unsigned row = 62; row <= 67; ++row) h[row] = &Compiler::handleSpatial;
    h[70] = &Compiler::handleRawWord;        // Randomize
    h[71] = &Compiler::handleOneRef;         // ClockSet
    h[72] = &Compiler::handleRealTime;
    h[74] = &Compiler::handlePort;
    h[75] = &Compiler::handlePort;
    h[81] = &Compiler::handleOneRef;         // Ticker250ms
    // communication
    h[24] = &Compiler::handleSdi12Recorder;
    h[69] = &Compiler::handlePrint;
    h[73] = &Compiler::handleSendGetData;
    h[76] = &Compiler::handleReadSendGetInfo;
    h[77] = &Compiler::handleValueExchange;  // SetValue
    h[78] = &Compiler::handleValueExchange;  // GetValue
    h[79] = &Compiler::handleSetStatus;
    h[80] = &Compiler::handleRFPortTest;
    h[86] = &Compiler::handleSerialInput;
    h[87] = &Compiler::handleLoggerIdentify;
    h[89] = &Compiler::handleSdi12SensorSetup;
    h[90] = &Compiler::handleSdi12SensorResponse;
    h[91] = &Compiler::handleSendData;
    h[92] = &Compiler::handleModBus;
    h[93] = &Compiler::handleModBus;
    // output processing
    h[25] = &Compiler::handleRunningValue;   // Totalize
    h[26] = &Compiler::handleRunningValue;   // Average
    h[27] = &Compiler::handleExtreme;        // Maximum
    h[28] = &Compiler::handleExtreme;        // Minimum
    h[29] = &Compiler::handleRunningValue;   // StdDev
    h[30] = &Compiler::handleSample;
    h[31] = &Compiler::handleWindVector;
    h[kInETo] = &Compiler::handleETo;
    h[kInEToDaily] = &Compiler::handleETo;
    // satellite transmitter
    h[82] = &Compiler::handleGoesData;
    h[83] = &Compiler::handleGoesStatus;
    h[84] = &Compiler::handleGoesSetup;
    h[85] = &Compiler::handleGoesGps;
    return h;
}
constexpr std::array<Handler, kInstructionRows> kHandlers = makeHandlers();
// No instruction the language accepts is left to the fallback.
// Every row that can have a statement record has its own handler; ENDPROG,
// CONST, Alias and Units make none, and the last row is the table's end.
constexpr int kFirstUnhandled = [] {
    for (int i = 0; i + 1 < kInstructionRows; ++i) {
        if (i == kInEndProg || i == kInConst || i == kInAlias || i == kInUnits) continue;
        if (kHandlers[std::size_t(i)] == &Compiler::handleNotYetSupported) return i;
    }
    return -1;
}();
static_assert(kFirstUnhandled == -1);

namespace {

constexpr const char* kGateText = "is not accepted, requires different OS version";
}  // namespace

void Compiler::installDefaultHandlers() {
    for (std::size_t i = 0; i < kHandlers.size(); ++i) handlers_[i] = kHandlers[i];
}

void Compiler::setHandler(unsigned row, Handler h) {
    if (row < handlers_.size()) handlers_[row] = std::move(h);
}

int Compiler::dispatch(const Stmt& s) {
    unsigned row = s.instruction();
    if (row >= handlers_.size() || !handlers_[row]) return 0;
    return handlers_[row](*this, s);
}

void Compiler::buildGate(const char* fmt, bool refused) {
    if (!refused) return;
    std::string msg = fmt;
    std::size_t at = msg.find("%s");
    if (at != std::string::npos) msg.replace(at, 2, kGateText);
    reportError("%s", msg.c_str());
}

bool Compiler::interruptCheck() {
    if (!interrupt_) return true;
    reportError("Instruction can not be used within the InterruptSequence section.");
    return false;
}

int Compiler::handleNotYetSupported(const Stmt& s) {
    reportError("%s is not supported by this compiler yet.", kInstructions[s.instruction()].name);
    return 0;
}

int Compiler::handleNothing(const Stmt&) { return 0; }

int Compiler::handleBeginProg(const Stmt&) {
    programStart_ = codeSize();
    hdrProgramStart_ = uint16_t(programStart_);
    return 1;
}

int Compiler::handleAssignment(const Stmt& s) {
    if (programStart_ == -1 && subDepth_ == 0)
        reportError("Expression used outside of BeginProg..EndProg.");
    uint8_t rec[6] = {};
    put16(rec, 3);
    put16(rec + 4, resolveParamRef(s.param(1)));
    appendCode(rec, sizeof rec, true);
    return 1;
}

int Compiler::handleScan(const Stmt& s) {
    if (subDepth_ != 0) reportError("Sub ... EndSub not matched.");
    interruptCheck();
    int64_t interval = intervalToSeconds(int32_t(s.param(1)), int32_t(s.param(2)));
    if (interval < 0 || interval > 0xFFFF) {
        reportError("Scan interval of %lld seconds is outside 0 to %d.", static_cast<long long>(interval), 0xFFFF);
        interval = 0;
    }
    uint8_t rec[6] = {};
    put16(rec, 2);
    put16(rec + 4, uint16_t(interval));
    hdrScanInterval_ = scanInterval_ = uint16_t(interval);
    ++scanDepth_;
    scanCompiled_ = true;
    hdrScanOffset_ = codeSize();
    appendCode(rec, sizeof rec, true);
    return 1;
}

int Compiler::handleNextScan(const Stmt&) {
    if (scanDepth_ == 0) {
        reportError("NextScan with no Scan.");
        return -1;
    }
    --scanDepth_;
    uint8_t rec[4] = {};
    appendCode(rec, sizeof rec, true);
    if (!forStack_.empty()) reportError("FOR loop bracketing Scan..NextScan.");
    if (!doStack_.empty()) reportError("DO or While bracketing Scan..NextScan.");
    if (!blockStack_.empty()) reportError("IF or SELECT bracketing Scan..NextScan.");
    return 0;
}

int Compiler::handleInterruptSequence(const Stmt&) {
    buildGate("IRQTable %s", false);
    if (scanDepth_ != 0) reportError("InterruptSequence Can not be defined within SCAN/NEXTSCAN.");
    if (programStart_ == -1)
        reportError("InterruptSequence must be between BeginProg/EndProg and after NextScan.");
    if (interrupt_) {
        reportError("Only one Interrupt Sequence Can be defined ");
    } else {
        interrupt_ = true;
        ++scanDepth_;
        loopInInterrupt_ = false;
    }
    hdrInterrupt_ = codeSize();
    uint8_t rec[4] = {};
    put16(rec, 59);
    appendCode(rec, sizeof rec, true);
    return 1;
}

int Compiler::handleSub(const Stmt&) {
    if (subDepth_ != 0) reportError("Sub declared within another Sub.");
    if (programStart_ != -1) reportError("Sub must be declared before BeginProg.");
    ++subDepth_;
    uint8_t rec[4] = {};
    put16(rec, 41);
    uint16_t after = appendCode(rec, sizeof rec, true);
    if (subCursor_ < subs_.size()) subs_[subCursor_++].codeOffset = after;
    return 1;
}

int Compiler::handleEndSub(const Stmt&) {
    --subDepth_;
    if (subDepth_ != 0) reportError("EndSub without Sub or nested subs.");
    uint8_t rec[4] = {};
    put16(rec, 42);
    appendCode(rec, sizeof rec, true);
    return 1;
}

int Compiler::handleExitSub(const Stmt&) {
    uint8_t rec[4] = {};
    put16(rec, 43);
    appendCode(rec, sizeof rec, true);
    return 1;
}

int Compiler::handleCall(const Stmt& s) {
    if (subDepth_ != 0) reportError("Cannot Call a Subroutine from a Subroutine.");
    interruptCheck();
    std::string name = s.text(1);
    const SubEntry* found = nullptr;
    for (std::size_t i = 0; i < subCursor_ && i < subs_.size(); ++i)
        if (sameName(subs_[i].name, name)) { found = &subs_[i]; break; }
    if (!found) {
        reportError("Could not find function name %s.", name.c_str());
        return 0;
    }
    uint8_t rec[6] = {};
    put16(rec, 40);
    put16(rec + 2, found->codeOffset);
    put16(rec + 4, uint16_t(codeSize() + 6));
    appendCode(rec, sizeof rec, false);
    return 1;
}

int Compiler::handleFor(const Stmt& s) {
    ++blockDepth_;
    uint8_t rec[16] = {};
    put16(rec, 32);
    put16(rec + 4, resolveParamRef(s.param(2)));
    put16(rec + 6, resolveParamRef(s.param(1)));
    put16(rec + 8, s.param(4) ? resolveParamRef(s.param(4)) : 0);
    put16(rec + 10, resolveParamRef(s.param(3)));
    uint16_t at = codeSize();
    uint16_t after = appendCode(rec, sizeof rec, true);
    putCode16(at + 12u, after);
    forStack_.push_back({uint16_t(at + 6), uint32_t(at + 14)});
    return 1;
}

int Compiler::handleNextFor(const Stmt&) {
    if (blockDepth_ == 0 && scanDepth_ != 0)
        reportError("FOR NEXT statement illegally has SCAN without NEXT SCAN.");
    --blockDepth_;
    if (forStack_.empty()) {
        reportError("NEXT without FOR.");
        return -1;
    }
    ForEntry e = forStack_.back();
    forStack_.pop_back();
    uint8_t rec[6] = {};
    put16(rec, 31);
    put16(rec + 4, e.control);
    uint16_t after = appendCode(rec, sizeof rec, true);
    putCode16(e.exitPos, after);
    return 1;
}

int Compiler::handleNext(const Stmt& s) {
    return s.param(1) == kKwScan ? handleNextScan(s) : handleNextFor(s);
}

int Compiler::handleExitFor(const Stmt&) {
    if (forStack_.empty()) {
        reportError("Exit For without FOR.");
        return -1;
    }
    uint8_t rec[6] = {};
    put16(rec, 26);
    put16(rec + 4, forStack_.back().control);
    appendCode(rec, sizeof rec, true);
    return 1;
}

int Compiler::doCommon(uint32_t kind, uint32_t cond, bool isDo) {
    if (isDo && interrupt_) loopInInterrupt_ = true;
    ++blockDepth_;
    uint8_t rec[12] = {};
    put16(rec, 28);
    uint16_t at = codeSize();
    if (kind == kAbsent) {
        put16(rec + 4, 0x8000);
        put16(rec + 8, uint16_t(at + 12));
    } else {
        put16(rec + 4, uint16_t(kind));
        put16(rec + 6, resolveParamRef(cond));
        put16(rec + 8, at);
    }
    appendCode(rec, sizeof rec, true);
    doStack_.push_back({uint16_t(at + 4), at});
    return 1;
}

int Compiler::handleDo(const Stmt& s) { return doCommon(s.param(1), s.param(2), true); }
int Compiler::handleWhile(const Stmt& s) { return doCommon(1, s.param(1), false); }

int Compiler::loopCommon(uint32_t kind, uint32_t cond) {
    if (blockDepth_ == 0 && scanDepth_ != 0)
        reportError("LOOP statement illegally has SCAN without NEXT SCAN.");
    --blockDepth_;
    if (doStack_.empty()) {
        reportError("LOOP without DO.");
        return -1;
    }
    DoEntry e = doStack_.back();
    uint8_t rec[8] = {};
    put16(rec, 27);
    put16(rec + 4, e.control);
    if (kind == kAbsent) {
        put16(rec + 6, 0x8000);
    } else {
        if (e.recordPos + 6 <= code_.size() && get16(&code_[e.recordPos + 4]) != 0x8000)
            reportError("Do ... Loop with condition at Do and Loop.");
        put16(rec + 6, uint16_t(kind));
        putCode16(e.recordPos + 6, resolveParamRef(cond));
    }
    uint16_t after = appendCode(rec, sizeof rec, true);
    putCode16(e.recordPos + 10, after);
    doStack_.pop_back();
    return 1;
}

int Compiler::handleLoop(const Stmt& s) { return loopCommon(s.param(1), s.param(2)); }
int Compiler::handleWend(const Stmt&) { return loopCommon(kAbsent, 0); }

int Compiler::handleExitDo(const Stmt&) {
    if (doStack_.empty()) {
        reportError("Exit Do without DO.");
        return -1;
    }
    uint8_t rec[6] = {};
    put16(rec, 25);
    put16(rec + 4, doStack_.back().control);
    appendCode(rec, sizeof rec, true);
    return 1;
}

int Compiler::blockOpen(uint32_t cond, uint16_t kind) {
    ++blockDepth_;
    uint8_t rec[10] = {};
    put16(rec, 30);
    uint16_t operand = resolveParamRef(cond);
    put16(rec + 4, operand);
    put16(rec + 6, kind);
    uint16_t at = codeSize();
    appendCode(rec, sizeof rec, true);
    blockStack_.push_back({operand, uint32_t(at + 8), {}, false});
    return 1;
}

int Compiler::handleIf(const Stmt& s) { return blockOpen(s.param(1), 0); }
int Compiler::handleSelect(const Stmt& s) { return blockOpen(s.param(1), 1); }

int Compiler::branch(uint32_t cond, bool hasCond, uint16_t kind) {
    if (blockStack_.empty()) {
        reportError(hasCond ? "Case with no Select." : "Else with no If.");
        return -1;
    }
    BlockEntry& b = blockStack_.back();
    if (!hasCond) {
        if (b.elseSeen) reportError("If statement with duplicate Else.");
        b.elseSeen = true;
    }
    uint8_t jump[4] = {};
    put16(jump, 64);
    uint16_t jumpAt = codeSize();
    appendCode(jump, sizeof jump, false);
    b.jumps.push_back(uint32_t(jumpAt + 2));
    uint16_t at = codeSize();
    putCode16(b.branchPos, at);
    uint8_t rec[12] = {};
    put16(rec, 29);
    put16(rec + 4, hasCond ? resolveParamRef(cond) : 0);
    put16(rec + 6, b.operand);
    put16(rec + 8, kind);
    appendCode(rec, sizeof rec, true);
    b.branchPos = uint32_t(at + 10);
    return 1;
}

int Compiler::handleElseIf(const Stmt& s) { return branch(s.param(1), true, 0); }
int Compiler::handleElse(const Stmt& s) { return branch(0, false, s.param(1) == kAbsent ? 2 : 1); }
int Compiler::handleCase(const Stmt& s) {
    return s.param(1) == 0 ? branch(0, false, 2) : branch(s.param(1), true, 1);
}

int Compiler::handleBlockEnd(const Stmt&) {
    if (blockStack_.empty()) {
        reportError("END IF without IF or END SELECT without SELECT.");
        return -1;
    }
    if (blockDepth_ == 0 && scanDepth_ != 0) {
        reportError("IF or SELECT statement illegally has SCAN without NEXT SCAN.");
        return -1;
    }
    --blockDepth_;
    BlockEntry b = blockStack_.back();
    blockStack_.pop_back();
    uint8_t rec[4] = {};
    put16(rec, 24);
    uint16_t after = appendCode(rec, sizeof rec, true);
    putCode16(b.branchPos, after);
    for (uint32_t j : b.jumps) putCode16(j, after);
    return 1;
}

int Compiler::handleEnd(const Stmt& s) {
    switch (s.param(1)) {
    case kKwIf: return handleBlockEnd(s);
    case kKwSub: return handleEndSub(s);
    case kKwTable: return handleEndTable(s);
    default: reportError("END ???"); return 0;
    }
}

int Compiler::handleExit(const Stmt& s) {
    switch (s.param(1)) {
    case kKwSub: return handleExitSub(s);
    case kKwDo: return handleExitDo(s);
    case kKwFor: return handleExitFor(s);
    default: reportError("EXIT ???"); return 0;
    }
}

int Compiler::handleEndOfProgram(const Stmt&) {
    if (errorCount_ != 0) return 0;
    if (scanDepth_ != 0 && !interrupt_) reportError("Scan without NextScan.");
    if (programStart_ == -1) reportError("No BeginProg in Program.");
    if (!forStack_.empty()) reportError("FOR without NEXT.");
    if (!doStack_.empty()) reportError("DO without LOOP.");
    if (!blockStack_.empty()) reportError("IF or SELECT without END IF or END SELECT.");
    if (subDepth_ != 0) reportError("Sub ... EndSub not matched.");
    if (scanInterval_ == 0) reportError("Program must have a Scan ... NextScan.");
    if (interrupt_ && !loopInInterrupt_) reportWarning("Interrupt Sequence will only run once, use do loop.");
    return 0;
}

}  // namespace lumacomp
