#include "quorvel/collect/FileControlModel.h"

#include "quorvel/client/DeviceSupport.h"
#include "quorvel/client/QelLocale.h"
#include "quorvel/collect/DataTables.h"
#include "quorvel/collect/TableFill.h"

#include "qel/platform/mainloop.h"

#include <algorithm>
#include <iterator>

namespace quorvel {

namespace {

// The free-space fields of the status table, by device row ("CPU" takes the first it finds).
const char* const kFcmFreeFields[] = {"CardBytesFree", "CardABytesFree", "CardBBytesFree", "CPUDriveFree",
                                      "USRDriveFree",  "ProgMemFree",    "DLDBytesFree"};

std::uint64_t FcmBytes(const TQelVariant& v) {
    return std::visit(
        [](const auto& x) -> std::uint64_t {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
                return x > 0 ? static_cast<std::uint64_t>(x) : 0;
            return 0;
        },
        v);
}

// A variable's value as text.
std::string FcmValueText(const TQelVariant& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::string>)
                return x;
            else if constexpr (std::is_same_v<T, bool>)
                return x ? "True" : "False";
            else if constexpr (std::is_arithmetic_v<T>)
                return GeneralFloat(static_cast<double>(x));
            else
                return std::string();
        },
        v);
}

}  // namespace

