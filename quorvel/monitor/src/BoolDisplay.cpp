#include "quorvel/monitor/BoolDisplay.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/monitor/MonitorController.h"  // MonitorLines

#include "quorvel/client/StringLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace quorvel {

namespace {

constexpr const char* kBoolDispSection = "BoolDisplay";
constexpr const char* kBoolDispGroup = "BoolDisplayForm";

std::string BoolDispJoin(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += n + "\n";
    return out;
}

}  // namespace

bool BoolDisplayValue(const TQelVariant& v) {
    return std::visit(
        [](const auto& x) -> bool {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return false;
            } else if constexpr (std::is_same_v<T, bool>) {
                return x;
            } else if constexpr (std::is_same_v<T, std::string>) {
                const char* begin = x.c_str();
                char* end = nullptr;
                const double d = std::strtod(begin, &end);
                if (end == begin || *end != '\0' || !std::isfinite(d)) return false;
                return d != 0;
            } else if constexpr (std::is_same_v<T, double>) {
                return std::isfinite(x) && x != 0;
            } else {
                return x != 0;
            }
        },
        v);
}

void TBoolTable::AddField(const std::string& name) {
    if (std::none_of(Fields.begin(), Fields.end(), [&](const std::string& f) { return text::same(f, name); }))
        Fields.push_back(name);
}

TBoolDisplayModel::TBoolDisplayModel() {
    FastData.MaxRecs = 1;
    FastData.OrderOpt = FastData::TOrderOpt::RealTime;
    FastData.StartOpt = FastData::TStartOpt::AtNewest;
    CaManager.SetMonitorSettings(false);
    FastData.OnStationDefined = [this](void*, const std::string& s) { StationDefined(s); };
    FastData.OnTableDefined = [this](void*, const std::string& s, const std::string& t, std::uint32_t) {
        TableDefined(s, t);
    };
    FastData.OnNetworkMap = [this](void*) {
        if (!FDefsLoaded && !FStation.empty() && FastData.FindStation(FStation))
            FDefsLoaded = FastData.LoadTableDefs(FStation);
    };
    FastData.OnDataCollected = [this](void*, const std::string& s, const std::string& t, std::uint32_t n,
                                      TQelMsg* msg) {
        if (msg) DataCollected(s, t, n, *msg);
    };
    FastData.OnTablePolled = [this](void*, const std::string& t, std::uint32_t code) { TablePolled(t, code); };
    FastData.OnCollectionStopped = [this](void*, const std::string& s, const std::string& t, std::uint32_t) {
        CollectionEnded(s, t);
    };
    FastData.OnCollectionFailed = FastData.OnCollectionStopped;
    CaManager.OnAreaCloned = [this](void*, const std::string& l, const std::string& a, const std::string& c,
                                    int code) { AreaCloned(l, a, c, code); };
    CaManager.OnAreaDeleted = [this](void*, const std::string& l, const std::string& a, int) { AreaDeleted(l, a); };
    Resize(8, 2);
}

TBoolDisplayModel::~TBoolDisplayModel() {
    StopDataTimer();
    StopDefinedTimer();
}

void TBoolDisplayModel::SetServerConn(TServerConnection* connection) {
    FastData.SetServerConnection(connection);
    CaManager.SetServerConnection(connection);
}

bool TBoolDisplayModel::IsCurrent(const std::string& station) const {
    return !FStation.empty() && text::same(station, FStation);
}

bool TBoolDisplayModel::Configurable() const { return TOrvaneDevice::IsConfigurableBoolLogger(FType); }

std::string TBoolDisplayModel::Caption() const {
    if (!FConnected) return GetTranslatedString("NOCONNCAPTION", kBoolDispGroup, "Ports and Flags (Disconnected)");
    if (FPaused) return GetTranslatedString("PAUSEDCAPTION", kBoolDispGroup, "Ports and Flags (Paused)");
    return GetTranslatedString("REGCAPTION", kBoolDispGroup, "Ports and Flags");
}

