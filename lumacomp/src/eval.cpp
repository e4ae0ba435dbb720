// Compile-time evaluator: runs expression code on a stack of 4-byte floats.
#include <cmath>
#include <limits>

#include "compiler.h"
#include "expr_code.h"
#include "text_util.h"

namespace lumacomp {

namespace {
// Integer part, truncated toward zero; fails for the error value.
int32_t toInt(float f, bool* ok = nullptr) {
    if (std::isnan(f)) {
        if (ok) *ok = false;
        return 0;
    }
    if (ok) *ok = true;
    return toInt32(f);
}

float truth(bool b) { return b ? -1.0f : 0.0f; }

float roundTo(float x, int n) {
    double ax = std::fabs(double(x)), r;
    if (n > 0 && n < 8) r = std::floor(ax * std::pow(10.0, n) + 0.5) / std::pow(10.0, n);
    else if (n == 0) r = std::floor(ax + 0.5);
    else if (n < 0 && n > -8) r = std::floor(ax / std::pow(10.0, -n) + 0.5) * std::pow(10.0, -n);
    else return x;
    return float(x < 0 ? -r : r);
}
}  // namespace

EvalResult Compiler::evaluate(uint16_t ref, int reps) { return evaluateCode(codeOf(ref), reps); }

EvalResult Compiler::evaluateCode(std::vector<uint16_t> code, int reps) {
    EvalResult fail;
    for (uint16_t w : code)
        if (w == kOpFieldName) {
            resolveDeferred(code);
            break;
        }
    const float errorValue = std::bit_cast<float>(kErrorValueBits);
    std::vector<float> st;
    bool underflow = false;
    auto pop = [&]() -> float {
        if (st.empty()) { underflow = true; return 0.0f; }
        float v = st.back();
        st.pop_back();
        return v;
    };
    auto outOfBounds = [&](int loc) {
        if (quiet_) ++quietFaults_;
        else reportError("Variable %s out of bounds.", variableAt(loc).c_str());
    };
    // Checks element `index` (1-based) of the variable of `word` and `count` values from it.
    auto element = [&](uint16_t word, int64_t index, int64_t count) -> int {
        int loc = word & 0xFF, dim = word >> 8;
        if (index < 1 || index > dim || index + count - 1 > dim || loc + index - 1 >= kVarLocations) {
            outOfBounds(loc);
            return -1;
        }
        return int(loc + index - 1);
    };
    std::size_t i = 0;
    auto operand32 = [&]() {
        uint32_t v = i + 2 <= code.size() ? uint32_t(code[i]) | (uint32_t(code[i + 1]) << 16) : 0;
        i += 2;
        return v;
    };
    auto operand16 = [&]() { return i < code.size() ? code[i++] : uint16_t(0); };

    while (i < code.size() && !underflow) {
        uint16_t op = code[i++];
        switch (op) {
        case kOpCall: {
            int fn = int(operand32());
            float r = 0;
            switch (fn) {
            case kFnSin: r = std::sin(pop()); break;
            case kFnCos: r = std::cos(pop()); break;
            case kFnTan: r = std::tan(pop()); break;
            case kFnAtn: r = std::atan(pop()); break;
            case kFnAsin: r = std::asin(pop()); break;
            case kFnAcos: r = std::acos(pop()); break;
            case kFnExp: r = std::exp(pop()); break;
            case kFnAtn2: { float x = pop(), y = pop(); r = std::atan2(y, x); break; }
            case kFnLog: { float v = pop(); r = v > 0 ? std::log(v) : 0.0f; break; }
            case kFnLog10: { float v = pop(); r = v > 0 ? std::log10(v) : 0.0f; break; }
            case kFnSqr: { float v = pop(); r = v < 0 ? 0.0f : std::sqrt(v); break; }
            case kFnAbs: r = std::fabs(pop()); break;
            case kFnInt: r = std::floor(pop()); break;
            case kFnFix: r = std::trunc(pop()); break;
            case kFnFrac: { float v = pop(); r = v - std::trunc(v); break; }
            case kFnSgn: { float v = pop(); r = v > 0 ? 1.0f : v < 0 ? -1.0f : v; break; }
            case kFnRnd:
                r = float(rand_.next()) / 32768.0f;
                break;
            case kFnRandomize: { int32_t n = toInt(pop()); rand_.seed(uint32_t(n)); r = float(n); break; }
            case kFnIif: {
                float b = pop(), a = pop(), c = pop();
                bool ok = false;
                int32_t ci = toInt(c, &ok);
                r = (ok && ci != 0) ? a : b;
                break;
            }
            case kFnRound: { int32_t n = toInt(pop()); r = roundTo(pop(), n); break; }
            case kFnSinh: case kFnTanh: case kFnCosh: r = pop(); break;
            case kFnIfTime: case kFnTimeUntil: pop(); r = 0; break;
            default: r = 0; break;
            }
            st.push_back(r);
            break;
        }
        case kOpAdd: { float b = pop(), a = pop(); st.push_back(a + b); break; }
        case kOpSub: { float b = pop(), a = pop(); st.push_back(a - b); break; }
        case kOpMul: { float b = pop(), a = pop(); st.push_back(a * b); break; }
        case kOpDiv: { float b = pop(), a = pop(); st.push_back(b == 0 ? errorValue : a / b); break; }
        case kOpMod: { float b = pop(), a = pop(); st.push_back(std::fmod(a, b)); break; }
        case kOpNeg: st.push_back(-pop()); break;
        case kOpOr: { int32_t b = toInt(pop()), a = toInt(pop()); st.push_back(float(a | b)); break; }
        case kOpXor: { int32_t b = toInt(pop()), a = toInt(pop()); st.push_back(float(a ^ b)); break; }
        case kOpAnd: { int32_t b = toInt(pop()), a = toInt(pop()); st.push_back(float(a & b)); break; }
        case kOpNot: st.push_back(float(~toInt(pop()))); break;
        case kOpGt: { float b = pop(), a = pop(); st.push_back(truth(a > b)); break; }
        case kOpGe: { float b = pop(), a = pop(); st.push_back(truth(a >= b)); break; }
        case kOpNe: { float b = pop(), a = pop(); st.push_back(truth(a != b)); break; }
        case kOpLe: { float b = pop(), a = pop(); st.push_back(truth(a <= b)); break; }
        case kOpLt: { float b = pop(), a = pop(); st.push_back(truth(a < b)); break; }
        case kOpEq: { float b = pop(), a = pop(); st.push_back(truth(a == b)); break; }
        case kOpEqv: { int32_t b = toInt(pop()), a = toInt(pop()); st.push_back(truth(a == b)); break; }
        case kOpImp: { int32_t b = toInt(pop()), a = toInt(pop()); st.push_back(truth(a == 0 || b != 0)); break; }
        case kOpPower: { float b = pop(), a = pop(); st.push_back(std::pow(a, b)); break; }
        case kOpPushConst: st.push_back(std::bit_cast<float>(operand32())); break;
        case kOpPushPool: st.push_back(float(operand32())); break;
        case kOpPushWord: st.push_back(float(operand16())); break;
        case kOpSelectValue: st.push_back(0.0f); break;  // no Select value at compile time
        case kOpCaseEq: st.push_back(truth(pop() == 0.0f)); break;
        case kOpTo: { float hi = pop(), lo = pop(); st.push_back(truth(lo <= 0.0f && 0.0f <= hi)); break; }
        case kOpField: operand32(); st.push_back(0.0f); break;
        case kOpPushVar: {
            int loc = element(operand16(), 1, 1);
            if (loc < 0) return fail;
            st.push_back(mem_[std::size_t(loc)]);
            break;
        }
        case kOpPushElem: {
            uint16_t w = operand16();
            int loc = element(w, toInt(pop()), 1);
            if (loc < 0) return fail;
            st.push_back(mem_[std::size_t(loc)]);
            break;
        }
        case kOpStoreVar: {
            uint16_t w = operand16();
            float v = pop();
            int loc = element(w, 1, 1);
            if (loc < 0 || underflow) return fail;
            mem_[std::size_t(loc)] = v;
            return {true, v, loc};
        }
        case kOpStoreElem: {
            uint16_t w = operand16();
            float v = pop();
            int loc = element(w, toInt(pop()), 1);
            if (loc < 0 || underflow) return fail;
            mem_[std::size_t(loc)] = v;
            return {true, v, loc};
        }
        case kOpVarIs: {
            int loc = element(operand16(), 1, reps);
            if (loc < 0) return fail;
            return {true, mem_[std::size_t(loc)], loc};
        }
        case kOpElemIs: {
            uint16_t w = operand16();
            int loc = element(w, toInt(pop()), reps);
            if (loc < 0 || underflow) return fail;
            return {true, mem_[std::size_t(loc)], loc};
        }
        case kOpConstIs: return {true, std::bit_cast<float>(operand32()), -1};
        case kOpEnd:
            if (st.empty()) return fail;
            return {true, st.back(), -1};
        default:
            i += operandWords(op);
            break;
        }
    }
    return fail;
}

}  // namespace lumacomp