TFileControlModel::TFileControlModel(iFileControlView& view) : FView(view) {
    caManager.SetMonitorSettings(false);

    // Free space of loggers without full file information: a clone of their
    // status area, advised.
    caManager.OnAreaCloned = [this](void*, const std::string& logger, const std::string& area, const std::string& clone,
                                    int code) {
        if (code != 1 || !SameName(logger, currStation) || !SameName(area, "status")) return;
        clonedStatus = clone;
        caManager.SetScheduleEnabled(currStation, clone, false);
        caManager.SetCacheData(currStation, clone, true);
        caManager.SetDataFileOption(currStation, clone, 1);
        caManager.ResetCollectArea(currStation, clone);
        caManager.SetTableCollectAllOnFirstPoll(currStation, clone, false);
        caManager.SetTableRecordsToCollectOnFirstPoll(currStation, clone, 1);
        caManager.SetTableCollectMode(currStation, clone, 1);
    };
    caManager.OnAreaDeleted = [this](void*, const std::string&, const std::string& area, int) {
        if (!clonedStatus.empty() && SameName(area, clonedStatus)) clonedStatus.clear();
    };
    DataCollector.OnTableDefinitions = [this](void*, const std::string& station, const std::string& table,
                                              std::uint32_t) {
        if (!SameName(station, currStation)) return;
        if (!clonedStatus.empty() && SameName(table, clonedStatus)) {
            collecting = DataCollector.StartDataAdvise(currStation, clonedStatus);
            if (collecting) DataCollector.PollTable(currStation, clonedStatus, false);
        }
        if (SameName(table, "Status") && osVerStr.empty())
            DataCollector.GetVariable(currStation, "Status", "OSVersion", 1);
        // The status table's fields are known now: the clone can be made.
        if (SameName(table, "Status") && clonedStatus.empty() && !FullFileInfo() && !FDevices.empty()) StatusPath();
    };
    DataCollector.OnData = [this](void*, const std::string& station, const std::string& table, std::uint32_t n) {
        if (SameName(station, currStation) && SameName(table, clonedStatus)) StatusData(table, n);
    };
    auto adviseEnded = [this](void*, const std::string&, const std::string&, std::uint32_t) { collecting = false; };
    DataCollector.OnDataAdviseStopped = adviseEnded;
    DataCollector.OnDataAdviseFailed = adviseEnded;
    DataCollector.OnVariableGotten = [this](void*, std::uint32_t code, const std::string&, const std::string&,
                                            const std::string& field, const std::string&,
                                            const std::vector<TQelVariant>& values) {
        if (code != 1) return;
        std::string text;
        for (auto& v : values) {
            const std::string part = FcmValueText(v);
            if (part == std::string(1, '\0')) break;
            text += part;
        }
        if (SameName(field, "OSVersion")) {
            osVerStr = FcText("OSVERERSION", "OS Version: ") + text;
            if (Ops) Ops->osVerStr = osVerStr;
        } else if (SameName(field, "CompileResults"))
            CompileResultsChanged(text);
    };
    // Compile results and table definitions after a program change.
    StationTools.OnMapChanged = [this](void*, std::int32_t) {
        if (!monitoring && !currStation.empty()) monitoring = StationTools.StartMonitoringSettings(currStation);
    };
    StationTools.OnProgSettingsChanged = [this](void*, const std::string& logger) {
        if (SameName(logger, currStation)) CompileResultsChanged(StationTools.GetCompileResults(currStation));
    };
    StationTools.OnTablesUpdated = [this](void*, const std::string& station, std::int32_t) {
        if (!SameName(station, currStation)) return;
        FView.CloseActivity();
        FView.Hourglass(false);
        if (Ops) Ops->OnTablesUpdated();
        if (OnProgramCompiled) OnProgramCompiled();
    };
    // The network lock held while the logger's program changes.
    ServerSettings.OnNetworkLocked = [this](void*) { hasLock = true; };
    ServerSettings.OnNetworkLockFailed = [this](void*, int, const std::string&, const std::string&) {
        hasLock = false;
    };
    ServerSettings.OnNetworkUnLocked = [this](void*, std::uint32_t) { hasLock = false; };
    ServerSettings.OnError = [this](void*, std::uint32_t, std::uint32_t code, const std::string& text) {
        if (OnError) OnError(code, text);
    };
    FileManager.OnSessionClosed = [this](void*, std::int32_t, const std::string&) { SessionClosed(); };
    FileManager.OnFilesUpdated = [this](void*, const std::string& s, std::uint32_t code) { FilesUpdated(s, code); };
    FileManager.OnFileSent = [this](void*, const std::string& s, std::uint32_t code) {
        if (SameName(s, currStation) && Ops) Ops->OnFileSent(code);
    };
    FileManager.OnSendingFile = [this](void*, const std::string& s, std::uint32_t code, std::uint32_t n) {
        if (SameName(s, currStation) && Ops) Ops->OnSendingFile(code, n);
    };
    FileManager.OnFileReceived = [this](void*, const std::string& s, std::uint32_t code, std::uint32_t n) {
        if (SameName(s, currStation) && Ops) Ops->OnFileReceived(code, n);
    };
    FileManager.OnFileDeleted = [this](void*, const std::string& s, const std::string&, std::uint32_t code) {
        if (SameName(s, currStation) && Ops) Ops->OnFileDeleted(code);
    };
    FileManager.OnAttributesChanged = [this](void*, const std::string& s, const std::string&, std::uint32_t code) {
        if (SameName(s, currStation) && Ops) Ops->OnAttributesChanged(code);
    };
    FileManager.OnDiscFormated = [this](void*, const std::string&, std::uint32_t code) {
        if (Ops) Ops->OnDiscFormated(code);
    };
    FileManager.OnProgramStopped = [this](void*, std::uint32_t code) {
        if (Ops) Ops->OnProgramStopped(code);
    };
    FileManager.OnMapChanged = [this](void*) {
        if (FView.WindowShown()) RefreshFileList();
    };
    FileManager.OnError = [this](void*, std::int32_t, const std::string& text) { FView.Say(text); };
}

TFileControlModel::~TFileControlModel() = default;

void TFileControlModel::SetServerConnection(TServerConnection* connection) {
    FileManager.SetServerConnection(connection);
    DataCollector.SetServerConnection(connection);
    caManager.SetServerConnection(connection);
    StationTools.SetServerConnection(connection);
    ServerSettings.SetServerConnection(connection);
}

