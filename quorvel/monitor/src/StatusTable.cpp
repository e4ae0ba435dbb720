#include "quorvel/monitor/StatusTable.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/QelLocale.h"
#include "quorvel/client/QelTypes.h"
#include "quorvel/client/StringLoader.h"
#include "quorvel/frame/QelIniFile.h"

#include "qel/platform/files.h"

#include <algorithm>
#include <sstream>

namespace quorvel {

namespace {

// The status window's own place and size, kept in the same section: the
// page erases the section around them, or the window would forget them.
bool StWindowPlaceKey(const std::string& key) {
    const std::string k = text::fold(key);
    return k == "left" || k == "top" || k == "width" || k == "height" || k == "windowstate";
}

std::int32_t StInt(const std::string& text, std::int32_t def) {
    try {
        std::size_t used = 0;
        const long v = std::stol(text, &used);
        return used == text.size() ? static_cast<std::int32_t>(v) : def;
    } catch (const std::exception&) {
        return def;
    }
}

constexpr const char* kStGroup = "StatusTableForm";

// The view of a model made without a page: it shows nothing.
iStatusTableView& StNoView() {
    static iStatusTableView none;
    return none;
}

}  // namespace

TStatusTableModel::TStatusTableModel() : FView(&StNoView()) { WireClient(); }

TStatusTableModel::TStatusTableModel(iStatusTableView& view) : FView(&view) { WireClient(); }

TStatusTableModel::~TStatusTableModel() {
    FView = &StNoView();  // the page is going
    FastDataClient.OnDataCollected = nullptr;
}

void TStatusTableModel::WireClient() {
    FastDataClient.MaxRecs = 1;
    FastDataClient.OrderOpt = FastData::TOrderOpt::RealTime;
    FastDataClient.StartOpt = FastData::TStartOpt::AtNewest;
    FastDataClient.OnNetworkMap = [this](void*) {
        if (!FStation.empty()) FastDataClient.LoadTableDefs(FStation);
    };
    FastDataClient.OnTableDefined = [this](void*, const std::string& s, const std::string& t, std::uint32_t reason) {
        TableDefined(s, t, reason);
    };
    FastDataClient.OnDataCollected = [this](void*, const std::string& s, const std::string& t, std::uint32_t,
                                            TQelMsg* msg) { DataCollected(s, t, msg); };
    FastDataClient.OnCollectionStopped = [this](void*, const std::string& s, const std::string& t, std::uint32_t) {
        if (text::same(s, FStation) && text::same(t, "Status")) {
            FCollecting = false;
            FView->ClearRows();
        }
    };
    FastDataClient.OnTablePolled = [this](void*, const std::string&, std::uint32_t code) {
        if (code != 1 && code != 10)
            FView->Message(GetTranslatedString("POLLFAILED", kStGroup, "Attempt to poll the Status table has failed."));
    };
    FastDataClient.OnAccessLevel = [this](void*, std::uint32_t level) { FAccessLevel = level; };
    FastDataClient.OnError = [this](void*, std::int32_t code, const std::string& text) {
        if (code == 3 || code == 21) return;
        FView->Error(text + ". " + GetTranslatedString("ERRORCODE", kStGroup, "Error code of ") + std::to_string(code));
    };
    FastDataClient.OnVariableSet = [this](void*, const std::string&, std::uint32_t code) {
        FView->EnableList(true);
        if (code != 1) FView->Message(StatusTableSetFailedText(code));
        Refresh();
    };
}

TStatusTableIni TStatusTableModel::Ini() {
    TStatusTableIni ini;
    ini.Read = [this](const std::string& k, const std::string& def) { return FIni->ReadString("Status", k, def); };
    ini.Write = [this](const std::string& k, const std::string& v) { FIni->WriteString("Status", k, v); };
    ini.Delete = [this](const std::string& k) { FIni->DeleteKey("Status", k); };
    ini.Keys = [this] { return FIni->ReadSection("Status"); };
    return ini;
}

void TStatusTableModel::Open(TServerConnection* connection, const std::string& station, TMemIniFile* ini) {
    FView->ClearRows();
    ResetSortCount();
    if (!FastDataClient.ServerConnection()) FastDataClient.SetServerConnection(connection);
    if (station != FStation) {
        if (!FStation.empty()) FastDataClient.FreeTableDefs(FStation);
        FStation = station;
        FastDataClient.LoadTableDefs(station);
        FIni = ini;  // the page is docked: the status window places it
    }
    if (FStatusDefined) Arrange();
    FCollecting = false;
}

void TStatusTableModel::TableDefined(const std::string& station, const std::string& table, std::uint32_t reason) {
    if (reason != 0 || !text::same(table, "Status") || !text::same(station, FStation)) return;
    SetStatusFields(FastDataClient.GetExpandedFields(FStation, table));
    FStatusDefined = true;
    Arrange();
    FCollecting = FastDataClient.StartDataAdvise(FStation, "Status", false);
}

void TStatusTableModel::Arrange() {
    std::int32_t w0 = 175, w1 = 450;
    if (FIni) {
        TStatusTableIni ini = Ini();
        ArrangeRows(&ini, w0, w1);
        FView->SetColumnWidths(w0, w1);
    } else {
        ArrangeRows(nullptr, w0, w1);
    }
    FView->ShowRows();
}

// Each record: the record number, a value skipped, the time stamp, a value
// skipped, then the listed fields of the table in order.
void TStatusTableModel::DataCollected(const std::string& station, const std::string& table, TQelMsg* msg) {
    if (!text::same(station, FStation)) {
        FastDataClient.StopDataAdvise(station, table);
        return;
    }
    if (!FCollecting || !msg) return;
    if (msg->Size() - msg->Position() < 20) {
        // Too short for a record's head: nothing to show, but the advise goes on.
        msg->SetPosition(msg->Size());
        FastDataClient.ContinueDataAdvise(FStation, "Status");
        return;
    }
    const std::uint32_t recNum = msg->readUInt4(true);
    msg->readUInt4(true);
    const std::int64_t stamp = msg->readInt8();
    msg->readInt4(true);
    auto show = [this](const std::string& name, const std::string& value) {
        const int row = ShowValue(name, value);
        if (row >= 0) FView->RowChanged(row, value);
    };
    show("RecNum", std::to_string(recNum));
    show("TimeStamp", FormatDateTime("c", LgrDateToDateTime(stamp)));
    for (std::size_t i = 2; i < FStatusFields.size(); ++i) {
        if (msg->Position() >= msg->Size()) break;
        show(FStatusFields[i], FastDataClient.ReadStrData(FStation, "Status", FStatusFields[i], *msg));
    }
    msg->SetPosition(msg->Size());
    FastDataClient.ContinueDataAdvise(FStation, "Status");
}

void TStatusTableModel::Refresh() {
    if (!FCollecting) FCollecting = FastDataClient.StartDataAdvise(FStation, "Status", false);
    FastDataClient.PollTable(FStation, "Status", false);
}

void TStatusTableModel::SelectFields() {
    bool hasStatus = false;
    std::istringstream tables(FastDataClient.GetTables(FStation));
    for (std::string t; std::getline(tables, t);) hasStatus = hasStatus || text::same(t, "Status");
    if (!hasStatus) {
        FView->Message(GetTranslatedString("NOSTATUSTABLE", kStGroup,
                                           "No Status table was found in the table definitions.\rPlease update the "
                                           "table definitions for ") +
                       "\"" + FStation + "\".");
        return;
    }
    std::vector<std::string> rows;
    for (auto& r : FRows) rows.push_back(r.name);
    FView->OpenPicker(FStatusFields, rows);
}

void TStatusTableModel::FieldsSelected(const std::vector<std::string>& selected) {
    if (!selected.empty()) {
        SetRows(selected);
        FView->ShowRows();
        Refresh();
    }
    StoreSettings();
}

void TStatusTableModel::SetValue(const std::string& table, const std::string& field, const std::string& value) {
    FView->EnableList(false);
    try {
        FastDataClient.SetVariable(FStation, table, field, TQelVariant{value});
    } catch (const std::exception& e) {
        FView->EnableList(true);
        FView->Message(StatusTableSetFailedText(0) + e.what());
    }
}

void TStatusTableModel::StoreSettings() {
    if (!FIni) return;
    TStatusTableIni ini = Ini();
    const auto [width0, width1] = FView->ColumnWidths();
    StoreSettings(ini, width0, width1);
    // The size keys of section "Status" are the station status window's
    // (the page is docked in it, at its page's origin), written by it.
    FIni->UpdateFile();
}

void TStatusTableModel::Close() {
    if (!FStation.empty()) FastDataClient.StopDataAdvise(FStation, "Status");
    FCollecting = false;
    StoreSettings();
}

void TStatusTableModel::SetStatusFields(const std::string& expandedFields) {
    FStatusFields.clear();
    std::istringstream lines(expandedFields);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && !text::same(line, "FileMark")) FStatusFields.push_back(line);
    }
}

