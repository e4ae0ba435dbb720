#include "quorvel/collect/TableFill.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/TextLines.h"
#include "quorvel/collect/DataCollector.h"

#include "quorvel/client/DeviceSupport.h"
#include "quorvel/client/QelLocale.h"
#include "quorvel/client/StringLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace quorvel {

namespace {

constexpr double kTfNsPerDay = 86400000000000.0;
const char* const kTfInfoFields = "DataTableName\nDataRecordSize\nDataFillDays\n";

// The view of a model made without a window: it shows and asks nothing.
iTableFillView& TfNoView() {
    static iTableFillView none;
    return none;
}

// The number a value holds (a text is read as one); false when it holds none.
bool TfNumber(const TQelVariant& v, double& d) {
    if (const auto* s = std::get_if<std::string>(&v)) return TryStrToFloat(*s, d);
    if (std::holds_alternative<std::monostate>(v) || std::holds_alternative<bool>(v)) return false;
    d = std::visit(
        [](const auto& x) -> double {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_arithmetic_v<T>) return static_cast<double>(x);
            return 0;
        },
        v);
    return true;
}

// A whole number of records from a value; 0 when it is none.
std::uint32_t TfWholeNumber(const TQelVariant& v) {
    double d = 0;
    if (!TfNumber(v, d) || !std::isfinite(d) || d < 0 || d > 4294967295.0 || d != std::floor(d)) return 0;
    return static_cast<std::uint32_t>(d);
}

// A real number of days from a value; 0 when it is none or not a number.
double TfReal(const TQelVariant& v) {
    double d = 0;
    if (!TfNumber(v, d) || std::isnan(d)) return 0;
    return d;
}

}  // namespace

double FillDays(std::uint32_t size, std::int64_t intervalNs) {
    if (intervalNs <= 0) return 0;
    return static_cast<double>(size) * static_cast<double>(intervalNs) / kTfNsPerDay;
}

TFillTexts TranslatedFillTexts(const char* group) {
    const TFillTexts english;
    TFillTexts t;
    t.Unknown = GetTranslatedString("UNKNOWN", group, english.Unknown);
    t.NA = GetTranslatedString("NA", group, english.NA);
    t.Days = GetTranslatedString("DAYS", group, english.Days);
    t.Hours = GetTranslatedString("HOURS", group, english.Hours);
    t.Mins = GetTranslatedString("MINS", group, english.Mins);
    t.Secs = GetTranslatedString("SECS", group, english.Secs);
    return t;
}

std::string FormatFillTime(double days, const TFillTexts& texts) {
    if (!std::isfinite(days) || days < 0 || days > 1e12) return {};
    const double whole = std::floor(days);
    // The fraction of the day in milliseconds, rounded to the nearest one.
    auto ms = static_cast<std::int64_t>(std::llround((days - whole) * 86400000.0));
    auto wholeDays = static_cast<std::int64_t>(whole);
    if (ms >= 86400000) {
        ++wholeDays;
        ms -= 86400000;
    }
    const std::int64_t hours = ms / 3600000, mins = ms / 60000 % 60, secs = ms / 1000 % 60, milli = ms % 1000;
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, "%03d", static_cast<int>(milli));
    return std::to_string(wholeDays) + " " + texts.Days + " " + std::to_string(hours) + " " + texts.Hours + " " +
           std::to_string(mins) + " " + texts.Mins + " " + std::to_string(secs) + "." + fraction + " " + texts.Secs;
}

bool TTableFillModel::IsTableInfoLogger(std::int32_t devType) {
    return devType != 7 && TOrvaneDevice::IsBlp5Logger(TOrvaneDevice::IntToDevType(devType));
}

bool TTableFillModel::HasCardCopies(std::int32_t devType) const {
    if (devType == 54 || devType == 66) return false;
    return FKind == TKind::FillInfo || devType != 64;
}

TTableFillModel::TTableFillModel(TKind kind, TFillTexts texts)
    : FView(&TfNoView()), FKind(kind), FTexts(std::move(texts)) {
    WireClients();
}

TTableFillModel::TTableFillModel(iTableFillView& view, TKind kind, TFillTexts texts)
    : FView(&view), FKind(kind), FTexts(std::move(texts)) {
    WireClients();
}

TTableFillModel::~TTableFillModel() {
    Close();
    FView = &TfNoView();  // the window is going
}

const char* TTableFillModel::Group() const { return FKind == TKind::TableFillView ? "TableFillForm" : "FillInfoForm"; }