bool TFileControlModel::EditableType(std::int32_t type) {
    static const std::int32_t kObjTypes[] = {44, 52, 54, 63, 64, 66, 67};
    return std::find(std::begin(kObjTypes), std::end(kObjTypes), type) != std::end(kObjTypes);
}

bool TFileControlModel::FullFileInfo() const {
    return TOrvaneDevice::hasFullFileInfo(TOrvaneDevice::IntToDevType(currType));
}

bool TFileControlModel::Open(const std::string& station, std::int32_t type, bool enabled) {
    const TOvsDevType devType = TOrvaneDevice::IntToDevType(type);
    if (TOrvaneDevice::IsArrayBased(devType) || TOrvaneDevice::IsBlp1Logger(devType)) return false;
    // The operations keep their state (queues, a run option waiting for the
    // next listing) while the window is opened again for the same logger.
    const bool sameLogger = Ops && SameName(station, currStation) && type == currType;
    currStation = station;
    currType = type;
    hasAccess = enabled;
    if (!sameLogger) {
        const std::string workDir = Ops ? Ops->WorkDir : std::string();
        Port = std::make_unique<TFileManagerPort>(FileManager, station);
        Ops = std::make_unique<TFileControlOps>(*Port, MakeUi(), type, TOrvaneDevice::hasFullFileInfo(devType));
        Ops->WorkDir = workDir;
    }
    osVerStr.clear();
    return true;
}

void TFileControlModel::RefreshFileList() {
    if (FileManager.UpdateFilesList(currStation)) {
        FView.SetStatusText(1, FcText("REFRESHINGINFO", "Refreshing the file information"));
        FView.Hourglass(true);
    }
}

void TFileControlModel::RefreshWithCompileResults() {
    RefreshFileList();
    DataCollector.GetVariable(currStation, "Status", "CompileResults", 1);
}

void TFileControlModel::SelectDevice(const std::string& device) {
    if (device == currDevice && Ops && Ops->currDevice == device) return;
    currDevice = device;
    if (Ops) Ops->currDevice = currDevice;
    BuildFileList();
}

void TFileControlModel::DropOnDevice(const std::string& device) {
    if (!Ops || !FullFileInfo()) return;
    Ops->MoveToDevice(device);
    if (Ops->currDevice == currDevice) return;
    currDevice = Ops->currDevice;
    BuildFileList();
}

void TFileControlModel::Closing() {
    if (Ops) Ops->filesToSend.clear(), Ops->filesToRetrieve.clear(), Ops->filesToDelete.clear();
    if (!clonedStatus.empty() && !currStation.empty()) DataCollector.StopDataAdvise(currStation, clonedStatus);
    if (monitoring) StationTools.StopMonitoringSettings(currStation);
}

void TFileControlModel::ReleaseLock() {
    if (!hasLock) return;
    ServerSettings.UnLockNetwork();
    hasLock = false;
}

void TFileControlModel::SessionClosed() {
    FView.Hourglass(false);
    if (OnChangingRunOptions) OnChangingRunOptions(false);
    FView.SetStatusText(1, "");
    ReleaseLock();
    FView.CloseWindow();
}

std::int64_t TFileControlModel::NowMs() {
    // The loop's tick wraps at 2^32 ms: the elapsed time is summed from it.
    if (!qel::platform::has_main_loop()) return FElapsedMs;
    const std::uint32_t tick = qel::platform::main_loop().tick_ms();
    if (FTickSeen) FElapsedMs += static_cast<std::uint32_t>(tick - FLastTick);
    FLastTick = tick;
    FTickSeen = true;
    return FElapsedMs;
}

