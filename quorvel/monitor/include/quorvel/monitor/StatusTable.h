// The "Status Table" page without widgets: its fast data client with its
// events (the "Status" table's definition, its records through a data
// advise, polls, value sets, the access level), and its list: the fields of
// the logger's "Status" table ("FileMark" never), the rows the user chose
// (the hidden ones kept in section "Status" of the logger's ini object as
// "NumFields" and "Field_<i>", the column widths as "ColWidth_0/1"), values
// shown on one line, the three-state sort, the set-value answer texts, and
// the saved list (text, or comma-separated values quoted where needed)
// written through a temporary file and rename. The page (TFormStatusTable in
// quorvel/monitor/wx) implements iStatusTableView.
#pragma once

#include "quorvel/monitor/FastData.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {

class TMemIniFile;

// Section "Status" of the logger's ini object, as the page uses it.
struct TStatusTableIni {
    std::function<std::string(const std::string& key, const std::string& def)> Read;
    std::function<void(const std::string& key, const std::string& value)> Write;
    std::function<void(const std::string& key)> Delete;
    std::function<std::vector<std::string>()> Keys;
};

// What the model asks of its page. A model made without one (the list
// alone) asks nothing.
class iStatusTableView {
public:
    virtual ~iStatusTableView() = default;
    // Every row again, from Rows().
    virtual void ShowRows() {}
    // One row's value changed; text is the value as it came (with its line
    // breaks), for a value window open on that row.
    virtual void RowChanged(int /*row*/, const std::string& /*text*/) {}
    // The list is emptied (a new view, or the advise stopped).
    virtual void ClearRows() {}
    virtual void SetColumnWidths(std::int32_t /*width0*/, std::int32_t /*width1*/) {}
    virtual std::pair<std::int32_t, std::int32_t> ColumnWidths() const { return {175, 450}; }
    // Disabled while a value is being set.
    virtual void EnableList(bool /*on*/) {}
    virtual void Message(const std::string& /*text*/) {}
    // A client error for the page's OnError.
    virtual void Error(const std::string& /*text*/) {}
    // The field picker with every field and the listed ones chosen.
    virtual void OpenPicker(const std::vector<std::string>& /*fields*/, const std::vector<std::string>& /*chosen*/) {}
};

class TStatusTableModel {
public:
    TStatusTableModel();
    // The model of a page: its client's events reach the view.
    explicit TStatusTableModel(iStatusTableView& view);
    ~TStatusTableModel();
    TStatusTableModel(const TStatusTableModel&) = delete;
    TStatusTableModel& operator=(const TStatusTableModel&) = delete;

    // ---- the page's session ---------------------------------------------------------
    // Starts or restarts the view for a logger: the list emptied, the sort
    // counted afresh, the client connected once; a new logger's table
    // definitions are loaded (the previous one's dropped) and ini (not
    // owned; may be null) becomes its settings; rows already defined are
    // arranged at once.
    void Open(TServerConnection* connection, const std::string& station, TMemIniFile* ini);
    // Starts the data advise when needed and polls "Status" once.
    void Refresh();
    // "Select &Fields...": the picker, or the message that the logger has no "Status" table.
    void SelectFields();
    // The picker's "OK": a choice that is not empty becomes the rows and is
    // polled; the settings are stored in every case.
    void FieldsSelected(const std::vector<std::string>& selected);
    // The value window's Apply: asks the logger to set the field.
    void SetValue(const std::string& table, const std::string& field, const std::string& value);
    // Stores the column widths and the hidden fields in the ini object and writes its file.
    void StoreSettings();
    // Stops the advise and stores the settings (the page closes).
    void Close();
    // "&View/Modify Value..." is offered above access level 1000.
    bool MayModifyValues() const { return FAccessLevel > 1000; }
    const std::string& currStation() const { return FStation; }
    bool collecting() const { return FCollecting; }

    // The page's client: one record, real-time order, starting at the newest.
    FastData::TFastData FastDataClient;

    // ---- the list -------------------------------------------------------------------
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
    void WireClient();
    void TableDefined(const std::string& station, const std::string& table, std::uint32_t reason);
    void DataCollected(const std::string& station, const std::string& table, TQelMsg* msg);
    void Arrange();
    TStatusTableIni Ini();

    iStatusTableView* FView;
    std::string FStation;
    TMemIniFile* FIni = nullptr;
    bool FStatusDefined = false, FCollecting = false;
    std::uint32_t FAccessLevel = 0;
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