TBoolTable* TBoolDisplayModel::Table(const std::string& name) {
    for (TBoolTable& t : FTables)
        if (text::same(t.TableName, name) || (!t.CloneName.empty() && text::same(t.CloneName, name))) return &t;
    return nullptr;
}

const TBoolTable* TBoolDisplayModel::FindTable(const std::string& name) const {
    return const_cast<TBoolDisplayModel*>(this)->Table(name);
}

bool TBoolDisplayModel::ShowsTable(const TBoolDisplay& d, const TBoolTable& t) const {
    if (d.FieldName.empty()) return false;
    return text::same(d.TableName, t.TableName) || (!t.CloneName.empty() && text::same(d.TableName, t.CloneName));
}

void TBoolDisplayModel::Changed() {
    if (OnChanged) OnChanged();
}

void TBoolDisplayModel::Resize(std::int32_t rows, std::int32_t cols) {
    FRows = std::max(rows, 1);
    FCols = std::max(cols, 1);
    FDisplays.assign(std::size_t(FRows * FCols), TBoolDisplay{});
    for (std::int32_t c = 0; c < FCols; ++c)
        for (std::int32_t r = 0; r < FRows; ++r) {
            TBoolDisplay& d = FDisplays[std::size_t(r + c * FRows)];
            d.Row = r;
            d.Column = c;
            d.ItemIndex = r + c * FRows;
        }
}

// ---- window life ------------------------------------------------------------------------------

void TBoolDisplayModel::Execute(const std::string& station, TMemIniFile* ini) {
    FIni = ini;
    if (!IsCurrent(station)) {
        FreeAllTables();
        if (!FStation.empty()) FastData.FreeTableDefs(FStation);
        FStation = station;
        FNewStation = true;
        FDefsLoaded = FastData.LoadTableDefs(station);
        return;  // the window opens when the station's tables are defined
    }
    BuildLayout(FIni);
    if (OnShowWindow) OnShowWindow();
}

void TBoolDisplayModel::StationDefined(const std::string& station) {
    if (!IsCurrent(station)) return;
    auto& loop = qel::platform::main_loop();
    if (FDefinedTimer) loop.cancel(FDefinedTimer);
    FDefinedTimer = loop.schedule(kDefinedWait, [this] {
        FDefinedTimer = 0;
        DefinedTimerFired();
    });
}

