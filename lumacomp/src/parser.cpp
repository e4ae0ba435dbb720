// Pass 1: source text to statement records and declaration tables; pass 2 driver.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

#include "compiler.h"
#include "expr_code.h"
#include "text_util.h"

namespace lumacomp {

namespace {
constexpr std::size_t kLineBuffer = 512;
constexpr std::size_t kAliasedLimit = 21;
constexpr uint32_t kMaxRecordWords = 1023;
const char* const kDelimiters = ",:() =\n\r\t>";

bool isDelimiter(char c) { return std::string_view(kDelimiters).find(c) != std::string_view::npos; }

// The next token: skips '(', blanks, tabs and commas; a quoted token runs to the next quote.
std::optional<std::string> nextToken(const std::string& s, std::size_t& cur) {
    while (cur < s.size() && (s[cur] == '(' || s[cur] == ' ' || s[cur] == ',' || s[cur] == '\t')) ++cur;
    if (cur >= s.size()) return std::nullopt;
    if (s[cur] == '"') {
        std::size_t close = s.find('"', cur + 1);
        std::size_t end = close == std::string::npos ? s.size() : close;
        std::string tok = s.substr(cur + 1, end - cur - 1);
        cur = close == std::string::npos ? s.size() : close + 1;
        return tok;
    }
    std::size_t b = cur;
    while (cur < s.size() && !isDelimiter(s[cur])) ++cur;
    if (cur == b) return std::nullopt;
    return s.substr(b, cur - b);
}

// The next parameter text: ends at a comma outside parentheses or at an unmatched ')'.
std::string nextParamText(const std::string& s, std::size_t& cur, bool stripParen) {
    while (cur < s.size() && (s[cur] == ' ' || s[cur] == ',' || s[cur] == '\t')) ++cur;
    if (stripParen && cur < s.size() && s[cur] == '(') ++cur;
    std::size_t b = cur;
    int depth = 0;
    bool quoted = false;
    for (; cur < s.size(); ++cur) {
        char c = s[cur];
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == ',' && depth == 0) break;
        if (c == '(') ++depth;
        if (c == ')') {
            if (depth == 0) break;
            --depth;
        }
    }
    return trim(s.substr(b, cur - b));
}

// Position of THEN as a whole word in upper-case text.
std::size_t findThen(const std::string& up) {
    for (std::size_t p = up.find("THEN"); p != std::string::npos; p = up.find("THEN", p + 1)) {
        bool before = p == 0 || !(isIdentChar(up[p - 1]) || isDigit(up[p - 1]) || up[p - 1] == '.');
        std::size_t e = p + 4;
        bool after = e >= up.size() || !(isIdentChar(up[e]) || isDigit(up[e]) || up[e] == '.');
        if (before && after) return p;
    }
    return std::string::npos;
}

void appendText(std::vector<uint32_t>& rec, const std::string& text) {
    std::size_t words = text.size() / 4 + 1;
    std::size_t at = rec.size();
    rec.resize(at + words + 1, 0);
    std::memcpy(&rec[at], text.data(), text.size());
}
}  // namespace

void Compiler::compile(const std::string& sourcePath, bool noImage) {
    sourcePath_ = sourcePath;
    // Memory that cannot be had ends the compile as a failed one, with a
    // message, never the program.
    try {
        pass1();
        if (errorCount_ != 0) return;
        setupPass2();
        pass2();
        if (errorCount_ != 0) return;
        layout();
        if (errorCount_ != 0) return;
        writeImage(noImage);
    } catch (const std::bad_alloc&) {
        reportError("out of memory");
    }
}

void Compiler::pass1() {
    constants_.clear();
    for (const PredefinedConstant& c : kConstants) constants_.push_back({c.name, c.value});
    aliases_.clear();
    units_.clear();
    subs_.clear();
    stmts_.clear();
    recordCount_ = 0;
    line_ = 0;
    auto finish = [&]() {
        uint32_t line = uint32_t(std::min(line_, kMaxLineNumber));
        stmts_.push_back(0u | (1u << 10) | (line << 20));
        ++recordCount_;
        if (errorCount_ == 0) resolveAliases();
    };
    if (sourcePath_.empty()) {
        reportError("No Program File.");
        finish();
        return;
    }
    std::optional<std::string> data = fs_.read(sourcePath_);
    if (!data) {
        reportError("Could not open %s.", sourcePath_.c_str());
        finish();
        return;
    }
    sourceSignature_ = signature(0xAAAA, reinterpret_cast<const uint8_t*>(data->data()), data->size());
    std::size_t pos = 0;
    while (pos < data->size() && !pass1Stop_) {
        std::size_t nl = data->find('\n', pos);
        std::size_t end = nl == std::string::npos ? data->size() : nl + 1;
        std::string line = data->substr(pos, end - pos);
        pos = end;
        if (line_ >= kMaxLineNumber) {
            // Statement heads hold 12 bits of line number: refuse rather than misreport.
            line_ = 0;
            reportError("Program exceeds max of %d lines.", kMaxLineNumber);
            break;
        }
        ++line_;
        if (line.size() >= kLineBuffer - 1) {
            reportError("Line exceeds max characters of %d.", int(kLineBuffer));
            break;
        }
        processLine(line);
    }
    finish();
}

