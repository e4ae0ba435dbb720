#include "quorvel/collect/StatusSummary.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/collect/DataCollector.h"
#include "quorvel/collect/StatisticTools.h"

#include "quorvel/client/QelLocale.h"
#include "quorvel/client/QelTypes.h"
#include "quorvel/client/StringLoader.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <ctime>
#include <sstream>

namespace quorvel {

namespace {

constexpr const char* kSummaryGroup = "StatusSummary";

std::string SumTrim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return std::string(s);
}

// The number of a value: whole numbers, reals and Booleans; none for null and texts.
std::optional<double> SumNumber(const TQelVariant& v) {
    return std::visit(
        [](const auto& x) -> std::optional<double> {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, std::string>)
                return std::nullopt;
            else if constexpr (std::is_same_v<T, bool>)
                return x ? 1.0 : 0.0;
            else
                return static_cast<double>(x);
        },
        v);
}

bool SumIsWhole(const TQelVariant& v) {
    return !std::holds_alternative<double>(v) && !std::holds_alternative<bool>(v) &&
           !std::holds_alternative<std::string>(v) && !std::holds_alternative<std::monostate>(v);
}

// The local date-time of a logger time: short date, and the long time unless midnight.
std::string SumTimeText(std::int64_t lgrTime) {
    const TDateTime dt = LgrDateToDateTime(lgrTime);
    const double frac = dt - std::floor(dt);
    return frac == 0 ? FormatDateTime("ddddd", dt) : FormatDateTime("ddddd tt", dt);
}

}  // namespace

std::string SummarySetVariableText(std::uint32_t code) {
    static const char* const kTexts[] = {"The field is read only.",
                                         "Invalid table name.",
                                         "Invalid field name.",
                                         "Datatype cannot be translated.",
                                         "A Communication failure has occurred.",
                                         "Communication is disabled.",
                                         "Permission denied.",
                                         "Invalid transaction number specified.",
                                         "Invalid data type specified.",
                                         "Invalid subscript specified.",
                                         "Table definitions are invalid."};
    if (code < 2 || code > 12) return {};
    const std::string english = kTexts[code - 2];
    return GetTranslatedString(english, kSummaryGroup, english);
}

// ---- values from the collector and the statistics ---------------------------------------

TOvsDevType TCollectorStatusValues::StationType() const {
    return static_cast<TOvsDevType>(Collector.GetStationType(Station));
}

std::optional<iStatusValues::TFieldDef> TCollectorStatusValues::FieldDef(const std::string& table,
                                                                         const std::string& field) const {
    const TField* f = Collector.GetField(Station, table, field);
    if (!f) return std::nullopt;
    TFieldDef def;
    def.dataType = f->DataType();
    std::istringstream lines(f->ExpandArray());
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) def.elements.push_back(line);
    def.isArray = def.elements.size() > 1 || (def.elements.size() == 1 && def.elements[0] != f->Name());
    return def;
}

TQelVariant TCollectorStatusValues::Value(const std::string& table, const std::string& element) const {
    return Collector.GetDataValue(Station, table, 0, element);
}

std::string TCollectorStatusValues::StrValue(const std::string& table, const std::string& element) const {
    return Collector.GetStrDataValue(Station, table, 0, element);
}

std::int32_t TCollectorStatusValues::StatType(const std::string& statistic) const {
    return Statistics ? Statistics->GetStatusType(Station + "_Std", statistic) : -1;
}

TQelVariant TCollectorStatusValues::StatValue(const std::string& statistic) const {
    return Statistics ? Statistics->GetStatusValue(Station, statistic, false) : TQelVariant{std::int32_t(0)};
}

std::string TCollectorStatusValues::StatValueStr(const std::string& statistic) const {
    return Statistics ? Statistics->GetStatusValueStr(Station, statistic, false) : std::string();
}

bool TCollectorStatusValues::SetBool(const std::string& table, const std::string& name, const std::string& index,
                                     bool v) {
    return Collector.SetVariable(Station, table, name, index, v);
}

bool TCollectorStatusValues::SetText(const std::string& table, const std::string& field, const std::string& v) {
    return Collector.SetVariable(Station, table, field, std::string_view(v));
}

bool TCollectorStatusValues::SetFloat(const std::string& table, const std::string& name, const std::string& index,
                                      float v) {
    return Collector.SetVariable(Station, table, name, index, v);
}

// ---- the summary -------------------------------------------------------------------------

