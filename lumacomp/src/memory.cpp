// Variables, data tables, field records and the memory layout.
#include <algorithm>
#include <cstring>

#include "compiler.h"
#include "expr_code.h"
#include "text_util.h"

namespace lumacomp {

namespace {
constexpr int kMaxProgramTables = 8;
constexpr std::size_t kMaxTableFields = 16;
constexpr uint32_t kMaxRecordSize = 256;
constexpr int kMaxPublic = 128;
constexpr int64_t kTableBudget = 8388352;
}  // namespace

int Compiler::findVariable(const std::string& name) const {
    for (std::size_t i = 0; i < vars_.size(); ++i)
        if (sameText(vars_[i].name, name)) return int(i);
    return -1;
}

std::string Compiler::variableAt(int loc) const {
    for (const Variable& v : vars_)
        if (loc >= v.firstLoc && loc < v.firstLoc + v.dim) return v.name;
    return " ";
}

int Compiler::findConstant(const std::string& name) const {
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < constants_.size(); ++i)
        if (sameText(constants_[i].name, name)) return int(i);
    return -1;
}

bool Compiler::checkNameAgainstConstants(const std::string& name) {
    int c = findConstant(name);
    if (c < 0) return true;
    if (c < kPredefinedConstants) reportError("%s is already in use as a predefined CONST.", name.c_str());
    else reportError("%s is already in use as a declared CONST.", name.c_str());
    return false;
}

int Compiler::declareVariable(const std::string& text, int dim, uint32_t kind) {
    std::string_view t = skipBlanks(text);
    std::size_t end = t.find_first_of(" (");
    std::string name(t.substr(0, end));
    if (!name.empty() && isDigit(name[0])) {
        reportError("Variable name %s illegal, starts with a number", name.c_str());
        return -1;
    }
    if (name.size() > kNameLimit) {
        reportError("Name %s is too large, limit is 16 characters", name.c_str());
        return -1;
    }
    int found = findVariable(name);
    if (found >= 0) {
        if (vars_[std::size_t(found)].dim < dim)
            reportError("%s already dimensioned smaller than %d", name.c_str(), dim);
        return found;
    }
    if (kind == 0) {
        reportError("undeclared variable %s", name.c_str());
        return -1;
    }
    if (!checkNameAgainstConstants(name)) return -1;
    Variable v;
    v.name = name;
    v.firstLoc = usedLocations_;
    v.dim = dim;
    v.kind = kind == 10 ? 10 : 0;
    vars_.push_back(v);
    usedLocations_ += dim;
    return int(vars_.size() - 1);
}

bool Compiler::resolveTableField(const std::string& name, bool hasIndex, int index,
                                 uint16_t& tableNo, uint16_t& fieldNo) {
    std::size_t dot = name.find('.');
    std::string table = name.substr(0, dot);
    std::string field = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    static const struct { const char* name; uint16_t code; } kSpecial[] = {
        {"TIMESTAMP", 0x8003}, {"OUTPUT", 0x8001}, {"RECORD", 0x8002},
        {"TABLESIZE", 0x8004}, {"TABLEFULL", 0x8005}};
    auto notFound = [&]() {
        if (hasIndex) reportError("Could not find %s.%s(%d).", table.c_str(), field.c_str(), index);
        else reportError("Could not find %s.%s.", table.c_str(), field.c_str());
        return false;
    };
    if (sameText(table, "Public")) {
        tableNo = 0xFFFF;
        int v = findVariable(field);
        if (v < 0) return notFound();
        fieldNo = uint16_t(v);
        return true;
    }
    if (sameText(table, "Status")) {
        tableNo = 0xFFFE;
        for (int i = 0; i < kStatusFields; ++i)
            if (sameText(kStatus[i].name, field)) { fieldNo = uint16_t(i); return true; }
        return notFound();
    }
    int t = -1;
    for (std::size_t i = 1; i < tables_.size(); ++i)
        if (sameText(tables_[i].name, table)) { t = int(i); break; }
    if (t < 0) {
        reportError("Could not find DataTable %s.", table.c_str());
        return false;
    }
    tableNo = uint16_t(t);
    for (const auto& s : kSpecial)
        if (sameText(field, s.name)) { fieldNo = s.code; return true; }
    const std::vector<FieldRec>& fields = tables_[std::size_t(t)].fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldRec& f = fields[i];
        if (!sameText(f.name, field)) continue;
        if (!hasIndex || (index >= int(f.firstIndex) && index < int(f.firstIndex + f.count)) ||
            int(f.count) >= index) {
            fieldNo = uint16_t(i);
            return true;
        }
    }
    return notFound();
}