void TStatusTableModel::ArrangeRows(const TStatusTableIni* ini, std::int32_t& width0, std::int32_t& width1) {
    std::vector<std::string> hidden;
    if (ini) {
        width0 = StInt(ini->Read("ColWidth_0", "175"), 175);
        width1 = StInt(ini->Read("ColWidth_1", "450"), 450);
        // Hidden names beyond today's field count are read too (the table
        // may have shrunk); a count larger than the section's keys reads
        // only defaults beyond them, so it is bounded by what the section
        // can hold.
        std::size_t bound = FStatusFields.size();
        if (ini->Keys) bound = std::max(bound, ini->Keys().size());
        const std::int32_t count =
            std::clamp<std::int32_t>(StInt(ini->Read("NumFields", "0"), 0), 0, static_cast<std::int32_t>(bound));
        for (std::int32_t i = 0; i < count; ++i) {
            const std::string def =
                static_cast<std::size_t>(i) < FStatusFields.size() ? FStatusFields[std::size_t(i)] : std::string();
            const std::string name = ini->Read("Field_" + std::to_string(i), def);
            if (std::any_of(FStatusFields.begin(), FStatusFields.end(), [&](auto& f) { return f == name; }))
                hidden.push_back(name);
        }
    } else {
        hidden = FStatusFields;
    }
    std::vector<std::string> listed;
    for (auto& f : FStatusFields)
        if (std::find(hidden.begin(), hidden.end(), f) == hidden.end()) listed.push_back(f);
    SetRows(listed);
}

