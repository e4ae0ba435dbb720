// The "Table Fill Times" page of the station status window: a logger's data
// tables with their size in records and fill time, the fill times as a bar
// chart, and the reset of checked tables. A borderless panel the host docks
// into its page; it keeps its own data collector and collect-area manager
// and shows the shared table fill list (TTableFillModel, table fill view
// kind).
#pragma once

#include "quorvel/collect/CollectAreaManager.h"
#include "quorvel/collect/DataCollector.h"
#include "quorvel/collect/TableFill.h"

#include <wx/panel.h>

#include <cstdint>
#include <functional>
#include <string>

class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxSplitterWindow;
class wxStaticText;

namespace qel::platform {
class BarChartWindow;
}

namespace quorvel {

// The "Table Fill Time" column (index 2) of a fill list grows to its longest
// text ("1000 days 0 hours 0 mins 0.000 secs"), never below 210 pixels.
void FitFillTimeColumn(wxListCtrl* list);

// station, table: a table the logger reports reset.
using TTableResetEvent = std::function<void(void* Sender, const std::string& station, const std::string& table)>;

class TFormTableFill : public wxPanel {
public:
    explicit TFormTableFill(wxWindow* parent);
    ~TFormTableFill() override;

    // Starts the view for a logger; showReset: the reset layout with the
    // check box, the button and the chart.
    void Execute(TServerConnection* connection, const std::string& station, bool showReset);
    // Stops the data advise on the table-information table and forgets the
    // logger (the host calls it when its page closes; also done when destroyed).
    void CloseView();

    // The list and the chart from the model.
    void LoadTableInfo();
    void SortBy(int column);
    // "Reset &Tables".
    void ResetTables();
    void SelectAll(bool checked);

    bool AllowReset = true;
    TTableResetEvent OnTableReset;
    // Questions and messages go here when set (tests), else to message boxes;
    // Ask returns true for Yes.
    std::function<bool(const std::string& text, const std::string& caption)> AskHook;
    std::function<void(const std::string& text, const std::string& caption)> MessageHook;

    TDataCollector DataCollector;
    TCollectAreaManager caManager;
    TTableFillModel Model;
    std::string currStation, tableInfoTableName = "Status";
    std::int32_t currType = 0;
    bool collecting = false;

    wxListCtrl* lvTables = nullptr;
    wxCheckBox* cbSelectAll = nullptr;
    wxButton* btnReset = nullptr;
    wxStaticText* lblCaption = nullptr;
    qel::platform::BarChartWindow* TimeChart = nullptr;
    wxSplitterWindow* Splitter = nullptr;

private:
    void ApplyLayout();
    void AddTableInfo(const std::string& table);
    void AddAllTables();
    void StartAdvise();
    void DataArrived(const std::string& station, const std::string& table);
    void TableResetAnswer(const std::string& station, const std::string& table, std::uint32_t code);
    void SyncSelectAll();
    void ReadChecks();
    bool Ask(const std::string& text, const std::string& caption);
    void Say(const std::string& text, const std::string& caption);

    bool FShowReset = true;
    wxWindow* FTopPanel = nullptr;
    wxWindow* FBottomPanel = nullptr;
    bool FLoading = false;
};

}  // namespace quorvel
