#include "quorvel/collect/DataTables.h"

#include "quorvel/client/QelStream.h"
#include "quorvel/collect/CollectAreaManager.h"  // SameName

#include "quorvel/client/QelLocale.h"
#include "quorvel/client/QelTypes.h"

#include "qel/platform/codepage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdlib>

namespace quorvel {

namespace cp = qel::platform::codepage;

namespace {

// Most element names one field expands to; a definition asking for more is
// cut there.
constexpr std::uint64_t kMaxElements = 1u << 16;
// Most value slots one batch may fill (records times data indexes).
constexpr std::uint64_t kMaxSlots = 4u << 20;
// Most texts a string field keeps.
constexpr std::int32_t kMaxTexts = 1 << 16;

// A count read as Int4 that must fit the bytes left at minBytes each.

std::string JoinLines(const std::vector<std::int32_t>& v) {
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "\n" : "") + std::to_string(v[i]);
    return s;
}

std::vector<std::int32_t> SplitNumbers(std::string_view text, char sep) {
    std::vector<std::int32_t> out;
    while (!text.empty()) {
        const std::size_t at = text.find(sep);
        std::string_view part = text.substr(0, at);
        std::int32_t v = 0;
        std::from_chars(part.data(), part.data() + part.size(), v);
        out.push_back(v);
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return out;
}

bool IsTimeType(std::uint32_t t) { return t == 14 || t == 23 || t == 28 || t == 29 || t == 32 || t == 33; }

// Bytes one value of the type takes in a record (strings apart).
std::size_t ValueBytes(std::uint32_t t) {
    switch (t) {
    case 1: case 4: case 10: case 17: case 30: case 31: return 1;
    case 2: case 21: case 5: case 19: case 7: return 2;
    case 3: case 22: case 6: case 12: case 20: case 8: case 9: case 24: case 26: case 27: return 4;
    case 18: case 25: case 14: case 23: case 28: case 29: case 32: case 33: return 8;
    default: return 0;
    }
}

void ReadValue(TQelStream& m, std::uint32_t t, TQelVariant& out) {
    switch (t) {
    case 1: case 4: out.emplace<std::uint8_t>(m.readByte()); break;
    case 2: case 21: out.emplace<std::uint16_t>(m.readUint2()); break;
    case 3: case 22: out.emplace<std::uint32_t>(m.readUInt31()); break;
    case 5: case 19: case 7: out.emplace<std::int16_t>(m.readInt2()); break;
    case 6: case 12: case 20: out.emplace<std::int32_t>(m.readInt4(true)); break;
    case 8: case 9: case 24: case 26: case 27: out.emplace<double>(m.readIeee4()); break;
    case 10: case 17: case 30: case 31: out.emplace<bool>(m.readBool()); break;
    case 18: case 25: out.emplace<double>(m.readIeee8()); break;
    case 14: case 23: case 28: case 29: case 32: case 33: out.emplace<std::int64_t>(m.readInt8()); break;
    default: break;
    }
}

std::string CutAtNul(std::string s) {
    const std::size_t nul = s.find('\0');
    if (nul != std::string::npos) s.resize(nul);
    return s;
}

}  // namespace

// ---- TField ------------------------------------------------------------------------------------

TField::TField(TTable* owner, std::string name) : myOwner(owner), FName(std::move(name)) {}

std::string TField::DataIndexes() const {
    std::string s;
    for (auto& [index, data] : FDataList) s += index + "\n";
    return s;
}

std::int32_t TField::GetDimSize(std::int32_t i) const {
    return i >= 0 && i < NumDims() ? FDimSize[std::size_t(i)] : 0;
}

namespace {
template <class T>
const T& At(const std::vector<T>& v, std::int32_t i, const char* what) {
    if (i < 0 || std::size_t(i) >= v.size())
        throw std::out_of_range(std::string("Index out of bounds in \"") + what + "\"");
    return v[std::size_t(i)];
}
}  // namespace

std::int32_t TField::GetPieceSize(std::int32_t i) const { return At(FPieceSize, i, "GetPieceSize"); }
std::string TField::GetPieceStartIdx(std::int32_t i) const { return At(FPieceStartIdx, i, "GetPieceStartIdx"); }
std::string TField::GetAliasName(std::int32_t i) const { return At(FAliasName, i, "GetAliasName"); }
std::int32_t TField::GetAliasSize(std::int32_t i) const { return At(FAliasSize, i, "GetAliasSize"); }
std::string TField::GetAliasStartIdx(std::int32_t i) const { return At(FAliasStartIdx, i, "GetAliasStartIndex"); }

TData* TField::FindData(std::string_view index) {
    for (auto& [i, d] : FDataList)
        if (SameName(i, index)) return &d;
    return nullptr;
}

const TData* TField::FindData(std::string_view index) const {
    return const_cast<TField*>(this)->FindData(index);
}

TData& TField::AddData(const std::string& index) {
    if (TData* d = FindData(index)) return *d;
    FDataList.emplace_back(index, TData{});
    return FDataList.back().second;
}

TQelVariant TField::GetDataValue(std::string_view index, std::uint32_t recNum) const {
    // A text is kept as whole strings, not per character: no value here.
    if (FDataType == 11) return std::string();
    const TData* d = FindData(index);
    if (!d || recNum >= d->ValueList.size()) return {};
    return d->ValueList[recNum];
}

std::string TField::GetStrDataValue(std::string_view index, std::uint32_t recNum) const {
    if (FDataType == 11) {
        std::int64_t k = 0;
        auto [end, ec] = std::from_chars(index.data(), index.data() + index.size(), k);
        if (ec != std::errc() || end != index.data() + index.size() || index.empty())
            throw std::invalid_argument("'" + std::string(index) + "' is not a valid integer value");
        if (k < 0 || std::uint64_t(k) > FStringValues.size() || FStringValues.empty()) return {};
        return FStringValues[k == 0 ? 0 : std::size_t(k - 1)];
    }
    return DataToStr(GetDataValue(index, recNum));
}

std::string GeneralFloat(double v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.7G", v);
    std::string s = buf;
    const std::size_t e = s.find('E');
    if (e != std::string::npos) {  // 1.234568E+15 -> 1.234568E15, 1E-05 -> 1E-5
        const bool neg = s[e + 1] == '-';
        std::size_t digits = e + 2;
        while (digits + 1 < s.size() && s[digits] == '0') ++digits;
        s = s.substr(0, e) + (neg ? "E-" : "E") + s.substr(digits);
    }
    const std::size_t dot = s.find('.');
    if (dot != std::string::npos) s.replace(dot, 1, FormatSettings().DecimalSeparator);
    return s;
}

std::string TField::DataToStr(const TQelVariant& value) const {
    if (IsTimeType(FDataType)) {
        if (std::holds_alternative<std::monostate>(value)) return {};
        std::int64_t t = 0;
        if (auto* i = std::get_if<std::int64_t>(&value)) t = *i;
        else if (auto* d = std::get_if<double>(&value)) t = std::int64_t(*d);
        return FormatDateTime("ddddd tt", LgrDateToDateTime(t));
    }
    return std::visit(
        [&](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) return {};
            else if constexpr (std::is_same_v<T, std::string>) return x;
            else if constexpr (std::is_same_v<T, bool>) return x ? "True" : "False";
            else if constexpr (std::is_same_v<T, double>) {
                if (!std::isnan(x) && !std::isinf(x) && FFormatNumber && x > 999) {
                    // Seven significant digits, shown with two decimals.
                    const double scale = std::pow(10.0, 6 - std::floor(std::log10(x)));
                    const double r = scale < 1 ? std::nearbyint(x * scale) / scale : x;
                    return quorvel::FormatNumber("%.2n", r);
                }
                return GeneralFloat(x);
            } else return std::to_string(x);
        },
        value);
}

