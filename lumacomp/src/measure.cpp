// Pass-2 handlers of the measurement, port, clock and array-calculation
// instructions.
#include "compiler.h"
#include "params.h"
#include "text_util.h"

namespace lumacomp {

namespace {
uint16_t analogChannel(int32_t c) { return uint16_t((uint32_t(c) - 1) * 256); }
uint16_t excitation(int32_t channel, int32_t mv) {
    uint16_t code = mv == 2500 ? 2 : mv == 5000 ? 5 : 0;
    return uint16_t((uint32_t(channel) - 1) * 256 + code);
}
}  // namespace

uint8_t Compiler::reserveLocations(int64_t n) {
    int64_t mark = int64_t(reserveMark_) - std::max<int64_t>(n, 0);
    reserveMark_ = int(std::max<int64_t>(mark, -1));
    return uint8_t(reserveMark_);
}

void Compiler::storeRecord(const std::vector<uint8_t>& r) { appendCode(r.data(), r.size(), true); }

// Multiplier and offset with their array flags.
void Compiler::putScaling(std::vector<uint8_t>& r, const Params& p, int mult, int off, std::size_t multAt,
                          std::size_t multFlag, std::size_t offAt, std::size_t offFlag) {
    uint8_t mf = p.arrayFlag(mult), of = p.arrayFlag(off);
    st16(r, multAt, resolveParamRef(p.word(mult)));
    r[multFlag] = mf;
    st16(r, offAt, resolveParamRef(p.word(off)));
    r[offFlag] = of;
}

int Compiler::handleVoltSe(const Stmt& s) {
    Params p(s);
    auto r = record(5, 16);
    int32_t reps = p.value(2), ch = p.value(3);
    st16(r, 12, uint32_t(reps));
    checkRepsFit(p.word(1), 1, reps);
    st16(r, 6, resolveParamRef(p.word(1)));
    if (ch < 1 || ch > 6) reportError("Invalid Channel %d, must be 1..6.", ch);
    if (int64_t(ch) + reps > 6) reportError("Reps %d plus channel %d is outside of measurement boundry", reps, ch);
    st16(r, 4, analogChannel(ch));
    putScaling(r, p, 4, 5, 10, 15, 8, 14);
    storeRecord(r);
    return 1;
}

int Compiler::exDelCommon(const Params& p, bool therm) {
    auto r = record(6, 20);
    uint8_t reps = uint8_t(p.value(2));
    int32_t ch = p.value(3), exCh = p.value(4);
    r[16] = reps;
    checkRepsFit(p.word(1), 1, reps);
    st16(r, 8, resolveParamRef(p.word(1)));
    r[17] = therm ? 1 : 0;
    if (ch < 1 || ch > 6) reportError("Invalid Channel %d, must be 1..6.", ch);
    if (!therm && int64_t(ch) + reps > 6)
        reportError("Reps %d plus channel %d is outside of measurement boundry", int(reps), ch);
    st16(r, 4, analogChannel(ch));
    if (exCh != 1 && exCh != 2) reportError("Invalid Excitation channel %d, must be %d or %d.", exCh, 1, 2);
    int mult = 7, off = 8;
    if (therm) {
        st16(r, 6, excitation(exCh, 2500));
        st16(r, 14, 6000);
        mult = 5;
        off = 6;
    } else {
        int32_t mv = p.value(5);
        if (mv != 0 && mv != 2500 && mv != 5000)
            reportError("Invalid Excitation voltage %d, must be 2500 or 5000.", mv);
        st16(r, 6, excitation(exCh, mv));
        int32_t delay = p.value(6);
        uint16_t d = uint16_t(delay);
        if (d < 500) reportError("Delay %d too small, must be at least 500uSec.", delay);
        if (delay > 65000) reportError("Delay %d too large, must be less than 65000uSec.", delay);
        st16(r, 14, uint16_t(d - 400));
    }
    putScaling(r, p, mult, off, 12, 19, 10, 18);
    storeRecord(r);
    return 1;
}

int Compiler::handleExDelSE(const Stmt& s) { return exDelCommon(Params(s), false); }
int Compiler::handleThermSX301(const Stmt& s) { return exDelCommon(Params(s), true); }

int Compiler::handleExciteV(const Stmt& s) {
    Params p(s);
    auto r = record(12, 6);
    int32_t ch = p.value(1), mv = p.value(2);
    if (ch != 1 && ch != 2) {
        reportError("Incorrect Excitation channel %d must be 1 or 2.", ch);
    } else if (mv == 0 || mv == 2500 || mv == 5000) {
        st16(r, 4, excitation(ch, mv));
    } else {
        reportError("Incorrect excitation voltage level %d must be 0, 2500 or 5000.", mv);
    }
    storeRecord(r);
    return 1;
}

int Compiler::handlePulsecount(const Stmt& s) {
    Params p(s);
    interruptCheck();
    auto r = record(10, 14);
    st16(r, 6, p.raw(1));
    r[12] = reserveLocations(1);
    int32_t ch = p.value(2), config = p.value(3), option = p.value(4);
    if (config < 0 || config > 2) reportError("Invalid PConfig %d, PConfig must be 0,1 or 2.", config);
    switch (ch) {
    case 0:
        if (config == 0 || config == 1) optionBits_ |= 0x0003;
        else reportError("Channel %d cannot be used for Switch Closure.", ch);
        break;
    case 1: case 2: case 6: {
        uint16_t low = ch == 1 ? 0x04 : ch == 2 ? 0x10 : 0x40;
        if (config == 0) optionBits_ |= uint16_t(low * 3);
        else if (config == 2) optionBits_ |= low;
        else reportError("Channel %d cannot be used for Low Level Pulse.", ch);
        break;
    }
    default: reportError("Invalid Channel %d, must be 0..2, or 6.", ch);
    }
    if (option != 0 && option != 1) reportError("Invalid POption %d, POption must be 0 or 1.", option);
    else if (blockDepth_ != 0) reportWarning("PulseCount will not work within WHILE or FOR loop.");
    st16(r, 4, uint16_t(uint32_t(config) * 4096 + uint32_t(option & 15) * 256 + uint32_t(ch)));
    st16(r, 10, resolveParamRef(p.word(5)));
    st16(r, 8, resolveParamRef(p.word(6)));
    storeRecord(r);
    return 1;
}

int Compiler::handlePeriodAvg(const Stmt& s) {
    Params p(s);
    auto r = record(9, 18);
    st16(r, 4, resolveParamRef(p.word(1)));
    int32_t ch = p.value(2);
    r[16] = uint8_t(ch);
    if (ch < 1 || ch > 4) reportError("Invalid channel %d, must be 1..4.", ch);
    r[17] = uint8_t(p.value(3));
    uint16_t cycles = uint16_t(p.value(4));
    st16(r, 10, cycles);
    if (cycles > 65000) reportError("Max number of cycles for PeriodAvg is 65000.");
    else if (cycles == 0) reportError("Must have at least one cycle.");
    uint16_t timeout = uint16_t(p.value(5));
    st16(r, 12, timeout);
    static constexpr uint16_t kBits[] = {0x4000, 0x8000, 0x0400, 0x0800, 0x1000, 0x2000};
    int32_t bit = p.value(6);
    st16(r, 14, bit >= 1 && bit <= 6 ? kBits[bit - 1] : 0);
    if (timeout == 0) reportError("Time out must be greater than zero.");
    st16(r, 6, resolveParamRef(p.word(7)));
    st16(r, 8, resolveParamRef(p.word(8)));
    optionBits_ |= 0x8000;
    storeRecord(r);
    return 1;
}

// PanelTemp, Battery, SwBatt, Randomize: one raw parameter word.
int Compiler::handleRawWord(const Stmt& s) {
    static constexpr struct { unsigned row; uint16_t op; } kOps[] = {{17, 7}, {18, 8}, {21, 11}, {70, 35}};
    uint16_t op = 0;
    for (const auto& o : kOps)
        if (o.row == s.instruction()) op = o.op;
    auto r = record(op, 6);
    st16(r, 4, Params(s).raw(1));
    storeRecord(r);
    return 1;
}

// ClockSet, Ticker250ms: a reference to the one parameter.
int Compiler::handleOneRef(const Stmt& s) {
    auto r = record(s.instruction() == 71 ? 46 : 52, 6);
    st16(r, 4, resolveParamRef(Params(s).word(1)));
    storeRecord(r);
    return 1;
}

// PortGet, PortSet, AnalogPortGet, AnalogPortSet: a raw word and a port or
// line, stored as the port itself (base 0) or as `base` shifted left by it.
int Compiler::handlePort(const Stmt& s) {
    struct PortRow {
        unsigned row;
        uint16_t op;
        int rawParam, portParam;
        std::size_t rawAt, portAt;
        uint16_t initial, base;
        int32_t last;
        const char* message;
    };
    static constexpr PortRow kRows[] = {
        {37, 20, 1, 2, 6, 4, 0, 0, 2, "Incorrect Control Port Channel in GetPort() %d."},
        {38, 21, 2, 1, 4, 6, 0x2000, 0x2000, 2, "Incorrect Control Port Channel in SetPort() %d."},
        {74, 36, 1, 2, 6, 4, 4, 4, 6, "Incorrect Analog Channel in AnalogPortGet() %d."},
        {75, 37, 2, 1, 6, 4, 128, 128, 6, "Incorrect Analog Channel in AnalogPortSet() %d."},
    };
    const PortRow* row = &kRows[0];
    for (const PortRow& k : kRows)
        if (k.row == s.instruction()) row = &k;
    Params p(s);
    auto r = record(row->op, 8);
    st16(r, row->rawAt, p.raw(row->rawParam));
    st16(r, row->portAt, row->initial);
    int32_t port = p.value(row->portParam);
    if (port >= 1 && port <= row->last) st16(r, row->portAt, row->base ? uint32_t(row->base) << port : uint32_t(port));
    else reportError(row->message, port);
    storeRecord(r);
    return 1;
}

int Compiler::handleDelay(const Stmt& s) {
    Params p(s);
    int32_t delay = p.value(1), units = p.value(2);
    if (units > 2) reportError("Invalid units in Delay function=%d.", units);
    if (units == 2 && delay > 100)
        reportError("Delay cannot be greater than 100 seconds: value entered=%d.", delay);
    auto r = record(22, 8);
    st16(r, 4, uint32_t(delay));
    st16(r, 6, uint32_t(units));
    storeRecord(r);
    return 1;
}

int Compiler::handleScanLEDOff(const Stmt&) {
    storeRecord(record(13, 4));
    return 1;
}

int Compiler::handleRealTime(const Stmt& s) {
    Params p(s);
    auto r = record(45, 8);
    st16(r, 4, resolveParamRef(p.word(1)));
    uint32_t w = p.word(2);
    uint16_t element = w == kAbsent ? 0 : uint16_t(w);
    st16(r, 6, element);
    if (element > 8) reportError("Invalid element requested from realtime (must be < 9).");
    storeRecord(r);
    return 1;
}

int Compiler::handleRectPolar(const Stmt& s) {
    Params p(s);
    auto r = record(44, 8);
    st16(r, 6, resolveParamRef(p.word(1)));
    st16(r, 4, resolveParamRef(p.word(2)));
    storeRecord(r);
    return 1;
}

int Compiler::handleSpatial(const Stmt& s) {
    Params p(s);
    static constexpr struct { unsigned row; uint8_t kind; } kKinds[] = {
        {64, 0}, {65, 1}, {66, 2}, {63, 3}, {62, 4}, {67, 5}};
    uint8_t kind = 0;
    for (const auto& k : kKinds)
        if (k.row == s.instruction()) kind = k.kind;
    auto r = record(34, 16);
    if (kind == 5) {
        st16(r, 12, uint32_t(p.value(2)));
        st16(r, 10, uint32_t(p.value(3)));
        st16(r, 4, resolveParamRef(p.word(4)));
        st16(r, 6, resolveParamRef(p.word(5)));
    } else {
        st16(r, 10, uint32_t(p.value(2)));
        st16(r, 12, kind <= 1 ? 2 : 1);
        st16(r, 4, resolveParamRef(p.word(3)));
        if (kind <= 1 && (decodeParamRef(p.word(1), "Dest") >> 8) < 2)
            reportError("%s requires a dest array with at least 2 elements.", kInstructions[s.instruction()].name);
    }
    st16(r, 8, resolveParamRef(p.word(1)));
    r[14] = kind;
    storeRecord(r);
    return 1;
}

}  // namespace lumacomp