// ---- table statements

int Compiler::handleDataTable(const Stmt& s) {
    if (openTable_ >= 0) {
        reportError("DataTable without EndTable.");
        return -1;
    }
    Table t;
    int number = int(tables_.size());
    std::string name = s.text(1);
    if (name.size() > kNameLimit) {
        reportError("DataTable name %s is %d chars too long.", name.c_str(), int(name.size() - kNameLimit));
        name.resize(kNameLimit);
    }
    if (name.find_first_of("\\.") != std::string::npos)
        reportError("DataTable name %s is illegal.", name.c_str());
    if (!name.empty() && isDigit(name[0]))
        reportError("Table name %s illegal, starts with a number.", name.c_str());
    bool dup = sameText(name, "Public");
    for (const Table& other : tables_) dup = dup || sameText(other.name, name);
    if (dup) {
        reportError("Duplicate table name %s.", name.c_str());
        name = format("T$%d", number);
    }
    t.name = name;
    t.codeOffset = codeSize();
    // The record after the text words of the name: trigger, size.
    std::size_t w = 1 + s.text(1).size() / 4 + 1 + 1;
    uint32_t trigger = s.param(int(w));
    t.size = int32_t(s.param(int(w) + 1));
    if (t.size < 0) t.flags |= kFlagAutoSize;
    tables_.push_back(t);
    openTable_ = number;
    uint8_t rec[8] = {};
    put16(rec, 39);
    put16(rec + 4, uint16_t(number - 1));
    put16(rec + 6, resolveParamRef(trigger));
    appendCode(rec, sizeof rec, true);
    return 1;
}

int Compiler::handleEndTable(const Stmt&) {
    if (openTable_ < 0) {
        reportError("EndTable without DataTable.");
        return -1;
    }
    Table& t = tables_[std::size_t(openTable_)];
    int number = openTable_;
    openTable_ = -1;
    std::size_t fieldCount = 0;
    for (const OutputDesc& d : t.outputs) fieldCount += d.fields.size();
    if (fieldCount > kMaxTableFields)
        reportError("Table %s number of fields exceeds max. of %d by %d fields.", t.name.c_str(),
                    int(kMaxTableFields), int(fieldCount - kMaxTableFields));
    if (t.recordSize > kMaxRecordSize)
        reportError("Table %s record size exceeds max. of %d by %d bytes.", t.name.c_str(),
                    int(kMaxRecordSize), int(t.recordSize - kMaxRecordSize));
    if (fieldCount == 0 || t.recordSize <= 4) {
        reportError("Table %s declared with no output fields.", t.name.c_str());
        return -1;
    }
    if (number > kMaxProgramTables) reportError("Maximum number of tables %d exceeded.", kMaxProgramTables);
    for (const OutputDesc& d : t.outputs) t.fields.insert(t.fields.end(), d.fields.begin(), d.fields.end());
    uint8_t rec[6] = {};
    put16(rec, 23);
    put16(rec + 4, uint16_t(number - 1));
    appendCode(rec, sizeof rec, true);
    return 1;
}

int Compiler::handleCallTable(const Stmt& s) {
    std::string name = s.text(1);
    int found = -1;
    for (std::size_t i = 0; i < tables_.size(); ++i)
        if (sameText(tables_[i].name, name)) { found = int(i); break; }
    if (found < 0) {
        reportError("Could not find DataTable %s.", name.c_str());
        return 0;
    }
    if (found == 0) return 0;
    Table& t = tables_[std::size_t(found)];
    if (scanInterval_ != 0) {
        if (t.interval != 0 && t.interval % scanInterval_ != 0)
            reportError("DataTable interval %d sec not integrally divisible by scan interval %d sec.",
                        int(t.interval), int(scanInterval_));
    } else if (t.interval != 0) {
        reportError("Interval table must be called within a scan.");
    }
    t.flags |= kFlagCalled;
    uint8_t rec[6] = {};
    put16(rec, 1);
    put16(rec + 2, t.codeOffset);
    put16(rec + 4, uint16_t(codeSize() + 6));
    appendCode(rec, sizeof rec, false);
    return 1;
}

