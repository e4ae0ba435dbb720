#include "quorvel/monitor/FastDataDefs.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/QelLocale.h"
#include "quorvel/client/QelStream.h"
#include "quorvel/client/QelTypes.h"

#include "qel/platform/codepage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace quorvel::FastData {

namespace {

namespace fdcp = qel::platform::codepage;

// Most element names one field expands to; a definition asking for more is
// cut there.
constexpr std::uint64_t kFastDefsMaxElements = 1u << 16;

// A count that must fit the bytes left at minBytes each.
bool FastDefsCount(TQelStream& m, std::size_t minBytes, std::uint32_t& out) {
    const std::uint32_t n = m.readUInt31();
    if (m.cmpEnd() > 0) return false;
    if (std::uint64_t(n) * minBytes > m.Remaining()) return false;
    out = n;
    return true;
}

// The head of a column of a data-monitor or data-advise description: name,
// value type, modifying command, units, process and description.
struct FastDefsColumnHead {
    std::string name;
    std::int32_t type = 0;
    std::uint32_t cmd = 0;
    std::string units, process, description;

    void Read(TQelStream& m) {
        name = ReadUtf8Text(m);
        type = std::int32_t(m.readUInt31());
        cmd = m.readUInt31();
        units = ReadUtf8Text(m);
        process = ReadUtf8Text(m);
        description = ReadUtf8Text(m);
    }
    // Gives a field the description's current type, command, units,
    // process and description (its original type stays).
    void Apply(TDataField& f) const {
        f.FDataType = type;
        f.FModifyingCmd = cmd;
        f.FUnits = units;
        f.SetProcess(process);
        f.FDescription = description;
    }
};

template <class T>
T FastDefsRound(double v) {
    const double r = std::nearbyint(v);
    if (std::isnan(r)) return 0;
    return T(std::clamp(r, double(std::numeric_limits<T>::lowest()), double(std::numeric_limits<T>::max())));
}

std::int32_t FastDefsInt(std::string_view s, std::int32_t fallback) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    std::int32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return s.empty() || ec != std::errc() || p != s.data() + s.size() ? fallback : v;
}

}  // namespace

std::string FoldName(std::string_view name) { return text::fold(name); }

bool TNameOrder::Add(const std::string& name) {
    if (!index_.emplace(FoldName(name), names_.size()).second) return false;
    names_.push_back(name);
    return true;
}

std::string TNameOrder::Text() const {
    std::string s;
    for (auto& n : names_) s += n + "\n";
    return s;
}

// ---- value table ------------------------------------------------------------------------------

std::size_t ValueWidth(std::int32_t code) {
    switch (code) {
    case 1: case 4: case 10: case 17: case 30: case 31: return 1;
    case 2: case 21: case 5: case 19: case 7: return 2;
    case 3: case 22: case 6: case 12: case 20: case 8: case 9: case 24: case 26: case 27: return 4;
    case 18: case 25: case 14: case 23: case 28: case 29: case 32: case 33: return 8;
    default: return 0;
    }
}

bool IsBoolType(std::int32_t code) { return code == 10 || code == 17 || code == 30 || code == 31; }

bool IsTimeStampType(std::int32_t code) {
    return code == 14 || code == 23 || code == 28 || code == 29 || code == 32 || code == 33;
}

TQelVariant ReadValue(TQelStream& m, std::int32_t code) {
    switch (code) {
    case 1: case 4: return m.readByte();
    case 2: case 21: return m.readUint2();
    case 3: case 22: return m.readUInt31();
    case 5: case 19: case 7: return m.readInt2();
    case 6: case 12: case 20: return m.readInt4(true);
    case 8: case 9: case 24: case 26: case 27: return double(m.readIeee4());
    case 18: case 25: return m.readIeee8();
    case 10: case 17: case 30: case 31: return m.readBool();
    case 14: case 23: case 28: case 29: case 32: case 33: return m.readInt8();
    default: return std::string();
    }
}

