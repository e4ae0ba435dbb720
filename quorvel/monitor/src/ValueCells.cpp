#include "quorvel/monitor/ValueCells.h"

#include "quorvel/monitor/FastDataDefs.h"  // GeneralText, FoldName

#include "quorvel/client/QelLocale.h"
#include "quorvel/client/QelTypes.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace quorvel {

namespace {

bool CellsIsNumericKind(std::uint16_t k) { return k == 2 || k == 3 || k == 4 || k == 5 || (k >= 16 && k <= 19); }
bool CellsIsIntegerKind(std::uint16_t k) { return k == 2 || k == 3 || (k >= 16 && k <= 19); }

double CellsNumber(const TQelVariant& v) {
    return std::visit(
        [](const auto& x) -> double {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_arithmetic_v<X>) return double(x);
            else return 0;
        },
        v);
}

std::string CellsNumberPattern(std::int32_t digits) {
    return digits > 0 ? ",0." + std::string(std::size_t(digits), '0') : std::string(",0");
}

}  // namespace

std::uint16_t VariantKind(const TQelVariant& v) {
    static const std::uint16_t kinds[] = {0, 17, 18, 19, 2, 3, 20, 5, 11, 258};
    return kinds[v.index()];
}

// ---- cell -------------------------------------------------------------------------------------

TQelDataCell::TQelDataCell() { ResetDataCell(); }

std::string TQelDataCell::ShownText() const {
    std::string s = FDataCaption;
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

std::vector<std::string> TQelDataCell::WidestTexts() const {
    std::vector<std::string> out;
    const std::uint16_t kind = FDataType;
    const bool numeric = CellsIsNumericKind(kind);
    if (kind == 7 || (numeric && FormatType == TFormatType::asTimestamp)) {
        // Two-digit day and month, afternoon hours.
        out.push_back(DateTimeText(EncodeDateTime({2088, 12, 28, 23, 58, 58, 888})));
    } else if (numeric && CellsIsIntegerKind(kind)) {
        // The plain decimal text of the kind's longest value.
        const char* longest = kind == 2 ? "-32768" : kind == 3 ? "-2147483648" : kind == 16 ? "-128"
                              : kind == 17 ? "255" : kind == 18 ? "65535" : "4294967295";
        out.push_back(longest);
    } else if (numeric) {
        // As many significant digits as the precision, the configured decimals.
        const std::int32_t p = std::max(FValuePrecision, 1), d = FValueDigits;
        const double v = -(std::pow(10.0, p) - 1) / std::pow(10.0, d);
        if (FormatType == TFormatType::Decimal) {
            out.push_back(FormatFloat(CellsNumberPattern(d), v));
        } else {
            out.push_back(FastData::GeneralText(v, p));
            out.push_back(FastData::GeneralText(-(std::pow(10.0, p) - 1) * 1e20, p));  // scientific
        }
    } else if (kind == 11) {
        out.push_back(FTrue + " ");
        out.push_back(FFalse + " ");
    }
    for (auto& t : out)
        for (char& c : t)
            if (c >= '0' && c <= '9') c = '8';
    return out;
}

void TQelDataCell::ShowText(const std::string& text) {
    FDataCaption = text;
    if (TableName.empty() || FieldName.empty()) Hint.clear();
    else if (text.empty()) Hint = TableName + "." + FieldName;
    else Hint = TableName + "." + FieldName + ": " + text;
}

std::string TQelDataCell::DateTimeText(double dt) const {
    std::string pattern = FShowDates ? "ddddd hh:mm:ss" : "hh:mm:ss";
    if (FShowMilliseconds) pattern += ".zzz";
    return FormatDateTime(pattern, dt);
}

void TQelDataCell::ColourByAlarms(double v) {
    if (!FAlarmEnabled) {
        FValueBack = FDataColor;
        return;
    }
    if (std::isnan(v) || std::isinf(v)) return;
    TAlarmType state = TAlarmType::atNone;
    if (v >= FAlarmHigh) state = TAlarmType::atHigh;
    else if (v <= FAlarmLow) state = TAlarmType::atLow;
    FValueBack = state == TAlarmType::atHigh ? AlarmHighColor : state == TAlarmType::atLow ? AlarmLowColor : FDataColor;
    const bool fire = state != TAlarmType::atNone || FAlarm != TAlarmType::atNone;
    FAlarm = state;
    if (fire && OnAlarm) OnAlarm(this, state);
}

void TQelDataCell::ShowNumber(double v, bool integral, bool numberFormat) {
    if (FormatType == TFormatType::asTimestamp && !numberFormat) {
        ShowText(DateTimeText(v));
        return;
    }
    if (std::isnan(v) || std::isinf(v)) {
        ShowText(integral ? std::to_string(std::int64_t(0)) : FastData::GeneralText(v, FValuePrecision));
        return;
    }
    if (numberFormat || (!integral && FormatType == TFormatType::Decimal)) {
        // Rounded to the significant digits first, then fixed point.
        double r = v;
        if (v != 0 && FValuePrecision > 0) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*e", FValuePrecision - 1, v);
            r = std::strtod(buf, nullptr);
        }
        ShowText(FormatFloat(CellsNumberPattern(FValueDigits), r));
        return;
    }
    if (integral) {
        ShowText(std::to_string(std::int64_t(v)));
        return;
    }
    ShowText(FastData::GeneralText(v, std::max(FValuePrecision, 1)));
}

