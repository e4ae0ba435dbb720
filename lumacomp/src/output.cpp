// Pass-2 handlers of the output-processing instructions of data tables. Each
// runs the shared output-processing set-up, registers its output with the
// table being declared (EndTable adds the field records) and stores the code
// record the logger runs on every pass through the table.
#include <cstring>

#include "compiler.h"
#include "params.h"
#include "text_util.h"

namespace lumacomp {

bool Compiler::insideTable(const char* name) {
    if (openTable_ >= 0) return true;
    reportError("%s must be used inside a table declaration.", name);
    return false;
}

// Set-up and registration of one output; false when the set-up failed.
bool Compiler::setUpOutput(const Stmt& s, OutputDesc& d) {
    if (outputSetup(s, d) < 0) return false;
    addOutput(d);
    return true;
}

// Totalize (kind 2), Average (1), StdDev (0).
int Compiler::handleRunningValue(const Stmt& s) {
    const unsigned row = s.instruction();
    const char* name = row == 25 ? "Totalize" : row == 26 ? "Average" : "StdDev";
    uint8_t kind = row == 25 ? 2 : row == 26 ? 1 : 0;
    if (!insideTable(name)) return 0;
    auto r = record(15, 14);
    st16(r, 10, uint32_t(openTable_ - 1));
    OutputDesc d;
    if (!setUpOutput(s, d)) return -1;
    st16(r, 8, uint32_t(d.reps));
    checkRepsFit(d.sourceRef, 2, d.reps);
    st16(r, 4, d.sourceRef);
    st16(r, 6, d.disableRef);
    r[13] = kind;
    r[12] = reserveLocations(1 + int64_t(kind == 0 ? 3 : 1) * std::max(d.reps, 0));
    storeRecord(r);
    return 1;
}

// Maximum, Minimum.
int Compiler::handleExtreme(const Stmt& s) {
    const bool isMax = s.instruction() == 27;
    if (!insideTable(kInstructions[s.instruction()].name)) return 0;
    Params p(s);
    auto r = record(16, 16);
    st16(r, 8, uint32_t(openTable_ - 1));
    r[13] = isMax ? 1 : 0;
    // The time parameter is the word after the disable variable.
    uint32_t time = p.word(4);
    const bool withTime = time != 0 && time != kAbsent;
    r[14] = withTime ? 1 : 0;
    OutputDesc d;
    d.valuesPerRep = withTime ? -1 : 1;
    if (!setUpOutput(s, d)) return -1;
    st16(r, 10, uint32_t(d.reps));
    checkRepsFit(d.sourceRef, 2, d.reps);
    st16(r, 4, d.sourceRef);
    st16(r, 6, d.disableRef);
    int64_t n = std::max(d.reps, 0);
    r[12] = reserveLocations(1 + n + (withTime ? n : 0));
    storeRecord(r);
    return 1;
}

int Compiler::handleSample(const Stmt& s) {
    if (!insideTable("Sample")) return 0;
    auto r = record(17, 10);
    OutputDesc d;
    d.wantDisable = false;
    st16(r, 6, uint32_t(openTable_ - 1));
    if (!setUpOutput(s, d)) return -1;
    st16(r, 8, uint32_t(d.reps));
    checkRepsFit(d.sourceRef, 2, d.reps);
    st16(r, 4, d.sourceRef);
    storeRecord(r);
    return 1;
}

int Compiler::handleWindVector(const Stmt& s) {
    if (!insideTable("WindVector")) return 0;
    buildGate("WindVector %s", false);
    Params p(s);
    auto r = record(18, 14);
    st16(r, 6, p.raw(2));
    r[13] = uint8_t(p.value(4));
    uint8_t option = uint8_t(p.value(5));
    r[12] = option;
    OutputDesc d;
    if (option <= 2) {
        d.valuesPerRep = option == 0 ? 3 : option == 1 ? 2 : 4;
    } else {
        reportError("Invalid Output Option in WindVector");
    }
    // The set-up reads repetitions then the source name: shift the first
    // input's name one word on (into its spare word) and put 1 before it.
    std::vector<uint32_t> words(s.words, s.words + s.length());
    const std::size_t textWords = p.text(1).size() / 4 + 1;
    if (words.size() < textWords + 2) return -1;
    for (std::size_t i = textWords; i >= 1; --i) words[i + 1] = words[i];
    words[1] = 1;
    Stmt shifted{words.data(), s.index};
    st16(r, 10, uint32_t(openTable_ - 1));
    r[11] = reserveLocations(5);
    if (outputSetup(shifted, d) < 0) return -1;
    // One field holding the output's values.
    if (!d.fields.empty()) {
        FieldRec& f = d.fields.front();
        f.count = f.dim = uint32_t(d.valuesPerRep);
        f.size = kTypeSize[f.type % 25] * f.count;
    }
    addOutput(d);
    st16(r, 4, d.sourceRef);
    st16(r, 8, d.disableRef);
    storeRecord(r);
    return 1;
}

// ETo (hourly) and EToDaily: several outputs, each set up from a made-up
// statement record that names the processing and the source.
int Compiler::handleETo(const Stmt& s) {
    const bool daily = s.instruction() == kInEToDaily;
    Params p(s);
    buildGate("ETo %s", false);
    struct Out { unsigned instr; int source; bool time; };
    static constexpr Out kHourly[] = {{26, 1, false}, {26, 2, false}, {26, 3, false}, {26, 4, false},
                                      {kInETo, 0, false}};
    static constexpr Out kDaily[] = {{27, 1, true}, {28, 1, true}, {27, 2, false}, {28, 2, false},
                                     {26, 3, false}, {25, 4, false}, {kInETo, 0, false}};
    const Out* outs = daily ? kDaily : kHourly;
    const std::size_t n = daily ? std::size(kDaily) : std::size(kHourly);
    uint16_t sourceRef[5] = {};
    auto r = record(19, 24);
    for (std::size_t i = 0; i < n; ++i) {
        const Out& o = outs[i];
        std::string name = o.source ? p.text(o.source) : std::string("ETo");
        std::vector<uint32_t> words(name.size() / 4 + 3, 0);
        words[0] = o.instr | (uint32_t(words.size()) << 10);
        words[1] = 1;
        std::memcpy(&words[2], name.data(), name.size());
        // A made-up record has no FieldNames statement after it.
        Stmt made{words.data(), uint32_t(stmts_.size())};
        OutputDesc d;
        d.valuesPerRep = o.time ? -1 : 1;
        d.wantDisable = false;
        if (!setUpOutput(made, d)) return -1;
        if (o.source && sourceRef[o.source] == 0) sourceRef[o.source] = d.sourceRef;
    }
    for (int k = 1; k <= 4; ++k) st16(r, 2 + 2 * std::size_t(k), sourceRef[k]);
    st16(r, 14, resolveParamRef(p.word(5)));
    st16(r, 16, resolveParamRef(p.word(6)));
    st16(r, 18, resolveParamRef(p.word(7)));
    st16(r, 12, resolveParamRef(p.word(8)));
    r[20] = uint8_t(openTable_ - 1);
    r[21] = reserveLocations(daily ? 11 : 7);
    r[23] = daily ? 1 : 0;
    storeRecord(r);
    return 1;
}

}  // namespace lumacomp