void TStatusTableModel::SetRows(const std::vector<std::string>& names) {
    std::vector<TRow> old = std::move(FRows);
    FRows.clear();
    FFieldOrder = names;
    for (auto& n : names) {
        TRow row{n, {}};
        for (auto& o : old)
            if (text::same(o.name, n)) row.value = o.value;
        FRows.push_back(row);
    }
}

std::string TStatusTableModel::OneLine(const std::string& text) {
    std::string out = text.substr(0, text.find('\0'));
    std::replace(out.begin(), out.end(), '\r', ' ');
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

int TStatusTableModel::ShowValue(const std::string& name, const std::string& text) {
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        if (!text::same(FRows[i].name, name)) continue;
        FRows[i].name = name;
        FRows[i].value = OneLine(text);
        return static_cast<int>(i);
    }
    return -1;
}

void TStatusTableModel::StoreSettings(TStatusTableIni& ini, std::int32_t width0, std::int32_t width1) const {
    if (ini.Keys && ini.Delete)
        for (auto& key : ini.Keys())
            if (!StWindowPlaceKey(key)) ini.Delete(key);
    ini.Write("ColWidth_0", std::to_string(width0));
    ini.Write("ColWidth_1", std::to_string(width1));
    std::vector<std::string> hidden;
    for (auto& f : FStatusFields)
        if (std::none_of(FRows.begin(), FRows.end(), [&](const TRow& r) { return text::same(r.name, f); }))
            hidden.push_back(f);
    ini.Write("NumFields", std::to_string(hidden.size()));
    for (std::size_t i = 0; i < hidden.size(); ++i) ini.Write("Field_" + std::to_string(i), hidden[i]);
}

