#include "quorvel/monitor/MonitorRules.h"

#include "quorvel/monitor/FastDataDefs.h"  // FoldName

#include "quorvel/client/StringLoader.h"

namespace quorvel {

namespace {

constexpr const char* kMonGroup = "Monitor";

std::string MonDropLast(std::string s) {
    if (!s.empty()) s.pop_back();
    return s;
}

}  // namespace

void LoadMonitorSettings(const TMemIniFile& ini, TDataCells& cells, TMonitorSettings& settings) {
    cells.ResetCells();
    cells.SetFormatType(TFormatType::Decimal);
    settings.Digits = ini.ReadInteger("Monitor", "Digits", cells.ValueDigits());
    settings.PollInterval = std::uint32_t(ini.ReadInteger("Monitor", "PollInterval", std::int32_t(settings.PollInterval)));
    cells.SetRowsAndCols(ini.ReadInteger("Monitor", "NumRows", cells.NumRows()),
                         ini.ReadInteger("Monitor", "NumCols", cells.NumCols()));
    cells.SetValueDigits(settings.Digits);
    const std::vector<std::string> tables = ini.ReadSection("Tables");
    const std::vector<std::string> fields = ini.ReadSection("Fields");
    for (std::size_t n = 0; n < tables.size() && std::int32_t(n) < cells.CellCount(); ++n)
        cells.GetDataCell(std::int32_t(n))->TableName = MonDropLast(ini.ReadString("Tables", tables[n], ""));
    for (std::size_t n = 0; n < fields.size() && std::int32_t(n) < cells.CellCount(); ++n) {
        TQelDataCell* c = cells.GetDataCell(std::int32_t(n));
        c->FieldName = MonDropLast(ini.ReadString("Fields", fields[n], ""));
        c->Caption = c->FieldName;
        if (!c->FieldName.empty()) c->Hint = c->TableName + "." + c->FieldName;
        c->SetDataWidth(ini.ReadInteger("DataWidths", "Cell_" + std::to_string(n), cells.DataWidth()));
    }
}

void SaveMonitorSettings(TMemIniFile& ini, const TDataCells& cells, const TMonitorSettings& settings) {
    ini.WriteInteger("Monitor", "Digits", settings.Digits);
    ini.WriteInteger("Monitor", "PollInterval", std::int32_t(settings.PollInterval));
    ini.WriteInteger("Monitor", "NumRows", cells.NumRows());
    ini.WriteInteger("Monitor", "NumCols", cells.NumCols());
    for (std::int32_t i = 0; i < cells.CellCount(); ++i) {
        const TQelDataCell* c = cells.GetDataCell(i);
        const std::string n = std::to_string(i);
        ini.WriteString("Tables", "Table_" + n, c->TableName + "@");
        ini.WriteString("Fields", "Field_" + n, c->FieldName + "@");
        ini.WriteInteger("DataWidths", "Cell_" + n, c->DataWidth());
    }
}

std::vector<TCellField> DefaultMonitorFill(bool tableBased, const std::string& inLocTable,
                                           const std::vector<std::string>& expanded,
                                           const std::vector<std::string>& labels) {
    std::vector<TCellField> out;
    if (tableBased) {
        for (auto& e : expanded)
            if (FastData::FoldName(e) != "filemark") out.push_back({inLocTable, e});
        return out;
    }
    out.push_back({"Input_Locations", "RecNum"});
    out.push_back({"Input_Locations", "TimeStamp"});
    if (!labels.empty())
        for (auto& l : labels) out.push_back({"Input_Locations", l});
    else
        for (int i = 1; i <= 28; ++i) out.push_back({"Input_Locations", "InputLocation_" + std::to_string(i)});
    return out;
}

void AssignMonitorFields(TDataCells& cells, std::int32_t start, const std::vector<TCellField>& fields) {
    std::int32_t at = start;
    for (const TCellField& f : fields) {
        TQelDataCell* c = cells.GetDataCell(at++);
        if (!c) break;
        if (c->TableName == f.table && c->FieldName == f.field) continue;
        c->Hint = f.table + "." + f.field;
        c->TableName = f.table;
        c->FieldName = f.field;
        c->Caption = f.field;
        c->SetDataValue(std::string());
        c->FormatType = TFormatType::Decimal;
    }
}

TPollAnswer TPollRetries::Result(const std::string& area, std::uint32_t code, bool updatingTableDefs) {
    TPollAnswer a;
    const auto counted = [&] { return !Table.empty() && FastData::FoldName(area) == FastData::FoldName(Table); };
    if (code == 0 || code == 5 || code > 11) {
        a.stopMonitoring = true;
        a.collectEvent = 5;
    } else if (code == 6 || code == 7) {
        if (FCount == 0) Table = area;
        if (!counted()) {
            a.pollAgain = true;
        } else if (FCount < kMaxRetries) {
            a.pollAgain = true;
            a.retryNotice = ++FCount;
        } else {
            Table.clear();
            a.stopMonitoring = true;
            a.collectEvent = 3;
        }
    } else if (code == 9) {
        if (!updatingTableDefs) a.collectEvent = 4;
    } else if (counted()) {
        FCount = 0;
    }
    return a;
}

std::string SetValueOutcomeText(std::uint32_t code) {
    std::string why;
    switch (code) {
    case 1: case 9: case 10: case 11: case 12: return {};
    case 2: case 4: why = GetTranslatedString("STR_FieldCannotBeSet", kMonGroup, "This field cannot be set."); break;
    case 3: why = GetTranslatedString("STR_InvalidTableName", kMonGroup, "An invalid table name was specified."); break;
    case 5: why = GetTranslatedString("STR_InvalidDataType", kMonGroup, "Invalid data or data type specified."); break;
    case 6: why = GetTranslatedString("STR_CommFailure", kMonGroup, "A communication failure occurred."); break;
    case 7: why = GetTranslatedString("STR_CommDisabled", kMonGroup, "Communication is disabled."); break;
    case 8: why = GetTranslatedString("STR_InvalidSecurity", kMonGroup, "Invalid Security Code.."); break;
    default: why = GetTranslatedString("STR_ErrorCode", kMonGroup, "Error code: ") + std::to_string(code); break;
    }
    return GetTranslatedString("STR_UnableToSet", kMonGroup, "Unable to set the value.") + "\n" + why;
}

bool SetValueNeedsConfirmation(const std::string& field) { return FastData::FoldName(field) == "trellanaddress"; }

bool IsInLocsArea(const std::string& area, const std::string& inLocsName) {
    return FastData::FoldName(area) == FastData::FoldName(inLocsName);
}

}  // namespace quorvel