void TQelDataCell::ShowValue() {
    const std::uint16_t kind = FDataType;
    if (kind == 7) {
        ShowText(DateTimeText(FDateTime));
    } else if (CellsIsNumericKind(kind)) {
        const double v = CellsNumber(FValue);
        ColourByAlarms(v);
        ShowNumber(v, CellsIsIntegerKind(kind), false);
    } else if (kind == 11) {
        const bool b = std::get<bool>(FValue);
        ShowText((b ? FTrue : FFalse) + " ");
        if (FAlarmEnabled) FValueBack = b ? AlarmHighColor : AlarmLowColor;
        FImage = b ? TBoolType::btTrue : TBoolType::btFalse;
    } else if (kind == 258) {
        ShowText(std::get<std::string>(FValue));
    } else {
        ShowText(std::string());
    }
}

void TQelDataCell::SetDataValue(const TQelVariant& value) {
    FValue = value;
    valueSet = true;
    FDataType = VariantKind(value);
    if (FDataColor == clSilver) SetDataColor(clWindow);
    if (FDataType == 20) {
        // A logger time stamp: shown and kept as a date-time from here on.
        FDateTime = LgrDateToDateTime(std::get<std::int64_t>(value));
        FDataType = 7;
    }
    ShowValue();
}

void TQelDataCell::SetValuePrecision(std::int32_t v) {
    if (v < 0 || v > 15) return;
    FValuePrecision = v;
    if (CellsIsNumericKind(FDataType)) ShowNumber(CellsNumber(FValue), false, true);
}

void TQelDataCell::SetValueDigits(std::int32_t v) {
    if (v < 0 || v > 10) return;
    FValueDigits = v;
    if (CellsIsNumericKind(FDataType)) ShowNumber(CellsNumber(FValue), false, true);
}

void TQelDataCell::SetAlarmHighFloat(double v) {
    FAlarmHigh = v;
    if (FAlarmEnabled && CellsIsNumericKind(FDataType)) {
        const double x = CellsNumber(FValue);
        if (std::isfinite(x) && x >= FAlarmHigh) FValueBack = AlarmHighColor;
    }
}

void TQelDataCell::SetAlarmLowFloat(double v) {
    FAlarmLow = v;
    if (FAlarmEnabled && CellsIsNumericKind(FDataType)) {
        const double x = CellsNumber(FValue);
        if (std::isfinite(x) && x <= FAlarmLow) FValueBack = AlarmLowColor;
    }
}

void TQelDataCell::SetAlarmEnabled(bool on) {
    FAlarmEnabled = on;
    SetDataColor(clWindow);
}

void TQelDataCell::SetShowDates(bool on) {
    FShowDates = on;
    if (FDataType == 7) ShowValue();
}

void TQelDataCell::SetShowMilliseconds(bool on) {
    FShowMilliseconds = on;
    if (FDataType == 7) ShowValue();
}

void TQelDataCell::SetBooleanTrueString(const std::string& s) {
    FTrue = s;
    if (FDataType == 11 && std::get<bool>(FValue)) ShowText(s + "  ");
}