std::string GeneralText(double v, int digits) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    if (v == 0) return "0";
    digits = std::clamp(digits, 1, 17);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
    std::string e(buf);
    const std::size_t ePos = e.find('e');
    const int exp = std::atoi(e.c_str() + ePos + 1);
    const std::string& dec = FormatSettings().DecimalSeparator;
    auto trim = [](std::string s) {
        if (s.find('.') != std::string::npos) {
            while (!s.empty() && s.back() == '0') s.pop_back();
            if (!s.empty() && s.back() == '.') s.pop_back();
        }
        return s;
    };
    auto localise = [&](std::string s) {
        const std::size_t p = s.find('.');
        if (p != std::string::npos) s.replace(p, 1, dec);
        return s;
    };
    if (exp >= digits || std::fabs(v) < 0.00001) {
        std::string mant = trim(e.substr(0, ePos));
        char ex[16];
        std::snprintf(ex, sizeof ex, "E%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
        return localise(mant) + ex;
    }
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, digits - 1 - exp), v);
    return localise(trim(buf));
}

std::string TimeStampText(std::int64_t stamp) {
    const TDateTime dt = LgrDateToDateTime(stamp);
    const bool midnight = dt == std::floor(dt);
    return FormatDateTime(midnight ? "ddddd" : "ddddd tt", dt);
}

std::string ReadValueText(TQelStream& m, std::int32_t code) {
    switch (code) {
    case 7: return GeneralText(m.readIeee2(), 5);
    case 8: case 9: case 24: case 26: case 27: return GeneralText(m.readIeee4(), 7);
    case 18: case 25: return GeneralText(m.readIeee8(), 10);
    case 10: case 17: case 30: case 31: return m.readBool() ? "true" : "false";
    case 14: case 23: case 28: case 29: case 32: case 33: return TimeStampText(m.readInt8());
    default: break;
    }
    const TQelVariant v = ReadValue(m, code);
    return std::visit(
        [](const auto& x) -> std::string {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_integral_v<X> && !std::is_same_v<X, bool>)
                return FormatFloat(",0", double(x));
            else
                return std::string();
        },
        v);
}

void WriteVariableValue(TQelStream& out, std::int32_t code, double v) {
    switch (code) {
        case 1:
            out.appendByte(FastDefsRound<std::uint8_t>(v));
            break;
        case 2:
        case 21:
            out.appendUint2(FastDefsRound<std::uint16_t>(v));
            break;
        case 3:
        case 22:
            out.appendUInt4(FastDefsRound<std::uint32_t>(v), true);
            break;
        case 5:
        case 19:
            out.appendInt2(FastDefsRound<std::int16_t>(v));
            break;
        case 6:
        case 20:
            out.appendInt4(FastDefsRound<std::int32_t>(v), true);
            break;
        case 10:
        case 17:
        case 30:
        case 31:
            out.appendBool(v != 0 && !std::isnan(v));
            break;
        default:
            out.appendIeee4(float(v));
            break;
    }
}

bool ReadVariableReply(TQelStream& m, TQelVariant& value) {
    const std::int32_t type = std::int32_t(m.readUInt31());
    const std::uint32_t count = m.readUInt31();
    if (m.cmpEnd() > 0) return false;
    value = std::string();
    if (type == 11) {
        if (count > m.Remaining()) return false;
        std::string text = m.readAsciiStringLen(count);
        const std::size_t nul = text.find('\0');
        if (nul != std::string::npos) text.resize(nul);
        value = std::move(text);
        return true;
    }
    const std::size_t width = ValueWidth(type);
    if (std::uint64_t(count) * width > m.Remaining()) return false;
    for (std::uint32_t i = 0; i < count && width; ++i) value = ReadValue(m, type);
    return true;
}

// ---- fields -----------------------------------------------------------------------------------

void SplitElementName(std::string_view name, std::string& base, std::vector<std::string>& subscripts) {
    subscripts.clear();
    const std::size_t open = name.find('(');
    base = std::string(name.substr(0, open));
    if (open == std::string_view::npos) return;
    std::string_view inner = name.substr(open + 1);
    inner = inner.substr(0, inner.find(')'));
    while (true) {
        const std::size_t comma = inner.find(',');
        subscripts.emplace_back(inner.substr(0, comma));
        if (comma == std::string_view::npos) break;
        inner.remove_prefix(comma + 1);
    }
}

