// The "Status Table" page's list without widgets: the fields of the
// logger's "Status" table ("FileMark" never), the rows the user chose (the
// hidden ones kept in section "Status" of the logger's ini object as
// "NumFields" and "Field_<i>", the column widths as "ColWidth_0/1"), values
// shown on one line, the three-state sort, the set-value answer texts, and
// the saved list (text, or comma-separated values quoted where needed)
// written through a temporary file and rename.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

// Section "Status" of the logger's ini object, as the page uses it.
struct TStatusTableIni {
    std::function<std::string(const std::string& key, const std::string& def)> Read;
    std::function<void(const std::string& key, const std::string& value)> Write;
    std::function<void(const std::string& key)> Delete;
    std::function<std::vector<std::string>()> Keys;
};

class TStatusTableModel {
public:
    struct TRow {
        std::string name, value;
    };
    // The expanded field names (one per line, "RecNum" and "TimeStamp" first).
    void SetStatusFields(const std::string& expandedFields);
    const std::vector<std::string>& statusFields() const { return FStatusFields; }
    const std::vector<TRow>& Rows() const { return FRows; }
    const std::vector<std::string>& fieldOrderList() const { return FFieldOrder; }

    // The listed rows from the ini section (none: every field hidden) and
    // the column widths it keeps.
    void ArrangeRows(const TStatusTableIni* ini, std::int32_t& width0, std::int32_t& width1);
    void SetRows(const std::vector<std::string>& names);
    // A value on its row (found without regard to case): line breaks as
    // spaces, cut at a NUL; the row's index, -1 when there is none.
    int ShowValue(const std::string& name, const std::string& text);
    static std::string OneLine(const std::string& text);
    // Stores the column widths, the window size keys the caller adds, and
    // the hidden fields; only the page's own keys are replaced.
    void StoreSettings(TStatusTableIni& ini, std::int32_t width0, std::int32_t width1) const;

    // A click on a column header: ascending, descending, then the
    // configured order again.
    void ColumnClick(int column);
    // A new view counts its header clicks afresh; the direction and the
    // last column stay.
    void ResetSortCount() { FNumSorts = 0; }

    // The saved or printed lines: the header ("Status Summary", the date and
    // time, a line with one space) and a line per row.
    std::vector<std::string> OutputLines(const std::string& dateTime, bool csv) const;
    // Writes the lines through a temporary file and rename.
    bool Save(const std::string& fileName, const std::string& dateTime, bool csv, std::string* error) const;

private:
    std::vector<std::string> FStatusFields, FFieldOrder;
    std::vector<TRow> FRows;
    int FNumSorts = 0, FLastColumn = -1;
    bool FDescending = false;
};

// The printed lines cut into pages of linesPerPage lines (at least one page).
std::vector<std::vector<std::string>> StatusPages(const std::vector<std::string>& lines, std::size_t linesPerPage);
// The save dialog's name with the default extension of the chosen type
// (".txt", or ".csv" for comma-separated values) when it has none.
std::string StatusSaveFileName(const std::string& chosen, bool csv);
// A CSV field quoted by RFC 4180 when it holds a comma, quote or line break.
std::string StatusCsvField(const std::string& text);
// "Failed to set the Status table value. " and the reason of a set-value answer.
std::string StatusTableSetFailedText(std::uint32_t code);

}  // namespace quorvel