void TStatusTableModel::ColumnClick(int column) {
    ++FNumSorts;
    if (FNumSorts % 3 == 0) {
        SetRows(std::vector<std::string>(FFieldOrder));
        FLastColumn = column;
        return;
    }
    FDescending = column == FLastColumn ? !FDescending : false;
    FLastColumn = column;
    const bool descending = FDescending;
    std::stable_sort(FRows.begin(), FRows.end(), [descending](const TRow& a, const TRow& b) {
        return descending ? text::less(b.name, a.name) : text::less(a.name, b.name);
    });
}

std::vector<std::vector<std::string>> StatusPages(const std::vector<std::string>& lines, std::size_t linesPerPage) {
    std::vector<std::vector<std::string>> pages;
    const std::size_t per = std::max<std::size_t>(linesPerPage, 1);
    for (std::size_t i = 0; i < lines.size(); i += per)
        pages.emplace_back(lines.begin() + std::ptrdiff_t(i),
                           lines.begin() + std::ptrdiff_t(std::min(lines.size(), i + per)));
    if (pages.empty()) pages.emplace_back();
    return pages;
}

std::string StatusSaveFileName(const std::string& chosen, bool csv) {
    const auto slash = chosen.find_last_of("/\\");
    const auto dot = chosen.rfind('.');
    if (chosen.empty() || (dot != std::string::npos && (slash == std::string::npos || dot > slash))) return chosen;
    return chosen + (csv ? ".csv" : ".txt");
}

std::string StatusCsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::vector<std::string> TStatusTableModel::OutputLines(const std::string& dateTime, bool csv) const {
    std::vector<std::string> out{GetTranslatedString("SUMMARY", "StatusTableForm", "Status Summary"), dateTime, " "};
    for (auto& r : FRows)
        out.push_back(csv ? StatusCsvField(r.name) + "," + StatusCsvField(r.value) : r.name + ": " + r.value);
    return out;
}

bool TStatusTableModel::Save(const std::string& fileName, const std::string& dateTime, bool csv,
                             std::string* error) const {
    std::string text;
    for (auto& line : OutputLines(dateTime, csv)) text += line + "\r\n";
    return qel::platform::write_file_atomically(fileName, text, 0644, error);
}

std::string StatusTableSetFailedText(std::uint32_t code) {
    static const char* const kKeys[][2] = {
        {"CANNOTBESET", "This field cannot be changed by the user."},
        {"INVALIDTABLE", "The specified table name was incorrect."},
        {"INVALIDFIELD", "The specified field name was incorrect."},
        {"TYPECANNOTBESET", "The specified data type cannot be translated."},
        {"COMMSFAILED", "The communication link has failed."},
        {"COMMSDISABLED", "Communications are disabled."},
        {"PERMISSIONDENIED", "Permission was denied by the station."},
        {"INVALIDTRANSNUM", "The transaction number was not valid."},
        {"INVALIDDATATYPE", "The specified data type was not valid."},
        {"INVALIDINDEX", "The specified array index was not valid."},
        {"INVALIDTABLEDEFS", "Table definitions are out of date."},
    };
    std::string reason;
    if (code >= 2 && code <= 12)
        reason = GetTranslatedString(kKeys[code - 2][0], "StatusTableForm", kKeys[code - 2][1]);
    return GetTranslatedString("FAILEDTOSET", "StatusTableForm", "Failed to set the Status table value. ") + reason;
}

}  // namespace quorvel
