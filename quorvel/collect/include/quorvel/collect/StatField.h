// One communication statistic of the server's status tables: its value (a
// TQelVariant of quorvel/client), how a record carries it, and its display
// text. The statistics client keeps one per column of a status table.
#pragma once

#include "quorvel/client/QelStream.h"
#include "quorvel/client/QelVariant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {
namespace stats {

class TField {
public:
    TField(std::string name, std::int32_t fieldType, std::string description, std::string units,
           std::uint32_t strLength = 0);

    std::int32_t FieldType() const { return FFieldType; }
    const std::string& Name() const { return FName; }
    void SetName(std::string_view name) { FName = name; }
    const std::string& Description() const { return FDescription; }
    const std::string& Units() const { return FUnits; }
    const std::string& Process() const { return FProcess; }
    // Sets the process text; for units "enum" it also fills the enumeration texts.
    void SetProcess(std::string_view process);
    const std::vector<std::string>& EnumeratedStrings() const { return enumeratedStrings; }
    const TQelVariant& StatValue() const { return FStatValue; }
    void SetStatValue(TQelVariant v) { FStatValue = std::move(v); }
    std::uint32_t StrLength() const { return FStrLength; }

    // Reads this field's value from a record by its data type; types that
    // carry nothing leave the value as it is.
    void ReadValue(TQelStream& record);
    // The display text of the value (empty for null, out-of-range or
    // unrepresentable values).
    std::string ToString() const;

private:
    std::int32_t FFieldType;
    std::string FDescription;
    std::string FName;
    TQelVariant FStatValue;
    std::string FUnits;
    std::string FProcess;
    std::vector<std::string> enumeratedStrings;
    std::uint32_t FStrLength;
};

// The enumeration texts of a process text such as "\"1=Idle\",\"2=Busy\"".
std::vector<std::string> EnumerationTexts(std::string_view process);

}  // namespace stats
}  // namespace quorvel