TDataField::TDataField(std::string fldName, std::int32_t fldType)
    : FDataType(fldType), FName(std::move(fldName)), NumPieces(1), PieceSize{1}, PieceStartIdx{std::string()} {}

bool TDataField::Read(TQelStream& m) {
    FName = ReadUtf8Text(m);
    FDescription = ReadUtf8Text(m);
    FDataType = std::int32_t(m.readUInt31());
    FOrigDataType = FDataType;
    FModifyingCmd = m.readUInt31();
    FUnits = ReadUtf8Text(m);
    SetProcess(ReadUtf8Text(m));
    std::uint32_t n = 0;
    if (!FastDefsCount(m, 4, n)) return false;
    FDimSize.resize(n);
    for (auto& d : FDimSize) d = m.readInt4(true);
    FNumDims = std::int32_t(n);
    if (!FastDefsCount(m, 8, n)) return false;
    NumPieces = std::int32_t(n);
    PieceSize.resize(n);
    PieceStartIdx.resize(n);
    for (std::uint32_t p = 0; p < n; ++p) {
        PieceSize[p] = m.readUInt31();
        std::uint32_t subs = 0;
        if (!FastDefsCount(m, 4, subs)) return false;
        std::string start;
        for (std::uint32_t i = 0; i < subs; ++i) start += (i ? "\n" : "") + std::to_string(m.readUInt31());
        PieceStartIdx[p] = std::move(start);
    }
    std::uint32_t aliases = 0;
    if (!FastDefsCount(m, 12, aliases)) return false;
    for (std::uint32_t a = 0; a < aliases; ++a) {
        m.readUnicodeString();
        std::uint32_t subs = 0;
        if (!FastDefsCount(m, 4, subs)) return false;
        m.SetPosition(m.Position() + std::size_t(subs) * 4);
        m.readUInt31();
    }
    return m.cmpEnd() <= 0;
}

std::unique_ptr<TDataField> TDataField::CopyCreate(const std::string& fldName, const TDataField& s) {
    auto f = std::make_unique<TDataField>(s);
    f->FName = fldName;
    f->FOrigDataType = s.FDataType;
    f->FVarTransNum = 0;
    return f;
}

std::int32_t TDataField::GetDimSize(std::int32_t index) const {
    return index < 0 || index >= FNumDims || std::size_t(index) >= FDimSize.size() ? -1 : FDimSize[std::size_t(index)];
}

std::string TDataField::GetElementStr(const std::vector<std::int32_t>& elements) const {
    std::string s = FName + "(";
    for (std::size_t i = 0; i < elements.size(); ++i) s += (i ? "," : "") + std::to_string(elements[i]);
    return s + ")";
}

void TDataField::SetProcess(const std::string& value) {
    FProcess = value;
    const std::size_t comma = value.find(',');
    if (comma == std::string::npos) return;
    FProcessType = value.substr(0, comma);
    // The n-th comma-separated item (0-based); empty when missing.
    auto item = [&](std::size_t n, bool toEnd) -> std::string {
        std::size_t at = 0;
        for (std::size_t i = 0; i < n; ++i) {
            at = value.find(',', at);
            if (at == std::string::npos) return {};
            ++at;
        }
        if (toEnd) return value.substr(at);
        const std::size_t end = value.find(',', at);
        return value.substr(at, end == std::string::npos ? std::string::npos : end - at);
    };
    // A process text lacking the number at its place leaves the option as it was.
    if (FoldName(FProcessType) == "fft") FProcessOption = FastDefsInt(item(3, true), FProcessOption);
    else if (FoldName(FProcessType) == "fts") FProcessOption = FastDefsInt(item(4, false), FProcessOption);
}

