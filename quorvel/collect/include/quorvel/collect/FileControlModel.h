// The file control window's logic without widgets: the window's five server
// clients and their events, the device list with its free space (from the
// listing, or for loggers without full file information from the cloned
// status area "FC_Status"), the file list and the program summary, the
// operating-system version and the compile results, and the network lock
// held while a logger's program changes. The window (TFormFileControl in
// quorvel/collect/wx) implements iFileControlView; the operations of
// TFileControlOps run over the model's file manager.
#pragma once

#include "quorvel/collect/CollectAreaManager.h"
#include "quorvel/collect/DataCollector.h"
#include "quorvel/collect/FileControlOps.h"
#include "quorvel/collect/FileManager.h"
#include "quorvel/netmap/ServerSettings.h"
#include "quorvel/netmap/StationTools.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

class TServerConnection;

// One row of the device list: the device and its "Bytes Free" cell (empty
// until known).
struct TFcDeviceRow {
    std::string Device, BytesFree;
};

// One row of the file list.
struct TFcFileRow {
    std::string Name, RunOptions, Size, Modified, Attributes;
    bool Running = false;  // run now or paused: the row is selected
};

// One line of the program summary: its label, its value, and whether the
// value shows in red.
struct TFcSummaryLine {
    std::string Label, Value;
    bool Red = false;
};

// What the model asks of its window.
class iFileControlView {
public:
    virtual ~iFileControlView() = default;
    // Status bar panels: 0 the file count, 1 the operation in progress.
    virtual void SetStatusText(int panel, const std::string& text) = 0;
    virtual void Hourglass(bool busy) = 0;
    // A plain message.
    virtual void Say(const std::string& text) = 0;
    virtual bool WindowShown() const = 0;
    // The device row selected now (-1 for none), read before the list is rebuilt.
    virtual int SelectedDeviceRow() const = 0;
    virtual void ShowDevices(const std::vector<TFcDeviceRow>& rows) = 0;
    // The "Bytes Free" cell of one row of the last ShowDevices.
    virtual void ShowFreeSpace(std::size_t row, const std::string& text) = 0;
    // The files of currDevice; the view selects currDevice's row and the
    // rows of running files.
    virtual void ShowFiles(const std::vector<TFcFileRow>& rows) = 0;
    // The summary box's lines (none for type 64).
    virtual void ShowSummary(const std::vector<TFcSummaryLine>& lines) = 0;
    // The station's table definitions were updated: the activity window closes.
    virtual void CloseActivity() = 0;
    // The file manager's session with the logger was closed.
    virtual void CloseWindow() = 0;
    // The window's side of the operations (questions, dialogs, the activity
    // window); the model adds the network lock, the table-definition update,
    // the program events and the clock.
    virtual TFileControlUi OperationUi() = 0;
};

class TFileControlModel {
public:
    explicit TFileControlModel(iFileControlView& view);
    ~TFileControlModel();
    TFileControlModel(const TFileControlModel&) = delete;
    TFileControlModel& operator=(const TFileControlModel&) = delete;

    // Hands the connection to the five clients (each clones its own session).
    void SetServerConnection(TServerConnection* connection);

    // Takes the logger: false for loggers without file control (array-based
    // and BLP1 loggers). The operations keep their state while the window is
    // opened again for the same logger.
    bool Open(const std::string& station, std::int32_t type, bool enabled);
    // Asks the file manager for the listing; panel 1 and the hourglass show it.
    void RefreshFileList();
    // The Refresh button: the listing and the variable "CompileResults".
    void RefreshWithCompileResults();
    // A device row was chosen: its files are listed.
    void SelectDevice(const std::string& device);
    // Files dragged onto a device row move there (full file information only).
    void DropOnDevice(const std::string& device);
    // Compile results from the station tools or the "CompileResults" variable.
    void CompileResultsChanged(const std::string& text);
    // The window closes: queues emptied, the clone's advise and the settings
    // monitoring stopped.
    void Closing();
    // Releases the network lock when this window holds it.
    void ReleaseLock();

    // Loggers of these types take operating-system images and in-place names.
    static bool EditableType(std::int32_t type);
    bool FullFileInfo() const;
    bool NamesEditable() const { return EditableType(currType); }

    // The window's clients.
    TFileManager FileManager;
    TDataCollector DataCollector;
    TCollectAreaManager caManager;
    TStationTools StationTools;
    TServerSettings ServerSettings;

    std::unique_ptr<TFileManagerPort> Port;
    std::unique_ptr<TFileControlOps> Ops;
    std::string currStation, currDevice = "CPU";
    std::int32_t currType = 0;
    bool hasAccess = false;
    // The cloned status area that feeds "Bytes Free" of loggers without full
    // file information, and its data advise.
    std::string clonedStatus, osVerStr;
    bool collecting = false, monitoring = false, hasLock = false;

    // Events for the window's owner.
    std::function<void()> OnProgramChanging, OnProgramCompiled;
    // Errors of the server settings (the network lock): response code and text.
    std::function<void(std::uint32_t code, const std::string& text)> OnError;
    // Set while a run-option change, stop or format may drop the link.
    std::function<void(bool on)> OnChangingRunOptions;

private:
    TFileControlUi MakeUi();
    void FilesUpdated(const std::string& station, std::uint32_t outcome);
    void BuildDeviceList();
    void BuildFileList();
    void BuildSummary();
    void StatusPath();
    void StatusData(const std::string& table, std::uint32_t numRecs);
    void SessionClosed();
    std::int64_t NowMs();

    iFileControlView& FView;
    std::vector<TFcDeviceRow> FDevices;
    std::uint32_t FLastTick = 0;
    bool FTickSeen = false;
    std::int64_t FElapsedMs = 0;
};

}  // namespace quorvel