TStatusSummary::TStatusSummary() {
    ltbsummary.TextVertSpacing = 4;
    ltbsummary.HorzScrollBarMargin = 5;
    ltbsummary.VertScrollBarMargin = 10;
    FHidden.TextVertSpacing = 1;
    ButtonSize = [this](const std::string& caption) {
        TLabelFont f = FHidden.Font;
        auto [w, h] = FHidden.Measure(caption, f);
        return std::make_pair(w + 20, h);
    };
}

std::string TStatusSummary::errors() const {
    std::string out;
    for (std::size_t i = 0; i < FErrorList.size(); ++i) out += (i ? "\r\n" : "") + FErrorList[i];
    return out;
}

std::string StatusNowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    TDateTimeParts parts;
    parts.year = local.tm_year + 1900;
    parts.month = local.tm_mon + 1;
    parts.day = local.tm_mday;
    parts.hour = local.tm_hour;
    parts.minute = local.tm_min;
    parts.second = std::min(local.tm_sec, 59);
    return FormatDateTime("c", EncodeDateTime(parts));
}

std::string TStatusSummary::SummaryHeader() {
    return GetTranslatedString("STR_SummaryHeader", kSummaryGroup, "Status Summary") + "\r\n" + StatusNowText();
}

void TStatusSummary::SetFont(std::int32_t size, bool bold) {
    FHidden.Font.size = size;
    FHidden.Font.bold = bold;
}

void TStatusSummary::Create() {
    FDataLoaded = false;
    showLoading();
    FLoadMessage.clear();
    if (!FieldMap.loadStatusXML()) {
        showError(GetTranslatedString("STR_ErrorLoadingSummary", kSummaryGroup, "Error loading Status Summary."));
        FLoadMessage = FieldMap.LastError();  // empty when the registry key is missing: no message
        ShowLoadMessage();
    }
}

void TStatusSummary::ShowLoadMessage() {
    if (FLoadMessage.empty() || !ShowMessage) return;
    const std::string text = std::exchange(FLoadMessage, std::string());
    ShowMessage(text);
}

void TStatusSummary::showLoading() {
    ltbsummary.Clear();
    ltbsummary.Font.size = 10;
    ltbsummary.Font.bold = true;
    ltbsummary.AddLine(GetTranslatedString("STR_Loading", kSummaryGroup, "Loading..."));
    ltbsummary.Font.size = 8;
    ltbsummary.Font.bold = false;
}

void TStatusSummary::showError(const std::string& msg) {
    FHidden.Clear();
    SetFont(10, true);
    FHidden.AddText(msg, 0, summary::clSummaryRed, TMouseMoveAction::None);
    SetFont(8, false);
    Publish();
}

void TStatusSummary::Publish() {
    if (updateRegardless || ltbsummary.getText() != FHidden.getText()) {
        FHidden.moveTo(ltbsummary);
        updateRegardless = false;
    }
}

void TStatusSummary::updateData() {
    FHidden.Clear();
    FErrorList.clear();
    if (!Values) return;
    const TOvsDevType type = Values->StationType();
    DeviceInfo = FieldMap.getDevice(type);
    if (!DeviceInfo) {
        std::string missing = GetTranslatedString("STR_DeviceNotFound", kSummaryGroup,
                                                  "The %s device type is not defined in the StatusSummary.XML File.");
        const std::string typeName = TOrvaneDevice::GetDeviceTypeName(type);
        if (auto p = missing.find("%s"); p != std::string::npos) missing.replace(p, 2, typeName);
        showError(GetTranslatedString("STR_ErrorLoadingSummary", kSummaryGroup, "Error loading Status Summary.") +
                  "\r\n" + missing);
        return;
    }
    for (auto& item : DeviceInfo->Fields) {
        FHidden.SetTextLeft(4);
        HeadingSize = 12;
        ShowItem(*item);
    }
    Publish();
    FDataLoaded = true;
}

bool TStatusSummary::ShowItem(const summary::TSummaryItem& item) {
    if (auto* g = dynamic_cast<const summary::TGroup*>(&item)) return ShowGroup(*g);
    if (auto* f = dynamic_cast<const summary::TStatusField*>(&item)) return ShowField(*f);
    return false;
}

