#include "quorvel/monitor/MonitorController.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/TextLines.h"
#include "quorvel/monitor/FastData.h"

#include "quorvel/client/StringLoader.h"
#include "quorvel/collect/CollectAreaManager.h"

#include <algorithm>
#include <stdexcept>

namespace quorvel {

namespace {

constexpr const char* kMonCtlGroup = "Monitor";
// The area advised on all its columns.
constexpr const char* kMonCtlAllColumnsArea = "MonInLocs";
constexpr const char* kMonCtlInLocPrefix = "InputLocation_";

std::string MonCtlJoin(const std::vector<std::string>& items) {
    std::string s;
    for (auto& i : items) s += i + "\n";
    return s;
}

// The number after "InputLocation_", -1 when the caption is not one.
std::int32_t MonCtlInLocNumber(const std::string& caption) {
    const std::string prefix = kMonCtlInLocPrefix;
    if (caption.size() <= prefix.size() || !text::same(caption.substr(0, prefix.size()), prefix)) return -1;
    std::int64_t n = 0;
    for (std::size_t i = prefix.size(); i < caption.size(); ++i) {
        if (caption[i] < '0' || caption[i] > '9' || n > 100000000) return -1;
        n = n * 10 + (caption[i] - '0');
    }
    return std::int32_t(n);
}

std::string MonCtlBase(const std::string& field) { return field.substr(0, field.find('(')); }

}  // namespace

TMonitorController::TMonitorController(iMonitorServer& server, iMonitorView& view) : Server(server), View(view) {
    Cells.SetRowsAndCols(15, 3);
    Cells.SetValueDigits(2);
    Cells.SetValuePrecision(7);
    Cells.SetFormatType(TFormatType::Decimal);
    Cells.SetShowDates(true);
    Cells.SetAlarmsEnabled(false);
    Cells.SetBooleanStrings("true", "false");
    Cells.SetDataWidth(93);
    Cells.ValueAlignment = TAlignment::taLeftJustify;
    for (std::int32_t i = 0; i < Cells.CellCount(); ++i) {
        Cells.GetDataCell(i)->Alignment = TAlignment::taLeftJustify;
        Cells.GetDataCell(i)->DataAlignment = TAlignment::taLeftJustify;
    }
    Cells.OnValueSet = [this](TDataCells*, std::int32_t index, const TQelVariant& v) { SetCellValue(index, v); };
}

TMonitorController::~TMonitorController() {
    if (FTimer && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(FTimer);
}

bool TMonitorController::IsCurrent(const std::string& lgr) const {
    return !currLgr.empty() && text::same(lgr, currLgr);
}

const TArea* TMonitorController::FindArea(const std::string& name) const {
    for (auto& a : CollectAreas)
        if (text::same(a.AreaName, name)) return &a;
    return nullptr;
}

TArea* TMonitorController::Area(const std::string& name) { return const_cast<TArea*>(FindArea(name)); }

TArea* TMonitorController::AreaOfClone(const std::string& name) {
    for (auto& a : CollectAreas)
        if (!a.CloneName.empty() && text::same(a.CloneName, name)) return &a;
    return Area(name);
}

std::string TMonitorController::CellTableOf(const std::string& area) {
    if (!isTableOS && IsInLocsArea(area, FInLocsName)) return kInLocsTable;
    if (TArea* a = AreaOfClone(area)) return a->AreaName;
    return area;
}

bool TMonitorController::CellUsesTable(const std::string& table) const {
    for (std::int32_t i = 0; i < Cells.CellCount(); ++i) {
        const TQelDataCell* c = Cells.GetDataCell(i);
        if (!c->Caption.empty() && text::same(c->TableName, table)) return true;
    }
    return false;
}

std::string TMonitorController::FieldsOf(const std::string& table) {
    std::vector<std::string> fields;
    for (std::int32_t i = 0; i < Cells.CellCount(); ++i) {
        const TQelDataCell* c = Cells.GetDataCell(i);
        if (c->FieldName.empty() || !text::same(c->TableName, table)) continue;
        if (!Server.IsFieldDefined(currLgr, table, c->FieldName)) continue;
        if (std::none_of(fields.begin(), fields.end(), [&](auto& f) { return text::same(f, c->FieldName); }))
            fields.push_back(c->FieldName);
    }
    return MonCtlJoin(fields);
}

void TMonitorController::AddAreaIfNew(const std::string& area, const std::string& clone) {
    if (FindArea(area)) return;
    TArea a;
    a.AreaName = area;
    a.CloneName = clone;
    CollectAreas.push_back(a);
}

void TMonitorController::Fire(std::int32_t code) {
    if (OnCollectEvent) OnCollectEvent(this, currLgr, code);
}

// ---- settings -----------------------------------------------------------------------------------

void TMonitorController::LoadSettings() {
    if (TMemIniFile* ini = IniFileLgr ? IniFileLgr() : nullptr) {
        LoadMonitorSettings(*ini, Cells, Settings);
    } else {
        Cells.ResetCells();
        Cells.SetFormatType(TFormatType::Decimal);
    }
    View.CellsChanged();
}

void TMonitorController::SaveInifile() {
    TMemIniFile* ini = IniFileLgr ? IniFileLgr() : nullptr;
    if (!ini) return;
    SaveMonitorSettings(*ini, Cells, Settings);
    ini->UpdateFile();
}

void TMonitorController::CellsResized() {
    if (!initialResize) return;
    initialResize = false;
    TMemIniFile* ini = IniFileLgr ? IniFileLgr() : nullptr;
    for (std::int32_t i = 0; i < Cells.CellCount(); ++i)
        Cells.GetDataCell(i)->SetDataWidth(
            ini ? ini->ReadInteger("DataWidths", "Cell_" + std::to_string(i), Cells.DataWidth()) : Cells.DataWidth());
}

void TMonitorController::ApplyOptions(std::int32_t digits, std::uint32_t interval, std::int32_t rows,
                                      std::int32_t cols) {
    if (digits != Cells.ValueDigits()) Cells.SetValueDigits(digits);
    Settings.Digits = digits;
    Cells.SetRowsAndCols(std::clamp(rows, 1, 100), std::clamp(cols, 1, 10));
    Settings.PollInterval = std::max<std::uint32_t>(interval, 1);
    if (FTimer) {
        qel::platform::main_loop().cancel(FTimer);
        FTimer = 0;
        ArmTimer();
    }
    View.CellsChanged();
}

// ---- life ------------------------------------------------------------------------------------------

void TMonitorController::Initialize(const std::string& stnName, TOvsDevType stnType,
                                    const std::string& theInLocsName) {
    FRetries.Reset();
    viewIndex = -1;
    Cells.UnselectAll();
    if (FMonitoring) Stop();
    if (!currLgr.empty()) Server.FreeTableDefs(currLgr);
    currLgr = stnName;
    CurrLgrType = stnType;
    isTableOS = TOrvaneDevice::IsTableBased(stnType);
    FInLocsName = theInLocsName;
    inLocsSet = inLocsDefined = false;
    LoadSettings();
    if (!isTableOS) inLocsCreated = Server.CreateInLocsCollectArea(currLgr, FInLocsName);
    CollectAreas.clear();
    for (auto& a : Server.GetCollectAreas(currLgr)) AddAreaIfNew(a, "");
    if (!isTableOS)
        for (auto& t : Server.GetTables(currLgr)) AddAreaIfNew(t, t);
    Server.LoadTableDefs(currLgr);
}

void TMonitorController::Start() {
    UpdatingTableDefs = false;
    if (FMonitoring) Stop();
    FMonitoring = true;
    bool anyCaption = false;
    for (std::int32_t i = 0; i < Cells.CellCount() && !anyCaption; ++i)
        anyCaption = !Cells.GetDataCell(i)->Caption.empty();
    if (!anyCaption) {
        std::vector<TCellField> fill;
        if (isTableOS) {
            const std::string t = TOrvaneDevice::getInputLocationTable(CurrLgrType);
            fill = DefaultMonitorFill(true, t, Server.GetExpandedFields(currLgr, t), {});
        } else if (inLocsCreated && inLocsDefined) {
            fill = DefaultMonitorFill(false, "", {}, Server.ViewDefinedInLocLabels(currLgr));
        }
        AssignMonitorFields(Cells, 0, fill);
        View.CellsChanged();
    }
    if (!isTableOS) SendInLocList();
    std::vector<std::string> tables;
    for (std::int32_t i = 0; i < Cells.CellCount(); ++i) {
        const TQelDataCell* c = Cells.GetDataCell(i);
        if (c->TableName.empty() || text::same(c->TableName, kInLocsTable)) continue;
        if (std::none_of(tables.begin(), tables.end(), [&](auto& t) { return text::same(t, c->TableName); }))
            tables.push_back(c->TableName);
    }
    std::sort(tables.begin(), tables.end());
    for (auto& t : tables) StartArea(t);
}

void TMonitorController::Stop() {
    for (std::int32_t i = 0; i < Cells.CellCount(); ++i) Cells.GetDataCell(i)->SetDataValue(std::string());
    if (FTimer) {
        qel::platform::main_loop().cancel(FTimer);
        FTimer = 0;
    }
    for (auto& a : DataAdviseAreas) Server.StopDataAdvise(currLgr, a);
    DataAdviseAreas.clear();
    for (auto& a : PollingAreas) Server.StopAreaPoll(currLgr, a);
    PollingAreas.clear();
    // A clone asked for again must not come back after the stop.
    recreateClone = false;
    for (auto& a : CollectAreas)
        if (a.Cloned) {
            Server.DeleteCollectArea(currLgr, a.CloneName);
            a.Cloned = false;
        }
    FMonitoring = false;
    Cells.UnselectAll();
    View.CellsChanged();
}

void TMonitorController::finalize() {
    Stop();
    if (!isTableOS && inLocsCreated) {
        Server.DeleteCollectArea(currLgr, FInLocsName);
        inLocsCreated = false;
    }
    SaveInifile();
    View.ClosePortsFlags();
    Cells.ResetCells();
    currLgr.clear();
    CurrLgrType = TOvsDevType(0);
    View.CellsChanged();
}

TObsMessages TMonitorController::GetSubscribedMessages() {
    TObsMessages m;
    m.set(1);
    m.set(2);
    return m;
}

void TMonitorController::ObserverNotify(void*, std::uint32_t ObsMessage, std::intptr_t tag) {
    if (ObsMessage == 1) {
        View.CloseViewValue();
        View.CloseSelectionWindow();
        isLoading = true;
    } else if (ObsMessage == 2 && tag == 1) {
        View.EnableButtons(true);
        if (!isLoading) Start();
        View.ShowPortsFlagsAgain();
    } else if (ObsMessage == 2) {
        View.EnableButtons(false);
        Stop();
        View.HidePortsFlags();
        View.CloseViewValue();
        View.CloseSelectionWindow();
    }
}

// ---- areas --------------------------------------------------------------------------------------

void TMonitorController::StartArea(const std::string& area) {
    if (isTableOS) {
        const std::int64_t p = Server.ViewPersistence(currLgr, area);
        const TArea* owner = AreaOfClone(area);
        if (p == 3 || p == 4 || (owner && !text::same(owner->AreaName, area)))
            Advise(area);
        else
            CloneArea(area);
    } else {
        Advise(area);
    }
    StartDataTimer();
}

void TMonitorController::CloneArea(const std::string& area) {
    AddAreaIfNew(area, "");
    TArea* a = Area(area);
    if (a->Cloned) {
        recreateClone = true;
        recreateCloneName = a->AreaName;
        Server.DeleteCollectArea(currLgr, a->CloneName);
        return;
    }
    Server.CloneCollectArea(currLgr, a->AreaName, a->AreaName + kCloneSuffix, FieldsOf(a->AreaName));
}

void TMonitorController::Advise(const std::string& area) {
    if (std::any_of(DataAdviseAreas.begin(), DataAdviseAreas.end(), [&](auto& a) { return text::same(a, area); }))
        return;
    const std::string table = CellTableOf(area);
    const std::string fields = FieldsOf(table);
    const bool all = text::same(area, kMonCtlAllColumnsArea);
    if (!Server.StartDataAdvise(currLgr, area, fields, all)) return;
    DataAdviseAreas.push_back(area);
    AddAreaIfNew(table, isTableOS ? "" : area);
    Area(table)->SelectedFields = fields;
}

void TMonitorController::StartDataTimer() {
    if (DataAdviseAreas.empty()) return;
    TimerTick();
    if (!FTimer) ArmTimer();
}

void TMonitorController::ArmTimer() {
    FTimer = qel::platform::main_loop().schedule(std::max<std::uint32_t>(Settings.PollInterval, 1), [this] {
        FTimer = 0;
        TimerTick();
        if (FMonitoring) ArmTimer();
    });
}

void TMonitorController::TimerTick() {
    if (DataAdviseAreas.empty()) return;
    if (!isTableOS) {
        Poll(kPortsAndFlags);
        if (inLocsSet && inLocsDefined) Poll(FInLocsName);
    } else {
        std::vector<std::string> clones;
        for (auto& a : CollectAreas)
            if (a.Cloned) clones.push_back(a.CloneName);
        for (auto& c : clones) Poll(c);
    }
}

void TMonitorController::Poll(const std::string& area) {
    if (std::any_of(PollingAreas.begin(), PollingAreas.end(), [&](auto& a) { return text::same(a, area); })) return;
    if (Server.PollCollectArea(currLgr, area)) PollingAreas.push_back(area);
}

void TMonitorController::SendInLocList() {
    if (FMonitoring) {
        std::vector<std::string> labels;
        for (std::int32_t i = 0; i < Cells.CellCount(); ++i) {
            const TQelDataCell* c = Cells.GetDataCell(i);
            if (c->Caption.empty() || !text::same(c->TableName, kInLocsTable)) continue;
            if (std::any_of(labels.begin(), labels.end(), [&](auto& l) { return text::same(l, c->Caption); })) continue;
            std::int32_t n = Server.ViewInLocLabelId(currLgr, c->Caption);
            if (n < 0) n = MonCtlInLocNumber(c->Caption);
            if (n >= 0) labels.push_back(c->Caption);
        }
        if (!labels.empty()) {
            Server.SetInlocIds(currLgr, FInLocsName, MonCtlJoin(labels));
            Server.SetDataFileOption(currLgr, FInLocsName, 1);
            inLocsSet = inLocsDefined = false;
        }
    }
    Server.SetDataFileOption(currLgr, kPortsAndFlags, 1);
}

void TMonitorController::Relabel() {
    const std::vector<std::string> labels = Server.ViewDefinedInLocLabels(currLgr);
    for (std::int32_t i = 0; i < Cells.CellCount(); ++i) {
        const TQelDataCell* c = Cells.GetDataCell(i);
        const std::int32_t n = MonCtlInLocNumber(c->FieldName);
        if (n >= 1 && std::size_t(n) <= labels.size())
            AssignMonitorFields(Cells, i, {{kInLocsTable, labels[std::size_t(n) - 1]}});
    }
}

void TMonitorController::MarkTable(const std::string& table, bool na) {
    const std::string naText = GetTranslatedString("STR_NA", kMonCtlGroup, "N/A");
    for (std::int32_t i = 0; i < Cells.CellCount(); ++i) {
        TQelDataCell* c = Cells.GetDataCell(i);
        if (c->Caption.empty() || !text::same(c->TableName, table)) continue;
        if (na)
            c->SetDataValue(naText);
        else if (std::holds_alternative<std::string>(c->DataValue()) &&
                 std::get<std::string>(c->DataValue()) == naText)
            c->SetDataValue(std::string());
    }
    View.CellsChanged();
}

// ---- user actions ---------------------------------------------------------------------------------

void TMonitorController::AddSelection(const std::string& table, const std::vector<std::string>& fields) {
    auto running =
        std::find_if(DataAdviseAreas.begin(), DataAdviseAreas.end(), [&](auto& a) { return text::same(a, table); });
    if (running != DataAdviseAreas.end()) {
        Server.StopDataAdvise(currLgr, *running);
        DataAdviseAreas.erase(running);
    }
    std::int32_t start = Cells.GetCurrentCellIndex();
    if (start < 0) {
        if (!Cells.GetDataCell(0) || !Cells.GetDataCell(0)->Caption.empty()) {
            View.ShowMessage(GetTranslatedString("STR_SelectCell", kMonCtlGroup,
                                                 "Please select a cell to paste the selection into."));
            return;
        }
        start = 0;
    }
    std::vector<TCellField> assigned;
    for (auto& f : fields) assigned.push_back({table, f});
    AssignMonitorFields(Cells, start, assigned);
    View.CellsChanged();
    if (!FMonitoring) return;
    if (!isTableOS && text::same(table, kInLocsTable))
        SendInLocList();
    else
        StartArea(table);
}

void TMonitorController::DeleteSelectedCells() {
    Cells.DeleteSelected();
    for (std::size_t k = DataAdviseAreas.size(); k-- > 0;) {
        const std::string area = DataAdviseAreas[k];
        const std::string table = CellTableOf(area);
        if (CellUsesTable(table)) continue;
        TArea* a = AreaOfClone(area);
        if (!a || !a->Cloned || !text::same(a->CloneName, area)) {
            // An advise of the table itself.
            Server.StopDataAdvise(currLgr, area);
            DataAdviseAreas.erase(DataAdviseAreas.begin() + std::ptrdiff_t(k));
        }
        if (a && a->Cloned) {
            Server.DeleteCollectArea(currLgr, a->CloneName);
            a->Cloned = false;
        }
    }
    View.CellsChanged();
}

void TMonitorController::SetCellValue(std::int32_t index, const TQelVariant& value) {
    const TQelDataCell* c = Cells.GetDataCell(index);
    if (!c || c->Caption.empty()) return;
    const std::string field = c->Caption;
    const std::string table = text::same(c->TableName, kInLocsTable) ? FInLocsName : c->TableName;
    // A text longer than its field would not reach the logger whole.
    if (const auto* text = std::get_if<std::string>(&value)) {
        const std::int32_t most = Server.MaxTextLength(currLgr, table, field);
        if (most > 0 && std::int64_t(text->size()) > most) {
            View.ShowMessage("The max length of this string is " + std::to_string(most));
            return;
        }
    }
    if (SetValueNeedsConfirmation(field)) {
        const std::string text =
            "Changing the Trellan address will cause the communication with the\n"
            "datalogger to fail. Any changes to the Trellan address will also have\n"
            "to be changed in the communication path for that datalogger.\n"
            "Are you sure you want to change the value of this address?";
        if (!View.ConfirmYesNo("Confirm Action", text)) return;
    }
    try {
        Server.SetVariable(currLgr, table, field, value);
    } catch (const std::invalid_argument&) {
        View.ShowMessage(SetValueOutcomeText(5));
    }
}

void TMonitorController::VariableSet(const std::string&, std::uint32_t code) {
    if (code == 12) {
        if (!UpdatingTableDefs) Fire(4);
        return;
    }
    const std::string text = SetValueOutcomeText(code);
    if (!text.empty()) View.ShowMessage(text);
}

void TMonitorController::ViewValue() {
    const std::int32_t idx = Cells.GetCurrentCellIndex();
    const TQelDataCell* c = Cells.GetDataCell(idx);
    if (!c) return;
    viewIndex = idx;
    const bool readOnly = Server.FieldModifyingCmd(currLgr, c->TableName, c->FieldName) == 0;
    View.OpenViewValue(c->TableName, c->FieldName, c->DataCaption(), readOnly);
}

void TMonitorController::ViewValueSet(const std::string& text) {
    if (viewIndex < 0) return;
    const std::int32_t idx = viewIndex;
    viewIndex = -1;
    SetCellValue(idx, text);
}

std::string TMonitorController::RetryText(std::int32_t count) const {
    std::string text = GetTranslatedString("STR_COLLECTERROR", kMonCtlGroup, "Error collecting data from %s.");
    if (auto p = text.find("%s"); p != std::string::npos) text.replace(p, 2, currLgr);
    std::string retry = GetTranslatedString("STR_Retry", kMonCtlGroup, "Retry %d of %d...");
    if (auto p = retry.find("%d"); p != std::string::npos) retry.replace(p, 2, std::to_string(count));
    if (auto p = retry.find("%d"); p != std::string::npos)
        retry.replace(p, 2, std::to_string(TPollRetries::kMaxRetries));
    return text + "\n" + GetTranslatedString("STR_CollectionRetried", kMonCtlGroup, "Collection will be retried.") +
           "\n" + retry;
}

void TMonitorController::RetryCancelled() {
    Stop();
    View.CloseRetryNotice();
    Fire(3);
}

// ---- server reports ---------------------------------------------------------------------------------

void TMonitorController::StationDefined(const std::string& lgr) {
    if (!IsCurrent(lgr)) return;
    if (isLoading) {
        isLoading = false;
        Start();
        return;
    }
    const std::vector<std::string> tables = Server.GetTables(currLgr);
    const std::string naText = GetTranslatedString("STR_NA", kMonCtlGroup, "N/A");
    for (std::int32_t i = 0; i < Cells.CellCount(); ++i) {
        TQelDataCell* c = Cells.GetDataCell(i);
        // Input-location cells name labels of the input-locations area, not fields of a table.
        if (c->Caption.empty() || text::same(c->TableName, kInLocsTable)) continue;
        const std::string table = CellTableOf(c->TableName);
        bool known = std::any_of(tables.begin(), tables.end(), [&](auto& t) { return text::same(t, table); });
        if (known) {
            const std::vector<std::string> fields = Server.GetFields(currLgr, table);
            const std::string base = MonCtlBase(c->Caption);
            known = std::any_of(fields.begin(), fields.end(), [&](auto& f) { return text::same(f, base); });
        }
        if (!known) c->SetDataValue(naText);
    }
    View.CellsChanged();
}

void TMonitorController::TableDefined(const std::string& lgr, const std::string& table) {
    if (!IsCurrent(lgr)) return;
    if (!isTableOS) {
        if (!IsInLocsArea(table, FInLocsName)) {
            AddAreaIfNew(table, table);
            if (FMonitoring && CellUsesTable(table)) StartArea(table);
        } else {
            inLocsDefined = true;
            Relabel();
            if (inLocsSet) {
                if (FMonitoring) {
                    Advise(table);
                    StartDataTimer();
                }
            } else {
                SendInLocList();
            }
        }
    } else {
        const std::int64_t p = Server.ViewPersistence(currLgr, table);
        const TArea* owner = AreaOfClone(table);
        if (p != 3 && p != 4 && !(owner && !text::same(owner->AreaName, table))) AddAreaIfNew(table, "");
        for (auto& a : CollectAreas)
            if (!a.CloneName.empty() && text::same(a.CloneName, table) && CellUsesTable(a.AreaName)) {
                if (FMonitoring) StartArea(table);
                break;
            }
    }
    MarkTable(CellTableOf(table), false);
}

void TMonitorController::TableDeleted(const std::string& lgr, const std::string& table, std::uint32_t reason) {
    if (!IsCurrent(lgr) || reason != 2 || IsInLocsArea(table, FInLocsName)) return;
    // A deleted clone leaves its table's cells as they are: the clone comes again.
    if (const TArea* a = AreaOfClone(table); a && !text::same(a->AreaName, table)) return;
    MarkTable(table, true);
}

void TMonitorController::DataCollected(const std::string& lgr, const std::string& table, std::uint32_t numRecs,
                                       TQelStream& msg) {
    if (!IsCurrent(lgr)) return;
    const std::string cellTable = CellTableOf(table);
    TArea* a = AreaOfClone(table);
    std::vector<std::string> names;
    if (text::same(table, kMonCtlAllColumnsArea)) {
        for (auto& f : Server.GetExpandedFields(currLgr, table))
            if (!text::same(f, "TimeStamp") && !text::same(f, "RecNum")) names.push_back(f);
    } else if (a) {
        names = MonitorLines(a->SelectedFields);
    }
    if (!names.empty() && numRecs > 0 && msg.Remaining() >= 20) {
        const std::uint32_t recNum = msg.readUInt31();
        msg.readUInt31();
        const std::int64_t stamp = msg.readInt8();
        msg.readUInt31();
        std::vector<TQelVariant> values;
        for (auto& n : names) {
            if (msg.Remaining() == 0) break;
            values.push_back(Server.ReadData(currLgr, table, n, msg));
        }
        for (std::int32_t i = 0; i < Cells.CellCount(); ++i) {
            TQelDataCell* c = Cells.GetDataCell(i);
            if (c->FieldName.empty() || !text::same(c->TableName, cellTable)) continue;
            bool changed = false;
            if (text::same(c->FieldName, "TimeStamp")) {
                c->SetDataValue(stamp);
                changed = true;
            } else if (text::same(c->FieldName, "RecNum")) {
                c->SetDataValue(recNum);
                changed = true;
            } else {
                for (std::size_t k = 0; k < values.size(); ++k)
                    if (text::same(c->FieldName, names[k])) {
                        c->SetDataValue(values[k]);
                        changed = true;
                        break;
                    }
            }
            if (changed && i == viewIndex) View.ViewValueChanged(c->DataCaption());
        }
        View.CellsChanged();
    }
    if (a) a->ReceivedData = true;
    Server.ContinueDataAdvise(currLgr, table);
}

void TMonitorController::CollectionFailed(const std::string& lgr, const std::string& table) {
    if (!IsCurrent(lgr)) return;
    std::erase_if(DataAdviseAreas, [&](auto& a) { return text::same(a, table); });
    View.ShowMessage("The data collection was not started for " + currLgr + "." + table);
}

void TMonitorController::CollectionStopped(const std::string& lgr, const std::string& table) {
    if (!IsCurrent(lgr)) return;
    std::erase_if(DataAdviseAreas, [&](auto& a) { return text::same(a, table); });
}

void TMonitorController::SettingsReceived(const std::string& lgr, const std::string& area) {
    if (!IsCurrent(lgr) || !isTableOS) return;
    const std::int64_t p = Server.ViewPersistence(currLgr, area);
    if (p != 3 && p != 4) AddAreaIfNew(area, "");
}

void TMonitorController::SettingsSet(const std::string& lgr, const std::string& area, int id, int code) {
    if (id != 14 || !IsCurrent(lgr) || !IsInLocsArea(area, FInLocsName)) return;
    inLocsSet = code == 1;
    if (inLocsSet && inLocsDefined && FMonitoring) {
        Advise(area);
        StartDataTimer();
    }
}

void TMonitorController::InLocsCreated(const std::string& lgr, const std::string& area, int code) {
    if (!IsCurrent(lgr)) return;
    inLocsCreated = code == 1;
    if (inLocsCreated)
        FInLocsName = area;
    else
        View.ShowMessage(GetTranslatedString("STR_CreateInLocAreaFailed", kMonCtlGroup,
                                             "Failed to create the input location area for ") +
                         currLgr);
}

void TMonitorController::AreaDeleted(const std::string& lgr, const std::string& area, int) {
    if (!IsCurrent(lgr)) return;
    if (!isTableOS && IsInLocsArea(area, FInLocsName)) inLocsCreated = false;
    std::erase_if(DataAdviseAreas, [&](auto& a) { return text::same(a, area); });
    std::erase_if(PollingAreas, [&](auto& a) { return text::same(a, area); });
    auto known =
        std::find_if(CollectAreas.begin(), CollectAreas.end(), [&](auto& a) { return text::same(a.AreaName, area); });
    if (known != CollectAreas.end()) {
        CollectAreas.erase(known);
    } else {
        for (auto& a : CollectAreas)
            if (!a.CloneName.empty() && text::same(a.CloneName, area)) {
                a.Cloned = false;
                a.CloneName.clear();
            }
    }
    if (recreateClone) {
        recreateClone = false;
        CloneArea(recreateCloneName);
    }
}

void TMonitorController::AreaPolled(const std::string& lgr, const std::string& area, int code) {
    if (View.RetryNoticeShowing() && text::same(area, FRetries.Table)) View.CloseRetryNotice();
    if (!IsCurrent(lgr)) return;
    std::erase_if(PollingAreas, [&](auto& a) { return text::same(a, area); });
    // Results that come after monitoring stopped change nothing.
    if (!FMonitoring) return;
    const TPollAnswer answer = FRetries.Result(area, std::uint32_t(code), UpdatingTableDefs);
    if (answer.pollAgain) {
        if (answer.retryNotice) View.ShowRetryNotice(RetryText(answer.retryNotice));
        Server.PollCollectArea(currLgr, area);
    }
    if (answer.stopMonitoring) Stop();
    if (answer.collectEvent) Fire(answer.collectEvent);
}

void TMonitorController::AreaCloned(const std::string& lgr, const std::string& area, const std::string& clone,
                                    int code) {
    if (!IsCurrent(lgr)) return;
    auto it =
        std::find_if(CollectAreas.begin(), CollectAreas.end(), [&](auto& a) { return text::same(a.AreaName, area); });
    if (it == CollectAreas.end()) return;
    if (code == 1) {
        Server.SetTableCollectAllOnFirstPoll(currLgr, clone, false);
        Server.SetDataFileOption(currLgr, clone, 1);
        it->Cloned = true;
        it->CloneName = clone;
        // The clone's definition may have come before this reply.
        const std::vector<std::string> tables = Server.GetTables(currLgr);
        if (FMonitoring && std::any_of(tables.begin(), tables.end(), [&](auto& t) { return text::same(t, clone); }))
            StartArea(clone);
    } else if (code == 2) {
        Server.CloneCollectArea(currLgr, it->AreaName, it->AreaName + kCloneSuffix, FieldsOf(it->AreaName));
    } else if (code == 3) {
        CollectAreas.erase(it);
    }
}

// ---- the real server side ------------------------------------------------------------------------------

TMonitorServerLink::TMonitorServerLink(FastData::TFastData& fd, TCollectAreaManager& ca) : FD(fd), CA(ca) {}

void TMonitorServerLink::Bind(TMonitorController& c) {
    TMonitorController* m = &c;
    FD.OnStationDefined = [m](void*, const std::string& s) { m->StationDefined(s); };
    FD.OnTableDefined = [m](void*, const std::string& s, const std::string& t, std::uint32_t) {
        m->TableDefined(s, t);
    };
    FD.OnTableDeleted = [m](void*, const std::string& s, const std::string& t, std::uint32_t r) {
        m->TableDeleted(s, t, r);
    };
    FD.OnDataCollected = [m](void*, const std::string& s, const std::string& t, std::uint32_t n, TQelMsg* msg) {
        m->DataCollected(s, t, n, *msg);
    };
    FD.OnCollectionFailed = [m](void*, const std::string& s, const std::string& t, std::uint32_t) {
        m->CollectionFailed(s, t);
    };
    FD.OnCollectionStopped = [m](void*, const std::string& s, const std::string& t, std::uint32_t) {
        m->CollectionStopped(s, t);
    };
    FD.OnVariableSet = [m](void*, const std::string& t, std::uint32_t code) { m->VariableSet(t, code); };
    CA.OnSettingsReceived = [m](void*, const std::string& l, const std::string& a) { m->SettingsReceived(l, a); };
    CA.OnSettingsSet = [m](void*, const std::string& l, const std::string& a, int id, int code) {
        m->SettingsSet(l, a, id, code);
    };
    CA.OnInLocsCreated = [m](void*, const std::string& l, const std::string& a, int code) {
        m->InLocsCreated(l, a, code);
    };
    CA.OnAreaDeleted = [m](void*, const std::string& l, const std::string& a, int code) { m->AreaDeleted(l, a, code); };
    CA.OnAreaPolled = [m](void*, const std::string& l, const std::string& a, int code) { m->AreaPolled(l, a, code); };
    CA.OnAreaCloned = [m](void*, const std::string& l, const std::string& a, const std::string& c, int code) {
        m->AreaCloned(l, a, c, code);
    };
}

std::vector<std::string> TMonitorServerLink::GetCollectAreas(const std::string& lgr) {
    return MonitorLines(CA.GetCollectAreas(lgr));
}
std::int64_t TMonitorServerLink::ViewPersistence(const std::string& lgr, const std::string& area) {
    return CA.ViewPersistence(lgr, area);
}
int TMonitorServerLink::ViewInLocLabelId(const std::string& lgr, const std::string& label) {
    return CA.ViewInLocLabelId(lgr, label);
}
std::vector<std::string> TMonitorServerLink::ViewDefinedInLocLabels(const std::string& lgr) {
    return MonitorLines(CA.ViewDefinedInLocLabels(lgr));
}
bool TMonitorServerLink::CreateInLocsCollectArea(const std::string& lgr, const std::string& area) {
    return CA.CreateInLocsCollectArea(lgr, area, "");
}
bool TMonitorServerLink::CloneCollectArea(const std::string& lgr, const std::string& area, const std::string& clone,
                                          const std::string& fields) {
    return CA.CloneCollectArea(lgr, area, clone, fields, 4, 0, 0, 0);
}
bool TMonitorServerLink::DeleteCollectArea(const std::string& lgr, const std::string& area) {
    return CA.DeleteCollectArea(lgr, area);
}
bool TMonitorServerLink::PollCollectArea(const std::string& lgr, const std::string& area) {
    return CA.PollCollectArea(lgr, area, false);
}
bool TMonitorServerLink::StopAreaPoll(const std::string& lgr, const std::string& area) {
    return CA.StopAreaPoll(lgr, area);
}
bool TMonitorServerLink::SetInlocIds(const std::string& lgr, const std::string& area, const std::string& labels) {
    return CA.SetInlocIds(lgr, area, labels);
}
bool TMonitorServerLink::SetDataFileOption(const std::string& lgr, const std::string& area, std::uint32_t option) {
    return CA.SetDataFileOption(lgr, area, option);
}
bool TMonitorServerLink::SetTableCollectAllOnFirstPoll(const std::string& lgr, const std::string& area, bool on) {
    return CA.SetTableCollectAllOnFirstPoll(lgr, area, on);
}
bool TMonitorServerLink::LoadTableDefs(const std::string& lgr) { return FD.LoadTableDefs(lgr); }
bool TMonitorServerLink::FreeTableDefs(const std::string& lgr) { return FD.FreeTableDefs(lgr); }
std::vector<std::string> TMonitorServerLink::GetTables(const std::string& lgr) {
    return MonitorLines(FD.GetTables(lgr));
}
std::vector<std::string> TMonitorServerLink::GetFields(const std::string& lgr, const std::string& table) {
    return MonitorLines(FD.GetFields(lgr, table));
}
std::vector<std::string> TMonitorServerLink::GetExpandedFields(const std::string& lgr, const std::string& table) {
    return MonitorLines(FD.GetExpandedFields(lgr, table));
}
bool TMonitorServerLink::IsFieldDefined(const std::string& lgr, const std::string& table, const std::string& field) {
    return FD.IsFieldDefined(lgr, table, field);
}
std::int32_t TMonitorServerLink::FieldModifyingCmd(const std::string& lgr, const std::string& table,
                                                   const std::string& field) {
    if (!FD.GetField(lgr, table, field)) return -1;
    return FD.GetFieldModifyingCmd(lgr, table, field);
}
std::int32_t TMonitorServerLink::MaxTextLength(const std::string& lgr, const std::string& table,
                                               const std::string& field) {
    const FastData::TDataField* f = FD.GetField(lgr, table, MonCtlBase(field));
    if (!f || f->FOrigDataType != 11 || f->FNumDims <= 0) return 0;
    return std::max(f->GetDimSize(f->FNumDims - 1), 0);
}
bool TMonitorServerLink::StartDataAdvise(const std::string& lgr, const std::string& table, const std::string& fields,
                                         bool allColumns) {
    return allColumns ? FD.StartDataAdvise(lgr, table, false) : FD.StartDataAdvise(lgr, table, fields, false);
}
bool TMonitorServerLink::ContinueDataAdvise(const std::string& lgr, const std::string& table) {
    return FD.ContinueDataAdvise(lgr, table);
}
bool TMonitorServerLink::StopDataAdvise(const std::string& lgr, const std::string& table) {
    return FD.StopDataAdvise(lgr, table);
}
TQelVariant TMonitorServerLink::ReadData(const std::string& lgr, const std::string& table, const std::string& field,
                                         TQelStream& msg) {
    return FD.ReadData(lgr, table, field, msg);
}
bool TMonitorServerLink::SetVariable(const std::string& lgr, const std::string& table, const std::string& field,
                                     const TQelVariant& value) {
    return FD.SetVariable(lgr, table, field, value);
}

}  // namespace quorvel