bool TTableFillModel::Shown(const std::string& station) const {
    return !currStation.empty() && SameName(station, currStation);
}

void TTableFillModel::WireClients() {
    DataCollector.MaxRecs = 1;
    DataCollector.OrderOpt = TOrderOpt::RealTime;
    DataCollector.StartOpt = TStartOpt::AtNewest;
    if (FKind == TKind::TableFillView) DataCollector.GetTableDefs = true;
    DataCollector.ShowTemporaryTables = false;
    caManager.SetMonitorSettings(false);

    DataCollector.OnMapChanged = [this](void*, std::uint32_t) {
        if (currStation.empty()) return;
        currType = DataCollector.GetStationType(currStation);
        FView->TypeChanged();
    };
    DataCollector.OnTableDefinitions = [this](void*, const std::string& s, const std::string& table, std::uint32_t) {
        if (Shown(s)) TableDefined(table);
    };
    DataCollector.OnData = [this](void*, const std::string& s, const std::string& table, std::uint32_t) {
        if (!Shown(s)) {
            DataCollector.StopDataAdvise(s, table);
            return;
        }
        FView->ReadChecks();
        ShowStatusInfo(currType, DataCollector, s, table);
        FView->ShowTables();
        DataCollector.ContinueDataAdvise(s, table);
    };
    DataCollector.OnTableReset = [this](void*, const std::string& s, const std::string& table, std::uint32_t code) {
        ResetAnswer(s, table, code);
    };
    DataCollector.OnError = [this](void*, std::int32_t code, const std::string&) {
        if (code == 4 && FKind == TKind::TableFillView)
            FView->Say(GetTranslatedString("NOACCESS", Group(),
                                           "The attempt to reset the table(s) has failed. Your security access level "
                                           "may not be sufficent."),
                       GetTranslatedString("CONFIRMACTION", Group(), "Confirm Action"));
    };
    DataCollector.OnTableDeleted = [this](void*, const std::string& s, const std::string& table, std::uint32_t) {
        if (!Shown(s)) return;
        RemoveTable(table);
        FView->ShowTables();
    };
    DataCollector.OnDataAdviseStopped = [this](void*, const std::string&, const std::string&, std::uint32_t) {
        collecting = false;
    };
    DataCollector.OnDataAdviseFailed = [this](void*, const std::string& s, const std::string& table, std::uint32_t) {
        collecting = false;
        // In the table fill view an advise on "Status" that the logger
        // refuses gives way to "DataTableInfo" when that table was seen meanwhile.
        if (FKind == TKind::TableFillView && Shown(s) && !SameName(table, tableInfoTableName) &&
            IsTableInfoLogger(currType))
            StartAdvise();
    };
}

void TTableFillModel::Open(TServerConnection* connection, const std::string& station) {
    FRows.clear();
    FLastColumn = -1;
    FAscending = true;
    currStation = station;
    FView->ShowTables();
    if (DataCollector.ServerConnection()) {
        currType = DataCollector.GetStationType(station);
        if (FKind == TKind::FillInfo) ChooseTableInfo();
        FView->TypeChanged();
        if (IsTableInfoLogger(currType))
            StartAdvise();
        else
            AddAllTables();
    } else {
        FView->TypeChanged();
        DataCollector.SetServerConnection(connection);
        caManager.SetServerConnection(connection);
    }
}

void TTableFillModel::Close() {
    if (!currStation.empty()) DataCollector.StopDataAdvise(currStation, tableInfoTableName);
    collecting = false;
    currStation.clear();
}

void TTableFillModel::StartAdvise() {
    collecting = DataCollector.StartDataAdvise(currStation, tableInfoTableName, kTfInfoFields);
}

// The fill info window reads "DataTableInfo" when the logger has that table,
// else "Status".
void TTableFillModel::ChooseTableInfo() {
    const auto tables = CollectorLines(DataCollector.GetTables(currStation));
    const bool info =
        std::any_of(tables.begin(), tables.end(), [](const std::string& t) { return SameName(t, "DataTableInfo"); });
    tableInfoTableName = info ? "DataTableInfo" : "Status";
}

void TTableFillModel::AddTable(const std::string& table) {
    if (caManager.ViewPersistence(currStation, table) >= 3) return;
    RemoveTable(table);  // a definition sent again replaces its row
    AddTableInfo(table, DataCollector.GetTableOriginalSize(currStation, table),
                 DataCollector.GetTableInterval(currStation, table));
}

