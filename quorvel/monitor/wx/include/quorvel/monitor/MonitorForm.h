// The Monitor tab's window: TFormMonitor, a panel docked into the main
// window's "Monitor Data" page, with its tool bar, pop-up menu and grid of
// value cells over a TMonitorController; and TFormMonitorOptions, the
// "Monitor Data Options" dialog. The form owns its fast data client and
// collect-area manager on the main window's server connection.
#pragma once

#include "quorvel/monitor/AddSelectionForm.h"
#include "quorvel/monitor/BoolDisplayForm.h"
#include "quorvel/monitor/FastData.h"
#include "quorvel/monitor/MonitorController.h"
#include "quorvel/monitor/ValueCellsView.h"
#include "quorvel/monitor/ViewValueDialog.h"

#include "quorvel/collect/CollectAreaManager.h"
#include "quorvel/frame/QelForms.h"
#include "quorvel/frame/QelInputControls.h"
#include "quorvel/frame/TimedMessage.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/spinctrl.h>

#include <functional>
#include <memory>
#include <string>

namespace quorvel {

class TFormMonitorOptions : public TQelForm {
public:
    explicit TFormMonitorOptions(wxWindow* owner);

    std::int32_t Precision = 2;
    std::uint32_t UpdateInterval = 1000;
    std::int32_t NumRows = 15;
    std::int32_t NumColumns = 3;
    std::function<void(void* Sender)> OnOkClickEvent;

    // Fills the controls from the four values (as on show).
    void FillControls();
    void OkClick();

    wxSpinCtrl* sePrecision;
    TQelIntervalPicker* IntervalPicker;
    wxSpinCtrl* seNumRows;
    wxSpinCtrl* seNumCols;
    wxButton* BtnOK;
    wxButton* BtnCancel;
};

class TFormMonitor : public wxPanel, public iMonitorView {
public:
    TFormMonitor(wxWindow* parent, TServerConnection* connection);
    ~TFormMonitor() override;

    TMonitorController& Controller() { return *FController; }
    FastData::TFastData FastData;
    TCollectAreaManager CaManager;

    // Set by the main window: its enabled state while the retry notice shows.
    std::function<void(bool enabled)> EnableMainWindow;

    void AddClick();
    void DeleteClick();
    void OptionsClick();
    void ViewValueClick();

    wxButton* BtnAdd;
    wxButton* BtnDelete;
    wxButton* BtnPortFlag;
    wxButton* tbOptions;
    wxScrolledWindow* ScrollBox;
    TDataCellsView* DataCells;
    TFormMonitorOptions* Options;
    TViewValueDialog ViewValueDialog;
    TTimedMessage RetryMessage;
    // The field selection window: file mark not shown, record number and
    // time stamp shown, not booleans only; its selections fill the cells.
    TAddDialog AddDialog;
    // The ports-and-flags window: clone tables, not paused, no button.
    TBooleanDialog BooleanDialog;
    void PortFlagClick();

private:
    // iMonitorView
    void ShowMessage(const std::string& text) override;
    bool ConfirmYesNo(const std::string& caption, const std::string& text) override;
    void ShowRetryNotice(const std::string& text) override;
    void CloseRetryNotice() override;
    bool RetryNoticeShowing() const override { return RetryMessage.Showing(); }
    void CellsChanged() override;
    void OpenViewValue(const std::string& table, const std::string& field, const std::string& text,
                       bool readOnly) override;
    void ViewValueChanged(const std::string& text) override { ViewValueDialog.SetDataValue(text); }
    void CloseViewValue() override { ViewValueDialog.Close(); }
    void CloseSelectionWindow() override { AddDialog.Close(); }
    void HidePortsFlags() override;
    void ShowPortsFlagsAgain() override;
    void ClosePortsFlags() override { BooleanDialog.Close(); }
    void EnableButtons(bool on) override;

    void ScrollBoxResize();
    // A drop of list items onto the grid: the cell under the point becomes
    // the current cell, then the selection window hands its selection over.
    void ListDropped(const wxPoint& at);
    void UpdateDeleteButton();

    bool FPortsFlagsWasShowing = false;
    TMonitorServerLink FLink;
    std::unique_ptr<TMonitorController> FController;
};

}  // namespace quorvel
