// The Monitor tab's rules, without windows or servers: the per-logger
// settings of the grid, the cells a fresh grid is filled with, how a poll
// result is answered (retries counted per area), the texts of a refused
// set-variable request and the fields that ask before they are set.
#pragma once

#include "quorvel/monitor/ValueCells.h"

#include "quorvel/frame/QelIniFile.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quorvel {

// ---- per-logger settings ("Monitor", "Tables", "Fields", "DataWidths") ---------------------------

struct TMonitorSettings {
    std::int32_t Digits = 2;
    std::uint32_t PollInterval = 1000;
};

// Applies the settings of the logger's ini file to the grid: digits,
// interval, rows and columns, then the n-th key of "Tables" and of "Fields"
// (their values less the last character) to cell n, for n below the
// smaller of key count and cell count, with the cell's value width from
// "DataWidths". Every cell is reset first and gets the Decimal format.
void LoadMonitorSettings(const TMemIniFile& ini, TDataCells& cells, TMonitorSettings& settings);
void SaveMonitorSettings(TMemIniFile& ini, const TDataCells& cells, const TMonitorSettings& settings);

// ---- filling an empty grid ---------------------------------------------------------------------

struct TCellField {
    std::string table, field;
    bool operator==(const TCellField&) const = default;
};
// Table-based: every element of the input-locations table less "FileMark".
// Mixed-array: "Input_Locations" with "RecNum", "TimeStamp" and the labels,
// or "InputLocation_1" to "InputLocation_28" without labels.
std::vector<TCellField> DefaultMonitorFill(bool tableBased, const std::string& inLocTable,
                                           const std::vector<std::string>& expanded,
                                           const std::vector<std::string>& labels);
// Assigns the fields to the cells from `start` on, one per cell, stopping at
// the last cell; a cell that shows the same table and field keeps its value.
void AssignMonitorFields(TDataCells& cells, std::int32_t start, const std::vector<TCellField>& fields);

// ---- poll results ------------------------------------------------------------------------------

struct TPollAnswer {
    bool pollAgain = false;        // poll the area again at once
    std::int32_t retryNotice = 0;  // show "Retry n of 3" (0: none)
    bool stopMonitoring = false;
    std::int32_t collectEvent = 0;  // OnCollectEvent code to raise (0: none)
};

// Counts the failed polls (6 and 7) of one area, the retry table: the
// area that fails while no retry is counted. Its first three failures in a
// row are polled again with the notice 1, 2 and 3 of 3; the fourth empties
// the retry table and stops monitoring with event 3. A failure of any other
// area is polled again at once, uncounted, without a notice. A success
// (1-4, 8, 10, 11) of the retry table sets the count back to 0; nothing
// else does but Reset. Once the retries are used up the count stays at 3
// with no retry table, so every later failure is polled again silently
// until the next Reset.
class TPollRetries {
public:
    static constexpr std::int32_t kMaxRetries = 3;
    TPollAnswer Result(const std::string& area, std::uint32_t code, bool updatingTableDefs);
    void Reset() {
        FCount = 0;
        Table.clear();
    }
    std::int32_t Count() const { return FCount; }
    std::string Table;  // the retry table, empty for none

private:
    std::int32_t FCount = 0;
};

// ---- values set by the user --------------------------------------------------------------------

// The text shown for a set-variable outcome ("" for 1 and 9 to 11, and for
// 12, which raises collection event 4 instead).
std::string SetValueOutcomeText(std::uint32_t code);
// "TrellanAddress" in any case asks for confirmation first.
bool SetValueNeedsConfirmation(const std::string& field);
// The area named as the input-locations area (any case).
bool IsInLocsArea(const std::string& area, const std::string& inLocsName);

}  // namespace quorvel