std::string TField::ExpandArray() const {
    const bool isString = FDataType == 11;
    if (FDimSize.empty() || (isString && FDimSize.size() < 2)) return FName + "\n";
    const std::size_t dims = FDimSize.size();
    std::uint64_t elements = 1;
    for (std::int32_t d : FDimSize) elements = std::min<std::uint64_t>(kMaxElements, elements * std::uint64_t(std::max(d, 0)));
    std::string out;
    std::string lastName;  // strings: elements of one text come in a row
    std::uint64_t total = 0;
    for (std::size_t p = 0; p < FPieceSize.size(); ++p) {
        std::vector<std::int32_t> cur = SplitNumbers(p < FPieceStartIdx.size() ? FPieceStartIdx[p] : "", '\n');
        cur.resize(dims, 1);
        const std::uint64_t size = std::min<std::uint64_t>(std::uint64_t(std::max(FPieceSize[p], 0)), elements);
        for (std::uint64_t k = 0; k < size && total < kMaxElements; ++k) {
            const std::size_t last = dims - 1;
            if (cur[last] > FDimSize[last]) {
                if (dims == 1) break;
                cur[last] = 1;
                std::size_t j = last - 1;
                ++cur[j];
                while (cur[j] > FDimSize[j]) {
                    cur[j] = 1;
                    if (j == 0) break;
                    ++cur[--j];
                }
            }
            std::string name = FName + "(";
            const std::size_t shown = isString ? last : dims;
            for (std::size_t i = 0; i < shown; ++i) name += (i ? "," : "") + std::to_string(cur[i]);
            name += ")";
            if (isString) {
                if (name != lastName) {
                    lastName = name;
                    out += name + "\n";
                    ++total;
                }
            } else {
                out += name + "\n";
                ++total;
            }
            ++cur[last];
        }
    }
    return out;
}