int Compiler::handleDataInterval(const Stmt& s) {
    if (openTable_ < 0) {
        reportError("%s must be used inside a table declaration.", "DataInterval");
        return 0;
    }
    Table& t = tables_[std::size_t(openTable_)];
    int64_t units = int32_t(s.param(3));
    int64_t offset = intervalToSeconds(int32_t(s.param(1)), units);
    int64_t interval = intervalToSeconds(int32_t(s.param(2)), units);
    if (interval > INT32_MAX || offset > INT32_MAX || offset < INT32_MIN) {
        reportError("DataTable interval of %lld seconds is too long.", static_cast<long long>(interval));
        return 0;
    }
    t.intervalOffset = int32_t(offset);
    t.interval = int32_t(interval);
    t.flags |= kFlagInterval;
    if (interval < 60)
        reportError("DataTable interval %d too short, must be at least one minute.", int(interval));
    return 0;
}

// ---- output processing

int Compiler::outputSetup(const Stmt& s, OutputDesc& d) {
    if (!forStack_.empty() || !doStack_.empty() || !blockStack_.empty()) {
        reportError("Data Processing instruction is inside of conditional statement.");
        return -1;
    }
    if (openTable_ < 0) {
        reportError("Data Processing instruction is outside of DataTable declaration.");
        return -1;
    }
    Table& t = tables_[std::size_t(openTable_)];
    d.processing = int(s.instruction()) - int(kInTotalize);
    std::string fieldNames;
    uint32_t next = s.index + s.length();
    if (next < stmts_.size() && (stmts_[next] & 0x3FF) == kInFieldNames)
        fieldNames = reinterpret_cast<const char*>(&stmts_[next + 1]);
    d.reps = int32_t(s.param(1));
    OutputSource src;
    if (s.instruction() != kInETo && s.instruction() != kInEToDaily) {
        std::string source = s.text(2);
        if (source.find('.') != std::string::npos) {
            if (!tableFieldSource(source, fieldNames, d, src)) return -1;
        } else {
            std::string name = trim(source.substr(0, source.find('(')));
            const int sourceVar = findVariable(name);
            if (sourceVar < 0) {
                reportError("undeclared variable %s", name.c_str());
                return -1;
            }
            if (compileParam(source, kModeVariable, true, d.sourceRef) != 0) return -1;
            const Variable& v = vars_[std::size_t(sourceVar)];
            src = {v.name, v.dim, 1, v.dim, unitsOf(v.name), sourceVar, true};
            quiet_ = true;
            EvalResult r = evaluate(d.sourceRef);
            quiet_ = false;
            if (r.ok && r.location >= 0) src.firstIndex = r.location - v.firstLoc + 1;
        }
        if (d.wantDisable) {
            std::size_t w = 2 + source.size() / 4 + 1 + 1;
            if (w < s.length()) d.disableRef = resolveParamRef(s.param(int(w)));
        }
    }
    int values = d.valuesPerRep < 0 ? -d.valuesPerRep + 1 : d.valuesPerRep;
    makeOutputFields(t, d, src, fieldNames);
    // Repetitions beyond the source are reported by the handler's source
    // check; the record size only needs bounding here.
    t.recordSize += uint32_t(int64_t(values) * 4 * std::clamp(d.reps, 0, kVarLocations));
    return int(d.fields.size());
}

namespace {
// The fields a table keeps whatever it records; each needs its own names.
bool isSpecialField(const std::string& field) {
    for (const char* name : {"OUTPUT", "RECORD", "TIMESTAMP", "TABLESIZE", "TABLEFULL"})
        if (sameText(field, name)) return true;
    return false;
}
}  // namespace

std::string Compiler::unitsOf(const std::string& variable) const {
    std::string units;
    for (const UnitsEntry& u : units_)
        if (sameText(u.var, variable)) units = u.text.substr(0, 10);
    return units;
}

