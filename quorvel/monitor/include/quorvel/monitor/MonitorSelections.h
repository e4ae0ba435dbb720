// What the selection dialogs and the ports-and-flags window decide without
// windows: the input-location numbers typed as a list of numbers and
// ranges, the field list a table offers, and the ports-and-flags layouts
// (the default layout of each logger type and the "BoolDisplay" section of
// a logger's ini file or a ".bdc" layout file).
#pragma once

#include "quorvel/frame/QelIniFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

// "11-15,25" -> 11..15, 25: numbers from 1 to 65534, each once, in the
// order of entry; a range whose end is below its start adds nothing. A
// bound that is no integer ends the reading there (false, the bound's text
// in badBound when given), keeping the numbers chosen before it.
bool ParseInLocIds(std::string_view text, std::vector<std::int32_t>& chosen, std::string* badBound = nullptr);

// The field list of a table in the Add Selection window: its expanded
// names, with BoolsOnly only those whose type (looked up by the name before
// "(") is boolean, otherwise without "FileMark", "TimeStamp" and "RecNum"
// unless shown.
struct TSelectionOptions {
    bool ShowFileMark = false;
    bool ShowRecordNum = true;
    bool ShowTimeStamp = true;
    bool BoolsOnly = false;
};
std::vector<std::string> SelectionFields(const std::vector<std::string>& expanded,
                                         const std::function<std::int32_t(const std::string&)>& typeOf,
                                         const TSelectionOptions& options);
// "Input_Locations" of an array-based logger: the labels, or
// "InputLocation_1" to "InputLocation_28" without labels; "TimeStamp" and
// "RecNum" before them when shown.
std::vector<std::string> InputLocationFields(const std::vector<std::string>& labels,
                                             const TSelectionOptions& options);
// "List Alphabetically": the names sorted without regard to case, as the
// list box sorts them (names equal but for case keep their order).
void SortFieldsAlphabetically(std::vector<std::string>& names);
// Whether a table stays in the table list by its collect area's persistence.
bool SelectionKeepsTable(bool arrayBased, std::int32_t persistence);
// The table list of the Add Selection window: the logger's tables whose
// collect area fits (SelectionKeepsTable), and "Input_Locations" after them
// for an array-based logger.
std::vector<std::string> SelectionTables(const std::vector<std::string>& tables, bool arrayBased,
                                         const std::function<std::int64_t(const std::string&)>& persistence);

// ---- ports and flags ----------------------------------------------------------------------------

struct TBoolEntry {
    std::string TableName, FieldName, AliasName;
};

struct TBoolLayout {
    std::int32_t NumRows = 8;
    std::int32_t NumCols = 2;
    // By ItemIndex = row + column x rows.
    std::vector<TBoolEntry> Entries;
    bool Showing = false;
};

// The element names of a field of a table (TFastData::ExpandField).
using TExpandField = std::function<std::vector<std::string>(const std::string& table, const std::string& field)>;

// The default layout of a logger type: grid size and "table.field" entries
// (empty for a blank position).
TBoolLayout DefaultBoolLayout(std::int32_t devType, const TExpandField& expand);
// The layout shown: the default, overlaid by the "BoolDisplay" section of
// the file when given (a configurable logger takes tables, fields and
// names, any other names only).
TBoolLayout BuildBoolLayout(std::int32_t devType, bool configurable, const TExpandField& expand,
                            const TMemIniFile* file);
// Erases the "BoolDisplay" section and writes "Showing" and every display's
// keys (tables, fields and places only for configurable loggers).
void WriteBoolLayout(TMemIniFile& file, const TBoolLayout& layout, bool configurable);

}  // namespace quorvel