void TBoolDisplayModel::StopDefinedTimer() {
    if (FDefinedTimer && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(FDefinedTimer);
    FDefinedTimer = 0;
}

void TBoolDisplayModel::DefinedTimerFired() {
    FType = FastData.GetStationType(FStation);
    DropUnused();
    if (FNewStation) {
        FNewStation = false;
        if (FIni) {
            if (LoadPosition) LoadPosition(*FIni);
            Showing = FIni->ReadBool(kBoolDispSection, "Showing", false);
        }
        BuildLayout(FIni);
    }
    if (OnShowWindow) OnShowWindow();
}

void TBoolDisplayModel::Shown() {
    Showing = true;
    ApplyDataTimer();
    Changed();
}

void TBoolDisplayModel::Hidden() { StopDataTimer(); }

void TBoolDisplayModel::Closed() {
    Showing = false;
    WriteLayout();
    if (!FStation.empty()) FastData.FreeTableDefs(FStation);
    FreeAllTables();
    StopDataTimer();
    // A definition reported just before the close would otherwise open the
    // window again and read the ini file, which its owner may free once the
    // window is closed.
    StopDefinedTimer();
    FIni = nullptr;
    FStation.clear();
    FNewStation = true;
    FDefsLoaded = false;
}

void TBoolDisplayModel::Release() {
    StopDataTimer();
    StopDefinedTimer();
    FIni = nullptr;
    SetServerConn(nullptr);
}

void TBoolDisplayModel::SetCloneTables(bool on) {
    if (on == FCloneTables) return;
    for (TBoolTable& t : FTables) StopCollection(t);
    FCloneTables = on && !TOrvaneDevice::IsArrayBased(FType);
    for (TBoolTable& t : FTables) StartCollection(t);
}

void TBoolDisplayModel::SetPaused(bool on) {
    FPaused = on;
    ApplyDataTimer();
    if (!FPaused)
        for (TBoolTable& t : FTables)
            if (t.Collecting) FastData.ContinueDataAdvise(FStation, t.CloneName.empty() ? t.TableName : t.CloneName);
    Changed();
}

void TBoolDisplayModel::SetConnected(bool on) {
    FConnected = on;
    Changed();
}

// ---- layout -------------------------------------------------------------------------------------

void TBoolDisplayModel::BuildLayout(const TMemIniFile* file) {
    FType = FastData.GetStationType(FStation);
    if (TOrvaneDevice::IsArrayBased(FType)) FCloneTables = false;
    const TExpandField expand = [this](const std::string& table, const std::string& field) {
        return MonitorLines(FastData.ExpandField(FStation, table, field));
    };
    const TBoolLayout layout = BuildBoolLayout(std::int32_t(FType), Configurable(), expand, file);
    Resize(layout.NumRows, layout.NumCols);
    for (TBoolDisplay& d : FDisplays) {
        const TBoolEntry& e = layout.Entries[std::size_t(d.ItemIndex)];
        d.TableName = e.TableName;
        d.FieldName = e.FieldName;
        d.AliasName = e.AliasName;
        if (d.TableName.empty()) continue;
        TBoolTable* t = Table(d.TableName);
        if (!t) {
            FTables.push_back(TBoolTable{});
            t = &FTables.back();
            t->TableName = d.TableName;
        }
        d.CloneName = t->CloneName;
        t->AddField(d.FieldName);
    }
    for (TBoolTable& t : FTables) StartCollection(t);
    Changed();
}

TBoolLayout TBoolDisplayModel::CurrentLayout() const {
    TBoolLayout l;
    l.NumRows = FRows;
    l.NumCols = FCols;
    l.Showing = Showing;
    for (const TBoolDisplay& d : FDisplays) l.Entries.push_back({d.TableName, d.FieldName, d.AliasName});
    return l;
}

void TBoolDisplayModel::WriteLayout() {
    if (!FIni || FStation.empty()) return;
    const std::string openDir = FIni->ReadString(kBoolDispSection, "OpenDir", "");
    const std::string saveDir = FIni->ReadString(kBoolDispSection, "SaveDir", "");
    WriteBoolLayout(*FIni, CurrentLayout(), Configurable());
    if (SavePosition) SavePosition(*FIni);
    if (!openDir.empty()) FIni->WriteString(kBoolDispSection, "OpenDir", openDir);
    if (!saveDir.empty()) FIni->WriteString(kBoolDispSection, "SaveDir", saveDir);
    if (!FIni->FileName().empty()) FIni->UpdateFile();
}

void TBoolDisplayModel::Defaults() {
    if (FIni) FIni->EraseSection(kBoolDispSection);
    FreeAllTables();
    BuildLayout(nullptr);
    WriteLayout();
}

bool TBoolDisplayModel::LoadConfiguration(const std::string& path) {
    TMemIniFile file(path);
    if (!std::filesystem::exists(path)) return false;
    Showing = file.ReadBool(kBoolDispSection, "Showing", Showing);
    if (FIni && LoadPosition) LoadPosition(*FIni);
    FreeAllTables();
    BuildLayout(&file);
    if (FIni) {
        WriteLayout();
        FIni->WriteString(kBoolDispSection, "OpenDir", std::filesystem::path(path).parent_path().string());
        if (!FIni->FileName().empty()) FIni->UpdateFile();
    }
    return true;
}

bool TBoolDisplayModel::SaveConfiguration(const std::string& path) {
    TMemIniFile file(path);
    WriteBoolLayout(file, CurrentLayout(), Configurable());
    const bool written = file.UpdateFile();
    if (FIni) {
        WriteLayout();
        FIni->WriteString(kBoolDispSection, "SaveDir", std::filesystem::path(path).parent_path().string());
        if (!FIni->FileName().empty()) FIni->UpdateFile();
    }
    return written;
}

// ---- collection ---------------------------------------------------------------------------------

void TBoolDisplayModel::StartCollection(TBoolTable& t) {
    if (t.Collecting) {
        t.RestartCollection = true;
        StopCollection(t);
        return;
    }
    const std::vector<std::string> expanded = MonitorLines(FastData.GetExpandedFields(FStation, t.TableName));
    auto exists = [&](const std::string& f) {
        return std::any_of(expanded.begin(), expanded.end(), [&](const std::string& e) { return text::same(e, f); });
    };
    t.Fields.clear();
    for (const TBoolDisplay& d : FDisplays)
        if (ShowsTable(d, t) && exists(d.FieldName)) t.AddField(d.FieldName);
    if (!t.Fields.empty()) {
        const std::string fields = BoolDispJoin(t.Fields);
        if (!FCloneTables) {
            t.Collecting = FastData.StartDataAdvise(FStation, t.TableName, fields, false);
            if (t.Collecting && FConnected) FastData.PollTable(FStation, t.TableName, false);
        } else if (t.CloneName.empty()) {
            t.CloneName = t.TableName + kBoolCloneSuffix;
            t.ClonePending = CaManager.CloneCollectArea(FStation, t.TableName, t.CloneName, fields, 4, 0, 0, 0);
        } else if (t.CloneDefined) {
            t.Collecting = FastData.StartDataAdvise(FStation, t.CloneName, fields, false);
            if (t.Collecting && FConnected) FastData.PollTable(FStation, t.CloneName, false);
        }
    }
    for (TBoolDisplay& d : FDisplays)
        if (ShowsTable(d, t)) d.BoolValue = d.ValueShown = false;
    Changed();
}

void TBoolDisplayModel::StopCollection(TBoolTable& t) {
    if (!t.Collecting) return;
    t.Collecting = false;
    if (FCloneTables && !t.CloneName.empty()) {
        FastData.StopDataAdvise(FStation, t.CloneName);
        CaManager.DeleteCollectArea(FStation, t.CloneName);
    } else {
        FastData.StopDataAdvise(FStation, t.TableName);
    }
}

void TBoolDisplayModel::FreeTable(TBoolTable& t) {
    const bool hadClone = !t.CloneName.empty();
    const bool collecting = t.Collecting;
    t.RestartCollection = false;
    StopCollection(t);
    // A clone asked for but not collected yet goes as well.
    if (hadClone && !collecting) CaManager.DeleteCollectArea(FStation, t.CloneName);
}

void TBoolDisplayModel::FreeAllTables() {
    for (TBoolTable& t : FTables) FreeTable(t);
    FTables.clear();
    StopDataTimer();
}

void TBoolDisplayModel::DropUnused() {
    for (std::size_t i = FTables.size(); i-- > 0;) {
        TBoolTable& t = FTables[i];
        const std::vector<std::string> expanded = MonitorLines(FastData.GetExpandedFields(FStation, t.TableName));
        bool used = false;
        for (const TBoolDisplay& d : FDisplays)
            if (ShowsTable(d, t) && std::any_of(expanded.begin(), expanded.end(),
                                                [&](const std::string& e) { return text::same(e, d.FieldName); }))
                used = true;
        if (used) continue;
        FreeTable(t);
        FTables.erase(FTables.begin() + std::ptrdiff_t(i));
    }
    ApplyDataTimer();
}

void TBoolDisplayModel::AreaCloned(const std::string& lgr, const std::string& area, const std::string& clone,
                                   int code) {
    if (!IsCurrent(lgr)) {
        if (code == 1) CaManager.DeleteCollectArea(lgr, clone);
        return;
    }
    TBoolTable* t = nullptr;
    for (TBoolTable& x : FTables)
        if (text::same(x.TableName, area)) t = &x;
    if (!t) {
        if (code == 1) CaManager.DeleteCollectArea(lgr, clone);
        return;
    }
    t->ClonePending = false;
    if (code != 1) {
        t->CloneName.clear();
        return;
    }
    t->CloneName = clone;
    for (TBoolDisplay& d : FDisplays)
        if (text::same(d.TableName, area)) d.CloneName = clone;
    CaManager.SetScheduleEnabled(lgr, clone, false);
    CaManager.SetCacheData(lgr, clone, true);
    CaManager.SetDataFileOption(lgr, clone, 1);
    CaManager.ResetCollectArea(lgr, clone);
    CaManager.SetTableCollectAllOnFirstPoll(lgr, clone, false);
    CaManager.SetTableRecordsToCollectOnFirstPoll(lgr, clone, 1);
    CaManager.SetTableCollectMode(lgr, clone, 1);
    if (FastData.IsTableDefined(FStation, clone)) {
        t->CloneDefined = true;
        StartCollection(*t);
    }
}

void TBoolDisplayModel::AreaDeleted(const std::string& lgr, const std::string& area) {
    if (!IsCurrent(lgr)) return;
    for (TBoolTable& t : FTables) {
        if (t.CloneName.empty() || !text::same(t.CloneName, area)) continue;
        if (t.ClonePending) return;  // the old clone's report: the new one is on its way
        t.CloneName.clear();
        t.CloneDefined = false;
        t.Collecting = false;
        for (TBoolDisplay& d : FDisplays)
            if (text::same(d.CloneName, area)) d.CloneName.clear();
        if (t.RestartCollection) {
            t.RestartCollection = false;
            StartCollection(t);
        }
        return;
    }
}

void TBoolDisplayModel::TableDefined(const std::string& station, const std::string& table) {
    if (!IsCurrent(station)) return;
    TBoolTable* t = Table(table);
    if (!t) return;
    if (!t->CloneName.empty() && text::same(t->CloneName, table)) t->CloneDefined = true;
    const std::int64_t persistence = CaManager.ViewPersistence(FStation, table);
    if (persistence == 1 || persistence == 2 || text::same(table, "ports_and_flags")) return;
    StartCollection(*t);  // a running collection is stopped and started again on the new definition
}

void TBoolDisplayModel::PollTables() {
    if (!FConnected) return;
    for (TBoolTable& t : FTables)
        if (t.Collecting) FastData.PollTable(FStation, t.CloneName.empty() ? t.TableName : t.CloneName, false);
}

void TBoolDisplayModel::TablePolled(const std::string& table, std::uint32_t) {
    if (!Table(table)) return;
    if (!FPaused && FConnected) StartDataTimer();
}

void TBoolDisplayModel::StartDataTimer() {
    if (FDataTimer) return;
    FDataTimer = qel::platform::main_loop().schedule(kDataInterval, [this] {
        FDataTimer = 0;
        PollTables();
    });
}

void TBoolDisplayModel::StopDataTimer() {
    if (FDataTimer && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(FDataTimer);
    FDataTimer = 0;
}

void TBoolDisplayModel::ApplyDataTimer() {
    const bool any = std::any_of(FTables.begin(), FTables.end(), [](const TBoolTable& t) { return t.Collecting; });
    if (!any || FPaused || !FConnected) StopDataTimer();
    else if (Showing) StartDataTimer();
}

void TBoolDisplayModel::CollectionEnded(const std::string& station, const std::string& table) {
    if (!IsCurrent(station)) return;
    if (TBoolTable* t = Table(table)) t->Collecting = false;
    ApplyDataTimer();
}

void TBoolDisplayModel::DataCollected(const std::string& station, const std::string& table, std::uint32_t numRecs,
                                      TQelStream& msg) {
    if (!IsCurrent(station)) {
        FastData.StopDataAdvise(station, table);
        return;
    }
    TBoolTable* t = Table(table);
    if (!t) {
        FastData.StopDataAdvise(station, table);
        return;
    }
    // Records of a running advise clear a restart mark; records still on
    // their way after a stop leave it, so the restart happens once the old
    // clone is gone.
    if (t->Collecting) t->RestartCollection = false;
    bool complete = numRecs > 0;
    // Records before the last are skipped by their length.
    for (std::uint32_t i = 0; complete && i + 1 < numRecs; ++i) {
        if (msg.Remaining() < 20) {
            complete = false;
            break;
        }
        msg.readUInt31();
        msg.readUInt31();
        msg.readInt8();
        const std::uint32_t length = msg.readUInt31();
        if (length > msg.Remaining()) complete = false;
        else msg.SetPosition(msg.Position() + length);
    }
    if (complete && msg.Remaining() >= 20) {
        msg.readUInt31();
        msg.readUInt31();
        msg.readInt8();
        msg.readUInt31();
        const std::vector<std::string> fields = t->Fields;
        for (const std::string& f : fields) {
            if (msg.Remaining() == 0) break;
            const bool value = BoolDisplayValue(FastData.ReadData(FStation, table, f, msg));
            for (TBoolDisplay& d : FDisplays)
                if (ShowsTable(d, *t) && text::same(d.FieldName, f)) {
                    d.BoolValue = value;
                    d.ValueShown = true;
                }
        }
        Changed();
    }
    FastData.ContinueDataAdvise(FStation, table);
}

// ---- user actions -------------------------------------------------------------------------------

void TBoolDisplayModel::LightClick(std::int32_t index) {
    if (index < 0 || std::size_t(index) >= FDisplays.size()) return;
    TBoolDisplay& d = FDisplays[std::size_t(index)];
    if (d.FieldName.empty()) return;
    const TBoolTable* t = Table(d.TableName);
    const bool known = t && std::any_of(t->Fields.begin(), t->Fields.end(),
                                        [&](const std::string& f) { return text::same(f, d.FieldName); });
    if (!known) {
        if (OnMessage)
            OnMessage(d.TableName + "." + d.FieldName + ": " +
                      GetTranslatedString("BADFIELD", kBoolDispGroup, " The specified field name was not valid."));
        return;
    }
    d.ValueShown = false;
    try {
        FastData.SetVariable(FStation, d.TableName, d.FieldName, TQelVariant(!d.BoolValue));
    } catch (const std::invalid_argument&) {
        // Not a value of the field's type: nothing sent; the next data shows the value again.
    }
    Changed();
}

void TBoolDisplayModel::SelectOnly(std::int32_t index) {
    for (TBoolDisplay& d : FDisplays) d.Selected = d.ItemIndex == index;
}

void TBoolDisplayModel::SetAlias(std::int32_t index, const std::string& alias) {
    if (index < 0 || std::size_t(index) >= FDisplays.size()) return;
    TBoolDisplay& d = FDisplays[std::size_t(index)];
    d.AliasName = d.FieldName.empty() ? std::string() : alias.empty() ? d.FieldName : alias;
}

void TBoolDisplayModel::PlaceSelection(const std::string& table, const std::vector<std::string>& fields) {
    std::int32_t start = -1;
    for (const TBoolDisplay& d : FDisplays)  // column order: down each column, columns left to right
        if (d.Selected) {
            start = d.ItemIndex;
            break;
        }
    if (start < 0) {
        if (OnMessage)
            OnMessage(GetTranslatedString("NOSELECTION", kBoolDispGroup,
                                          "Please select a position to place the selection."));
        return;
    }
    TBoolTable* t = Table(table);
    if (!t) {
        FTables.push_back(TBoolTable{});
        t = &FTables.back();
        t->TableName = table;
    }
    std::size_t next = std::size_t(start);
    for (const std::string& f : fields) {
        if (next >= FDisplays.size()) break;
        TBoolDisplay& d = FDisplays[next++];
        d.Enabled = true;
        d.TableName = table;
        d.CloneName = t->CloneName;
        d.FieldName = d.AliasName = f;
        d.Selected = false;
        d.BoolValue = d.ValueShown = false;
    }
    StartCollection(*t);
    DropUnused();
    WriteLayout();
    Changed();
}

void TBoolDisplayModel::DeleteSelected() {
    std::vector<bool> rowDone(std::size_t(FRows), false);
    for (TBoolDisplay& d : FDisplays) {
        if (!d.Selected || rowDone[std::size_t(d.Row)]) continue;
        rowDone[std::size_t(d.Row)] = true;
        d.TableName.clear();
        d.CloneName.clear();
        d.FieldName.clear();
        d.AliasName.clear();
        d.BoolValue = d.ValueShown = false;
    }
    DropUnused();
    Changed();
}

}  // namespace quorvel