bool TStatusSummary::ShowGroup(const summary::TGroup& group) {
    HeadingSize -= 2;
    if (!FHidden.getText().empty()) FHidden.AddNewLine();
    SetFont(std::max(HeadingSize, 8), true);
    TTextLabel* heading = FHidden.AddLine(group.name);
    FHidden.SetTextLeft(FHidden.TextLeft() + 8);
    bool shown = false;
    for (auto& item : group.fields) shown = ShowItem(*item) || shown;
    FHidden.SetTextLeft(FHidden.TextLeft() - 8);
    if (!shown) {
        FHidden.TextVertPos = heading->Top;
        FHidden.DeleteLabel(heading);
    }
    return shown;
}

bool TStatusSummary::ShowField(const summary::TStatusField& field) {
    if (!hasStatusTable) return ShowElement(field, nullptr, field.Text);
    const auto paren = field.fieldName.find('(');
    if (paren == std::string::npos || paren == 0) {
        const auto def = Values->FieldDef(field.table, field.fieldName);
        if (!def) return false;
        bool shown = false;
        for (auto& element : def->elements) shown = ShowElement(field, &*def, element) || shown;
        return shown;
    }
    const auto def = Values->FieldDef(field.table, field.fieldName.substr(0, paren));
    return ShowElement(field, def ? &*def : nullptr, field.fieldName);
}

bool TStatusSummary::ShowElement(const summary::TStatusField& field, const iStatusValues::TFieldDef* def,
                                 const std::string& element) {
    summary::TSummaryColor color = summary::clWindowText;
    bool error = false, notable = false, shown = false;
    std::int32_t kind = 3;
    if (def) {
        kind = DataTypeToValueKind(def->dataType);
    } else if (!hasStatusTable) {
        const std::int32_t statType = Values->StatType(field.fieldName);
        kind = statType < 0 ? 3 : DataTypeToValueKind(static_cast<std::uint32_t>(statType));
    }
    std::string line, valueText;
    if (kind == 3) {
        try {
            valueText = hasStatusTable ? Values->StrValue(field.table, element) : Values->StatValueStr(field.fieldName);
        } catch (const std::exception&) {
            valueText.clear();
        }
        valueText = SumTrim(valueText);
        line = field.Text + valueText + field.extraText;
        notable = !valueText.empty();
        if (!field.cases.empty() && field.cases.front().IsTextCase() && valueText == field.cases.front().valueStr) {
            color = field.cases.front().color;
            error = error || field.cases.front().errorCondition;
            notable = true;
        }
    } else if (kind == 5) {
        std::int64_t stamp = DateTimeToLgrDate(0);
        try {
            // A logger without a status table has its times in the statistics.
            const TQelVariant v =
                hasStatusTable ? Values->Value(field.table, element) : Values->StatValue(field.fieldName);
            if (std::holds_alternative<std::int64_t>(v)) stamp = std::get<std::int64_t>(v);
        } catch (const std::exception&) {
        }
        valueText = SumTimeText(stamp);
        line = field.Text + valueText + field.extraText;
    } else {
        TQelVariant v = std::int32_t(0);
        try {
            v = hasStatusTable ? Values->Value(field.table, element) : Values->StatValue(field.fieldName);
        } catch (const std::exception&) {
            v = std::int32_t(0);
        }
        const std::optional<double> number = SumNumber(v);
        const bool isNull = std::holds_alternative<std::monostate>(v);
        if (isNull)
            valueText = " ";
        else if (std::holds_alternative<double>(v))
            valueText = FormatFloat("0.00", *number);
        else if (SumIsWhole(v))
            valueText = FormatFloat("0", *number);
        else if (std::holds_alternative<bool>(v))
            valueText.clear();
        else
            valueText = " ";
        for (auto& c : field.cases) {
            if (c.IsTextCase() || !number || *number != c.value) continue;
            valueText += c.text;
            color = c.color;
            error = error || c.errorCondition;
            notable = true;
        }
        std::string label;
        const bool arrayElement = element != field.fieldName && def && def->isArray;
        if (field.fieldRelation) {
            std::string related;
            if (arrayElement) {
                const auto open = element.find('(');
                std::string index = open == std::string::npos ? std::string() : element.substr(open + 1);
                index = index.substr(0, index.find_first_of(",)"));
                related = Values->StrValue(field.RelatedTable, field.RelatedField + "(" + index + ")");
            } else {
                related = Values->StrValue(field.RelatedTable, field.RelatedField);
                if (related.empty()) related = Values->StrValue(field.RelatedTable, field.RelatedField + "(1)");
            }
            label = field.Text + related + ": ";
        } else if (arrayElement) {
            const auto open = element.find('(');
            label = field.Text + (open == std::string::npos ? std::string() : element.substr(open)) + ": ";
        } else {
            label = field.Text;
        }
        line = (arrayElement ? label + " " : label) + valueText + field.extraText;
        if (!isNull) {
            for (const summary::TCase* limit : {field.low.get(), field.high.get()}) {
                if (!limit) continue;
                if (!number || limit->IsTextCase()) {
                    color = summary::clSummaryRed;
                    error = true;
                    notable = true;
                    continue;
                }
                const bool crossed = limit == field.low.get() ? *number < limit->value : *number > limit->value;
                if (!crossed) continue;
                line += limit->text;
                color = limit->color;
                error = error || limit->errorCondition;
                notable = true;
            }
        }
    }
    if (error) FErrorList.push_back(line);
    const bool resettable = field.canBeReset && valueText != field.resetValue;
    if (resettable) notable = true;
    if (field.DisplayRule == summary::TDisplayRule::drAlways || notable) {
        AddColouredLine(line, color);
        shown = true;
    }
    if (resettable && valueText != " ") {
        FHidden.AddText("  ", 0, summary::clWindowText, TMouseMoveAction::None);
        const std::string caption = GetTranslatedString("STR_ResetButtonText", kSummaryGroup, "Reset");
        const auto [w, h] = ButtonSize(caption);
        TTextLabel* button = FHidden.AddControl(caption, w, h, nullptr);
        const summary::TStatusField* f = &field;
        button->OnClick = [this, f, element, button] { ResetClick(*f, element, button); };
        shown = true;
        updateRegardless = true;
    }
    if (shown) FHidden.AddNewLine();
    return shown;
}