TFileControlUi TFileControlModel::MakeUi() {
    TFileControlUi ui = FView.OperationUi();
    // One lock at a time: asked for unless this window holds it already.
    ui.LockNetwork = [this] {
        if (hasLock) return;
        ServerSettings.LockNetwork();
        hasLock = true;
    };
    ui.UpdateTableDefs = [this] { StationTools.UpdateTableDefs(currStation, 1); };
    ui.ProgramChanging = [this] {
        if (OnProgramChanging) OnProgramChanging();
    };
    ui.SetChangingRunOptions = [this](bool on) {
        if (OnChangingRunOptions) OnChangingRunOptions(on);
    };
    ui.NowMs = [this] { return NowMs(); };
    return ui;
}

void TFileControlModel::FilesUpdated(const std::string& station, std::uint32_t outcome) {
    if (!SameName(station, currStation)) return;
    FView.Hourglass(false);
    FView.SetStatusText(1, "");
    ReleaseLock();
    if (Ops && Ops->OnFilesUpdated(outcome)) return;
    static const std::pair<const char*, const char*> reasons[] = {
        {"COMM_DISABLED", "Communications are disabled"},
        {"COMMLINKFAILED", "The communication link with the station failed"},
        {"BADSECURITY", "The security code was not recognized by the station."},
        {"BADTRANSNUM", "The transaction number used was not valid."}};
    if (outcome == 1) {
        BuildDeviceList();
        if (Ops) Ops->ApplyPendingRunOption();
    } else if (outcome >= 2 && outcome <= 5) {
        const auto& [key, text] = reasons[outcome - 2];
        FView.Say(FcText("NOFILESYS", "Unable to read the file system.") + " " + FcText(key, text));
    }
}

void TFileControlModel::BuildDeviceList() {
    const int selected = FView.SelectedDeviceRow();
    std::vector<std::string> devices;
    if (const auto* s = FileManager.FindStation(currStation)) devices = s->Devices;
    if (std::find(devices.begin(), devices.end(), "CPU") == devices.end()) devices.push_back("CPU");
    std::sort(devices.begin(), devices.end());
    const bool full = FullFileInfo();
    FDevices.clear();
    for (const std::string& device : devices) {
        TFcDeviceRow row{device, {}};
        if (full) {
            std::int64_t free = FileManager.GetLongFileSize(currStation, device);
            if (free == 0) free = FileManager.GetFileSize(currStation, device, "");
            row.BytesFree = FcSizeText(static_cast<std::uint64_t>(free));
        }
        FDevices.push_back(std::move(row));
    }
    FView.ShowDevices(FDevices);
    if (!full) StatusPath();
    if (selected >= 0 && std::size_t(selected) < FDevices.size()) {
        currDevice = FDevices[std::size_t(selected)].Device;
        if (Ops) Ops->currDevice = currDevice;
    }
    BuildFileList();
}

void TFileControlModel::BuildFileList() {
    std::vector<TFcFileRow> rows;
    if (const auto* s = FileManager.FindStation(currStation)) {
        for (auto& f : s->Files) {
            if (f->Name.empty() || !SameName(f->Device, currDevice)) continue;
            TFcFileRow row;
            row.Name = f->Name;
            row.RunOptions = " ";
            if (f->RunNow || f->Paused)
                row.RunOptions = f->RunOnStart
                                     ? (f->Paused ? FcText("RUNALWAYSSTOPPED_STR", "stopped, power up")
                                                  : FcText("RUNALWAYS_STR", "running, power up"))
                                     : (f->Paused ? FcText("STOPPED_STR", "stopped") : FcText("RUNNOW_STR", "running"));
            else if (f->RunOnStart)
                row.RunOptions = FcText("RUNONPOWERUP_STR", "power up");
            row.Size = FcFileSizeCell(f->FileSize);
            row.Modified = f->LastUpdate;
            row.Attributes = f->Read_Only ? FcText("READ_ONLY", "R") : FcText("READ_WRITE", "RW");
            row.Running = f->RunNow || f->Paused;
            rows.push_back(std::move(row));
        }
    }
    FView.ShowFiles(rows);
    std::string count = FcText("NUMFILES", "%d files");
    if (const auto at = count.find("%d"); at != std::string::npos) count.replace(at, 2, std::to_string(rows.size()));
    FView.SetStatusText(0, count);
    BuildSummary();
}