// A source Table.Field, Table.Field(i, j) or a special field such as
// Table.TIMESTAMP: compiled as a table-field expression (a source written
// without its parentheses reads as its first element, (1, 1)), resolved
// against the tables declared so far, and described for the field records.
bool Compiler::tableFieldSource(const std::string& source, const std::string& fieldNames, OutputDesc& d,
                                OutputSource& src) {
    const std::size_t dot = source.find('.');
    const std::size_t open = source.find('(', dot);
    const std::string field =
        trim(source.substr(dot + 1, open == std::string::npos ? std::string::npos : open - dot - 1));
    const bool special = isSpecialField(field);
    if (special && fieldNames.empty()) {
        reportError("Must use FieldNames with .OUTPUT, .RECORD, or .TIMESTAMP.");
        return false;
    }
    // Without an index the source is the field as a whole, found by its name
    // alone; the code reads it from its first element.
    const bool indexWritten = open != std::string::npos;
    if (!indexWritten) {
        uint16_t tableNo = 0, fieldNo = 0;
        if (!resolveTableField(trim(source), false, 0, tableNo, fieldNo)) return false;
    }
    const std::string text = indexWritten ? source : trim(source) + "(1,1)";
    uint16_t ref = 0;
    if (compileParam(text, kModeVariable, true, ref) != 0) return false;
    std::vector<uint16_t> code = codeOf(ref);
    // The table and field opcode, and the element index the resolution takes.
    std::size_t at = code.size(), prev = SIZE_MAX;
    for (std::size_t i = 0; i < code.size(); prev = i, i += 1 + operandWords(code[i]))
        if (code[i] == kOpFieldName) {
            at = i;
            break;
        }
    if (at == code.size()) {
        reportError("Could not find %s.", trim(source).c_str());
        return false;
    }
    // The source is one field: an expression that only holds one somewhere
    // (.5+A.Record(1,1)) names no table before its first point.
    const std::string tableText = trim(source.substr(0, dot));
    const std::string written = (tableText + "." + field).substr(0, kFieldNameWords * 2 - 1);
    if (!sameText(fieldNameAt(code, at), written)) {
        reportError("Could not find DataTable %s.", tableText.c_str());
        return false;
    }
    const bool hasIndex = prev != SIZE_MAX && code[prev] == kOpPushConst;
    const int index = hasIndex ? toInt32(wordsToFloat(code[prev + 1], code[prev + 2])) : 1;
    if (!resolveDeferred(code)) return false;
    std::vector<uint8_t> bytes(code.size() * 2);
    for (std::size_t i = 0; i < code.size(); ++i) put16(&bytes[2 * i], code[i]);
    d.sourceRef = uint16_t(appendPool(bytes.data(), bytes.size()));
    const uint16_t tableNo = code[at + 1], fieldNo = code[at + 2];

    const int first = index;
    src = OutputSource{};
    src.name = field;
    src.firstIndex = first;
    src.valid = true;
    if (special) {
        // One value per repetition, named by the list (or by the field's
        // own name, which is refused as a predefined one).
        src.firstIndex = 1;
        src.end = std::max(d.reps, 0);
        return true;
    }
    if (tableNo == 0xFFFF) {
        const Variable& v = vars_[fieldNo];
        src = {v.name, v.dim, first, v.dim, unitsOf(v.name), -1, true};
    } else if (tableNo == 0xFFFE) {
        src.name = kStatus[fieldNo].name;
        src.dim = 1;
        src.end = 1;
    } else {
        const FieldRec& f = tables_[tableNo].fields[fieldNo];
        src.name = f.name;
        src.dim = int(f.dim);
        src.units = f.units;
        src.end = int(f.firstIndex + f.count) - 1;
        // A field of a run that does not start at element 1 (the tail of an
        // array, or an alias of one element) starts where the field does.
        if (!indexWritten) src.firstIndex = int(f.firstIndex);
    }
    if (src.firstIndex < 1 || src.firstIndex > src.end) {
        reportError("Could not find %s.%s(%d).", trim(source.substr(0, dot)).c_str(), field.c_str(), src.firstIndex);
        return false;
    }
    if (int64_t(src.firstIndex) + d.reps - 1 > src.end) reportError("Reps too large for Source variable.");
    return true;
}

void Compiler::addOutput(const OutputDesc& d) {
    if (openTable_ >= 0) tables_[std::size_t(openTable_)].outputs.push_back(d);
}