void Compiler::processLine(std::string line) {
    std::size_t comment = line.find('\'');
    if (comment != std::string::npos) line.resize(comment);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::string rest = line;
    while (!rest.empty() && !pass1Stop_) {
        bool quoted = false;
        std::size_t end = std::string::npos;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '"') quoted = !quoted;
            else if (rest[i] == ':' && !quoted) { end = i; break; }
        }
        std::string stmt = rest.substr(0, end);
        rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
        processStatement(stmt, rest);
    }
}

void Compiler::processStatement(const std::string& raw, std::string& rest) {
    std::string st(skipBlanks(raw));
    if (trim(st).empty()) return;
    std::size_t wordEnd = 0;
    while (wordEnd < st.size() && !isDelimiter(st[wordEnd])) ++wordEnd;
    std::string word = st.substr(0, wordEnd);
    bool nameParen = wordEnd < st.size() && st[wordEnd] == '(';
    std::size_t cursor = wordEnd < st.size() ? wordEnd + 1 : wordEnd;
    unsigned instr = 0;
    for (unsigned r = 1; r <= kLastInstruction; ++r)
        if (sameText(word, kInstructions[r].name)) { instr = r; break; }

    std::string ifBody;
    switch (instr) {
    case kInAlias: declareAlias(st.substr(cursor)); return;
    case kInUnits: declareUnits(st.substr(cursor)); return;
    case kInConst: declareConst(st.substr(cursor)); return;
    case kInEndProg: pass1Stop_ = true; return;
    case 0:
        for (const SubEntry& s : subs_)
            if (sameText(s.name, word)) {
                buildRecord(kInCall, "Call " + st, 5, false, nullptr);
                return;
            }
        if (st.find('=') != std::string::npos) {
            buildRecord(kInExpression, replaceAliases(st), 0, false, nullptr);
            return;
        }
        reportError("Unknown instruction %s.", st.c_str());
        return;
    case kInScan:
        if (scanSeen_) {
            reportError("Multiple Scans declared.");
            pass1Stop_ = true;
            return;
        }
        scanSeen_ = true;
        [[fallthrough]];
    default: {
        std::string text = st.substr(0, cursor) + replaceAliases(st.substr(cursor));
        std::size_t before = stmts_.size();
        bool built = buildRecord(instr, text, cursor, nameParen, &ifBody);
        if (built && instr == kInScan && stmts_.size() >= before + 3) {
            pass1ScanInterval_ =
                intervalToSeconds(int32_t(stmts_[before + 1]), int32_t(stmts_[before + 2]), false);
        }
        if (!ifBody.empty()) rest = ifBody + ":End If" + (rest.empty() ? "" : ":" + rest);
    }
    }
}