void TFileControlModel::BuildSummary() {
    std::vector<TFcSummaryLine> lines;
    if (currType != 64) {
        const std::string none = FcText("NOPROGRAM", "No Program");
        const std::string running = FileManager.RunningProgram.empty() ? none : FileManager.RunningProgram;
        const std::string powerup = FileManager.PowerupProgram.empty() ? none : FileManager.PowerupProgram;
        bool paused = false;
        if (const auto* s = FileManager.FindStation(currStation))
            for (auto& f : s->Files) paused = paused || (f->Paused && f->Name == FileManager.RunningProgram);
        const std::string stopped = FcText("STOPPED_STR", "stopped");
        const std::string state = running == none ? none : paused ? stopped : FcText("RUNNOW_STR", "running");
        lines.push_back({FcText("RUNNING_PROG", "Running Program: "), running, running == none});
        lines.push_back({FcText("POWERUP_PROG", "Run On Power Up Program: "), powerup, powerup == none});
        lines.push_back({FcText("PROG_STATE", "Program State: "), state, state == none || state == stopped});
        lines.push_back({"===============", "", false});
        if (Ops) {
            if (running == none) Ops->compResults = none;
            lines.push_back({"", Ops->compResults, false});
        }
    }
    FView.ShowSummary(lines);
}

void TFileControlModel::StatusPath() {
    if (collecting) {
        DataCollector.PollTable(currStation, clonedStatus, false);
        return;
    }
    if (!clonedStatus.empty()) return;
    const std::vector<std::string> known = CollectorLines(DataCollector.GetFields(currStation, "status"));
    std::string fields;
    for (const char* field : kFcmFreeFields)
        if (std::any_of(known.begin(), known.end(), [&](const std::string& k) { return SameName(k, field); }))
            fields += std::string(field) + "\n";
    if (caManager.CloneCollectArea(currStation, "Status", "FC_Status", fields, 3, 0, 0, 0)) clonedStatus = "FC_Status";
}

void TFileControlModel::StatusData(const std::string& table, std::uint32_t numRecs) {
    const std::uint32_t last = numRecs > 0 ? numRecs - 1 : 0;
    auto has = [&](const char* field) { return DataCollector.GetField(currStation, table, field) != nullptr; };
    auto fill = [&](const std::string& device, const char* field) {
        if (!has(field)) return;
        const auto row =
            std::find_if(FDevices.begin(), FDevices.end(), [&](const TFcDeviceRow& r) { return r.Device == device; });
        if (row == FDevices.end()) return;
        row->BytesFree = FcSizeText(FcmBytes(DataCollector.GetDataValue(currStation, table, last, field)));
        FView.ShowFreeSpace(std::size_t(row - FDevices.begin()), row->BytesFree);
    };
    fill("CRD", "CardBytesFree");
    fill("P4A", "CardABytesFree");
    fill("P4B", "CardBBytesFree");
    fill("USR", "USRDriveFree");
    for (const char* cpu : {"CPUDriveFree", "DLDBytesFree", "ProgMemFree"})
        if (has(cpu)) {
            fill("CPU", cpu);
            break;
        }
    DataCollector.ContinueDataAdvise(currStation, table);
}

void TFileControlModel::CompileResultsChanged(const std::string& text) {
    if (!Ops || SameName(text, Ops->compResults)) return;
    Ops->compResults = text;
    BuildSummary();
    std::string trimmed = text;
    trimmed.erase(0, trimmed.find_first_not_of(" \t\r\n"));
    trimmed.erase(trimmed.find_last_not_of(" \t\r\n") + 1);
    if (Ops->ShowCompileResults && trimmed != "No Program") {
        Ops->ShowCompileResults = false;
        FView.Say(FcText("COMPILERESULTS", "Compile Results: ") + text + "\n" + osVerStr);
    }
}

}  // namespace quorvel