// ---- TTable ------------------------------------------------------------------------------------

TTable::TTable(TStation* owner, std::string name, std::uint32_t transNum)
    : myOwner(owner), TransNum(transNum), FName(name), CollectArea(std::move(name)) {}

std::string TTable::GetFields() const {
    std::string s;
    for (auto& f : FieldList) s += f->FName + "\n";
    return s;
}

std::string TTable::GetExpandedFields() const {
    std::string s;
    for (auto& f : FieldList) s += f->ExpandArray();
    return s;
}

TField* TTable::FindField(std::string_view name) const {
    for (auto& f : FieldList)
        if (SameName(f->FName, name)) return f.get();
    return nullptr;
}

TField& TTable::AddField(const std::string& name) {
    if (TField* f = FindField(name)) return *f;
    FieldList.push_back(std::make_unique<TField>(this, name));
    return *FieldList.back();
}

bool TTable::StoreDefinition(TQelStream& m) {
    Interval = m.readInt8();
    Size = m.readUInt31();
    OriginalSize = m.readUInt31();
    FieldList.erase(std::remove_if(FieldList.begin(), FieldList.end(), [](const auto& f) { return !f->FTemporary; }),
                    FieldList.end());
    for (auto [name, type] : {std::pair<const char*, std::uint32_t>{"FileMark", 3}, {"RecNum", 3}, {"TimeStamp", 32}}) {
        TField& f = AddField(name);
        f.FDataType = f.FOrigDataType = type;
        f.AddData("0");
    }
    std::uint32_t columns = 0;
    // name, description, type, command, units, process, dimension, piece and alias counts
    if (!ReadBoundedCount(m, 36, columns)) return false;
    for (std::uint32_t c = 0; c < columns; ++c) {
        TField& f = AddField(ReadUtf8Text(m));
        f.Description = ReadUtf8Text(m);
        f.FDataType = f.FOrigDataType = m.readUInt31();
        f.FModifyingCmd = m.readUInt31();
        f.Units = ReadUtf8Text(m);
        f.Process = ReadUtf8Text(m);
        std::uint32_t n = 0;
        if (!ReadBoundedCount(m, 4, n)) return false;
        f.FDimSize.assign(n, 0);
        for (auto& d : f.FDimSize) d = m.readInt4(true);
        if (!ReadBoundedCount(m, 8, n)) return false;
        f.FPieceSize.clear();
        f.FPieceStartIdx.clear();
        for (std::uint32_t p = 0; p < n; ++p) {
            f.FPieceSize.push_back(m.readInt4(true));
            std::uint32_t subs = 0;
            if (!ReadBoundedCount(m, 4, subs)) return false;
            std::vector<std::int32_t> start(subs);
            for (auto& s : start) s = m.readInt4(true);
            f.FPieceStartIdx.push_back(JoinLines(start));
        }
        if (!ReadBoundedCount(m, 12, n)) return false;
        f.FAliasName.clear();
        f.FAliasStartIdx.clear();
        f.FAliasSize.clear();
        for (std::uint32_t a = 0; a < n; ++a) {
            f.FAliasName.push_back(ReadUtf8Text(m));
            std::uint32_t subs = 0;
            if (!ReadBoundedCount(m, 4, subs)) return false;
            std::vector<std::int32_t> start(subs);
            for (auto& s : start) s = m.readInt4(true);
            f.FAliasStartIdx.push_back(JoinLines(start));
            f.FAliasSize.push_back(m.readInt4(true));
        }
        f.FTemporary = false;
        if (m.cmpEnd() > 0) return false;
    }
    HaveDefs = true;
    return m.cmpEnd() <= 0;
}