void TTableFillModel::AddAllTables() {
    for (const std::string& table : CollectorLines(DataCollector.GetTables(currStation))) AddTable(table);
    FView->ShowTables();
}

void TTableFillModel::TableDefined(const std::string& table) {
    if (FKind == TKind::FillInfo) {
        ChooseTableInfo();
        if (!IsTableInfoLogger(currType)) {
            FRows.clear();
            AddAllTables();
        } else if (!collecting && SameName(table, tableInfoTableName)) {
            StartAdvise();
        }
        return;
    }
    if (!IsTableInfoLogger(currType)) {
        AddTable(table);
        FView->ShowTables();
        return;
    }
    // An advise already open on "Status" stays open when "DataTableInfo" comes later.
    if (SameName(table, "DataTableInfo")) tableInfoTableName = "DataTableInfo";
    if (!collecting && SameName(table, tableInfoTableName)) StartAdvise();
}

void TTableFillModel::ResetTables() {
    const std::string caption = GetTranslatedString("CONFIRMACTION", Group(), "Confirm Action");
    bool asked = false;
    for (const std::string& table : CheckedTables()) {
        if (!asked) {
            asked = true;
            if (currType == 43) {
                // Loggers of this type reset all their tables together.
                if (FView->Ask(GetTranslatedString("RESET200TEXT", Group(),
                                                   "This action will cause all of the data in the logger to be "
                                                   "deleted and\rthe record number will be reset to 0. Are you sure "
                                                   "you want to do this?"),
                               caption) &&
                    !currStation.empty())
                    DataCollector.SetVariable(currStation, tableInfoTableName, "ResetTables", "0", 8888.0f);
                return;
            }
            if (!FView->Ask(GetTranslatedString("RESETTEXT", Group(),
                                                "This action will cause all of the data in the logger for the "
                                                "selected tables to be\rdeleted and their record number will be "
                                                "reset to 0. Are you sure you want to do this?"),
                            caption))
                return;
        }
        if (currStation.empty()) return;
        DataCollector.ResetTable(currStation, table);
    }
    if (!asked)
        FView->Say(GetTranslatedString("SELECTTABLE", Group(), "Please select the table(s) you wish to reset."),
                   caption);
}

void TTableFillModel::ResetAnswer(const std::string& station, const std::string& table, std::uint32_t code) {
    if (!Shown(station)) return;
    if (code == 1) {
        if (FKind == TKind::TableFillView) FView->TableReset(station, table);
        return;
    }
    const std::string text = TableResetFailureText(code, table, FKind == TKind::TableFillView);
    if (!text.empty()) FView->Say(text, "");
}

void TTableFillModel::Clear() { FRows.clear(); }

void TTableFillModel::AddRow(const TTableFillInfo& info, bool separators) {
    TRow row;
    row.info = info;
    if (info.numRecs == 0)
        row.records = FTexts.Unknown;
    else
        row.records = separators ? FormatFloat(",0", info.numRecs) : std::to_string(info.numRecs);
    if (info.fillTime <= 0) {
        row.fill = FTexts.NA;
    } else {
        row.fill = FormatFillTime(info.fillTime, FTexts);
        row.bar = true;
    }
    FRows.push_back(std::move(row));
}

void TTableFillModel::AddTableInfo(const std::string& table, std::uint32_t size, std::int64_t intervalNs) {
    TTableFillInfo info;
    info.tableName = table;
    info.numRecs = size;
    info.fillTime = FillDays(size, intervalNs);
    AddRow(info, true);
}

void TTableFillModel::ShowStatusInfo(std::int32_t devType, const std::vector<std::string>& expandedFields,
                                     bool single, const TValueLookup& value) {
    const std::vector<std::string> checked = CheckedTables();
    FRows.clear();
    std::vector<TTableFillInfo> entries;
    const bool copies = HasCardCopies(devType);
    for (const std::string& field : expandedFields) {
        if (field.find("DataTableName") == std::string::npos) continue;
        const TQelVariant v = value(field);
        const auto* name = std::get_if<std::string>(&v);
        if (!name) continue;
        const bool known = std::any_of(entries.begin(), entries.end(),
                                       [&](const TTableFillInfo& e) { return e.tableName == *name; });
        if (known) continue;
        TTableFillInfo e;
        e.tableName = *name;
        const auto open = field.find('('), close = field.rfind(')');
        if (open != std::string::npos && close != std::string::npos && close > open)
            e.orderIndex = field.substr(open + 1, close - open - 1);
        entries.push_back(e);
        if (copies) {
            e.tableName = "CRD:" + *name;
            entries.push_back(e);
        }
    }
    const bool plainSuffix = devType == 54 || devType == 64 || devType == 66;
    std::vector<bool> dropped(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool second = i % 2 == 1;
        std::string suffix;
        if (plainSuffix)
            suffix = single ? std::string() : "(" + entries[i].orderIndex + ")";
        else
            suffix = "(" + entries[i].orderIndex + (second ? ",2)" : ",1)");
        entries[i].numRecs = TfWholeNumber(value("DataRecordSize" + suffix));
        entries[i].fillTime = TfReal(value("DataFillDays" + suffix));
        if (second && entries[i].numRecs == 0) dropped[i] = true;
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!dropped[i]) AddRow(entries[i], FKind == TKind::TableFillView);
    for (auto& row : FRows)
        row.checked = std::find(checked.begin(), checked.end(), row.info.tableName) != checked.end();
}

