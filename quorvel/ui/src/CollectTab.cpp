#include "quorvel/ui/CollectTab.h"

#include "PageTexts.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/QelAppInfo.h"
#include "qel/platform/desktop.h"
#include "qel/platform/mainloop.h"
#include "quorvel/client/TextLines.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>

namespace quorvel {

using pagetext::Arg;
using pagetext::Tr;

namespace {

bool CollectHidden(std::int64_t persistence) { return persistence == 3 || persistence == 4 || persistence == -1; }

const char* const kFS1 = "final_storage_1";
const char* const kFS2 = "final_storage_2";

}  // namespace

// ---- results window ------------------------------------------------------------------

std::string FileModeText(std::int64_t mode) {
    switch (mode) {
    case 1: return Tr("NOTWRITTEN", "ResourceStrings", "No Output File");
    case 2: return Tr("APPENDTOFILE", "ResourceStrings", "Append to End of File");
    case 3: return Tr("OVER_WRITE", "ResourceStrings", "Overwrite Existing File");
    case 4: return Tr("UNIQUEFILE", "ResourceStrings", "Create Unique File Name");
    default: return std::string();
    }
}

std::string FileFormatText(std::int64_t format, bool arrayBased) {
    if (arrayBased) {
        switch (format) {
        case 1: return Tr("BINARY_", "ResourceStrings", "Binary");
        case 2: return Tr("ASCIICSV", "ResourceStrings", "ASCII, Comma-Separated");
        case 3: return Tr("ASCIIPRINT", "ResourceStrings", "ASCII, Printable");
        default: return std::string();
        }
    }
    switch (format) {
    case 1: return Tr("ASCIINOTABLE", "ResourceStrings", "ASCII Table Data, No Header");
    case 2: return Tr("TQACI1_STR", "ResourceStrings", "ASCII Table Data, Short Header (TQACI1)");
    case 3: return Tr("TQACI5_STR", "ResourceStrings", "ASCII Table Data, Long Header (TQA5)");
    case 4: return Tr("TQB1_STR", "ResourceStrings", "Binary Table Data (TQB1)");
    case 5: return Tr("_ODXP", "ResourceStrings", "ODxP");
    case 6: return Tr("CUSTOMCSV_STR", "ResourceStrings", "Array Compatible CSV");
    case 7: return Tr("QELXML_STR", "ResourceStrings", "QELXML Data File");
    default: return std::string();
    }
}

TCollectResults::TCollectResults() {
    ViewerPath = [] { return TQelAppInfo::getCommonAppExe("Pembrix"); };
    FileExists = [](const std::string& path) {
        std::error_code ec;
        return !path.empty() && std::filesystem::is_regular_file(path, ec);
    };
    // The file is one argument of its own: no shell sees it.
    StartViewer = [](const std::string& viewer, const std::string& file) {
        const int pid = qel::platform::spawn_process(viewer, {file});
        if (pid <= 0) return -pid;
        qel::platform::reap_process_later(pid);
        return 0;
    };
    OpenWithDesktop = [](const std::string& file) { return qel::platform::open_with_desktop(file); };
    OpenerExitCode = [](int pid) {
        int code = 0;
        const int ended = qel::platform::poll_process_exit(pid, code);
        return ended == 0 ? -1 : code;
    };
}

TCollectResults::~TCollectResults() {
    if (FOpenerTimer && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(FOpenerTimer);
}

void TCollectResults::WatchOpener(int pid, const std::string& file, const std::string& viewer) {
    if (FOpenerTimer && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(FOpenerTimer);
    FOpenerTimer = 0;
    if (!qel::platform::has_main_loop()) return;
    FOpenerTimer = qel::platform::main_loop().schedule(100, [this, pid, file, viewer] {
        FOpenerTimer = 0;
        const int code = OpenerExitCode(pid);
        if (code < 0) {
            WatchOpener(pid, file, viewer);
            return;
        }
        if (code != 0 && ShowMessage) ShowMessage(ViewerMissingText(file, viewer));
    });
}

std::string TCollectResults::ViewerMissingText(const std::string& file, const std::string& viewer) {
    return Arg(Arg(Tr("STR_ViewerMissing", "SummaryForm",
                      "Unable to open the file %s. The data file viewer %s is not installed, and the desktop has "
                      "no program that opens this file."),
                   file),
               viewer);
}

std::string TCollectResults::CancelledText() const {
    return Cancelled ? Tr("STR_COLLECTABORT", "Collect", "Collection aborted.") : std::string();
}

void TCollectResults::AddFileInfo(const std::string& tableName, const std::string& fileName, std::int64_t fileMode,
                                  std::int64_t, std::int64_t fileFormat, bool classicLogger) {
    TResultRow row;
    row.table = tableName;
    row.path = fileName;
    if (fileMode == 1 || FileExists(fileName)) {
        row.file = fileName;
    } else {
        row.missing = true;
        row.file = (Cancelled ? Tr("STR_NotWrittenCancelled", "Collect", "Not written: the collection was cancelled.")
                              : Tr("NOFILE", "ResourceStrings", kNoFile)) +
                   " (" + fileName + ")";
    }
    row.mode = FileModeText(fileMode);
    row.format = FileFormatText(fileFormat, classicLogger);
    Rows.push_back(std::move(row));
}

bool TCollectResults::ViewEnabled(int row) const {
    if (row < 0 || row >= static_cast<int>(Rows.size())) return false;
    const TResultRow& r = Rows[std::size_t(row)];
    return !r.missing && r.file.find(Tr("NOFILE", "ResourceStrings", kNoFile)) == std::string::npos;
}

void TCollectResults::ColumnClick(int column) {
    ColumnToSort = column;
    auto key = [column](const TResultRow& r) {
        switch (column) {
            case 0:
                return text::fold(r.table);
            case 1:
                return text::fold(r.file);
            case 2:
                return text::fold(r.mode);
            default:
                return text::fold(r.format);
        }
    };
    const bool reverse = sameColumn;
    std::stable_sort(Rows.begin(), Rows.end(), [&](const TResultRow& a, const TResultRow& b) {
        return reverse ? key(b) < key(a) : key(a) < key(b);
    });
    sameColumn = column == lastColumn ? !sameColumn : false;
    lastColumn = column;
}

void TCollectResults::ViewFile() {
    const std::string viewer = ViewerPath();
    const std::string cannot = Tr("CANNOTOPENFILE", "SummaryForm", "Cannot open the data file. Unable to find the file: %s");
    // Without the viewer the desktop's own program for the file opens it;
    // the messages then name the viewer that is missing.
    const bool viewerFound = FileExists(viewer);
    const std::string viewerName = viewer.empty() ? std::string(kViewerName) : viewer;
    bool handled = false;
    for (const auto& row : Rows) {
        if (!row.selected) continue;
        handled = true;
        if (row.file.find(Tr("NOFILE", "ResourceStrings", kNoFile)) != std::string::npos) continue;
        if (!FileExists(row.path)) {
            ShowMessage(Arg(cannot, row.path));
            continue;
        }
        if (viewerFound) {
            if (int err = StartViewer(viewer, row.path))
                ShowMessage(Arg(Tr("OPENFILEFAILED", "SummaryForm", "Unable to open the file %s. "), row.path) +
                            Arg(Tr("ERRORCODE", "SummaryForm", "Error code: (%d)"), err));
        } else if (const int pid = OpenWithDesktop ? OpenWithDesktop(row.path) : -1; pid > 0) {
            WatchOpener(pid, row.path, viewerName);
        } else {
            ShowMessage(ViewerMissingText(row.path, viewerName));
        }
        break;
    }
    if (!handled) ShowMessage(Tr("SELECTFILE", "SummaryForm", "Please select the data file you wish to view."));
}

// ---- collect tab -----------------------------------------------------------------------

std::string WithFilterExtension(const std::string& file, int filterIndex) {
    static const char* const ext[] = {".dat", ".csv", ".txt", ".prn"};
    const auto slash = file.find_last_of("/\\");
    const std::string namePart = slash == std::string::npos ? file : file.substr(slash + 1);
    if (namePart.find('.') != std::string::npos || filterIndex < 0 || filterIndex > 3) return file;
    return file + ext[filterIndex];
}

TCollectTab::TCollectTab(iCollectView& view, TCollectAreaManager& manager, TDataCollector& collector)
    : View(view), CAManager(manager), DataCollector(collector) {
    CAManager.OnAreaReset = [this](void*, const std::string& l, const std::string& a, int code) { AreaReset(l, a, code); };
    CAManager.OnSettingsSet = [this](void*, const std::string& l, const std::string& a, int id, int code) {
        SettingsSetAck(l, a, id, code);
    };
    CAManager.OnSettingsReceived = [this](void*, const std::string& l, const std::string& a) { SettingsReceived(l, a); };
    CAManager.OnAreaDeleted = [this](void*, const std::string& l, const std::string& a, int) { AreaDeleted(l, a); };
    DataCollector.OnStationPolled = [this](void*, const std::string& s, std::uint32_t code) { StationPolled(s, code); };
    DataCollector.OnStationPollUpdate = [this](void*, const std::string& s, std::uint32_t e, std::uint32_t st) {
        StationPollUpdate(s, e, st);
    };
    initializeStrings();
}

TCollectTab::~TCollectTab() {
    CAManager.OnAreaReset = nullptr;
    CAManager.OnSettingsSet = nullptr;
    CAManager.OnSettingsReceived = nullptr;
    CAManager.OnAreaDeleted = nullptr;
    DataCollector.OnStationPolled = nullptr;
    DataCollector.OnStationPollUpdate = nullptr;
}

void TCollectTab::Initialize(const std::string& loggerName, TOvsDevType loggerType, const std::string& workDir) {
    if (loggerName == CurrLgr) return;
    CollectRetries = 0;
    CurrLgr = loggerName;
    LoggerType = loggerType;
    const bool array = ArrayBased();
    const TFSAreaSet fs = TOrvaneDevice::getFSAreas(loggerType);
    ShowFS1 = array && fs.test(0);
    ShowFS2 = array && fs.test(1);
    WorkDir = workDir;
    LoadIni();
    if (array)
        RefreshFSGroups();
    else
        RefreshTableList();
    View.ControlsChanged();
}

void TCollectTab::finalize() {
    SaveIniFile();
    CurrLgr.clear();
    // The page no longer shows the logger it left: no tables, no areas.
    LoggerType = TOvsDevType(0);
    Rows.clear();
    Selected = -1;
    ShowFS1 = ShowFS2 = false;
    cbFS1 = cbFS2 = false;
    EditFS1.clear();
    EditFS2.clear();
    View.CloseResults();
    View.TableListChanged();
    View.ControlsChanged();
}

void TCollectTab::LoadIni() {
    rbAllData = LoggerIni && LoggerIni->ReadBool("DataCollection", "AllData", false);
    for (int i = 0; i < 2; ++i)
        ColWidths[i] = LoggerIni ? LoggerIni->ReadInteger("DataCollection", "colWidths" + std::to_string(i), 200) : 200;
}

void TCollectTab::SaveIniFile() {
    if (!LoggerIni) return;
    LoggerIni->WriteBool("DataCollection", "AllData", rbAllData);
    for (int i = 0; i < 2; ++i) LoggerIni->WriteInteger("DataCollection", "colWidths" + std::to_string(i), ColWidths[i]);
    LoggerIni->UpdateFile();
}

void TCollectTab::RefreshTableList() {
    const std::string selected = Selected >= 0 && Selected < int(Rows.size()) ? Rows[std::size_t(Selected)].table : "";
    Rows.clear();
    Selected = -1;
    for (const auto& area : text::split_lines(CAManager.GetCollectAreas(CurrLgr), text::EmptyLines::Skip)) {
        if (CollectHidden(CAManager.ViewPersistence(CurrLgr, area))) continue;
        Rows.push_back({area, CAManager.GetExtendedDataFileOutputName(CurrLgr, area),
                        CAManager.GetScheduleEnabled(CurrLgr, area)});
    }
    SortBy(0);
    for (std::size_t i = 0; i < Rows.size(); ++i)
        if (!selected.empty() && Rows[i].table == selected) Selected = int(i);
    View.TableListChanged();
}

void TCollectTab::SortBy(int column) {
    std::string selected = Selected >= 0 && Selected < int(Rows.size()) ? Rows[std::size_t(Selected)].table : "";
    std::stable_sort(Rows.begin(), Rows.end(), [column](const TCollectRow& a, const TCollectRow& b) {
        return column == 0 ? text::less(a.table, b.table) : text::less(a.file, b.file);
    });
    for (std::size_t i = 0; i < Rows.size(); ++i)
        if (!selected.empty() && Rows[i].table == selected) Selected = int(i);
}

void TCollectTab::RefreshFSGroups() {
    cbFS1 = ShowFS1 && CAManager.GetScheduleEnabled(CurrLgr, kFS1);
    cbFS2 = ShowFS2 && CAManager.GetScheduleEnabled(CurrLgr, kFS2);
    if (ShowFS1) EditFS1 = CAManager.GetExtendedDataFileOutputName(CurrLgr, kFS1);
    if (ShowFS2) EditFS2 = CAManager.GetExtendedDataFileOutputName(CurrLgr, kFS2);
}

void TCollectTab::PageShown(int index) {
    FPageIndex = index;
    BtnCollectEnabled = index == 2;
    View.CloseResults();
    View.ControlsChanged();
}

void TCollectTab::FormShow() {
    if (FCollectingData) {
        CollectEvent(1);
        ValuesCollected = 0;
    } else {
        CollectEvent(2);
    }
    View.ControlsChanged();
}

void TCollectTab::initializeStrings() {
    ColumnCaptions[0] = Tr("STR_Table", "Collect", "Table");
    ColumnCaptions[1] = Tr("STR_FileName", "Collect", "File Name");
}

void TCollectTab::TextsChanged() {
    initializeStrings();
    View.TextsChanged();
}

std::string TCollectTab::SelectOutputTitle(const std::string& name) const {
    return Arg(Tr("STR_SelectOutputFileFor", "Collect", "Select an Output File for %s"), name);
}

bool TCollectTab::CanChangeFile() {
    if (Selected >= 0 && Selected < int(Rows.size())) return true;
    View.ShowMessage(Tr("STR_SELECTTABLE", "Collect", "You must first highlight a table."));
    return false;
}

void TCollectTab::ChangeFile(const std::string& file) {
    if (Selected < 0 || Selected >= int(Rows.size())) return;
    Rows[std::size_t(Selected)].file = file;
    View.TableListChanged();
}

void TCollectTab::BrowseFS(int area, const std::string& file) {
    CAManager.SetDataFileOutputName(CurrLgr, area == 1 ? kFS1 : kFS2, file);
    (area == 1 ? EditFS1 : EditFS2) = file;
    View.ControlsChanged();
}

void TCollectTab::CollectEvent(int code) {
    if (OnCollectEvent) OnCollectEvent(CurrLgr, code);
}

void TCollectTab::BtnCollectClick() {
    // Without a logger (the link ended under the page) there is nothing to
    // collect from: a poll would never be answered.
    if (CurrLgr.empty() || FCollectingData) return;
    View.CloseResults();
    auto done = [this] {
        if (LoggerIni) {
            LoggerIni->WriteBool("DataCollection", "DataCollected", true);
            LoggerIni->UpdateFile();
        }
    };
    const bool array = ArrayBased();
    if (array) {
        if (!(ShowFS1 && cbFS1) && !(ShowFS2 && cbFS2)) {
            View.ShowMessage(Tr("STR_SelectFSArea", "Collect", "Select a final storage area."));
            return done();
        }
    } else if (Rows.empty()) {
        View.ShowMessage(Tr("STR_NOTABLES", "Collect", "There are no tables to collect from."));
        return done();
    } else if (std::none_of(Rows.begin(), Rows.end(), [](const TCollectRow& r) { return r.checked; })) {
        View.ShowMessage(Tr("STR_CHECKTABLE", "Collect", "Place a check next to the tables you wish to collect from."));
        return done();
    }
    if (rbAllData &&
        !View.Confirm(Tr("STR_DataFilesOverwritten", "Main",
                         "Existing Data Files will be overwritten.\r\nContinue and overwrite data files?")))
        return done();
    StartCollecting();
    View.ShowActivity(Tr("STR_Collecting", "Main", "Collecting Data"),
                      Tr("STR_CollectingTables", "Main", "Collected Data for the Selected Tables"));
    done();
}

void TCollectTab::StartCollecting() {
    CollectRetries = 0;
    FCollectingData = true;
    FAllDataRun = rbAllData;
    FSettingsStepStarted = false;
    FStoppedPollPending = false;
    SettingsSet = SettingsToSet = 0;
    CollectEvent(1);
    ValuesCollected = 0;
    View.ControlsChanged();
    if (!TOrvaneDevice::IsTableBased(LoggerType)) {
        // The output names of the checked areas: counted with the settings
        // step, so that their acknowledgements cannot start the poll early.
        if (ShowFS1 && cbFS1 && CAManager.SetDataFileOutputName(CurrLgr, kFS1, EditFS1)) ++SettingsToSet;
        if (ShowFS2 && cbFS2 && CAManager.SetDataFileOutputName(CurrLgr, kFS2, EditFS2)) ++SettingsToSet;
    }
    if (FAllDataRun)
        ResetStep();
    else
        SettingsStep();
}

void TCollectTab::ResetStep() {
    AreasReset = AreasToReset = 0;
    std::vector<std::string> areas;
    if (ArrayBased()) {
        if (ShowFS1 && cbFS1) areas.emplace_back(kFS1);
        if (ShowFS2 && cbFS2) areas.emplace_back(kFS2);
    } else {
        for (const auto& r : Rows)
            if (r.checked) areas.push_back(r.table);
    }
    for (const auto& a : areas)
        if (CAManager.ResetCollectArea(CurrLgr, a)) ++AreasToReset;
    if (AreasToReset == 0) SettingsStep();
}

void TCollectTab::SettingsStep() {
    if (TOrvaneDevice::IsTableBased(LoggerType))
        TableSettingsStep();
    else
        FSSettingsStep();
    FSettingsStepStarted = true;
    if (SettingsSet >= SettingsToSet) Poll();
}

void TCollectTab::TableSettingsStep() {
    for (const auto& r : Rows) {
        const std::string& a = r.table;
        if (r.checked) {
            SettingsToSet += CAManager.SetDataFileOutputName(CurrLgr, a, r.file);
            SettingsToSet += CAManager.SetDataFileOutputFormat(CurrLgr, a, 1);
            SettingsToSet += CAManager.SetDataFileTqaHeaderFormat(CurrLgr, a, 3);
            SettingsToSet += CAManager.SetDataFileOption(CurrLgr, a, FAllDataRun ? 3 : 2);
            SettingsToSet += CAManager.SetScheduleEnabled(CurrLgr, a, true);
        } else {
            SettingsToSet += CAManager.SetScheduleEnabled(CurrLgr, a, false);
        }
    }
}

void TCollectTab::FSSettingsStep() {
    SettingsToSet += CAManager.SetScheduleEnabled(CurrLgr, "ports_and_flags", false);
    auto area = [this](const char* name, bool checked) {
        if (checked) {
            SettingsToSet += CAManager.SetScheduleEnabled(CurrLgr, name, true);
            SettingsToSet += CAManager.SetFsOutputFormat(CurrLgr, name, 2);
            SettingsToSet += CAManager.SetFsCollectMode(CurrLgr, name, 1);
            SettingsToSet += CAManager.SetFsCollectAllOnFirstPoll(CurrLgr, name, true);
            SettingsToSet += CAManager.SetDataFileOption(CurrLgr, name, FAllDataRun ? 3 : 2);
        } else {
            SettingsToSet += CAManager.SetScheduleEnabled(CurrLgr, name, false);
        }
    };
    area(kFS1, ShowFS1 && cbFS1);
    area(kFS2, ShowFS2 && cbFS2);
}

void TCollectTab::Poll() { DataCollector.PollStation(CurrLgr, true); }

void TCollectTab::AreaReset(const std::string& logger, const std::string&, int code) {
    if (!FCollectingData || !SameName(logger, CurrLgr)) return;
    if (code == 1) {
        if (++AreasReset == AreasToReset) SettingsStep();
        return;
    }
    View.ShowMessage(Tr("STR_COLLECTAREARESETERROR", "Collect", "Unable to reset Collect Area"));
    CancelCollection();
}

void TCollectTab::SettingsSetAck(const std::string& logger, const std::string&, int, int code) {
    if (!FCollectingData || !SameName(logger, CurrLgr)) return;
    if (code == 1) {
        ++SettingsSet;
        if (FSettingsStepStarted && SettingsSet == SettingsToSet) Poll();
        return;
    }
    View.ShowMessage(Arg(Tr("STR_COLLECTAREASETTINGERROR", "Collect",
                            "Error in Setting a CollectArea Setting. Error Code: %d"),
                         code) +
                     "\r\n" + Tr("STR_COLLECTABORT", "Collect", "Collection aborted."));
    CancelCollection();
}

void TCollectTab::SettingsReceived(const std::string& logger, const std::string& area) {
    if (FCollectingData || CurrLgr.empty() || !SameName(logger, CurrLgr) || ArrayBased()) return;
    const auto p = CAManager.ViewPersistence(CurrLgr, area);
    if (p != 3 && p != 4) RefreshTableList();
}

void TCollectTab::AreaDeleted(const std::string& logger, const std::string& area) {
    if (CurrLgr.empty() || !SameName(logger, CurrLgr) || ArrayBased()) return;
    const auto p = CAManager.ViewPersistence(CurrLgr, area);
    if (p != 3 && p != 4) RefreshTableList();
}

void TCollectTab::StationPollUpdate(const std::string& station, std::uint32_t expected, std::uint32_t stored) {
    if (!FCollectingData) {
        if (FStoppedPollPending && SameName(station, CurrLgr)) FStoppedValues = stored;
        return;
    }
    View.ActivityProgress(stored, expected, Tr("STR_Collected", "Collect", "values collected"));
    if (stored != 0 && View.RetryNoticeShowing()) {
        CollectRetries = 0;
        View.CloseRetryNotice();
    }
    ValuesCollected = stored;
}

void TCollectTab::StationPolled(const std::string& station, std::uint32_t code) {
    if (View.RetryNoticeShowing()) View.CloseRetryNotice();
    if (!FCollectingData) {
        // The stopped poll of a cancelled collection had ended before the
        // stop reached it: its files were written after all.
        if (FStoppedPollPending && SameName(station, CurrLgr)) {
            FStoppedPollPending = false;
            if (code == 1) {
                ValuesCollected = FStoppedValues;
                ShowTheResults();
            }
        }
        return;
    }
    const std::string error = Arg(Tr("STR_COLLECTERROR", "Collect", "Error collecting data from %s."), CurrLgr);
    switch (code) {
    case 1:
        CollectRetries = 0;
        EndCollection();
        ShowTheResults();
        break;
    case 4: Retry(); break;
    case 6:
    case 10:
        EndCollection();
        CollectEvent(4);
        if (!UpdatingTableDefs)
            View.ShowMessage(error + "\r\n" +
                             Tr("STR_NoProgram", "Collect", "There is no running program in the datalogger."));
        break;
    case 7: EndCollection(); break;
    case 9:
        View.ShowMessage(Tr("STR_FileIOError", "Collect", "Error writing to one or more files."));
        EndCollection();
        break;
    case 2:
    case 3:
    case 5:
    case 8:
        View.ShowMessage(Arg(Tr("STR_COLLECTERROR", "Collect", "Error collecting data from %s."), station));
        EndCollection();
        break;
    default:
        EndCollection();
        CollectEvent(5);
        break;
    }
}

void TCollectTab::Retry() {
    if (CollectRetries >= kMaxRetries) {
        EndCollection();
        CollectEvent(3);
        return;
    }
    ++CollectRetries;
    View.EnableMainWindow(false);
    View.ShowRetryNotice(Arg(Tr("STR_COLLECTERROR", "Collect", "Error collecting data from %s."), CurrLgr) + "\r\n" +
                         Tr("STR_CollectionRetried", "Collect", "Collection will be retried.") + "\r\n" +
                         Arg(Arg(Tr("STR_Retry", "Collect", "Retry %d of %d..."), CollectRetries), kMaxRetries));
    Poll();
}

void TCollectTab::RetryCancel() {
    AbortDataCollection();
    View.CloseRetryNotice();
    View.EnableMainWindow(true);
    CollectEvent(3);
}

void TCollectTab::AbortDataCollection() {
    if (!FCollectingData) return;
    FStoppedPollPending = DataCollector.StopStationPoll(CurrLgr);
    FStoppedValues = ValuesCollected;  // counted should its files turn out written
    EndCollection();
    ShowTheResults(true);
}

void TCollectTab::EndCollection() {
    FCollectingData = false;
    if (ArrayBased()) {
        if (ShowFS1) CAManager.SetDataFileOption(CurrLgr, kFS1, 1);
        if (ShowFS2) CAManager.SetDataFileOption(CurrLgr, kFS2, 1);
    }
    View.CloseActivity();
    // The files the server named while the collection ran.
    if (!ArrayBased()) RefreshTableList();
    View.ControlsChanged();
    CollectEvent(2);
}

void TCollectTab::ShowTheResults(bool cancelled) {
    Results.Clear();
    Results.Cancelled = cancelled;
    // The values a stopped poll had brought reached no file.
    Results.NumValues = cancelled ? 0 : ValuesCollected;
    const bool array = ArrayBased();
    for (const auto& area : text::split_lines(CAManager.GetCollectAreas(CurrLgr), text::EmptyLines::Skip)) {
        if (!CAManager.GetScheduleEnabled(CurrLgr, area)) continue;
        std::string file = CAManager.GetLastDataFileOutputName(CurrLgr, area);
        if (file.empty()) file = CAManager.GetExtendedDataFileOutputName(CurrLgr, area);
        Results.AddFileInfo(area, file, CAManager.GetDataFileOption(CurrLgr, area),
                            CAManager.GetDataFileTqaHeaderFormat(CurrLgr, area),
                            array ? CAManager.GetFsOutputFormat(CurrLgr, area) : CAManager.GetTableFileFormat(CurrLgr, area),
                            array);
    }
    ValuesCollected = 0;
    View.ShowResults();
}

}  // namespace quorvel