void Compiler::makeOutputFields(Table& t, OutputDesc& d, const OutputSource& src, const std::string& fieldNames) {
    d.fields.clear();
    if (!src.valid && d.processing == 7) {
        // The computed evapotranspiration: one value of its own, no source.
        FieldRec f;
        f.name = "ETo";
        f.type = d.type;
        f.size = kTypeSize[f.type % 25];
        f.offset = t.recordSize;
        f.desc = "ETo";
        d.fields.push_back(f);
        return;
    }
    if (!src.valid || d.reps < 1) return;
    const int firstIndex = src.firstIndex;
    const std::string suffix = d.processing == 5 || d.processing < 0 || d.processing > 10
                                   ? std::string() : kProcessingNames[d.processing];
    const std::string& units = src.units;
    int values = d.valuesPerRep < 0 ? 1 : d.valuesPerRep;
    uint32_t offset = t.recordSize;
    auto add = [&](const std::string& name, int first, int count, uint8_t type, const std::string& desc) {
        static const char* const kReserved[] = {"RECORD", "OUTPUT", "TIMESTAMP", "TABLESIZE"};
        for (const char* r : kReserved)
            if (sameText(name, r)) reportError("%s is a predefined field name.", name.c_str());
        FieldRec f;
        f.name = name;
        f.count = uint32_t(count * values);
        f.dim = uint32_t(src.dim);
        f.firstIndex = uint32_t(first);
        f.type = type;
        f.size = kTypeSize[type % 25] * f.count;
        f.offset = offset;
        f.units = units;
        f.desc = desc;
        offset += f.size;
        d.fields.push_back(f);
    };
    auto generated = [&](const std::string& base, const std::string& sfx) {
        std::size_t room = kNameLimit - (sfx.empty() ? 0 : sfx.size() + 1);
        return base.substr(0, room) + (sfx.empty() ? "" : "_" + sfx);
    };
    // Runs of the source: FieldNames items first, then variable or alias names.
    struct Run { std::string name; int first, count; bool listed; std::string desc; };
    std::vector<Run> runs;
    // Fields cover the source's elements only (more repetitions than the
    // source holds are reported by the handler's source check).
    const int reps = int(std::clamp<int64_t>(d.reps, 0, std::max(src.end - firstIndex + 1, 0)));
    int index = firstIndex, end = firstIndex + reps;
    std::size_t cur = 0;
    while (cur < fieldNames.size() && index < end) {
        std::size_t comma = fieldNames.find(',', cur);
        std::string item = trim(fieldNames.substr(cur, comma == std::string::npos ? std::string::npos : comma - cur));
        cur = comma == std::string::npos ? fieldNames.size() : comma + 1;
        std::string desc;
        std::size_t colon = item.find(':');
        if (colon != std::string::npos) {
            desc = trim(item.substr(colon + 1));
            item = trim(item.substr(0, colon));
        }
        int n = 1;
        std::size_t open = item.find('(');
        if (open != std::string::npos) {
            int32_t value = 0;
            std::size_t pc = open + 1;
            std::string inside;
            for (; pc < item.size() && item[pc] != ')'; ++pc) inside += item[pc];
            if (!constParam(inside, value)) return;
            n = value;
            item = trim(item.substr(0, open));
        }
        if (n <= 0 || int64_t(index) + n > end) {
            reportError("FieldNames array sizes out of bounds.");
            return;
        }
        if (item.size() > kNameLimit)
            reportError("Field Name %s is too long, limit is 16 characters.", item.c_str());
        runs.push_back({item.substr(0, kNameLimit), index, n, true, desc});
        index += n;
    }
    while (index < end && src.variable < 0) {
        runs.push_back({src.name, index, end - index, false, ""});
        index = end;
    }
    while (index < end) {
        const Variable& v = vars_[std::size_t(src.variable)];
        int loc = v.firstLoc + index - 1;
        const Alias* at = nullptr;
        int nextAlias = v.firstLoc + end - 1;
        for (const Alias& a : aliases_) {
            if (a.location == loc && !at) at = &a;
            if (a.location > loc && a.location < nextAlias) nextAlias = a.location;
        }
        int count;
        if (at) {
            int cover = at->count > 0 ? at->count : at->declared.find('(') != std::string::npos ? 1 : end - index;
            count = std::min(cover, end - index);
            runs.push_back({at->name, index, count, false, ""});
        } else {
            count = nextAlias - loc;
            runs.push_back({v.name, index, count, false, ""});
        }
        index += count;
    }
    auto description = [&](const std::string& processing, const std::string& text) {
        std::string full = text.empty() ? processing : processing + " " + text;
        if (full.size() > 63) {
            reportError("Description \"%s\" is too long, limit is %d characters.", text.c_str(), 63);
            return processing;
        }
        return full;
    };
    const std::string procName = d.processing >= 0 && d.processing <= 10 ? kProcessingNames[d.processing] : "";
    for (const Run& r : runs)
        add(r.listed ? r.name : generated(r.name, suffix), r.first, r.count, d.type, description(procName, r.desc));
    if (d.valuesPerRep < 0) {
        const std::string timeName = kProcessingNames[d.processing == 2 ? 9 : 10];
        for (const Run& r : runs)
            add(generated(r.name, timeName), r.first, r.count, 12, description(timeName, r.desc));
    }
}

// ---- layout