bool Compiler::buildRecord(unsigned instr, const std::string& st, std::size_t cur, bool nameParen,
                           std::string* ifBody) {
    std::vector<uint32_t> rec{0};
    std::vector<int> types;
    for (std::string_view list = kInstructions[instr].params; !list.empty();) {
        std::size_t comma = list.find(',');
        types.push_back(std::atoi(std::string(list.substr(0, comma)).c_str()));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    bool firstParam = true;
    bool ended = false;  // the statement text has been used up by a type
    auto paramText = [&]() {
        std::string t = nextParamText(st, cur, firstParam && !nameParen);
        firstParam = false;
        return t;
    };
    auto dropMissing = [&]() {
        reportError("Invalid or missing parameter.");
        return false;
    };
    for (std::size_t k = 0; k < types.size(); ++k) {
        int type = types[k] % 100;
        bool optional = types[k] >= 100;
        switch (type) {
        case 1: {
            std::string text = paramText();
            if (text.empty()) return dropMissing();
            int32_t v = 0;
            constParam(text, v);
            rec.push_back(uint32_t(v));
            break;
        }
        case 2: {
            std::string text = paramText();
            if (text.empty()) return dropMissing();
            uint16_t ref = 0;
            compileParam(text, kModeValue, true, ref);
            rec.push_back(ref | (text.find("()") != std::string::npos ? kArrayFlag : 0));
            break;
        }
        case 3: {
            std::string text = st.substr(std::min(cur, st.size()));
            cur = st.size();
            ended = true;
            std::size_t eq = text.find('=');
            if (eq == std::string::npos || trim(text.substr(eq + 1)).empty()) return dropMissing();
            std::string up = toUpper(text.substr(eq + 1));
            // Without " TO " the whole text is the start and the end is empty.
            std::size_t to = up.find(" TO ");
            std::string start = up.substr(0, to), end = to == std::string::npos ? "" : up.substr(to + 4), step;
            std::size_t st2 = end.find(" STEP ");
            if (st2 != std::string::npos) {
                step = end.substr(st2 + 6);
                end.resize(st2);
            }
            for (const std::string& part : {text.substr(0, eq), start, end}) {
                uint16_t ref = 0;
                compileParam(part, kModeValue, true, ref);
                rec.push_back(ref);
            }
            uint16_t stepRef = 0;
            if (!step.empty()) compileParam(step, kModeValue, true, stepRef);
            rec.push_back(stepRef);
            break;
        }
        case 4: {
            std::optional<std::string> tok = nextToken(st, cur);
            firstParam = false;
            if (!tok) {
                for (; k < types.size(); ++k) rec.push_back(kAbsent);
                ended = true;
                break;
            }
            float v = 0;
            if (!parseNumber(*tok, true, v, true)) {
                reportError("Illegal parameter %s, expecting constant integer.", tok->c_str());
                return false;
            }
            rec.push_back(uint32_t(toInt32(v)));
            break;
        }
        case 6: {
            std::optional<std::string> tok = nextToken(st, cur);
            firstParam = false;
            if (!tok) {
                reportError("Too few parameters in instruction.");
                return false;
            }
            appendText(rec, *tok);
            break;
        }
        case 7: {
            ended = true;
            uint16_t ref = 0;
            if (instr == kInExpression) {
                compileParam(st, kModeAssign, true, ref);
                rec.push_back(ref);
                cur = st.size();
                break;
            }
            std::string orig = st.substr(std::min(cur, st.size()));
            cur = st.size();
            std::size_t b = 0;
            while (b < orig.size() && (orig[b] == ' ' || orig[b] == '=' || orig[b] == '\t')) ++b;
            orig = orig.substr(b);
            std::string up = toUpper(orig);
            if (instr == kInCase && up.compare(0, 4, "ELSE") == 0 &&
                (up.size() == 4 || !(isIdentChar(up[4]) || isDigit(up[4])))) {
                rec.push_back(0);
                break;
            }
            if (instr == kInSelect) {
                if (up.compare(0, 4, "CASE") != 0) {
                    reportError("Use Select Case.");
                    return false;
                }
                up = up.substr(4);
                orig = orig.substr(4);
            }
            std::size_t then = findThen(up);
            std::string cond = up;
            if (then != std::string::npos) {
                cond = up.substr(0, then);
                std::string body = trim(orig.substr(then + 4));
                if (!body.empty() && ifBody && (instr == kInIf || instr == kInElseIf)) {
                    std::string bodyUp = toUpper(body);
                    std::size_t e = bodyUp.find(" ELSE ");
                    if (e != std::string::npos) body = body.substr(0, e) + ":ELSE:" + body.substr(e + 6);
                    *ifBody = body;
                }
            }
            if (trim(cond).empty()) {
                reportError("Invalid or missing expression.");
                return false;
            }
            compileParam(trim(cond), instr == kInCase ? kModeCase : kModeValue, true, ref);
            rec.push_back(ref);
            break;
        }
        case 8: {
            std::string text = paramText();
            if (text.empty()) {
                if (optional) { rec.push_back(0); break; }
                return dropMissing();
            }
            uint16_t ref = 0;
            compileParam(text, kModeVariable, true, ref);
            if (isConstantRef(ref)) reportError("Invalid Variable or Array: %s.", text.c_str());
            rec.push_back(ref);
            break;
        }
        case 9:
        case 10: {
            std::string text = st.substr(std::min(cur, st.size()));
            cur = st.size();
            ended = true;
            declareList(text, type == 10 ? 10 : 9);
            rec.push_back(0);
            break;
        }
        case 11:
            appendText(rec, paramText());
            break;
        case 12: {
            std::optional<std::string> tok = nextToken(st, cur);
            firstParam = false;
            if (!tok) {
                reportError("Too few parameters in instruction.");
                return false;
            }
            subs_.push_back({tok->substr(0, kNameLimit), 0});
            if (nextToken(st, cur)) reportError("Parameters cannot be passed in Subroutines.");
            appendText(rec, *tok);
            break;
        }
        case 16:
        case 17: {
            std::optional<std::string> tok = nextToken(st, cur);
            firstParam = false;
            uint32_t number = type == 16 ? kKwProg : kKwOther;
            float v = 0;
            if (tok) number = parseNumber(*tok, true, v, false) ? uint32_t(toInt32(v)) : kKwOther;
            if (type == 16 && tok) {
                bool accepted = number == kKwIf || (number >= kKwSub && number <= kKwFor);
                if (!accepted) reportError("Illegal END or EXIT %s.", tok->c_str());
            }
            if (type == 17 && tok && number != kKwOther && number != kKwScan)
                reportError("Illegal NEXT %s.", tok->c_str());
            rec.push_back(number);
            break;
        }
        case 18: {
            std::size_t b = 0;
            while (b < st.size() && !isDelimiter(st[b])) ++b;
            appendText(rec, std::string(skipBlanks(std::string_view(st).substr(b))));
            cur = st.size();
            ended = true;
            break;
        }
        case 19: {
            std::optional<std::string> tok = nextToken(st, cur);
            firstParam = false;
            float v = 0;
            if (!tok || !parseNumber(*tok, true, v, true)) reportError("Must be a constant.");
            rec.push_back(uint32_t(toInt32(v)));
            break;
        }
        default:
            reportError("Parameter type %d is not supported.", type);
            return false;
        }
        if (ended && type != 4) {
            if (k + 1 < types.size()) {
                // Text-consuming types end the statement; later parameters read nothing.
                for (++k; k < types.size(); ++k) rec.push_back(kAbsent);
            }
            break;
        }
        if (ended) break;
    }
    if (!ended) {
        std::size_t c = cur;
        while (c < st.size() && (st[c] == ' ' || st[c] == '\t' || st[c] == ')' || st[c] == ',')) ++c;
        if (c < st.size()) {
            std::optional<std::string> tok = nextToken(st, c);
            reportError("Too many parameters:  %s.", tok ? tok->c_str() : st.substr(c).c_str());
        }
    }
    if (rec.size() > kMaxRecordWords) {
        reportError("Statement is too long.");
        return false;
    }
    rec[0] = instr | (uint32_t(rec.size()) << 10) | (uint32_t(std::min(line_, kMaxLineNumber)) << 20);
    stmts_.insert(stmts_.end(), rec.begin(), rec.end());
    ++recordCount_;
    return true;
}

bool Compiler::constParam(const std::string& text, int32_t& value) {
    uint16_t ref = 0;
    if (compileParam(text, kModeValue, false, ref) != 0) return false;
    if (exprUsedVariable_) {
        reportError("Variable illegal in Parameter: %s.", text.c_str());
        return false;
    }
    EvalResult r = evaluate(kRefScratch);
    if (!r.ok) return false;
    if (r.value != std::trunc(r.value))
        reportError("Illegal parameter %s = %g; integer evaluation expected.", text.c_str(), double(r.value));
    double t = std::trunc(double(r.value));
    value = std::isnan(t) ? 0 : int32_t(std::clamp(t, -2147483648.0, 2147483647.0));
    return true;
}

bool Compiler::declareList(const std::string& raw, uint32_t kind) {
    if (raw.find('=') != std::string::npos) {
        reportError("'=' not allowed in variable declaration.");
        return false;
    }
    std::string text(skipBlanks(raw));
    if (text.size() > 3 && sameText(text.substr(0, 3), "DIM") && (text[3] == ' ' || text[3] == '\t'))
        text = text.substr(4);
    if (trim(text).empty()) {
        reportError("Variable not named.");
        return false;
    }
    std::size_t cur = 0;
    while (cur < text.size()) {
        std::size_t b = cur;
        int depth = 0;
        for (; cur < text.size(); ++cur) {
            if (text[cur] == '(') ++depth;
            else if (text[cur] == ')') --depth;
            else if (text[cur] == ',' && depth == 0) break;
        }
        std::string item = trim(text.substr(b, cur - b));
        ++cur;
        if (item.empty()) continue;
        std::size_t paren = item.find('(');
        std::string name = trim(item.substr(0, paren));
        int dim = 1;
        if (paren != std::string::npos) {
            std::size_t close = item.rfind(')');
            std::string inside = item.substr(paren + 1, close == std::string::npos || close < paren
                                                            ? std::string::npos : close - paren - 1);
            std::size_t pc = 0;
            std::string first = nextParamText(inside, pc, false);
            if (pc < inside.size() && inside[pc] == ',') {
                reportError("Variable %s dimension exceeds max of %d.", name.c_str(), 1);
                continue;
            }
            int32_t n = 1;
            if (!constParam(first, n)) continue;
            if (n < 1 || n > kVarLocations) {
                reportError("Variable %s dimension %d is outside 1 to %d.", name.c_str(), int(n), kVarLocations);
                continue;
            }
            dim = n;
        }
        if (findVariable(name) >= 0) {
            reportError("%s already declared as a variable.", name.c_str());
            continue;
        }
        declareVariable(name, dim, kind);
    }
    return true;
}

void Compiler::declareConst(const std::string& rest) {
    std::size_t cur = 0;
    std::optional<std::string> tok = nextToken(rest, cur);
    if (!tok || tok->empty()) {
        reportError("Const with no declaration.");
        return;
    }
    std::string name = *tok;
    if (name.size() > kNameLimit) {
        reportError("Const Name %s is too large, limit is 16 characters.", name.c_str());
        name.resize(kNameLimit);
    }
    if (isDigit(name[0])) {
        reportError("Const name %s illegal, starts with a number.", name.c_str());
        return;
    }
    if (findVariable(name) >= 0) {
        reportError("%s already declared as a variable.", name.c_str());
        return;
    }
    if (!checkNameAgainstConstants(name)) return;
    while (cur < rest.size() && (rest[cur] == ' ' || rest[cur] == '\t' || rest[cur] == '=')) ++cur;
    std::string text = nextParamText(rest, cur, false);
    if (text.empty()) {
        reportError("CONST needs assignment.");
        return;
    }
    uint16_t ref = 0;
    if (compileParam(text, kModeValue, false, ref) != 0) return;
    if (exprUsedVariable_) {
        reportError("Variable used in CONST expression.");
        return;
    }
    EvalResult r = evaluate(kRefScratch);
    if (!r.ok) return;
    constants_.push_back({name, r.value});
    if (r.value >= 16777216.0f) reportError("Maximum CONST is 16777215.");
}

void Compiler::declareAlias(const std::string& raw) {
    std::string rest = trim(raw);
    std::size_t eq = rest.find('=');
    if (eq == std::string::npos) {
        reportError("Need '=' in alias definition: %s.", rest.c_str());
        return;
    }
    std::string right = trim(rest.substr(eq + 1));
    if (right.empty()) {
        reportError("Nothing after '=' in alias definition: %s.", rest.c_str());
        return;
    }
    Alias a;
    std::size_t open = right.find('(');
    if (open != std::string::npos) {
        std::size_t pc = open + 1;
        std::string inside = nextParamText(right, pc, false);
        int32_t n = 0;
        if (constParam(inside, n)) a.count = n;
    }
    std::size_t e = 0;
    while (e < right.size() && !isDelimiter(right[e])) ++e;
    a.name = right.substr(0, e);
    a.declared = trim(rest.substr(0, eq));
    if (!a.name.empty() && isDigit(a.name[0]))
        reportError("Alias %s illegal, starts with a number.", a.name.c_str());
    if (a.name.size() > kNameLimit)
        reportError("Alias Name %s is too large, limit is 16 characters.", a.name.c_str());
    checkNameAgainstConstants(a.name);
    if (a.declared.size() > kAliasedLimit)
        reportError("Aliased Name %s is too large, limit is %d characters.", a.declared.c_str(),
                    int(kAliasedLimit + 1));
    for (const Alias& other : aliases_) {
        if (sameText(other.name, a.name)) reportError("Duplicate Alias %s.", a.name.c_str());
        if (sameText(other.declared, a.declared)) reportError("%s already aliased.", a.declared.c_str());
    }
    if (findVariable(a.name) >= 0) reportError("%s already declared a variable.", a.name.c_str());
    std::string declaredName = a.declared.substr(0, a.declared.find_first_of(" ("));
    if (findVariable(declaredName) < 0)
        reportError("%s not yet declared so cannot be aliased.", declaredName.c_str());
    // Every statement that got this far makes an entry, as wide as the
    // table's fields hold, so later statements are read through it.
    if (a.name.size() > kNameLimit) a.name.resize(kNameLimit);
    if (a.declared.size() > kAliasedLimit) a.declared.resize(kAliasedLimit);
    aliases_.push_back(a);
}

void Compiler::declareUnits(const std::string& raw) {
    std::string rest = trim(raw);
    std::size_t eq = rest.find('=');
    if (eq == std::string::npos) {
        reportError("Need '=' in units definition: %s.", rest.c_str());
        return;
    }
    std::string_view after = skipBlanks(std::string_view(rest).substr(eq + 1));
    std::string text(after.substr(0, after.find('\t')));
    text = trim(text);
    if (text.empty()) {
        reportError("Nothing after '=' in units definition: %s.", rest.c_str());
        return;
    }
    std::string var = trim(rest.substr(0, eq));
    var = var.substr(0, std::min<std::size_t>(var.find(' '), kAliasedLimit));
    units_.push_back({var, text.substr(0, kNameLimit)});
}

std::string Compiler::replaceAliases(const std::string& text) const {
    if (aliases_.empty()) return text;
    std::string out;
    std::size_t i = 0;
    auto runChar = [](char c) { return isIdentChar(c) || isDigit(c) || c == '.'; };
    while (i < text.size()) {
        if (!runChar(text[i])) {
            out += text[i++];
            continue;
        }
        std::size_t b = i;
        while (i < text.size() && runChar(text[i])) ++i;
        std::string ident = text.substr(b, i - b);
        const Alias* hit = nullptr;
        if (isIdentChar(ident[0]))
            for (const Alias& a : aliases_)
                if (sameText(a.name, ident)) { hit = &a; break; }
        out += hit ? hit->declared : ident;
    }
    return out;
}

void Compiler::resolveAliases() {
    for (Alias& a : aliases_) {
        uint16_t ref = 0;
        quiet_ = true;
        int rc = compileExpr(a.declared, kModeValue, false, ref);
        EvalResult r = rc == 0 ? evaluate(kRefScratch) : EvalResult{};
        quiet_ = false;
        if (!r.ok || r.location < 0) {
            reportError("Illegal alias %s.", a.name.c_str());
            continue;
        }
        a.location = r.location;
    }
    std::stable_sort(aliases_.begin(), aliases_.end(),
                     [](const Alias& x, const Alias& y) { return x.location < y.location; });
}

// ---- pass 2

void Compiler::setupPass2() {
    tables_.clear();
    Table status;
    status.name = "Status";
    uint32_t offset = 0;
    for (const StatusField& s : kStatus) {
        FieldRec f;
        f.count = s.count;
        f.dim = 1;
        f.type = s.type;
        f.size = kTypeSize[s.type & 0x7F] * s.count;
        f.offset = offset;
        f.name = s.name;
        offset += f.size;
        status.fields.push_back(f);
    }
    status.recordSize = offset;
    status.size = 1;
    tables_.push_back(status);
    openTable_ = -1;
    programStart_ = -1;
    subDepth_ = 0;
    subCursor_ = 0;
    scanDepth_ = 0;
    scanCompiled_ = false;
    scanInterval_ = 0;
    interrupt_ = false;
    loopInInterrupt_ = false;
    blockDepth_ = 0;
    forStack_.clear();
    doStack_.clear();
    blockStack_.clear();
}

void Compiler::pass2() {
    std::size_t i = 0;
    while (i < stmts_.size()) {
        Stmt s{&stmts_[i], uint32_t(i)};
        line_ = int(stmts_[i] >> 20);
        instruction_ = s.instruction();
        if (instruction_ > kLastInstruction) break;
        int rc = dispatch(s);
        if (rc < 0) break;
        if (scanCompiled_ && scanDepth_ == 0 && instruction_ != 0 && instruction_ != kInNextScan &&
            instruction_ != kInEndProg && !(instruction_ == kInNext && s.length() > 1 && s.param(1) == kKwScan))
            reportError("%s used after NextScan.", kInstructions[instruction_].name);
        if (instruction_ == 0) break;
        i += std::max<unsigned>(1, s.length());
    }
    line_ = 0;
}

}  // namespace lumacomp