bool TTable::ReadAdviseAck(TQelStream& m) {
    std::uint32_t columns = 0;
    // name, type, command, units, process, subscript count
    if (!ReadBoundedCount(m, 24, columns)) return false;
    std::vector<std::string> names;
    for (std::uint32_t c = 0; c < columns; ++c) {
        const std::string name = ReadUtf8Text(m);
        TField& f = AddField(name);
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, name); })) {
            names.push_back(f.FName);
            for (auto& [index, data] : f.FDataList)
                if (data.ValueList.capacity() != 0) {
                    data.ValueList.clear();
                    FSpareValues.push_back(std::move(data.ValueList));
                }
            f.FDataList.clear();
        }
        f.FDataType = m.readUInt31();
        f.FModifyingCmd = m.readUInt31();
        f.Units = ReadUtf8Text(m);
        f.Process = ReadUtf8Text(m);
        std::uint32_t n = 0;
        if (!ReadBoundedCount(m, 4, n)) return false;
        std::string index;
        for (std::uint32_t i = 0; i < n; ++i) index += (i ? "," : "") + std::to_string(m.readInt4(true));
        f.AddData(n == 0 ? "0" : index);
    }
    FCollectedFields.clear();
    for (auto& n : names) FCollectedFields += n + "\n";
    return m.cmpEnd() <= 0;
}

bool TTable::StoreRecords(TQelStream& m, std::uint32_t count) {
    // What one record carries, resolved once for the batch.
    struct Slot {
        TField* field;
        TData* data;  // null: the string block of the field
        std::uint32_t type;
    };
    std::vector<Slot> plan;
    std::uint64_t recordBytes = 20;  // record number, file mark, time stamp, unused
    std::uint64_t slots = 0;
    // Field names are unique (AddField), so the field where the last one was
    // found, or the one after it, is the field FindField would give when its
    // name matches; collected fields mostly come in definition order.
    std::size_t hint = 0;
    auto find = [&](std::string_view name) -> TField* {
        for (std::size_t i = hint; i < FieldList.size() && i < hint + 2; ++i)
            if (SameName(FieldList[i]->FName, name)) {
                hint = i + 1;
                return FieldList[i].get();
            }
        for (std::size_t i = 0; i < FieldList.size(); ++i)
            if (SameName(FieldList[i]->FName, name)) {
                hint = i + 1;
                return FieldList[i].get();
            }
        return nullptr;
    };
    std::string_view names = FCollectedFields;
    while (!names.empty()) {
        const std::size_t nl = names.find('\n');
        std::string_view name = names.substr(0, nl);
        names.remove_prefix(nl == std::string_view::npos ? names.size() : nl + 1);
        TField* f = find(name);
        if (!f) return false;  // removed by a newer definition: the batch cannot be read
        if (f->FDataType == 11) {
            const std::uint64_t d1 = std::uint64_t(std::max(f->GetDimSize(0), 0));
            const std::uint64_t d2 = f->NumDims() >= 2 ? std::uint64_t(std::max(f->GetDimSize(1), 0)) : 1;
            recordBytes += d1 * d2;
            if (count != 0 && (recordBytes > m.Remaining() || d1 > m.Remaining())) return false;
            plan.push_back({f, nullptr, 11});
            continue;
        }
        for (auto& [index, data] : f->FDataList) {
            plan.push_back({f, &data, f->FDataType});
            recordBytes += ValueBytes(f->FDataType);
        }
    }
    for (auto& f : FieldList) slots += f->FDataList.size();
    if (count != 0 && (recordBytes * count > m.Remaining() || slots * count > kMaxSlots)) return false;

    for (auto& f : FieldList) {
        for (auto& [index, data] : f->FDataList) {
            data.ValueList.clear();
            if (data.ValueList.capacity() < count && !FSpareValues.empty()) {
                data.ValueList.swap(FSpareValues.back());
                if (FSpareValues.back().capacity() != 0)
                    FSpareValues.back().clear();
                else
                    FSpareValues.pop_back();
            }
            data.ValueList.resize(count);
        }
        if (f->FDataType == 11 && f->NumDims() >= 2)
            f->FStringValues.assign(std::size_t(std::clamp(f->GetDimSize(0), 0, kMaxTexts)), std::string());
    }
    TData* recNum = nullptr;
    TData* fileMark = nullptr;
    TData* stamp = nullptr;
    hint = 0;  // the record's own fields lead the definition
    if (TField* f = find("FileMark")) fileMark = f->FindData("0");
    if (TField* f = find("RecNum")) recNum = f->FindData("0");
    if (TField* f = find("TimeStamp")) stamp = f->FindData("0");
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int32_t rn = m.readInt4(true);
        const std::int32_t fm = m.readInt4(true);
        const std::int64_t ts = m.readInt8();
        m.readInt4(true);
        if (recNum) recNum->ValueList[i].emplace<std::int32_t>(rn);
        if (fileMark) fileMark->ValueList[i].emplace<std::int32_t>(fm);
        if (stamp) stamp->ValueList[i].emplace<std::int64_t>(ts);
        for (const Slot& s : plan) {
            if (s.data) {
                ReadValue(m, s.type, s.data->ValueList[i]);
                continue;
            }
            TField& f = *s.field;
            const std::uint32_t d1 = std::uint32_t(std::max(f.GetDimSize(0), 0));
            if (f.NumDims() >= 2) {
                const std::uint32_t d2 = std::uint32_t(std::max(f.GetDimSize(1), 0));
                for (std::uint32_t t = 0; t < d1; ++t) {
                    std::string text = CutAtNul(m.readAsciiStringLen(d2));
                    if (t < f.FStringValues.size()) f.FStringValues[t] = std::move(text);
                }
            } else {
                f.FStringValues.assign(1, CutAtNul(m.readAsciiStringLen(d1)));
            }
        }
    }
    return m.cmpEnd() <= 0;
}

