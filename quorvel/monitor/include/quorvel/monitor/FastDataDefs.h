// The definitions of one station's tables as the fast data client receives
// them: a table with its fields in definition order and the element order of
// its running data advise; a field with its value type, units, process,
// dimensions and the pieces in which the server sends an array. Also the
// value table: how a value of each server value-type code is encoded in a
// record, a set or a get, and how it reads back as a value or as text.
//
// Every reader bounds the counts it reads by the bytes left and reports a
// body that does not hold what it announces by returning false.
#pragma once

#include "quorvel/client/QelVariant.h"

#include "quorvel/client/QelStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvel::FastData {

// ---- names compared without regard to case --------------------------------------------------

std::string FoldName(std::string_view name);

// A list of owned objects in insertion order, looked up by name without
// regard to case through a hash of the folded name.
template <class T>
class TNameList {
public:
    std::size_t Count() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }
    const std::string& NameAt(std::size_t i) const { return items_[i].first; }
    T* At(std::size_t i) const { return items_[i].second.get(); }
    T* Find(std::string_view name) const {
        auto it = index_.find(FoldName(name));
        return it == index_.end() ? nullptr : items_[it->second].second.get();
    }
    std::ptrdiff_t IndexOf(std::string_view name) const {
        auto it = index_.find(FoldName(name));
        return it == index_.end() ? -1 : std::ptrdiff_t(it->second);
    }
    // Adds under the name; an entry of the same name is replaced in place.
    T* Add(const std::string& name, std::unique_ptr<T> item) {
        const std::string key = FoldName(name);
        auto it = index_.find(key);
        if (it != index_.end()) {
            items_[it->second] = {name, std::move(item)};
            return items_[it->second].second.get();
        }
        index_.emplace(key, items_.size());
        items_.emplace_back(name, std::move(item));
        return items_.back().second.get();
    }
    // Takes the entry out (and returns it), keeping the order of the rest.
    std::unique_ptr<T> Remove(std::string_view name) {
        const std::ptrdiff_t at = IndexOf(name);
        if (at < 0) return nullptr;
        std::unique_ptr<T> out = std::move(items_[std::size_t(at)].second);
        items_.erase(items_.begin() + at);
        Reindex();
        return out;
    }
    // Gives an entry a new name (and key), keeping its place.
    bool Rename(std::string_view from, const std::string& to) {
        const std::ptrdiff_t at = IndexOf(from);
        if (at < 0) return false;
        items_[std::size_t(at)].first = to;
        Reindex();
        return true;
    }
    void Clear() {
        items_.clear();
        index_.clear();
    }
    // The names, one per line (each followed by a line break).
    std::string Text() const {
        std::string s;
        for (auto& [n, p] : items_) s += n + "\n";
        return s;
    }

private:
    void Reindex() {
        index_.clear();
        for (std::size_t i = 0; i < items_.size(); ++i) index_.emplace(FoldName(items_[i].first), i);
    }
    std::vector<std::pair<std::string, std::unique_ptr<T>>> items_;
    std::unordered_map<std::string, std::size_t> index_;
};

// An ordered set of names without regard to case (the element order of an advise).
class TNameOrder {
public:
    bool Add(const std::string& name);  // false when present already
    bool Contains(std::string_view name) const { return index_.count(FoldName(name)) != 0; }
    void Clear() {
        names_.clear();
        index_.clear();
    }
    const std::vector<std::string>& Names() const { return names_; }
    std::string Text() const;

private:
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::size_t> index_;
};

// ---- value table ------------------------------------------------------------------------------

