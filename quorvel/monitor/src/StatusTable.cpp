#include "quorvel/monitor/StatusTable.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/StringLoader.h"

#include "qel/platform/files.h"

#include <algorithm>
#include <sstream>

namespace quorvel {

namespace {

bool StOwnKey(const std::string& key) {
    const std::string k = text::fold(key);
    return k.rfind("colwidth_", 0) == 0 || k == "numfields" || k.rfind("field_", 0) == 0;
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

}  // namespace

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
            const std::string def = static_cast<std::size_t>(i) < FStatusFields.size() ? FStatusFields[std::size_t(i)]
                                                                                        : std::string();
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
            if (StOwnKey(key)) ini.Delete(key);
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
        pages.emplace_back(lines.begin() + std::ptrdiff_t(i), lines.begin() + std::ptrdiff_t(std::min(lines.size(), i + per)));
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
    if (code >= 2 && code <= 12) reason = GetTranslatedString(kKeys[code - 2][0], "StatusTableForm", kKeys[code - 2][1]);
    return GetTranslatedString("FAILEDTOSET", "StatusTableForm", "Failed to set the Status table value. ") + reason;
}

}  // namespace quorvel