bool ReadTableChanges(TQelStream& m, std::vector<std::pair<std::string, std::int32_t>>& out) {
    std::uint32_t count = m.readUInt31();
    if (m.cmpEnd() > 0 || count > m.Remaining() / 8) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name = ReadUtf8Text(m);
        const std::int32_t change = m.readInt4(true);
        if (m.cmpEnd() > 0) return false;
        out.emplace_back(std::move(name), change);
    }
    return true;
}

bool ReadVariableValues(TQelStream& m, std::uint32_t textLength, std::vector<TQelVariant>& values) {
    // Most values delivered for a type that carries no bytes.
    constexpr std::uint32_t kMaxEmptyValues = 1u << 16;
    const std::uint32_t type = m.readUInt31();
    const std::uint32_t n = m.readUInt31();
    if (m.cmpEnd() > 0) return false;
    if (type == 11) {
        std::string text = CutAtNul(m.readAsciiStringLen(textLength));
        for (char ch : text) values.emplace_back(std::string(1, ch));
        return m.cmpEnd() <= 0;
    }
    std::size_t bytes = 0;
    switch (type) {
    case 1: case 4: case 10: case 17: case 30: case 31: bytes = 1; break;
    case 2: case 21: case 5: case 19: bytes = 2; break;
    case 3: case 22: case 6: case 20: case 8: case 9: case 24: bytes = 4; break;
    default: break;
    }
    if (bytes ? std::uint64_t(n) * bytes > m.Remaining() : n > kMaxEmptyValues) return false;
    values.resize(n);
    for (auto& v : values) {
        switch (type) {
        case 1: v = m.readByte(); break;
        case 2: case 21: v = m.readUint2(); break;
        case 3: case 22: v = m.readUInt31(); break;
        case 4: v = std::string(1, char(m.readByte())); break;
        case 5: case 19: v = m.readInt2(); break;
        case 6: case 20: v = m.readInt4(true); break;
        case 8: case 9: case 24: v = double(m.readIeee4()); break;
        case 10: case 17: case 30: case 31: v = m.readBool(); break;
        default: break;
        }
    }
    return true;
}