// Bytes one value of the code takes in a record, a set or a get; 0 for the
// codes that carry nothing and for ASCII (whose length is the field's).
std::size_t ValueWidth(std::int32_t code);
bool IsBoolType(std::int32_t code);
bool IsTimeStampType(std::int32_t code);
// Reads one value of the code (not ASCII) as the record variant; nothing for
// codes that carry nothing (the result is then an empty string). Type 7
// reads its two bytes as a signed 16-bit integer.
TQelVariant ReadValue(TQelStream& m, std::int32_t code);
// Reads one value of the code (not ASCII) as text: ",0" for integers, the
// general format of 5 (type 7, the bytes as a 2-byte float), 7 (4-byte
// floats) or 10 (8-byte floats) significant digits, "true"/"false", a time
// stamp as date and time.
std::string ReadValueText(TQelStream& m, std::int32_t code);
// Appends one value of a variable being set, by the field's original type:
// Byte (1), Uint2 (2, 21), UInt4 (3, 22), Int2 (5, 19), Int4 (6, 20), Bool
// (10, 17, 30, 31) and Ieee4 for every other type, whatever its record
// width. Whole numbers are the value rounded to the nearest integer, halves
// to the even one, held to the type's range.
void WriteVariableValue(TQelStream& out, std::int32_t code, double value);
// The general format: at most `digits` significant digits, trailing zeros
// dropped, scientific notation (two exponent digits at least) when the
// value needs more integer digits or is smaller than 0.00001.
std::string GeneralText(double value, int digits);
// A logger time stamp (ns since 1990-01-01) as the locale's short date and
// long time; the time is left out at exactly midnight.
std::string TimeStampText(std::int64_t stamp);

// The values of a get-variable acknowledgement (1011) after outcome 1:
// UInt4 value type, UInt4 count, the values, each read by the value type as
// a record's are; the last value read (a text for type 11: the characters
// up to a NUL or the count). False when the body
// does not hold what it announces.
bool ReadVariableReply(TQelStream& m, TQelVariant& value);

// ---- fields and tables ------------------------------------------------------------------------

// Splits "Temp(2,3)" into "Temp" and {"2", "3"}; no subscripts without "(".
void SplitElementName(std::string_view name, std::string& base, std::vector<std::string>& subscripts);

class TDataField {
public:
    TDataField() = default;
    // A scalar of the given current type (its original type stays 0), one
    // piece of size 1 with an empty start.
    TDataField(std::string fldName, std::int32_t fldType);
    // Reads one column description of a full definition; false when the
    // body is short (the field is then incomplete).
    bool Read(TQelStream& m);
    static std::unique_ptr<TDataField> CopyCreate(const std::string& fldName, const TDataField& source);

    std::uint32_t FModifyingCmd = 0;
    std::int32_t FDataType = 0;
    std::string FProcess;
    std::string FUnits;
    std::string FDescription;
    std::string FName;
    std::int32_t FNumDims = 0;
    std::vector<std::int32_t> FDimSize;
    std::int32_t NumPieces = 0;
    std::vector<std::uint32_t> PieceSize;
    std::vector<std::string> PieceStartIdx;  // one subscript per line
    std::int32_t FOrigDataType = 0;
    std::uint32_t FVarTransNum = 0;
    std::string FProcessType;
    std::int32_t FProcessOption = 0;

    // The element names, one per line.
    std::string ExpandArray() const;
    std::string ExpandAsciiArray() const;
    std::vector<std::string> Expansion() const;
    std::string GetElementStr(const std::vector<std::int32_t>& elements) const;
    std::int32_t GetDimSize(std::int32_t index) const;
    void SetProcess(const std::string& value);
};

class TDataTable {
public:
    TDataTable(std::string tableName, std::uint32_t trnNum);

    std::uint32_t FTransNum;
    std::string FName;
    std::uint32_t FSize = 0;
    std::uint32_t FOrigSize = 0;
    std::int64_t FInterval = 0;
    TNameList<TDataField> FieldList;
    std::uint32_t FPollTransNum = 0;
    std::uint32_t FTempTransNum = 0;
    std::uint32_t FVarTransNum = 0;
    std::uint32_t FLastFileMark = 0xFFFFFFFFu;
    std::uint32_t FLastRecNum = 0xFFFFFFFFu;
    TNameOrder FieldOrderList;

    void SetInterval(std::int64_t newInterval) { FInterval = newInterval; }
    void ClearFields() { FieldList.Clear(); }
    // The body of 431 after its outcome.
    bool ReadDefinition(TQelStream& m);
    // The body of 1017 after outcome 1.
    bool ReadMonitorDescription(TQelStream& m);
    // The body of 406 (short) or 439 (extended) after outcome 1.
    bool ReadAdviseDescription(TQelStream& m, bool extended);
    // By the whole name; when that fails, by the text before the first "(".
    TDataField* FindField(std::string_view name) const;
    std::string FieldNames() const { return FieldList.Text(); }
    std::string ExpandedNames() const;
    std::string ElementOrder() const { return FieldOrderList.Text(); }
};

}  // namespace quorvel::FastData