void TQelDataCell::SetBooleanFalseString(const std::string& s) {
    FFalse = s;
    if (FDataType == 11 && !std::get<bool>(FValue)) ShowText(s + "  ");
}

void TQelDataCell::SetUnits(const std::string& units) {
    FUnits = units;
    if (!units.empty()) FDataCaption += " " + units;
}

void TQelDataCell::SetDataWidth(std::int32_t w) { FDataWidth = std::min(w, FWidth - 10); }

void TQelDataCell::SetSize(std::int32_t width, std::int32_t height) {
    FWidth = width;
    FHeight = height;
    if (OnCellResized) OnCellResized(this);
}

void TQelDataCell::ResetDataCell() {
    FValue = std::string();
    FDataType = 258;
    ShowText(std::string());
    valueSet = false;
    FValuePrecision = 7;
    FValueDigits = 2;
    DataAlignment = TAlignment::taRightJustify;
    Alignment = TAlignment::taLeftJustify;
    SetDataColor(clWindow);
    DataFontColor = clWindowText;
    FAlarmHigh = 100;
    FAlarmLow = 0;
    AlarmHighColor = clRed;
    AlarmLowColor = clLime;
    FAlarmEnabled = false;
    FAlarm = TAlarmType::atNone;
    FTrue = "true";
    FFalse = "false";
    Caption.clear();
    FSelected = false;
    FShowDates = true;
    TableName.clear();
    FieldName.clear();
    Hint.clear();
    ShowHint = false;
    FShowMilliseconds = false;
    Color = clBtnFace;
    FImage = TBoolType::Disabled;
}

void TQelDataCell::SetSelection(const std::string& table, const std::string& field) {
    TableName = table;
    FieldName = field;
    Caption = field;
    SetDataValue(std::string());
    Hint = table.empty() || field.empty() ? std::string() : table + "." + field;
}

void TQelDataCell::CopyFromCell(const TQelDataCell& c) {
    FAlarmEnabled = c.FAlarmEnabled;
    FAlarmHigh = c.FAlarmHigh;
    FAlarmLow = c.FAlarmLow;
    AlarmHighColor = c.AlarmHighColor;
    AlarmLowColor = c.AlarmLowColor;
    Color = c.Color;
    ShowHint = c.ShowHint;
    FTrue = c.FTrue;
    FFalse = c.FFalse;
    FormatType = c.FormatType;
    FValuePrecision = c.FValuePrecision;
    FValueDigits = c.FValueDigits;
    Caption = c.Caption;
    Alignment = c.Alignment;
    FSelected = c.FSelected;
    DataAlignment = c.DataAlignment;
    SetDataColor(c.FDataColor);
    FShowDates = c.FShowDates;
    TableName = c.TableName;
    FieldName = c.FieldName;
    DataFontColor = c.DataFontColor;
    FShowMilliseconds = c.FShowMilliseconds;
    ScalingFactor = c.ScalingFactor;
    // The value through the display (a date-time stays one).
    if (c.FDataType == 7) {
        FValue = c.FValue;
        valueSet = c.valueSet;
        FDateTime = c.FDateTime;
        FDataType = 7;
        ShowValue();
    } else {
        SetDataValue(c.FValue);
        valueSet = c.valueSet;
    }
    Hint = c.Hint;
}

// ---- grid -------------------------------------------------------------------------------------

TDataCells::TDataCells() { SetRowsAndCols(15, 1); }

std::unique_ptr<TQelDataCell> TDataCells::NewCell() const {
    auto c = std::make_unique<TQelDataCell>();
    c->FormatType = FFormat;
    c->SetValueDigits(FDigits);
    c->SetValuePrecision(FPrecision);
    c->SetShowDates(FShowDates);
    c->SetShowMilliseconds(FShowMilliseconds);
    c->SetAlarmEnabled(FAlarms);
    c->SetBooleanTrueString(FTrue);
    c->SetBooleanFalseString(FFalse);
    c->SetSize(FCellWidth, FCellHeight);
    c->SetDataWidth(FDataWidth);
    c->DataAlignment = ValueAlignment;
    c->OnAlarm = [this](TQelDataCell* cell, TAlarmType t) {
        if (OnAlarm) OnAlarm(cell, t);
    };
    return c;
}

