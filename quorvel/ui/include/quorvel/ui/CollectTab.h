// The Collect Data page and the "Data Collection Results" window without
// their widgets: what to collect and where, the reset, settings and poll
// steps with their counters, the retries after communication failures,
// the outcome texts and the collect events; and the results list with its
// texts, sorting and the viewer program. The wx views (TFormCollect,
// TFormDetails) show the state and feed the user's actions in.
#pragma once

#include "quorvel/client/DeviceSupport.h"
#include "quorvel/collect/CollectAreaManager.h"
#include "quorvel/collect/DataCollector.h"
#include "quorvel/frame/QelIniFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

// ---- results window ------------------------------------------------------------------

// "No Output File" ... for file modes 1-4; empty for others.
std::string FileModeText(std::int64_t mode);
// The output-format text of a table-based or array-based logger; empty for
// values outside the tables.
std::string FileFormatText(std::int64_t format, bool arrayBased);

struct TResultRow {
    std::string table, file, mode, format;
    std::string path;  // the data file itself
    bool missing = false;  // no file to view: "file" says why
    bool selected = false;
};

class TCollectResults {
public:
    static constexpr const char* kNoFile = "The file is remote/inaccessible or does not exist.";
    // The data-file viewer program's name, shown when its path is unknown.
    static constexpr const char* kViewerName = "Pembrix";
    // The message when neither the viewer nor the desktop opens a file.
    static std::string ViewerMissingText(const std::string& file, const std::string& viewer);

    void Clear() {
        Rows.clear();
        Cancelled = false;
    }
    // The line the window shows under the count: "Collection aborted." for
    // a cancelled collection, else empty.
    std::string CancelledText() const;
    // One row; fileHeader is accepted and not shown. In a cancelled
    // collection a file that is not there was never written: the row says
    // so rather than calling it remote or inaccessible.
    void AddFileInfo(const std::string& tableName, const std::string& fileName, std::int64_t fileMode,
                     std::int64_t fileHeader, std::int64_t fileFormat, bool classicLogger);
    // "View File" for the row (false for a "NOFILE" row or none).
    bool ViewEnabled(int row) const;
    // Header click: sort by the caption (column 0) or the column's text,
    // without regard to case; the same column again reverses the order.
    void ColumnClick(int column);
    // Opens the selected rows' files in the viewer program, or, when it is
    // not installed, with the desktop's program for the file.
    void ViewFile();

    std::uint32_t NumValues = 0;
    // The collection was cancelled (set before the rows are added).
    bool Cancelled = false;
    std::vector<TResultRow> Rows;
    int ColumnToSort = 0, lastColumn = 0;
    bool sameColumn = false;

    // Where the viewer program is (its registry entry "Pembrix").
    std::function<std::string()> ViewerPath;
    std::function<bool(const std::string& path)> FileExists;
    // Starts the viewer with the file as its one argument; 0 or an errno value.
    std::function<int(const std::string& viewer, const std::string& file)> StartViewer;
    // Opens the file with the desktop's opener: the opener's process id, or
    // -errno when none could start.
    std::function<int(const std::string& file)> OpenWithDesktop;
    // Whether that opener ended: -1 while it runs, else its exit code.
    std::function<int(int pid)> OpenerExitCode;
    std::function<void(const std::string& text)> ShowMessage;

    TCollectResults();
    ~TCollectResults();
    TCollectResults(const TCollectResults&) = delete;
    TCollectResults& operator=(const TCollectResults&) = delete;

private:
    // The desktop's opener of the last file, watched until it ends: a
    // failure names the file and the missing viewer.
    void WatchOpener(int pid, const std::string& file, const std::string& viewer);
    std::uint64_t FOpenerTimer = 0;
};

// ---- collect tab -----------------------------------------------------------------------

// The save dialog's filters: 0 ".dat", 1 ".csv", 2 ".txt", 3 ".prn", 4 all
// files. A name without "." in its name part gets the filter's extension.
std::string WithFilterExtension(const std::string& file, int filterIndex);

// What the Collect page needs of its window.
class iCollectView {
public:
    virtual ~iCollectView() = default;
    virtual void ShowMessage(const std::string& text) = 0;
    // Warning with Yes and No; true on Yes.
    virtual bool Confirm(const std::string& text) = 0;
    // Controls enabled (idle) or disabled (collecting).
    virtual void ControlsChanged() = 0;
    virtual void TableListChanged() = 0;
    // The activity window "Collecting Data": show, progress, close.
    virtual void ShowActivity(const std::string& title, const std::string& action) = 0;
    virtual void ActivityProgress(std::uint32_t stored, std::uint32_t expected, const std::string& units) = 0;
    virtual void CloseActivity() = 0;
    // The retry notice (warning with Cancel).
    virtual void ShowRetryNotice(const std::string& text) = 0;
    virtual void CloseRetryNotice() = 0;
    virtual bool RetryNoticeShowing() const = 0;
    virtual void EnableMainWindow(bool enabled) = 0;
    // The results window: filled in Results, shown or closed.
    virtual void ShowResults() = 0;
    virtual void CloseResults() = 0;
    // The language changed: the page reads its texts again (the column
    // captions of ColumnCaptions, the controls' own captions).
    virtual void TextsChanged() {}
};

