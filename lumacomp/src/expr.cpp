// Expression compiler: infix text to postfix code for the logger's stack machine.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "compiler.h"
#include "expr_code.h"
#include "text_util.h"
#include "qel/platform/codepage.h"

namespace lumacomp {

namespace {
const char* const kExprErrors[24] = {
    "NO ERROR", "Invalid, or out of place expression", "Parameter Must be a variable",
    "Invalid symbol in expression", "ERR_IDENT", "ERR_FUNC", "Divide by zero in expression",
    "ERR_OUT_OF_RANGE", "Negative log in expression", "Negative sqr in expression",
    "Negative Exponent in expression", "ERR_OP", "No Matching, or out of place ) in expression",
    "Expression expects ( ", "Incomplete expression", "Invalid . in expression",
    "Expression expects , ", "Invalid constant in expression", "Insufficient memory",
    "Invalid number", "Invalid assignment in expression", "ERR_PTR", "Invalid dimension",
    "ERR_INTERNAL"};

constexpr std::size_t kMaxExprLength = 256;
constexpr int kMaxStackDepth = 30;
constexpr std::size_t kMaxDeferred = 53;

enum CharClass { kClsSkip, kClsSingle, kClsDigit, kClsPoint, kClsIdent, kClsEnd, kClsInvalid };

CharClass classOf(unsigned char c) {
    if (c == 0 || c == '\n' || c == '\r') return kClsEnd;
    if (std::strchr("()=+-*/><,^", c)) return kClsSingle;
    if (c >= '0' && c <= '9') return kClsDigit;
    if (c == '.') return kClsPoint;
    if (isIdentChar(char(c))) return kClsIdent;
    if (c == 0x0E || std::strchr("!\"%':;@\\", c)) return kClsInvalid;
    return kClsSkip;
}

bool isPush(uint16_t op) {
    return op == kOpCall || op == kOpPushConst || op == kOpPushVar || op == kOpPushWord ||
           op == kOpPushPool || op == kOpSelectValue;
}

bool isBinary(uint16_t op) {
    return (op >= kOpAdd && op <= kOpMod) || (op >= kOpOr && op <= kOpAnd) ||
           (op >= kOpGt && op <= kOpEq) || op == kOpEqv || op == kOpImp || op == kOpTo ||
           op == kOpStoreElem || op == kOpPower;
}
}  // namespace

const char* exprErrorText(int code) {
    return (code >= 0 && code < 24) ? kExprErrors[code] : "ERR_INTERNAL";
}

bool Compiler::parseNumber(const std::string& raw, bool integerMode, float& value, bool report) {
    std::string text = trim(raw);
    int c = findConstant(text);
    if (c >= 0) {
        value = constants_[std::size_t(c)].value;
        if (integerMode && value != std::trunc(value) && report)
            reportError("Parameter %g is integer type.", double(value));
        return true;
    }
    if (text.size() >= 2 && text[0] == '&' && (upper(text[1]) == 'B' || upper(text[1]) == 'H')) {
        bool hex = upper(text[1]) == 'H';
        uint64_t v = 0;
        for (std::size_t i = 2; i < text.size(); ++i) {
            char d = upper(text[i]);
            int digit = -1;
            if (hex)
                digit = qel::platform::codepage::hex_digit_value(static_cast<unsigned char>(d));
            else if (d == '0' || d == '1')
                digit = d - '0';
            if (digit < 0) continue;
            v = v * (hex ? 16 : 2) + uint64_t(digit);
            if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
        }
        value = float(v);
        return true;
    }
    if (text.empty()) return false;
    if (integerMode) {
        std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
        if (i >= text.size()) return false;
        for (std::size_t k = i; k < text.size(); ++k)
            if (!isDigit(text[k])) return false;
        long long v = std::strtoll(text.c_str(), nullptr, 10);
        if (v > INT32_MAX || v < INT32_MIN || text.size() > 12) return false;
        value = float(v);
        return true;
    }
    if (sameText(text, "NAN")) {
        value = std::bit_cast<float>(kErrorValueBits);
        return true;
    }
    for (char ch : text)
        if (!isDigit(ch) && !std::strchr(".eE+-", ch)) return false;
    char* end = nullptr;
    double d = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return false;
    value = toFloat(d);
    return true;
}

void Compiler::lexNext() {
    Token& t = ex_.tok;
    t = Token{};
    const std::string& s = ex_.text;
    std::size_t& p = ex_.pos;
    for (;;) {
        if (p >= s.size()) { t.kind = kTokEnd; return; }
        unsigned char c = static_cast<unsigned char>(s[p]);
        CharClass cls = classOf(c);
        if (cls == kClsSkip) { ++p; continue; }
        if (cls == kClsEnd) { t.kind = kTokEnd; return; }
        if (c == '(' && p + 1 < s.size() && s[p + 1] == ')') { p += 2; continue; }
        if (cls == kClsInvalid) {
            ++p;
            t.kind = kTokName;
            setError(kErrSymbol);
            return;
        }
        if (cls == kClsSingle) {
            char n = p + 1 < s.size() ? s[p + 1] : '\0';
            ++p;
            switch (c) {
            case '(': t.kind = kTokLParen; break;
            case ')': t.kind = kTokRParen; break;
            case '=': t.kind = kTokEq; break;
            case '+': t.kind = kTokPlus; break;
            case '-': t.kind = kTokMinus; break;
            case '*': t.kind = kTokMul; break;
            case '/': t.kind = kTokDiv; break;
            case ',': t.kind = kTokComma; break;
            case '^': t.kind = kTokPower; break;
            case '>':
                if (n == '=') { ++p; t.kind = kTokGe; } else t.kind = kTokGt;
                break;
            case '<':
                if (n == '=') { ++p; t.kind = kTokLe; }
                else if (n == '>') { ++p; t.kind = kTokNe; }
                else t.kind = kTokLt;
                break;
            }
            return;
        }
        if (cls == kClsDigit || cls == kClsPoint) {
            std::size_t b = p;
            while (p < s.size() && isDigit(s[p])) ++p;
            if (p < s.size() && s[p] == '.') {
                ++p;
                while (p < s.size() && isDigit(s[p])) ++p;
                if (p < s.size() && s[p] == '.') { setError(kErrPoint); t.kind = kTokNumber; return; }
            }
            if (p < s.size() && upper(s[p]) == 'E') {
                ++p;
                if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
                std::size_t d = p;
                while (p < s.size() && isDigit(s[p])) ++p;
                if (d == p) { setError(kErrNumber); t.kind = kTokNumber; return; }
            }
            std::string num = s.substr(b, p - b);
            if (num == ".") { setError(kErrPoint); t.kind = kTokNumber; return; }
            t.kind = kTokNumber;
            t.bits = std::bit_cast<uint32_t>(toFloat(std::strtod(num.c_str(), nullptr)));
            return;
        }
        // identifier
        std::size_t b = p;
        while (p < s.size() && (isIdentChar(s[p]) || isDigit(s[p]) || s[p] == '.')) ++p;
        t.text = s.substr(b, p - b);
        float v = 0;
        if (parseNumber(t.text, false, v, false)) {
            t.kind = kTokNumber;
            t.bits = std::bit_cast<uint32_t>(v);
            return;
        }
        std::string up = toUpper(t.text);
        for (int r = 0; r < kFunctionRows; ++r) {
            if (up == kFunctions[r].name) {
                t.kind = kFunctions[r].token;
                t.row = r;
                return;
            }
        }
        exprUsedVariable_ = true;
        if (t.text.find('.') != std::string::npos) {
            t.kind = kTokTableField;
            return;
        }
        t.row = findVariable(t.text);
        if (t.row < 0) {
            reportError("undeclared variable %s", t.text.c_str());
            t.kind = kTokName;
            return;
        }
        t.kind = kTokVariable;
        return;
    }
}

void Compiler::depth(int delta) {
    ex_.depth += delta;
    if (ex_.depth > ex_.maxDepth) ex_.maxDepth = ex_.depth;
}

void Compiler::emitOp(uint16_t op) {
    ex_.lastOp = ex_.code.size();
    ex_.code.push_back(op);
    if (isPush(op)) depth(1);
    else if (isBinary(op)) depth(-1);
}

int Compiler::compileExpr(const std::string& text, int mode, bool store, uint16_t& ref) {
    ex_ = ExprState{};
    ex_.text = text;
    ex_.mode = mode;
    exprUsedVariable_ = false;
    ref = kRefScratch;
    if (text.size() >= kMaxExprLength) {
        reportError("Expression exceeds max length of %d.", int(kMaxExprLength));
        return -1;
    }
    lexNext();
    if (mode == kModeCase) {
        parseExpression();
        while (ex_.err == 0 && ex_.tok.kind == kTokComma) {
            lexNext();
            parseExpression();
            emitOp(kOpOr);
        }
    } else {
        parseExpression();
    }
    if (ex_.err == 0 && ex_.tok.kind != kTokEnd) setError(kErrIncomplete);

    uint16_t last = ex_.lastOp < ex_.code.size() ? ex_.code[ex_.lastOp] : 0;
    if (last == kOpPushConst) ex_.code[ex_.lastOp] = kOpConstIs;
    else if (last == kOpPushVar) ex_.code[ex_.lastOp] = kOpVarIs;
    else if (last == kOpPushElem) ex_.code[ex_.lastOp] = kOpElemIs;
    else ex_.code.push_back(kOpEnd);

    if (ex_.usesTableField) {
        if (deferred_.size() >= kMaxDeferred) {
            reportError("Too many expressions name table fields, max is %d.", int(kMaxDeferred));
        } else {
            deferred_.push_back(ex_.code);
            ref = uint16_t(kRefDeferred | (deferred_.size() - 1));
        }
    } else if (store) {
        std::vector<uint8_t> bytes(ex_.code.size() * 2);
        for (std::size_t i = 0; i < ex_.code.size(); ++i) put16(&bytes[2 * i], ex_.code[i]);
        ref = uint16_t(appendPool(bytes.data(), bytes.size()));
    }
    if (ex_.maxDepth > kMaxStackDepth)
        reportError("Expression exceeds stack depth, it must be broken up.");
    return ex_.err;
}

int Compiler::compileParam(const std::string& text, int mode, bool store, uint16_t& ref) {
    int rc = compileExpr(text, mode, store, ref);
    if (rc > 0) reportError("%s: %s.", exprErrorText(rc), text.c_str());
    return rc;
}

void Compiler::parseExpression() {
    parseRelation(true);
    for (;;) {
        if (ex_.err) return;
        uint16_t op;
        switch (ex_.tok.kind) {
        case kTokOr: op = kOpOr; break;
        case kTokXor: op = kOpXor; break;
        case kTokAnd: op = kOpAnd; break;
        case kTokEqv: op = kOpEqv; break;
        case kTokImp: op = kOpImp; break;
        default: return;
        }
        lexNext();
        parseRelation(true);
        if (ex_.err) return;
        emitOp(op);
    }
}

void Compiler::parseRelation(bool) {
    if (ex_.err) return;
    bool caseItem = ex_.mode == kModeCase && ex_.nest == 0;
    bool savedIs = ex_.sawIs;
    ex_.sawIs = false;
    parseSum();
    bool sawIs = ex_.sawIs;
    ex_.sawIs = savedIs;
    if (ex_.err) return;
    if (ex_.mode == kModeAssign && ex_.tok.kind == kTokEq) {
        uint16_t last = ex_.lastOp < ex_.code.size() ? ex_.code[ex_.lastOp] : 0;
        if (last != kOpPushVar && last != kOpPushElem) {
            setError(kErrAssign);
            return;
        }
        uint16_t var = ex_.code[ex_.lastOp + 1];
        ex_.code.resize(ex_.lastOp);
        if (last == kOpPushVar) depth(-1);
        ex_.mode = kModeValue;
        lexNext();
        parseExpression();
        if (ex_.err) return;
        emitOp(last == kOpPushVar ? kOpStoreVar : kOpStoreElem);
        emit(var);
        return;
    }
    uint16_t op = 0;
    switch (ex_.tok.kind) {
    case kTokEq: op = kOpEq; break;
    case kTokGt: op = kOpGt; break;
    case kTokLt: op = kOpLt; break;
    case kTokLe: op = kOpLe; break;
    case kTokGe: op = kOpGe; break;
    case kTokNe: op = kOpNe; break;
    case kTokTo: op = kOpTo; break;
    default: break;
    }
    if (op != 0) {
        lexNext();
        parseSum();
        if (ex_.err) return;
        emitOp(op);
    } else if (caseItem && !sawIs) {
        emitOp(kOpCaseEq);
    }
}

void Compiler::parseSum() {
    parseTerm();
    while (ex_.err == 0 && (ex_.tok.kind == kTokPlus || ex_.tok.kind == kTokMinus)) {
        uint16_t op = ex_.tok.kind == kTokPlus ? kOpAdd : kOpSub;
        lexNext();
        parseTerm();
        if (ex_.err) return;
        emitOp(op);
    }
}

void Compiler::parseTerm() {
    parseFactor();
    while (ex_.err == 0 && (ex_.tok.kind == kTokMul || ex_.tok.kind == kTokDiv ||
                            ex_.tok.kind == kTokMod)) {
        uint16_t op = ex_.tok.kind == kTokMul ? kOpMul : ex_.tok.kind == kTokDiv ? kOpDiv : kOpMod;
        lexNext();
        parseFactor();
        if (ex_.err) return;
        emitOp(op);
    }
}

void Compiler::parseFactor() {
    if (ex_.err) return;
    switch (ex_.tok.kind) {
    case kTokPlus:
        lexNext();
        parseFactor();
        return;
    case kTokMinus:
        lexNext();
        parseFactor();
        if (ex_.err == 0) emitOp(kOpNeg);
        return;
    case kTokNot:
        lexNext();
        parseFactor();
        if (ex_.err == 0) emitOp(kOpNot);
        return;
    case kTokIs:
        emitOp(kOpSelectValue);
        ex_.sawIs = true;
        lexNext();
        return;
    default:
        parsePrimary();
        if (ex_.err == 0 && ex_.tok.kind == kTokPower) {
            lexNext();
            parseFactor();
            if (ex_.err == 0) emitOp(kOpPower);
        }
    }
}

void Compiler::parsePrimary() {
    if (ex_.err) return;
    Token t = ex_.tok;
    switch (t.kind) {
    case kTokLParen:
        ++ex_.nest;
        lexNext();
        parseExpression();
        --ex_.nest;
        if (ex_.err) return;
        if (ex_.tok.kind != kTokRParen) { setError(kErrParen); return; }
        lexNext();
        return;
    case kTokNumber:
        emitOp(kOpPushConst);
        emit32(t.bits);
        lexNext();
        return;
    case kTokVariable: {
        uint16_t word = vars_[std::size_t(t.row)].refWord();
        lexNext();
        if (ex_.err) return;
        if (ex_.tok.kind != kTokLParen) {
            emitOp(kOpPushVar);
            emit(word);
            return;
        }
        ++ex_.nest;
        lexNext();
        parseExpression();
        --ex_.nest;
        if (ex_.err) return;
        if (ex_.tok.kind == kTokComma) { setError(kErrDimension); return; }
        if (ex_.tok.kind != kTokRParen) { setError(kErrParen); return; }
        lexNext();
        emitOp(kOpPushElem);
        emit(word);
        return;
    }
    case kTokFunction:
        parseFunction(t.row);
        return;
    case kTokTableField:
        parseTableField(t.text);
        return;
    default:
        setError(kErrInvalid);
    }
}

void Compiler::parseFunction(int row) {
    const FunctionRow& f = kFunctions[row];
    uint32_t number = f.number;
    int pushed = int(f.args);
    lexNext();
    if (ex_.err) return;
    if (f.rule == kRuleIfTime || f.rule == kRuleTimeUntil) {
        if (!specialFunction(row, number)) return;
        pushed = 1;
    } else {
        if (f.rule == kRuleHyperbolic) {
            reportError("Cosh, Sinh, Tanh funtions are no longer supported.");
            number = kFnSinh;
        }
        if (f.args > 0 || f.rule != kRuleNone) {
            if (ex_.tok.kind != kTokLParen) { setError(kErrExpectParen); return; }
            ++ex_.nest;
            lexNext();
            for (uint32_t i = 0; i < f.args; ++i) {
                if (i > 0) {
                    if (ex_.tok.kind != kTokComma) { setError(kErrComma); return; }
                    lexNext();
                }
                parseExpression();
                if (ex_.err) return;
            }
            --ex_.nest;
            if (ex_.tok.kind != kTokRParen) { setError(kErrParen); return; }
            lexNext();
        }
    }
    emitOp(kOpCall);  // its result: one push
    depth(-pushed);   // its arguments are taken off
    emit32(number);
}

bool Compiler::specialFunction(int row, uint32_t& number) {
    const FunctionRow& f = kFunctions[row];
    if (ex_.tok.kind != kTokLParen) { setError(kErrExpectParen); return false; }
    lexNext();
    std::vector<float> values;
    for (uint32_t i = 0; i < f.args; ++i) {
        if (i > 0) {
            if (ex_.tok.kind != kTokComma) { setError(kErrComma); return false; }
            lexNext();
        }
        if (ex_.err) return false;
        if (ex_.tok.kind != kTokNumber) { setError(kErrConstant); return false; }
        values.push_back(std::bit_cast<float>(ex_.tok.bits));
        lexNext();
    }
    if (ex_.err) return false;
    if (ex_.tok.kind != kTokRParen) { setError(kErrParen); return false; }
    lexNext();
    uint8_t bytes[8];
    uint32_t at = 0;
    if (f.rule == kRuleIfTime) {
        int64_t units = toInt32(values[2]);
        int64_t offset = intervalToSeconds(toInt32(values[0]), units);
        int64_t interval = intervalToSeconds(toInt32(values[1]), units);
        put32(bytes, uint32_t(offset));
        put32(bytes + 4, uint32_t(interval));
        at = appendPool(bytes, 8);
        number = kFnIfTime;
    } else {
        if (pass1ScanInterval_ != 1)
            reportError("TimeUntilTransmit must be used in a scan with a 1 second interval.");
        int n = toInt32(values[0]);
        for (int used : timeUntilTransmitUsed_)
            if (used == n) reportError("TimeUntilTransmit can only be used once within a scan.");
        timeUntilTransmitUsed_.push_back(n);
        put32(bytes, uint32_t(n) - 1u);
        at = appendPool(bytes, 4);
        number = kFnTimeUntil;
    }
    emitOp(kOpPushPool);
    emit32(at);
    return true;
}

void Compiler::parseTableField(const std::string& name) {
    lexNext();
    if (ex_.err) return;
    if (ex_.tok.kind != kTokLParen) { setError(kErrExpectParen); return; }
    ++ex_.nest;
    lexNext();
    parseExpression();
    if (ex_.err) return;
    if (ex_.tok.kind != kTokComma) { setError(kErrParen); return; }
    lexNext();
    parseExpression();
    if (ex_.err) return;
    if (ex_.tok.kind != kTokRParen) { setError(kErrParen); return; }
    --ex_.nest;
    lexNext();
    emitOp(kOpFieldName);
    uint8_t bytes[kFieldNameWords * 2] = {};
    std::memcpy(bytes, name.data(), std::min<std::size_t>(name.size(), sizeof bytes - 1));
    for (std::size_t i = 0; i < kFieldNameWords; ++i) emit(get16(bytes + 2 * i));
    ex_.usesTableField = true;
}

std::vector<uint16_t> Compiler::codeOf(uint16_t ref) const {
    if (ref == kRefScratch) return ex_.code;
    if (ref & kRefDeferred) {
        std::size_t n = ref & 0x7FFF;
        return n < deferred_.size() ? deferred_[n] : std::vector<uint16_t>{};
    }
    std::vector<uint16_t> code;
    std::size_t p = ref;
    while (p + 2 <= pool_.size()) {
        uint16_t op = get16(&pool_[p]);
        code.push_back(op);
        p += 2;
        std::size_t n = operandWords(op);
        for (std::size_t i = 0; i < n && p + 2 <= pool_.size(); ++i, p += 2)
            code.push_back(get16(&pool_[p]));
        if (endsCode(op)) break;
    }
    return code;
}

bool Compiler::resolveDeferred(std::vector<uint16_t>& code) {
    bool ok = true;
    std::size_t prev = SIZE_MAX;
    for (std::size_t i = 0; i < code.size();) {
        uint16_t op = code[i];
        std::size_t n = operandWords(op);
        if (op == kOpFieldName && i + 1 + kFieldNameWords <= code.size()) {
            const std::string name = fieldNameAt(code, i);
            bool hasIndex = prev != SIZE_MAX && code[prev] == kOpPushConst;
            int index = hasIndex ? toInt32(wordsToFloat(code[prev + 1], code[prev + 2])) : 0;
            uint16_t tableNo = 0, fieldNo = 0;
            if (!resolveTableField(name, hasIndex, index, tableNo, fieldNo)) ok = false;
            std::vector<uint16_t> repl{kOpField, tableNo, fieldNo};
            code.erase(code.begin() + std::ptrdiff_t(i), code.begin() + std::ptrdiff_t(i + 1 + n));
            code.insert(code.begin() + std::ptrdiff_t(i), repl.begin(), repl.end());
            n = 2;
        }
        prev = i;
        i += 1 + n;
    }
    return ok;
}

}  // namespace lumacomp
