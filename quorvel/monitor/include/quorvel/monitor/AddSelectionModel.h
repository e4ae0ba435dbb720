// "Add Selection" without widgets: the window's fast data client and
// collect-area manager with their events, the current logger and table, the
// tables a logger offers (by its collect areas' persistence), the fields of a
// table by the selection options (input locations for array-based loggers),
// the wait of 350 ms after the logger's last definition before the table
// list is read again, and the selection handed over. The window
// (TFormAddSelection in quorvel/monitor/wx) implements iAddSelectionView.
#pragma once

#include "quorvel/monitor/FastData.h"
#include "quorvel/monitor/MonitorSelections.h"

#include "quorvel/collect/CollectAreaManager.h"
#include "quorvel/frame/QelTimer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

// What the model asks of its window.
class iAddSelectionView {
public:
    virtual ~iAddSelectionView() = default;
    virtual bool WindowShown() const = 0;
    // The table list; inLocs: the input-location button is shown (array-based loggers).
    virtual void ShowTables(const std::vector<std::string>& tables, bool inLocs) = 0;
    // Selects the table's row; false when the list does not hold it.
    virtual bool SelectTable(const std::string& table) = 0;
    // Removes the table's row (when listed); true while a row stays selected.
    virtual bool RemoveTable(const std::string& table) = 0;
    virtual void ShowFields(const std::vector<std::string>& fields) = 0;
};

class TAddSelectionModel {
public:
    // connection: the dialog's server connection (null: none yet).
    TAddSelectionModel(iAddSelectionView& view, TServerConnection* connection);
    ~TAddSelectionModel();
    TAddSelectionModel(const TAddSelectionModel&) = delete;
    TAddSelectionModel& operator=(const TAddSelectionModel&) = delete;

    const std::string& CurrStation() const { return FCurrStation; }
    // A new logger: the previous one's table definitions are dropped, the new one's loaded.
    void SetCurrStation(const std::string& station);
    const std::string& CurrentTable() const { return FCurrentTable; }

    // The window is shown: the tables are listed again, the fields emptied.
    void WindowShown();
    // The window hides or closes: no wait for definitions runs on.
    void StopWaiting();
    // Lists the tables again; the current table stays selected, or is forgotten when it is gone.
    void RefreshTables();
    // A table chosen in the list: it becomes current and its fields are listed.
    void ChooseTable(const std::string& table);
    // "List Alphabetically": off selects the current table again; the fields are listed anew.
    void SetAlphabetical(bool on);
    // Hands the selection over: selectedTable is the list's selected table
    // (empty for none), chosen the chosen fields (none: every listed field).
    // False when no table is current (the field list is emptied).
    bool HandOver(const std::string& selectedTable, const std::vector<std::string>& chosen);
    // The input locations chosen in "Select Input Locations", handed over.
    void InputLocationsChosen(const std::vector<std::int32_t>& numbers);
    // The clients leave the connection (the window goes later, at idle time).
    void Release();

    TOvsDevType StnType = TOvsDevType(0);
    TSelectionOptions Options;  // ShowFileMark false, ShowRecordNum and ShowTimeStamp true, BoolsOnly false
    // table, field names one per line.
    std::function<void(const std::string& table, const std::string& fields)> OnSelection;

    // The window's clients.
    FastData::TFastData FastData;
    TCollectAreaManager CaManager;

private:
    void StationDefined(const std::string& station);
    void FillFields();

    iAddSelectionView& FView;
    std::string FCurrStation, FCurrentTable;
    std::vector<std::string> FFields;  // as listed
    bool FAlphabetical = false;
    TQelTimer FDefinedTimer;  // 350 ms after the last station definition
};

}  // namespace quorvel