namespace {

// The subscripts of an index text ("(2,3)" or "2,3"), one per dimension.
// Raises std::invalid_argument for a part that is not a number. A text
// names its string by fewer subscripts than the field's dimensions (the
// last one is the character position, sent after them); for a number or a
// Boolean too few subscripts are refused.
std::vector<std::uint32_t> Subscripts(std::string_view index, std::int32_t dims, bool allowFewer = false) {
    if (const std::size_t open = index.find('('); open != std::string_view::npos) index.remove_prefix(open + 1);
    std::vector<std::uint32_t> out;
    for (std::int32_t d = 0; d < dims; ++d) {
        const bool last = d + 1 == dims;
        std::size_t end = last ? index.find(')') : index.find(',');
        if (!last && end == std::string_view::npos) {
            if (allowFewer && d + 1 < dims) {
                end = index.find(')');
                dims = d + 1;  // this one is the last found
            } else {
                throw std::invalid_argument("'" + std::string(index) +
                                            "' holds fewer subscripts than the field has dimensions");
            }
        }
        std::string_view part = index.substr(0, end);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        std::int64_t v = 0;
        auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
        if (part.empty() || ec != std::errc() || p != part.data() + part.size() || v < 0 || v > 0xFFFFFFFFLL)
            throw std::invalid_argument("'" + std::string(part) + "' is not a valid integer value");
        out.push_back(std::uint32_t(v));
        index.remove_prefix(end == std::string_view::npos ? index.size() : end + 1);
    }
    return out;
}

// Rounds to the nearest integer, ties to even, clamped to the type's range.
template <class T>
T RoundTo(float value) {
    const double r = std::nearbyint(double(value));
    if (std::isnan(r)) return 0;
    return T(std::clamp(r, double(std::numeric_limits<T>::min()), double(std::numeric_limits<T>::max())));
}

}  // namespace

void AppendVariableValue(TQelStream& b, const TField& f, std::string_view index, float value) {
    b.appendUInt4(std::uint32_t(f.NumDims()), true);
    for (std::uint32_t sub : Subscripts(index, f.NumDims())) b.appendUInt4(sub, true);
    switch (f.FOrigDataType) {
    case 1: b.appendByte(RoundTo<std::uint8_t>(value)); break;
    case 2: case 21: b.appendUint2(RoundTo<std::uint16_t>(value)); break;
    case 3: case 22: b.appendUInt4(RoundTo<std::uint32_t>(value), true); break;
    case 5: case 19: b.appendInt2(RoundTo<std::int16_t>(value)); break;
    case 6: case 20: b.appendInt4(RoundTo<std::int32_t>(value), true); break;
    default: b.appendIeee4(value); break;
    }
}

void AppendVariableValue(TQelStream& b, const TField& f, std::string_view index, bool value) {
    b.appendUInt4(std::uint32_t(f.NumDims()), true);
    for (std::uint32_t sub : Subscripts(index, f.NumDims())) b.appendUInt4(sub, true);
    b.appendBool(value);
}

void AppendVariableText(TQelStream& b, const TField& f, std::string_view index, std::string_view text) {
    if (!index.empty()) {
        b.appendUInt4(std::uint32_t(f.NumDims()), true);
        for (std::uint32_t sub : Subscripts(index, f.NumDims(), true)) b.appendUInt4(sub, true);
        b.appendUInt4(1, true);
    } else {
        b.appendUInt4(0, true);
    }
    b.appendAsciiString(text);
}

void AppendColumnList(TQelStream& columns, std::string_view fields) {
    std::vector<std::string_view> lines;
    for (std::string_view rest = fields; !rest.empty();) {
        const std::size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    }
    columns.appendUInt31(std::uint32_t(lines.size()));
    for (std::string_view line : lines) {
        const std::size_t open = line.find('(');
        columns.appendUnicodeString(cp::utf8_to_utf16(line.substr(0, open)));
        std::vector<std::uint32_t> subs;
        if (open != std::string_view::npos) {
            std::string_view inner = line.substr(open + 1);
            inner = inner.substr(0, inner.find(')'));
            while (!inner.empty()) {
                const std::size_t comma = inner.find(',');
                subs.push_back(std::uint32_t(std::strtoul(std::string(inner.substr(0, comma)).c_str(), nullptr, 10)));
                inner.remove_prefix(comma == std::string_view::npos ? inner.size() : comma + 1);
            }
        }
        columns.appendUInt4(std::uint32_t(subs.size()), true);
        for (std::uint32_t v : subs) columns.appendUInt4(v, true);
    }
}

void ParseArray(std::string_view arrayName, std::string& fieldName, std::string& index) {
    const std::size_t open = arrayName.find('(');
    fieldName = std::string(arrayName.substr(0, open));
    const std::size_t close = arrayName.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos) {
        index = "0";
        return;
    }
    index = close < open ? std::string() : std::string(arrayName.substr(open + 1, close - open - 1));
}

}  // namespace quorvel