void TDataCells::SetRowsAndCols(std::int32_t rows, std::int32_t cols) {
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    FCells.resize(std::size_t(rows));
    for (auto& row : FCells) {
        while (std::int32_t(row.size()) < cols) row.push_back(NewCell());
        row.resize(std::size_t(cols));
    }
    FRows = rows;
    FCols = cols;
    FCurrent = FLast = -1;
    Renumber();
}

void TDataCells::Renumber() {
    for (std::int32_t r = 0; r < FRows; ++r)
        for (std::int32_t c = 0; c < FCols; ++c) FCells[std::size_t(r)][std::size_t(c)]->Tag = r + c * FRows;
}

TQelDataCell* TDataCells::GetDataCell(std::int32_t index) const {
    if (index < 0 || index >= CellCount()) return nullptr;
    return FCells[std::size_t(index % FRows)][std::size_t(index / FRows)].get();
}

std::int32_t TDataCells::GetSelectedIndex() const {
    TQelDataCell* c = GetDataCell(FCurrent);
    return c && c->Selected() ? FCurrent : -1;
}

void TDataCells::SetCurrentCellIndex(std::int32_t index) {
    UnselectAll();
    if (TQelDataCell* c = GetDataCell(index)) {
        FCurrent = index;
        c->SetSelected(true);
    }
}

bool TDataCells::SetDataValue(std::int32_t cellIndex, const TQelVariant& value) {
    TQelDataCell* c = GetDataCell(cellIndex);
    if (!c) return false;
    c->SetDataValue(value);
    return true;
}

bool TDataCells::SetDataValue(std::int32_t row, std::int32_t col, const TQelVariant& value) {
    if (row < 0 || col < 0 || row >= FRows || col >= FCols) return false;
    return SetDataValue(row + col * FRows, value);
}

bool TDataCells::AddDataValue(const std::string& table, const std::string& field, const TQelVariant& value) {
    bool any = false;
    for (std::int32_t i = 0; i < CellCount(); ++i) {
        TQelDataCell* c = GetDataCell(i);
        if (c->TableName == table && c->Caption == field) {
            c->SetDataValue(value);
            any = true;
        }
    }
    return any;
}

void TDataCells::ResetCells() {
    for (std::int32_t i = 0; i < CellCount(); ++i) {
        GetDataCell(i)->ResetDataCell();
        GetDataCell(i)->DataAlignment = ValueAlignment;
    }
}

void TDataCells::SelectAll() {
    for (std::int32_t i = 0; i < CellCount(); ++i) GetDataCell(i)->SetSelected(true);
}

void TDataCells::UnselectAll() {
    for (std::int32_t i = 0; i < CellCount(); ++i) GetDataCell(i)->SetSelected(false);
    FCurrent = FLast = -1;
}

void TDataCells::DeleteSelected() {
    bool any = false;
    for (std::int32_t i = 0; i < CellCount(); ++i) {
        TQelDataCell* c = GetDataCell(i);
        if (!c->Selected()) continue;
        c->ResetDataCell();
        c->DataAlignment = ValueAlignment;
        c->SetValueDigits(FDigits);
        c->SetShowMilliseconds(FShowMilliseconds);
        any = true;
    }
    FCurrent = FLast = -1;
    if (any && OnSelectionChanged) OnSelectionChanged(this);
}

void TDataCells::ResizeCells() {
    for (std::int32_t col = 0; col < FCols; ++col)
        for (std::int32_t row = 0; row < FRows; ++row) {
            TQelDataCell* first = GetDataCell(row + col * FRows);
            if (first->Caption.empty()) continue;
            for (std::int32_t r = 0; r < FRows; ++r) GetDataCell(r + col * FRows)->SetDataWidth(first->DataWidth());
            break;
        }
}

#define QEL_CELLS_SETTER(Name, Member, Type, Apply)                          \
    void TDataCells::Name(Type v) {                                          \
        Member = v;                                                          \
        for (std::int32_t i = 0; i < CellCount(); ++i) GetDataCell(i)->Apply; \
    }
