// The station status window's logic without widgets, and its dialog
// component. The window (TFormStatus in quorvel/collect/wx) gathers the
// status of one logger itself: for loggers with a status table it polls
// "Status" (and "DataTableInfo" when present) through its own data
// collector and keeps a data advise on them; for the others it asks for the
// classic status values and reads them from the communication statistics.
// The dialog drives it for the "Station Status" command (Execute) and for
// the unattended check (checkStatus), which shows nothing unless errors are
// found and nobody handles them. Traces go to the debug channel "Status".
#pragma once

#include "quorvel/collect/DataCollector.h"
#include "quorvel/collect/StatisticTools.h"
#include "quorvel/collect/StatusSummary.h"
#include "quorvel/netmap/StationTools.h"

#include "qel/platform/mainloop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quorvel {

class TServerConnection;
class TMemIniFile;

enum class TTableDefState { tdLoading, tdReceived, tdUpdating, tdUpdated };
enum class TStatusType { stManual, stCheckErrors };

// The texts of the status window's failures, by the code of each answer.
std::string StatusPollCodeText(std::uint32_t code);
std::string StatusUpdateCodeText(std::uint32_t code);
std::string StatusClassicCodeText(std::uint32_t code);

// The logic of TFormStatus.
class TStationStatus {
public:
    TStationStatus();
    ~TStationStatus();
    TStationStatus(const TStationStatus&) = delete;
    TStationStatus& operator=(const TStationStatus&) = delete;

    // Joins the program's connection (the components clone their sessions).
    void SetServerConnection(TServerConnection* conn);

    const std::string& lgrName() const { return FLgrName; }
    void SetLgrName(const std::string& name);
    bool mapIn() const { return FMapIn; }
    bool hasStatusTable() const { return FHasStatusTable; }
    TStatusType StatusType = TStatusType::stManual;
    bool TableInfoTableExists() const { return FTableInfoTableExists; }
    bool AllowReset = true;
    TTableDefState tableDefState() const { return FTableDefState; }
    std::int32_t pollCount() const { return FPollCount; }
    bool dataAdviseOpen() const { return FDataAdviseOpen; }
    bool RetryTimerRunning() const { return FRetryTimer != 0; }
    bool Visible() const { return FVisible; }

    // The components of the window.
    TDataCollector DataCollector;
    TStationTools StnTool;
    TStatisticTools Statistics;
    TStatusSummary Summary;

    // The window: shows itself (and creates the table fill and status table
    // pages when the logger has a status table), closes itself (then calls
    // Finish), and shows the modal warning of an unattended check.
    std::function<void()> ViewShow, ViewClose;
    std::function<void(const std::string& text)> ShowWarning;
    // The program's message box (a failed classic request).
    std::function<void(const std::string& text)> ShowMessage;

    // Events.
    std::function<void()> OnFinished, OnStatusErrors;
    std::function<void(const std::string& station, const std::string& table)> OnTableReset;

    void showLoading() { Summary.showLoading(); }
    void collectData();
    void ShowForm();
    // The tool bar's "&Refresh" (and the summary's variable-set event).
    void Refresh();
    // Closing the window: the pages go, OnFinished fires.
    void Finish();

private:
    void MapChanged();
    void StationDefined(const std::string& station);
    void TablesUpdated(const std::string& station, std::int32_t code);
    void Data(const std::string& station, const std::string& table);
    void TablePolled(const std::string& station, const std::string& table, std::uint32_t code);
    void AdviseStopped(const std::string& station, const std::string& table);
    void DeviceReady(const std::string& device, bool historical);
    void StartStatistics();
    void ClassicAnswer(std::int32_t code);
    void Statistic(const std::string& device);
    void ClassicReset();
    void CheckForErrors();
    void StartRetryTimer();
    void StopRetryTimer();
    bool HasTable(const std::string& table) const;
    void Trace(const std::string& text) const;

    TCollectorStatusValues FValues;
    std::string FLgrName;
    bool FMapIn = false, FHasStatusTable = false, FTableInfoTableExists = false, FVisible = false;
    bool FDataAdviseOpen = false, FPolling = false, FStatDeviceReady = false, FLoadOnNextStatistic = false;
    bool FResettingClassicStats = false;
    std::int32_t FPollCount = 0, FNumTablesCollected = 0;
    TTableDefState FTableDefState = TTableDefState::tdLoading;
    qel::platform::TimerId FRetryTimer = 0;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// What the dialog component needs of the window: its logic and a view.
class iStatusWindow {
public:
    virtual ~iStatusWindow() = default;
    virtual TStationStatus& Logic() = 0;
    // The file of the logger's ini object (the window keeps its size and
    // the summary's file name there).
    virtual void SetIniFile(TMemIniFile* ini) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Close() = 0;
    virtual bool IsVisible() const = 0;
    // The summary's or the status table's save or print is in use.
    virtual bool OperationPending() const { return false; }
};

// The window without widgets (tests, and the check without a display).
class THeadlessStatusWindow : public iStatusWindow {
public:
    THeadlessStatusWindow();
    TStationStatus& Logic() override { return FLogic; }
    void SetIniFile(TMemIniFile*) override {}
    void Show() override { FShown = true; }
    void Hide() override { FShown = false; }
    void Close() override;
    bool IsVisible() const override { return FShown; }
    std::vector<std::string> Warnings, Messages;

private:
    TStationStatus FLogic;
    bool FShown = false;
};

class TStatusDialog {
public:
    TStatusDialog();
    ~TStatusDialog();

    TServerConnection* ServerConnection = nullptr;
    // Makes a window (default: a headless one).
    std::function<std::unique_ptr<iStatusWindow>()> CreateWindow;

    std::function<void()> OnClose, OnStatusChecked, OnStatusErrors;
    std::function<void(TStatusDialog* sender, const std::string& station, const std::string& table)> OnTableReset;

    bool Showing() const;
    bool continuousChecking() const { return FContinuousChecking; }
    void setContinuousChecking(bool on);
    bool OperationPending() const;
    iStatusWindow* Window() const { return FWindow.get(); }

    void Execute(const std::string& lgrName, TMemIniFile* aInifile, bool canReset);
    void checkStatus(const std::string& lgrName, TMemIniFile* aInifile);
    void Show();
    void Close();
    void Hide();
    void FormStatusAbortShow();

private:
    void Prepare(const std::string& lgrName, TMemIniFile* aInifile, TStatusType type);
    void Finished();
    void Release();
    std::unique_ptr<iStatusWindow> FWindow;
    std::string FLgrName;
    bool FShowing = false;
    bool FContinuousChecking = false;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace quorvel
