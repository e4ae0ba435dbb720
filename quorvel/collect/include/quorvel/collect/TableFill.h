// The logic of the table fill view and of the fill info window without
// widgets: the window's data collector and collect-area manager with their
// events, and the table list they fill: each data table of a logger with its
// size in records and the time it takes to fill, computed from the table's
// size and record interval or read from the logger's table-information
// table, with the bars of the chart, sorting, check marks, the reset and its
// answers. The windows (TFormTableFill, TFormFillInfo in quorvel/collect/wx)
// implement iTableFillView and show the rows.
#pragma once

#include "quorvel/client/TextLines.h"
#include "quorvel/collect/CollectAreaManager.h"
#include "quorvel/collect/DataCollector.h"
#include "quorvel/collect/StatField.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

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

// What the model asks of its window. A model made without one (the list
// alone) asks nothing.
class iTableFillView {
public:
    virtual ~iTableFillView() = default;
    // The rows changed: the list (and the chart) show Rows() again.
    virtual void ShowTables() {}
    // The logger's type is known (currType): the reset controls follow it.
    virtual void TypeChanged() {}
    // The user's check marks go to the model before the rows are rebuilt.
    virtual void ReadChecks() {}
    // A question with Yes and No: true for Yes.
    virtual bool Ask(const std::string& /*text*/, const std::string& /*caption*/) { return false; }
    virtual void Say(const std::string& /*text*/, const std::string& /*caption*/) {}
    // The logger reports a table reset (table fill view).
    virtual void TableReset(const std::string& /*station*/, const std::string& /*table*/) {}
};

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

    explicit TTableFillModel(TKind kind, TFillTexts texts = {});
    // The model of a window: its clients' events reach the view.
    TTableFillModel(iTableFillView& view, TKind kind, TFillTexts texts);
    ~TTableFillModel();
    TTableFillModel(const TTableFillModel&) = delete;
    TTableFillModel& operator=(const TTableFillModel&) = delete;

    // ---- the window's session -------------------------------------------------------
    // Starts the view for a logger: the rows emptied (the fill info window
    // also sorts afresh) and shown. With a connected collector the logger's
    // type is known at once and the table information is asked for (an
    // advise on the table-information table, or every table computed);
    // otherwise the clients take the connection and the map and table
    // definitions fill the list.
    void Open(TServerConnection* connection, const std::string& station);
    // Stops the advise on the table-information table and forgets the logger.
    void Close();
    // "Reset &Tables": asks, then resets every checked table (loggers of
    // type 43 all their tables at once); without a checked row asks for one.
    void ResetTables();

    // The window's clients.
    TDataCollector DataCollector;
    TCollectAreaManager caManager;
    std::string currStation;
    // The table read for sizes and fill times: "Status" until "DataTableInfo"
    // is seen (table fill view), or chosen from the logger's tables (fill info).
    std::string tableInfoTableName = "Status";
    std::int32_t currType = 0;
    bool collecting = false;  // a data advise on the table-information table is open

    // ---- the list -------------------------------------------------------------------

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
    void WireClients();
    bool Shown(const std::string& station) const;
    const char* Group() const;
    void StartAdvise();
    void ChooseTableInfo();
    // The per-table computation for one table (listed when its collect
    // area's persistence is below 3), replacing a row of that name.
    void AddTable(const std::string& table);
    void AddAllTables();
    void TableDefined(const std::string& table);
    void ResetAnswer(const std::string& station, const std::string& table, std::uint32_t code);

    iTableFillView* FView;
    TKind FKind;
    TFillTexts FTexts;
    std::vector<TRow> FRows;
    int FLastColumn = -1;
    bool FAscending = true;
};

// The message for a table reset answer (code 1: none); withPeriod for the
// table fill view, whose failure texts end with a period. Translated in the
// window's group ("TableFillForm" with the period, else "FillInfoForm").
std::string TableResetFailureText(std::uint32_t code, const std::string& table, bool withPeriod);

}  // namespace quorvel
