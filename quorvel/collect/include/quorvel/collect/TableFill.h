// The table list of the table fill view and of the fill info window: each
// data table of a logger with its size in records and the time it takes to
// fill, computed from the table's size and record interval or read from the
// logger's table-information table, with the bars of the chart, sorting,
// check marks and the reset texts. Plain data: the windows show it.
#pragma once

#include "quorvel/client/TextLines.h"
#include "quorvel/collect/StatField.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

class TDataCollector;

// One listed table.
struct TTableFillInfo {
    std::string tableName;
    std::uint32_t numRecs = 0;
    double fillTime = 0;  // days; 0 or less when no fill time is known
    std::string orderIndex;
};

// The translated words the list is made of (English defaults).
struct TFillTexts {
    std::string Unknown = "Unknown";
    std::string NA = "N/A";
    std::string Days = "days", Hours = "hours", Mins = "mins", Secs = "secs";
};
// The words in the current language, looked up in a window's group.
TFillTexts TranslatedFillTexts(const char* group);

// The names of a list the data collector gives as text, one per line
// (empty lines skipped).
inline std::vector<std::string> CollectorLines(const std::string& list) {
    return text::split_lines(list, text::EmptyLines::Skip);
}

// Days a table of size records stored every intervalNs nanoseconds takes to
// fill; 0 when the interval is not known (negative). Computed in floating
// point: size times interval does not fit in 64 bits.
double FillDays(std::uint32_t size, std::int64_t intervalNs);
// "2 days 12 hours 0 mins 0.000 secs"; empty when days cannot be shown
// (not a number, infinite, or beyond what a whole number of days holds).
std::string FormatFillTime(double days, const TFillTexts& texts = {});

class TTableFillModel {
public:
    // The two windows differ in which loggers have card copies and in how
    // the record counts of table-information rows are written.
    enum class TKind { TableFillView, FillInfo };
    struct TRow {
        TTableFillInfo info;
        std::string records;  // "# of Records"
        std::string fill;     // "Table Fill Time"
        bool bar = false;     // the table has a bar in the chart
        bool checked = false;
    };
    using TValueLookup = std::function<TQelVariant(const std::string& element)>;

    explicit TTableFillModel(TKind kind, TFillTexts texts = {}) : FKind(kind), FTexts(std::move(texts)) {}

    // Loggers that report sizes and fill times in a table-information table:
    // the BLP5 loggers other than type 7.
    static bool IsTableInfoLogger(std::int32_t devType);
    // Whether a table-information logger of this type lists card copies ("CRD:" entries).
    bool HasCardCopies(std::int32_t devType) const;

    void Clear();
    // The per-table computation: one row for a table of size records stored
    // every intervalNs nanoseconds (all bits set: not reported).
    void AddTableInfo(const std::string& table, std::uint32_t size, std::int64_t intervalNs);
    // The table-information computation over the expanded field names of the
    // table-information table and a lookup of their values in its last
    // record; single: its "DataTableName" has one element in its first
    // dimension. Rows checked before stay checked.
    void ShowStatusInfo(std::int32_t devType, const std::vector<std::string>& expandedFields, bool single,
                        const TValueLookup& value);
    // The same over the last record of a station's table-information
    // table as the data collector holds it (names read as texts).
    void ShowStatusInfo(std::int32_t devType, const TDataCollector& collector, const std::string& station,
                        const std::string& table);
    // Removes the first row of that name (any case).
    void RemoveTable(const std::string& table);

    const std::vector<TRow>& Rows() const { return FRows; }
    // The left axis runs from 0 to this (1.1 times the largest fill time); 0 without bars.
    double AxisMax() const;

    // Sorting by column (0 name, 1 records, 2 fill time): a new column sorts
    // ascending, the same column again reverses.
    void SortBy(int column);
    void SetChecked(std::size_t row, bool checked);
    void SetAllChecked(bool checked);
    // "Select All" follows the rows: checked when every row is (also when none is).
    bool AllChecked() const;
    std::vector<std::string> CheckedTables() const;

private:
    void AddRow(const TTableFillInfo& info, bool separators);

    TKind FKind;
    TFillTexts FTexts;
    std::vector<TRow> FRows;
    int FLastColumn = -1;
    bool FAscending = true;
};

// The message for a table reset answer (code 1: none); withPeriod for the
// table fill view, whose failure texts end with a period.
std::string TableResetFailureText(std::uint32_t code, const std::string& table, bool withPeriod);

}  // namespace quorvel
