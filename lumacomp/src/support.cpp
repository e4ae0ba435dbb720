// Messages, output areas, unit conversion, signatures and parameter references.
#include <cstdarg>

#include "compiler.h"
#include "expr_code.h"
#include "text_util.h"

namespace lumacomp {

namespace {
constexpr std::size_t kTextCapacity = 512;

void addMessage(std::string& text, bool separate, const std::string& prefix,
                const std::string& msg) {
    if (separate && text.size() + 3 <= kTextCapacity) text += "\r\n";
    if (text.size() + prefix.size() + msg.size() + 1 <= kTextCapacity) text += prefix + msg;
}
}  // namespace

ModelBuild lx107Build() { return {"LX107.Std.04", "150820", false}; }
ModelBuild lx105cBuild() { return {"LX105c.Std.04", "150820", true}; }

Compiler::Compiler(const ModelBuild& build, FileSystem& fs) : build_(build), fs_(fs) {
    installDefaultHandlers();
}

void Compiler::reportError(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string msg = vformat(fmt, ap);
    va_end(ap);
    std::string prefix = line_ != 0 ? format("line %d: ", line_) : std::string();
    addMessage(errorText_, errorCount_ > 0 || warningCount_ > 0, prefix, msg);
    ++errorCount_;
}

void Compiler::reportWarning(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string msg = vformat(fmt, ap);
    va_end(ap);
    addMessage(warningText_, !warningText_.empty(), "Warning: ", msg);
    ++warningCount_;
}

uint16_t Compiler::appendCode(const uint8_t* bytes, std::size_t len, bool link) {
    std::size_t start = code_.size();
    code_.insert(code_.end(), bytes, bytes + len);
    if (len & 1) code_.push_back(0);
    std::size_t after = code_.size();
    if (link && after - start >= 4) put16(&code_[start + 2], uint16_t(after));
    return uint16_t(after);
}

void Compiler::putCode16(uint32_t pos, uint16_t v) {
    if (pos + 2 <= code_.size()) put16(&code_[pos], v);
}

uint32_t Compiler::appendPool(const uint8_t* bytes, std::size_t len) {
    std::size_t start = pool_.size();
    pool_.insert(pool_.end(), bytes, bytes + len);
    if (len & 1) pool_.push_back(0);  // code references are even offsets
    return uint32_t(start);
}

int64_t Compiler::intervalToSeconds(int64_t value, int64_t units, bool report) {
    switch (units) {
    case 0: if (report) reportError("Units of usec not supported."); return 0;
    case 1: if (report) reportError("Units of msec not supported."); return 0;
    case 2: return value;
    case 3: return value * 60;
    case 4: return value * 3600;
    case 5: return value * 86400;
    default: return 0;
    }
}

uint16_t Compiler::signature(uint16_t seed, const uint8_t* bytes, std::size_t len) {
    uint16_t v = seed;
    for (std::size_t i = 0; i < len; ++i) {
        uint8_t h = uint8_t(v >> 8), l = uint8_t(v);
        uint8_t rot = uint8_t((l << 1) | (l >> 7));
        v = uint16_t((l << 8) | uint8_t(h + bytes[i] + rot));
    }
    return v;
}

namespace {
// Location word of the variable or constant-indexed element that code names;
// 0 for a lone constant 0; nothing otherwise. elementKeepsVar: report the
// variable's own word for an element, with its index in `index`.
bool decodeCode(const std::vector<uint16_t>& c, bool elementKeepsVar, uint16_t& word,
                int& index) {
    index = 1;
    if (c.size() >= 2 && c[0] == kOpVarIs) {
        word = c[1];
        return true;
    }
    if (c.size() >= 5 && c[0] == kOpPushConst && c[3] == kOpElemIs) {
        int i = toInt32(wordsToFloat(c[1], c[2]));
        uint16_t var = c[4];
        index = i;
        if (elementKeepsVar) {
            word = var;
        } else {
            int64_t loc = int64_t(var & 0xFF) + i - 1;
            int64_t n = int64_t(var >> 8) - (int64_t(i) - 1);
            word = uint16_t((loc & 0xFF) | ((n & 0xFF) << 8));
        }
        return true;
    }
    if (c.size() >= 3 && c[0] == kOpConstIs && wordsToFloat(c[1], c[2]) == 0.0f) {
        word = 0;
        return true;
    }
    return false;
}
}  // namespace

uint16_t Compiler::decodeParamRef(uint32_t word, const char* paramName) {
    uint16_t loc = 0;
    int index = 1;
    if (decodeCode(codeOf(uint16_t(word)), false, loc, index)) return loc;
    reportError("Invalid %s param.", paramName);
    return 0xFFFF;
}

uint16_t Compiler::checkRepsFit(uint32_t word, int kind, int reps) {
    uint16_t loc = 0;
    int index = 1;
    std::vector<uint16_t> c = codeOf(uint16_t(word));
    if (!decodeCode(c, true, loc, index)) return 0xFFFF;
    if (loc == 0 && c[0] == kOpConstIs) return 0;
    int dim = loc >> 8;
    if (dim < int64_t(index) + reps - 1) {
        if (kind == 1) reportError("Reps too large for Destination variable.");
        else if (kind == 2) reportError("Reps too large for Source variable.");
        else reportError("Source variable array not big enough.");
    }
    return loc;
}

uint16_t Compiler::resolveParamRef(uint32_t word) {
    uint16_t ref = uint16_t(word);
    if (ref == kRefScratch || !(ref & kRefDeferred)) return ref;
    std::size_t n = ref & 0x7FFF;
    if (n >= deferred_.size()) return ref;
    std::vector<uint16_t> c = deferred_[n];
    resolveDeferred(c);
    std::vector<uint8_t> bytes(c.size() * 2);
    for (std::size_t i = 0; i < c.size(); ++i) put16(&bytes[2 * i], c[i]);
    return uint16_t(appendPool(bytes.data(), bytes.size()));
}

bool Compiler::isConstantRef(uint32_t word) {
    std::vector<uint16_t> c = codeOf(uint16_t(word));
    return !c.empty() && c[0] == kOpConstIs;
}

}  // namespace lumacomp