void Compiler::makePublicFields(Table& t) {
    std::vector<const Alias*> sorted;
    for (const Alias& a : aliases_) sorted.push_back(&a);
    for (const Variable& v : vars_) {
        if (v.kind != 10) continue;
        const std::string units = unitsOf(v.name);
        int loc = v.firstLoc, end = v.firstLoc + v.dim;
        while (loc < end) {
            FieldRec f;
            f.dim = uint32_t(v.dim);
            f.firstIndex = uint32_t(loc - v.firstLoc + 1);
            f.type = 9;
            f.units = units;
            const Alias* at = nullptr;
            int nextAlias = end;
            for (const Alias* a : sorted) {
                if (a->location == loc && !at) at = a;
                if (a->location > loc && a->location < nextAlias) nextAlias = a->location;
            }
            int count;
            if (at) {
                int cover = at->count > 0 ? at->count
                            : at->declared.find('(') != std::string::npos ? 1 : end - loc;
                count = std::min(cover, end - loc);
                f.name = at->name;
            } else {
                count = nextAlias - loc;
                f.name = v.name;
            }
            f.count = uint32_t(count);
            f.size = uint32_t(4 * count);
            f.offset = uint32_t(4 * loc);
            t.fields.push_back(f);
            loc += count;
        }
    }
}

void Compiler::layout() {
    if (openTable_ >= 0) {
        reportError("DataTable ... EndTable not matched.");
        return;
    }
    std::size_t programTables = tables_.size();
    Table pub;
    pub.name = "Public";
    makePublicFields(pub);
    int publicLocations = 0;
    for (const Variable& v : vars_)
        if (v.kind == 10) publicLocations += v.dim;
    if (publicLocations > kMaxPublic)
        reportError("Maximim number of public variables %d exceeded by %d.", kMaxPublic,
                    publicLocations - kMaxPublic);
    if (pub.fields.empty()) {
        reportError("Must have at least public variable defined");
    } else {
        if (pub.fields.size() > std::size_t(kMaxPublic))
            reportError("Too many public variables, max is %d.", kMaxPublic);
        pub.recordSize = uint32_t(4 * usedLocations_);
        pub.size = 1;
        publicFieldCount_ = int(pub.fields.size());
        tables_.push_back(pub);
    }

    int64_t budget = kTableBudget;
    double rateSum = 0;
    for (std::size_t i = 1; i < programTables; ++i) {
        Table& t = tables_[i];
        if (!(t.flags & kFlagCalled)) {
            reportError("DataTable %s declared but not called.", t.name.c_str());
            continue;
        }
        if (t.flags & kFlagAutoSize) {
            if (t.interval <= 0) {
                reportError("Table %s must use DataInterval to auto-allocate.", t.name.c_str());
                return;
            }
            budget -= 512;
            rateSum += double(t.recordSize) / double(t.interval);
        } else {
            t.spare = (512 + t.recordSize - 1) / t.recordSize;
            t.size += t.spare;
            budget -= t.size * t.recordSize;
        }
    }
    double span = 0;
    if (rateSum != 0) {
        span = double(budget) / rateSum;
        if (span <= 0) {
            reportError("Not enough memory for DataTables.");
            return;
        }
    }
    for (std::size_t i = 1; i < programTables; ++i) {
        Table& t = tables_[i];
        if (!(t.flags & kFlagCalled)) continue;
        for (std::size_t a = 0; a < t.fields.size(); ++a)
            for (std::size_t b = a + 1; b < t.fields.size(); ++b) {
                const FieldRec &fa = t.fields[a], &fb = t.fields[b];
                if (sameText(fa.name, fb.name) && fa.firstIndex < fb.firstIndex + fb.count &&
                    fb.firstIndex < fa.firstIndex + fa.count)
                    reportError("Duplicate field name %s in DataTable %s.", fa.name.c_str(), t.name.c_str());
            }
        if (t.flags & kFlagAutoSize) {
            t.size = int64_t(double(t.recordSize) * span / (double(t.interval) * 256.0));
            t.spare = (512 + t.recordSize - 1) / t.recordSize;
        } else {
            t.size = std::clamp<int64_t>(t.size * t.recordSize / 256 + 1, 4, 65535);
        }
    }
    if (usedLocations_ > reserveMark_) {
        reportError("Insufficient Memory for variables and output processing, memory exceeded by %d locations.",
                    usedLocations_ - reserveMark_);
        return;
    }
    buildTableDefinitions();
}

}  // namespace lumacomp