struct TCollectRow {
    std::string table, file;
    bool checked = false;
};

class TCollectTab {
public:
    static constexpr int kMaxRetries = 3;

    // The manager and collector run on the main window's server connection.
    TCollectTab(iCollectView& view, TCollectAreaManager& manager, TDataCollector& collector);
    ~TCollectTab();
    TCollectTab(const TCollectTab&) = delete;
    TCollectTab& operator=(const TCollectTab&) = delete;

    // The per-logger ini file (section "DataCollection"); may be null.
    TMemIniFile* LoggerIni = nullptr;
    // Collect events: 1 started, 2 ended, 3 communication failure, 4 no
    // usable program or table definitions, 5 other poll failure.
    std::function<void(const std::string& logger, int code)> OnCollectEvent;

    void Initialize(const std::string& loggerName, TOvsDevType loggerType, const std::string& workDir);
    void finalize();
    void SaveIniFile();
    void AbortDataCollection();
    void CancelCollection() { AbortDataCollection(); }
    bool CollectingData() const { return FCollectingData; }
    bool UpdatingTableDefs = false;
    // The main window showed page `index` (observer code 2).
    void PageShown(int index);
    void FormShow();
    // The list's column captions, "Table" and "File Name" (group "Collect").
    void initializeStrings();
    std::string ColumnCaptions[2];
    // A language change: the captions again, then the view's own texts.
    void TextsChanged();

    // ---- what the controls show ----
    bool ArrayBased() const { return TOrvaneDevice::IsArrayBased(LoggerType); }
    bool ShowFS1 = false, ShowFS2 = false;
    bool cbFS1 = false, cbFS2 = false;
    std::string EditFS1, EditFS2;
    bool rbAllData = false;
    bool BtnCollectEnabled = false;
    std::vector<TCollectRow> Rows;
    int Selected = -1;
    int ColWidths[2] = {200, 200};
    void RefreshTableList();
    void SortBy(int column);

    // ---- commands ----
    void BtnCollectClick();
    // The chosen output file of the selected row (sent when collecting).
    void ChangeFile(const std::string& file);
    // "You must first highlight a table." without a selected row.
    bool CanChangeFile();
    // The chosen file of final-storage area 1 or 2, sent at once.
    void BrowseFS(int area, const std::string& file);
    void RetryCancel();
    std::string SelectOutputTitle(const std::string& name) const;

    // The results window's model.
    TCollectResults Results;

    std::string CurrLgr, WorkDir;
    TOvsDevType LoggerType = TOvsDevType(0);
    int CollectRetries = 0;
    int SettingsToSet = 0, SettingsSet = 0;
    int AreasToReset = 0, AreasReset = 0;
    std::uint32_t ValuesCollected = 0;

private:
    void LoadIni();
    void RefreshFSGroups();
    void StartCollecting();
    void ResetStep();
    void SettingsStep();
    void TableSettingsStep();
    void FSSettingsStep();
    void EndCollection();
    // The results window filled and shown; a cancelled collection counts
    // only the values of files written (none while its poll was stopped).
    void ShowTheResults(bool cancelled = false);
    void Poll();
    void Retry();
    void CollectEvent(int code);

    void AreaReset(const std::string& logger, const std::string& area, int code);
    void SettingsSetAck(const std::string& logger, const std::string& area, int id, int code);
    void SettingsReceived(const std::string& logger, const std::string& area);
    void AreaDeleted(const std::string& logger, const std::string& area);
    void StationPolled(const std::string& station, std::uint32_t code);
    void StationPollUpdate(const std::string& station, std::uint32_t expected, std::uint32_t stored);

    iCollectView& View;
    TCollectAreaManager& CAManager;
    TDataCollector& DataCollector;
    bool FCollectingData = false;
    bool FAllDataRun = false;
    bool FSettingsStepStarted = false;
    int FPageIndex = -1;
    // A cancelled collection's poll was asked to stop: its answer may still
    // say it ended first (its files written, with the values counted last).
    bool FStoppedPollPending = false;
    std::uint32_t FStoppedValues = 0;
};

}  // namespace quorvel