void TTableFillModel::ShowStatusInfo(std::int32_t devType, const TDataCollector& collector,
                                     const std::string& station, const std::string& table) {
    const std::vector<std::string> fields = CollectorLines(collector.GetExpandedFields(station, table));
    const bool single = collector.GetDimSize(station, table, "DataTableName", 1) == 1;
    ShowStatusInfo(devType, fields, single, [&](const std::string& element) -> TQelVariant {
        if (element.rfind("DataTableName", 0) != 0) return collector.GetDataValue(station, table, 0, element);
        // Texts are held whole, by their index.
        try {
            return collector.GetStrDataValue(station, table, 0, element);
        } catch (const std::invalid_argument&) {
            return std::string();
        }
    });
}

void TTableFillModel::RemoveTable(const std::string& table) {
    auto it =
        std::find_if(FRows.begin(), FRows.end(), [&](const TRow& r) { return text::same(r.info.tableName, table); });
    if (it != FRows.end()) FRows.erase(it);
}

double TTableFillModel::AxisMax() const {
    double largest = 0;
    for (auto& r : FRows)
        if (r.bar) largest = std::max(largest, r.info.fillTime);
    return largest > 0 ? largest * 1.1 : 0;
}

void TTableFillModel::SortBy(int column) {
    FAscending = column == FLastColumn ? !FAscending : true;
    FLastColumn = column;
    auto less = [column](const TRow& a, const TRow& b) {
        switch (column) {
        case 1: return a.info.numRecs < b.info.numRecs;
        case 2: return a.info.fillTime < b.info.fillTime;
        default:
            return text::less(a.info.tableName, b.info.tableName);
        }
    };
    if (FAscending)
        std::stable_sort(FRows.begin(), FRows.end(), less);
    else
        std::stable_sort(FRows.begin(), FRows.end(), [&](const TRow& a, const TRow& b) { return less(b, a); });
}

void TTableFillModel::SetChecked(std::size_t row, bool checked) {
    if (row < FRows.size()) FRows[row].checked = checked;
}

void TTableFillModel::SetAllChecked(bool checked) {
    for (auto& r : FRows) r.checked = checked;
}

bool TTableFillModel::AllChecked() const {
    return std::all_of(FRows.begin(), FRows.end(), [](const TRow& r) { return r.checked; });
}

std::vector<std::string> TTableFillModel::CheckedTables() const {
    std::vector<std::string> out;
    for (auto& r : FRows)
        if (r.checked) out.push_back(r.info.tableName);
    return out;
}

std::string TableResetFailureText(std::uint32_t code, const std::string& table, bool withPeriod) {
    // The key and the English text of each failure: the fill info window's
    // texts end without the period the table fill view's have.
    static const struct {
        std::uint32_t code;
        const char* key;
        const char* plain;
        const char* period;
    } kReasons[] = {
        {3, "COMMFAILED", "Datalogger communications failed", "Datalogger communications failed."},
        {4, "COMMDISABLED", "Datalogger communications are disabled", "Datalogger communications are disabled."},
        {6, "SECURITYREJECTED", "Security code rejected by the datalogger",
         "Security code rejected by the datalogger."},
    };
    const char* group = withPeriod ? "TableFillForm" : "FillInfoForm";
    const std::string head =
        GetTranslatedString("RESETFAILED", group, "Attempt to reset the table has failed for ") + table + ". ";
    if (code == 2 || code == 5) return head;
    for (const auto& r : kReasons)
        if (r.code == code) return head + GetTranslatedString(r.key, group, withPeriod ? r.period : r.plain);
    return {};
}

}  // namespace quorvel