QEL_CELLS_SETTER(SetValueDigits, FDigits, std::int32_t, SetValueDigits(v))
QEL_CELLS_SETTER(SetValuePrecision, FPrecision, std::int32_t, SetValuePrecision(v))
QEL_CELLS_SETTER(SetFormatType, FFormat, TFormatType, FormatType = v)
QEL_CELLS_SETTER(SetDataWidth, FDataWidth, std::int32_t, SetDataWidth(v))
QEL_CELLS_SETTER(SetShowDates, FShowDates, bool, SetShowDates(v))
QEL_CELLS_SETTER(SetShowMilliseconds, FShowMilliseconds, bool, SetShowMilliseconds(v))
QEL_CELLS_SETTER(SetAlarmsEnabled, FAlarms, bool, SetAlarmEnabled(v))
#undef QEL_CELLS_SETTER

void TDataCells::SetBooleanStrings(const std::string& t, const std::string& f) {
    FTrue = t;
    FFalse = f;
    for (std::int32_t i = 0; i < CellCount(); ++i) {
        GetDataCell(i)->SetBooleanTrueString(t);
        GetDataCell(i)->SetBooleanFalseString(f);
    }
}

void TDataCells::Layout(std::int32_t width, std::int32_t height) {
    FCellWidth = std::max(width / FCols, 1);
    FCellHeight = std::max(height / FRows + 3, 4);
    for (std::int32_t i = 0; i < CellCount(); ++i) {
        TQelDataCell* c = GetDataCell(i);
        c->SetSize(FCellWidth, FCellHeight);
        c->SetDataWidth(std::int32_t(0.4 * FCellWidth));
    }
}

TCellRect TDataCells::CellRect(std::int32_t index) const {
    if (index < 0 || index >= CellCount()) return {};
    const std::int32_t r = index % FRows, c = index / FRows;
    return {c * FCellWidth, r * (FCellHeight - 3), FCellWidth, FCellHeight};
}

std::int32_t TDataCells::ValueTextRoom(const TQelDataCell& cell) const {
    if (!TextWidth) return 0;
    std::int32_t widest = 0;
    for (const std::string& t : cell.WidestTexts()) widest = std::max(widest, TextWidth(t, cell.FontSize()));
    if (widest == 0) return 0;
    std::int32_t room = widest + 4;
    if (cell.ImageVisible()) room += std::max(cell.Height() - 2, 0) + 2;
    return room;
}

TCellRect TDataCells::ValueRect(std::int32_t index) const {
    TCellRect rc = CellRect(index);
    TQelDataCell* cell = GetDataCell(index);
    if (!cell) return rc;
    std::int32_t width = std::max(cell->DataWidth() - 2, 0);
    width = std::max(width, std::min(ValueTextRoom(*cell), rc.width - 12));
    return {rc.left + rc.width - width - 2, rc.top + 1, width, rc.height - 3};
}

TCellRect TDataCells::ImageRect(std::int32_t index) const {
    TCellRect rc = CellRect(index);
    const std::int32_t side = std::max(rc.height - 2, 0);
    return {rc.left + rc.width - side - 1, rc.top + 1, side, side};
}

std::int32_t TDataCells::CellAt(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0) return -1;
    const std::int32_t c = x / FCellWidth;
    const std::int32_t step = std::max(FCellHeight - 3, 1);
    const std::int32_t r = std::min(y / step, FRows - 1);
    if (c >= FCols || y >= FRows * step + 3) return -1;
    return r + c * FRows;
}

void TDataCells::MouseDown(std::int32_t index, bool left, bool shift, bool ctrl) {
    TQelDataCell* cell = GetDataCell(index);
    if (!cell) return;
    bool allSelected = true;
    for (std::int32_t i = 0; i < CellCount() && allSelected; ++i) allSelected = GetDataCell(i)->Selected();
    if (allSelected && left) UnselectAll();
    FLast = FCurrent;
    FCurrent = index;
    bool changed = FLast != FCurrent;
    if (!left) {
        if (!cell->Selected()) {
            UnselectAll();
            FCurrent = index;
            cell->SetSelected(true);
        }
    } else if (!cell->Selected()) {
        if (shift && FLast >= 0) {
            const std::int32_t a = std::min(FLast, index), b = std::max(FLast, index);
            for (std::int32_t i = a; i <= b; ++i) GetDataCell(i)->SetSelected(true);
        } else {
            if (!ctrl) {
                const std::int32_t keep = FLast;
                UnselectAll();
                FLast = keep;
                FCurrent = index;
            }
            cell->SetSelected(true);
        }
    } else if (ctrl) {
        cell->SetSelected(false);
    }
    if (changed && OnSelectionChanged) OnSelectionChanged(this);
}

