// The data collector's model of one station's data-broker tables: each
// table with its fields (types, units, dimensions, array pieces, aliases)
// and the values of the records of the last data-advise batch, kept per
// data index ("2,3" for Temp(2,3), "0" for a scalar). The decoders read the
// server's messages in place and bound every count by the bytes left.
#pragma once

#include "quorvel/collect/StatField.h"

#include "quorvel/client/QelStream.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel {

class TStation;
class TTable;

// The values of one data index: one per record of the last batch.
struct TData {
    std::vector<TQelVariant> ValueList;
};

class TField {
public:
    TField(TTable* owner, std::string name);

    TTable* myOwner;
    std::uint32_t TransNum = 0;  // last variable request
    std::string Description;
    std::string Units;
    std::string Process;
    std::uint32_t FDataType = 0;
    std::uint32_t FOrigDataType = 0;
    std::vector<std::int32_t> FDimSize;
    std::vector<std::int32_t> FPieceSize;
    std::vector<std::string> FPieceStartIdx;  // one subscript per line
    std::vector<std::string> FAliasName;
    std::vector<std::string> FAliasStartIdx;  // one subscript per line
    std::vector<std::int32_t> FAliasSize;
    std::string FName;
    std::string FGetVarStartIdx;
    bool FTemporary = false;
    std::vector<std::pair<std::string, TData>> FDataList;  // data index -> values
    std::uint32_t FModifyingCmd = 0;
    std::vector<std::pair<std::string, std::uint32_t>> transactionList;  // pending variable sets
    std::vector<std::string> FStringValues = std::vector<std::string>(1);
    bool FFormatNumber = true;

    const std::string& Name() const { return FName; }
    std::uint32_t DataType() const { return FDataType; }
    std::uint32_t OrigDataType() const { return FOrigDataType; }
    std::int32_t NumDims() const { return std::int32_t(FDimSize.size()); }
    std::int32_t NumPieces() const { return std::int32_t(FPieceSize.size()); }
    std::int32_t NumAliases() const { return std::int32_t(FAliasName.size()); }
    bool Temporary() const { return FTemporary; }
    bool FormatNumber() const { return FFormatNumber; }
    void SetFormatNumber(bool on) { FFormatNumber = on; }
    std::uint32_t ModifyingCmd() const { return FModifyingCmd; }
    const std::string& GetVarStartIdx() const { return FGetVarStartIdx; }
    // The data-index texts, one per line.
    std::string DataIndexes() const;

    // 0 when i is not below the dimension count.
    std::int32_t GetDimSize(std::int32_t i) const;
    // These raise std::out_of_range when i is not below the count.
    std::int32_t GetPieceSize(std::int32_t i) const;
    std::string GetPieceStartIdx(std::int32_t i) const;
    std::string GetAliasName(std::int32_t i) const;
    std::int32_t GetAliasSize(std::int32_t i) const;
    std::string GetAliasStartIdx(std::int32_t i) const;

    TData* FindData(std::string_view index);
    const TData* FindData(std::string_view index) const;
    TData& AddData(const std::string& index);

    TQelVariant GetDataValue(std::string_view index, std::uint32_t recNum) const;
    // A string field reads the index as a number (raising
    // std::invalid_argument when it is not one).
    std::string GetStrDataValue(std::string_view index, std::uint32_t recNum) const;
    std::string DataToStr(const TQelVariant& value) const;
    // The element names of the field, one per line.
    std::string ExpandArray() const;
};

class TTable {
public:
    TTable(TStation* owner, std::string name, std::uint32_t transNum);

    TStation* myOwner;
    std::uint32_t TransNum;
    std::uint32_t QueryTransNum = 0;
    std::uint32_t PollingTransNum = 0;
    std::uint32_t FormatTransNum = 0;
    std::uint32_t CacheTransNum = 0;
    bool PollingActive = false;
    std::vector<std::unique_ptr<TField>> FieldList;
    std::string FName;
    std::int64_t Interval = 0;
    std::uint32_t Size = 0;
    std::uint32_t OriginalSize = 0;
    std::string CollectArea;
    bool HaveDefs = false;
    bool GettingDefs = false;
    std::string FCollectedFields;

    const std::string& Name() const { return FName; }
    const std::string& CollectedFields() const { return FCollectedFields; }
    std::string GetFields() const;
    std::string GetExpandedFields() const;
    TField* FindField(std::string_view name) const;
    // The field of that name, appended when missing.
    TField& AddField(const std::string& name);

    // The body of an extended definition (431) after its outcome. False,
    // with the definition left as far as it was read, when the body is short.
    bool StoreDefinition(TQelStream& m);
    // The column list of a data-advise acknowledgement (406) after its
    // outcome; sets CollectedFields. False when the body is short.
    bool ReadAdviseAck(TQelStream& m);
    // The records of a data-advise notification (407) after the record
    // count. False (nothing usable stored) when a collected field no longer
    // exists or the body does not hold the records it announces.
    bool StoreRecords(TQelStream& m, std::uint32_t count);

private:
    // Value lists of the columns a new acknowledgement replaced, emptied,
    // kept for the next batches: a new advise refills its columns without
    // asking the system for fresh memory.
    std::vector<std::vector<TQelVariant>> FSpareValues;
};

// Splits "Temp(2,3)" into "Temp" and "2,3"; "0" without parentheses.
void ParseArray(std::string_view arrayName, std::string& fieldName, std::string& index);

// The tables of a table-definitions notification (401) after its outcome:
// name and change code each. False when the body is short or its count
// exceeds the bytes left (what was read before is kept).
bool ReadTableChanges(TQelStream& m, std::vector<std::pair<std::string, std::int32_t>>& out);

// The values of a Get Variable Acknowledgement (1011) after its outcome:
// data type, count and values; a text (type 11) of textLength bytes arrives
// as one-character texts. False when the body does not hold what it
// announces.
bool ReadVariableValues(TQelStream& m, std::uint32_t textLength, std::vector<TQelVariant>& values);

// The value block of a Device Set Variable Command (276): the field's
// dimension count, one subscript per dimension from the index text ("2,3";
// empty for a scalar), then the value encoded by the field's original data
// type (whole numbers rounded half to even and held to the type's range).
// A subscript that is not a number, or too few of them, raises
// std::invalid_argument.
void AppendVariableValue(TQelStream& out, const TField& field, std::string_view index, float value);
void AppendVariableValue(TQelStream& out, const TField& field, std::string_view index, bool value);
// A text: with an index, the dimension count, the string's subscripts and
// 1 (the first character); without one, 0; then the UTF-8 text with its length.
void AppendVariableText(TQelStream& out, const TField& field, std::string_view index, std::string_view text);

// A column list of a data advise: the number of lines of `fields`, then per
// line the field's name (UTF-16), its subscript count and subscripts (UInt4
// each): "Temp(2,3)" names one element, "Temp" the whole field.
void AppendColumnList(TQelStream& out, std::string_view fields);

// The 7-significant-digit general form of a double ("NAN", "INF", "-INF").
std::string GeneralFloat(double v);

}  // namespace quorvel