void TStatusSummary::AddColouredLine(const std::string& line, summary::TSummaryColor color) {
    SetFont(8, false);
    std::string_view rest = line;
    const std::int32_t left = FHidden.TextHorzPos;
    bool first = true;
    for (auto lf = rest.find('\n'); lf != std::string_view::npos; lf = rest.find('\n')) {
        if (!first) FHidden.TextHorzPos = left;
        FHidden.AddText(SumTrim(rest.substr(0, lf + 1)), 0, color, TMouseMoveAction::None);
        FHidden.AddNewLine();
        rest.remove_prefix(lf + 1);
        first = false;
    }
    if (!first) FHidden.TextHorzPos = left;
    FHidden.AddText(first ? std::string(rest) : SumTrim(rest), 0, color, TMouseMoveAction::None);
}

void TStatusSummary::ResetClick(const summary::TStatusField& field, const std::string& expandedFieldName,
                                TTextLabel* button) {
    bool sent = false;
    if (field.useACommand) {
        if (OnClassicAResetStart) {
            OnClassicAResetStart();
            sent = true;
        }
    } else if (Values) {
        std::string name, index;
        ParseArray(expandedFieldName, name, index);
        if (const auto def = Values->FieldDef(field.table, name)) {
            const std::uint32_t t = def->dataType;
            if (t == 10 || t == 17 || t == 30 || t == 31) {
                sent = Values->SetBool(field.table, name, index, text::fold(field.resetValue) == "true");
            } else if (t == 11) {
                sent = Values->SetText(field.table, field.fieldName, field.resetValue);
            } else {
                double v = 0;
                if (TryStrToFloat(field.resetValue, v))
                    sent = Values->SetFloat(field.table, name, index, static_cast<float>(v));
            }
        }
        if (sent) ++FSetVariableCount;
    }
    if (sent && button) {
        button->Font.color = summary::clGrayText;
        button->Enabled = false;
        ltbsummary.Touch();
    }
}

void TStatusSummary::DataCollectorVariableSet(const std::string& table, const std::string& field,
                                              std::uint32_t code) {
    // An answer to a request this view did not send leaves the count alone.
    if (FSetVariableCount <= 0) return;
    if (--FSetVariableCount != 0) return;
    const std::string text = SummarySetVariableText(code);
    if (!text.empty() && ShowMessage) {
        std::string msg = GetTranslatedString("Error setting %s", kSummaryGroup, "Error setting %s");
        if (auto p = msg.find("%s"); p != std::string::npos) msg.replace(p, 2, table + "." + field);
        ShowMessage(msg + "\r\n" + text);
    }
    if (OnVariableSet) OnVariableSet();
}

}  // namespace quorvel