void TDataCells::DropSelectedOnto(std::int32_t destination) {
    if (!GetDataCell(destination) || destination == FCurrent) return;
    std::vector<std::pair<std::int32_t, TQelDataCell>> copies;
    for (std::int32_t i = 0; i < CellCount(); ++i) {
        TQelDataCell* c = GetDataCell(i);
        if (!c->Selected()) continue;
        copies.emplace_back(i, TQelDataCell());
        copies.back().second.CopyFromCell(*c);
        c->ResetDataCell();
        c->DataAlignment = ValueAlignment;
    }
    std::int32_t at = destination;
    for (auto& [from, copy] : copies) {
        if (at >= CellCount()) break;
        if (OnBeforeDragDrop) OnBeforeDragDrop(this, from, at);
        GetDataCell(at)->CopyFromCell(copy);
        ++at;
    }
    UnselectAll();
    if (OnSelectionChanged) OnSelectionChanged(this);
}

void TDataCells::MoveSplitter(std::int32_t index, std::int32_t dataWidth) {
    TQelDataCell* cell = GetDataCell(index);
    if (!cell) return;
    cell->SetDataWidth(dataWidth);
    FDataWidth = std::max(cell->DataWidth(), 10);
    const std::int32_t column = index / FRows;
    for (std::int32_t r = 0; r < FRows; ++r) GetDataCell(r + column * FRows)->SetDataWidth(FDataWidth);
}

void TDataCells::DroppedFromOutside() {
    for (std::int32_t i = 0; i < CellCount(); ++i)
        if (GetDataCell(i)->Selected()) {
            if (OnSelectionChanged) OnSelectionChanged(this);
            return;
        }
}

bool TDataCells::CommitValueEdit(const std::string& text) {
    TQelDataCell* c = GetDataCell(FCurrent);
    if (!c) return false;
    const std::uint16_t kind = c->DataType();
    TQelVariant value;
    if (CellsIsIntegerKind(kind)) {
        std::int32_t v = 0;
        std::string t = text;
        while (!t.empty() && t.front() == ' ') t.erase(t.begin());
        while (!t.empty() && t.back() == ' ') t.pop_back();
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (t.empty() || ec != std::errc() || p != t.data() + t.size()) return false;
        value = v;
    } else if (kind == 4 || kind == 5) {
        const std::string f = FastData::FoldName(text);
        double d = 0;
        if (f == "nan") d = std::numeric_limits<double>::quiet_NaN();
        else if (f == "inf") d = std::numeric_limits<double>::infinity();
        else if (!TryStrToFloat(text, d)) return false;
        value = d;
    } else if (kind == 7) {
        return false;  // date-time values are not set from here
    } else if (kind == 11) {
        value = FastData::FoldName(text) == FastData::FoldName(c->BooleanTrueString());
    } else {
        value = text;
    }
    c->SetDataValue(value);
    if (OnValueSet) OnValueSet(this, FCurrent, value);
    return true;
}

void TDataCells::CommitNameEdit(const std::string& text) {
    if (TQelDataCell* c = GetDataCell(FCurrent)) c->Caption = text.empty() ? c->FieldName : text;
}

void TDataCells::ImageClick(std::int32_t index) {
    TQelDataCell* c = GetDataCell(index);
    if (!c) return;
    UnselectAll();
    FCurrent = index;
    c->SetSelected(true);
    if (c->DataType() != 11) return;
    const bool negated = !std::get<bool>(c->DataValue());
    c->SetDataValue(negated);
    c->SetImageState(TBoolType::Disabled);  // until the next value arrives
    if (OnValueSet) OnValueSet(this, index, negated);
}

void TDataCells::KeyUp(int key, bool ctrl) {
    if (ctrl && (key == 'A' || key == 'a')) SelectAll();
    else if (key == 27) UnselectAll();
    else return;
    if (OnSelectionChanged) OnSelectionChanged(this);
}

}  // namespace quorvel