namespace {

// The row-major names of the pieces over dims; `drop` subscripts at the end
// are left out of each name (names then given once each).
std::vector<std::string> FastDefsExpandPieces(const TDataField& f, const std::vector<std::int32_t>& dims,
                                              std::size_t drop) {
    std::vector<std::string> out;
    TNameOrder seen;
    const std::size_t n = dims.size();
    std::uint64_t total = 0;
    for (std::int32_t p = 0; p < f.NumPieces && std::size_t(p) < f.PieceSize.size(); ++p) {
        std::vector<std::int32_t> sub(n, 1);
        {
            std::vector<std::string> parts;
            std::string_view start = f.PieceStartIdx[std::size_t(p)];
            std::size_t i = 0;
            while (!start.empty() && i < n) {
                const std::size_t nl = start.find('\n');
                sub[i++] = FastDefsInt(start.substr(0, nl), 1);
                if (nl == std::string_view::npos) break;
                start.remove_prefix(nl + 1);
            }
        }
        for (std::uint32_t k = 0; k < f.PieceSize[std::size_t(p)]; ++k) {
            if (++total > kFastDefsMaxElements) return out;
            if (n == 1 && sub[0] > dims[0]) break;
            std::vector<std::int32_t> shown(sub.begin(), sub.end() - std::ptrdiff_t(drop));
            std::string name = shown.empty() ? f.FName : f.GetElementStr(shown);
            if (drop == 0) out.push_back(std::move(name));
            else if (seen.Add(name)) out.push_back(std::move(name));
            // Next subscripts: the last goes up, carrying towards the first.
            for (std::size_t d = n; d-- > 0;) {
                if (++sub[d] <= dims[d]) break;
                sub[d] = 1;
                if (n == 1) sub[0] = dims[0] + 1;  // a one-dimensional piece ends here
            }
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> TDataField::Expansion() const {
    if (FDataType == 11) {
        if (FNumDims < 2) return {FName};
        if (FNumDims == 2 && NumPieces == 1 && !PieceSize.empty()) {
            const std::int32_t d2 = GetDimSize(1);
            std::int32_t s = 1;
            if (!PieceStartIdx.empty()) s = FastDefsInt(PieceStartIdx[0].substr(0, PieceStartIdx[0].find('\n')), 1);
            const std::uint64_t count = d2 > 0 ? PieceSize[0] / std::uint32_t(d2) : 0;
            std::vector<std::string> out;
            for (std::uint64_t i = 0; i < std::min<std::uint64_t>(count, kFastDefsMaxElements); ++i)
                out.push_back(GetElementStr({std::int32_t(s + std::int64_t(i))}));
            return out;
        }
        return FastDefsExpandPieces(*this, FDimSize, 1);
    }
    if (FNumDims == 0) return {FName};
    return FastDefsExpandPieces(*this, FDimSize, 0);
}

std::string TDataField::ExpandArray() const {
    std::string s;
    for (auto& n : Expansion()) s += n + "\n";
    return s;
}

std::string TDataField::ExpandAsciiArray() const { return ExpandArray(); }

// ---- tables -----------------------------------------------------------------------------------

TDataTable::TDataTable(std::string tableName, std::uint32_t trnNum) : FTransNum(trnNum), FName(std::move(tableName)) {}

TDataField* TDataTable::FindField(std::string_view name) const {
    if (TDataField* f = FieldList.Find(name)) return f;
    const std::size_t open = name.find('(');
    return open == std::string_view::npos ? nullptr : FieldList.Find(name.substr(0, open));
}

std::string TDataTable::ExpandedNames() const {
    std::string s;
    for (std::size_t i = 0; i < FieldList.Count(); ++i) s += FieldList.At(i)->ExpandArray();
    return s;
}

bool TDataTable::ReadDefinition(TQelStream& m) {
    ClearFields();
    FInterval = m.readInt8();
    FSize = m.readUInt31();
    FOrigSize = m.readUInt31();
    FieldList.Add("RecNum", std::make_unique<TDataField>("RecNum", 3));
    FieldList.Add("TimeStamp", std::make_unique<TDataField>("TimeStamp", 32));
    std::uint32_t count = 0;
    // name, description, type, command, units, process, four counts
    if (!FastDefsCount(m, 40, count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        auto f = std::make_unique<TDataField>();
        if (!f->Read(m)) return false;
        const std::string name = f->FName;
        FieldList.Add(name, std::move(f));
    }
    return m.cmpEnd() <= 0;
}

bool TDataTable::ReadMonitorDescription(TQelStream& m) {
    std::uint32_t count = 0;
    if (!FastDefsCount(m, 28, count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        FastDefsColumnHead head;
        head.Read(m);
        std::uint32_t n = 0;
        if (!FastDefsCount(m, 4, n)) return false;
        m.SetPosition(m.Position() + std::size_t(n) * 4);
        TDataField* f = FieldList.Find(head.name);
        if (!f) f = FieldList.Add(head.name, std::make_unique<TDataField>(head.name, head.type));
        head.Apply(*f);
    }
    return m.cmpEnd() <= 0;
}

bool TDataTable::ReadAdviseDescription(TQelStream& m, bool extended) {
    FieldOrderList.Clear();
    FieldOrderList.Add("RecNum");
    FieldOrderList.Add("TimeStamp");
    std::uint32_t count = 0;
    if (!FastDefsCount(m, extended ? 32 : 24, count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        FastDefsColumnHead head;
        head.Read(m);
        const std::string& name = head.name;
        const std::int32_t type = head.type;
        const std::int32_t nDims = m.readInt4(true);
        if (m.cmpEnd() > 0 || nDims < 0 || std::uint64_t(nDims) * 4 > m.Remaining()) return false;
        std::vector<std::int32_t> dims(std::size_t(nDims), 0);
        for (auto& d : dims) d = m.readInt4(true);
        std::uint32_t elemCount = 0, start = 0;
        if (extended) {
            elemCount = m.readUInt31();
            start = m.readUInt31();
            if (m.cmpEnd() > 0) return false;
        }
        TDataField* f = FieldList.Find(name);
        TDataField made(name, type);
        if (f) head.Apply(*f);
        else f = &made;
        if (!extended || (dims.size() > 3 && f != &made)) {
            for (auto& e : f->Expansion()) FieldOrderList.Add(e);
            continue;
        }
        const bool ascii = type == 11;
        if (dims.empty() || (dims.size() == 1 && ascii)) {
            FieldOrderList.Add(name);
            continue;
        }
        if (dims.size() > 3) {
            FieldOrderList.Add(name);  // an unknown field expands to its name alone
            continue;
        }
        const std::uint64_t last = std::uint64_t(start) + elemCount;
        const std::uint64_t stop = std::min<std::uint64_t>(last, std::uint64_t(start) + kFastDefsMaxElements);
        for (std::uint64_t L = start; L < stop; ++L) {
            if (dims.size() == 1) {
                FieldOrderList.Add(name + "(" + std::to_string(L) + ")");
                continue;
            }
            if (dims.size() == 2) {
                const std::uint64_t d2 = std::uint64_t(std::max(dims[1], 1));
                std::uint64_t row = L / d2 + 1, col = L % d2;
                if (col == 0) col = d2, --row;
                FieldOrderList.Add(ascii ? name + "(" + std::to_string(row) + ")"
                                         : name + "(" + std::to_string(row) + "," + std::to_string(col) + ")");
                continue;
            }
            const std::uint64_t d2 = std::uint64_t(std::max(dims[1], 1)), d3 = std::uint64_t(std::max(dims[2], 1));
            const std::uint64_t z = L - 1;  // 0-based position
            const std::uint64_t k = z % d3 + 1, j = (z / d3) % d2 + 1, ii = z / (d3 * d2) + 1;
            FieldOrderList.Add(ascii ? name + "(" + std::to_string(ii) + "," + std::to_string(j) + ")"
                                     : name + "(" + std::to_string(ii) + "," + std::to_string(j) + "," +
                                           std::to_string(k) + ")");
        }
    }
    return m.cmpEnd() <= 0;
}

}  // namespace quorvel::FastData
