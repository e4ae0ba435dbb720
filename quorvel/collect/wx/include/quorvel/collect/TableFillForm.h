// The "Table Fill Times" page of the station status window: a logger's data
// tables with their size in records and fill time, the fill times as a bar
// chart, and the reset of checked tables. A borderless panel the host docks
// into its page; it shows what its model (TTableFillModel, table fill view
// kind: the clients, the list and the reset) gives and asks.
#pragma once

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

class TFormTableFill : public wxPanel, public iTableFillView {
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

    // The page's logic: its clients, the logger (currStation, currType), the
    // table-information table and the rows.
    TTableFillModel Model;

    wxListCtrl* lvTables = nullptr;
    wxCheckBox* cbSelectAll = nullptr;
    wxButton* btnReset = nullptr;
    wxStaticText* lblCaption = nullptr;
    qel::platform::BarChartWindow* TimeChart = nullptr;
    wxSplitterWindow* Splitter = nullptr;

    // ---- iTableFillView ---------------------------------------------------------------
    void ShowTables() override { LoadTableInfo(); }
    void TypeChanged() override { ApplyLayout(); }
    void ReadChecks() override;
    bool Ask(const std::string& text, const std::string& caption) override;
    void Say(const std::string& text, const std::string& caption) override;
    void TableReset(const std::string& station, const std::string& table) override;

private:
    void ApplyLayout();
    void SyncSelectAll();

    bool FShowReset = true;
    wxWindow* FTopPanel = nullptr;
    wxWindow* FBottomPanel = nullptr;
    bool FLoading = false;
};

}  // namespace quorvel
