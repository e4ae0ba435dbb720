// The value cells of the Monitor tab and their grid, as plain models: a
// cell turns a record value into text by the value's kind and its format
// options, colours it by two alarm limits and shows booleans as texts and
// pictures; the grid holds rows x columns of them, numbers them down the
// columns, selects them with the mouse and keys, moves selected cells onto
// others, edits values in place and toggles booleans. The wx view
// (ValueCellsView.h) draws a grid and feeds it the user's input.
#pragma once

#include "quorvel/client/QelVariant.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

// Colours as 0xRRGGBB; the system colours of the same names.
using TColor = std::uint32_t;
inline constexpr TColor clRed = 0xFF0000, clLime = 0x00FF00, clWindow = 0xFFFFFF, clWindowText = 0x000000,
                        clBtnFace = 0xF0F0F0, clBtnShadow = 0xA0A0A0, clSilver = 0xC0C0C0,
                        clHighlight = 0x3399FF, clHighlightText = 0xFFFFFF, clYellow = 0xFFFF00;

enum class TFormatType { Automatic, Decimal, asTimestamp };
enum class TAlarmType { atLow, atHigh, atNone };
enum class TBoolType { Disabled, btFalse, btTrue };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// The kind code of a record value: 17 byte, 18 word, 19 long word, 2 small
// integer, 3 integer, 20 64-bit integer, 5 double, 11 boolean, 258 text, 0
// empty.
std::uint16_t VariantKind(const TQelVariant& v);

class TQelDataCell;
using TAlarmNotify = std::function<void(TQelDataCell* Sender, TAlarmType AlarmState)>;

class TQelDataCell {
public:
    TQelDataCell();

    // ---- value ------------------------------------------------------------------
    void SetDataValue(const TQelVariant& value);
    const TQelVariant& DataValue() const { return FValue; }
    // A date-time value (kind 7), as a 64-bit time stamp becomes once shown.
    bool IsDateTime() const { return FDataType == 7; }
    double DateTimeValue() const { return FDateTime; }
    std::uint16_t DataType() const { return FDataType; }
    const std::string& DataCaption() const { return FDataCaption; }
    // The value label's text: DataCaption with line breaks as blanks.
    std::string ShownText() const;
    // The longest texts the display can give for the kind of the value now
    // in the cell, with its format settings (a date and time, a number of
    // the configured precision and decimals, a boolean text); every digit
    // is an 8. Empty for texts, whose length has no bound.
    std::vector<std::string> WidestTexts() const;

    // ---- settings that re-show the value ------------------------------------------
    std::int32_t ValuePrecision() const { return FValuePrecision; }
    void SetValuePrecision(std::int32_t v);
    std::int32_t ValueDigits() const { return FValueDigits; }
    void SetValueDigits(std::int32_t v);
    void SetAlarmHighFloat(double v);
    void SetAlarmLowFloat(double v);
    double AlarmHighFloat() const { return FAlarmHigh; }
    double AlarmLowFloat() const { return FAlarmLow; }
    void SetAlarmEnabled(bool on);
    bool AlarmEnabled() const { return FAlarmEnabled; }
    void SetShowDates(bool on);
    bool ShowDates() const { return FShowDates; }
    void SetShowMilliseconds(bool on);
    bool ShowMilliseconds() const { return FShowMilliseconds; }
    void SetBooleanTrueString(const std::string& s);
    void SetBooleanFalseString(const std::string& s);
    const std::string& BooleanTrueString() const { return FTrue; }
    const std::string& BooleanFalseString() const { return FFalse; }
    void SetDataWidth(std::int32_t w);
    std::int32_t DataWidth() const { return FDataWidth; }
    void SetSize(std::int32_t width, std::int32_t height);
    std::int32_t Width() const { return FWidth; }
    std::int32_t Height() const { return FHeight; }
    // Font size of caption and value: height / 2 - 1, at least 1.
    std::int32_t FontSize() const { return std::max(FHeight / 2 - 1, 1); }
    void SetSelected(bool on) { FSelected = on; }
    bool Selected() const { return FSelected; }

    // ---- display state ---------------------------------------------------------
    TColor DataColor() const { return FDataColor; }
    void SetDataColor(TColor c) { FDataColor = c, FValueBack = c; }
    TColor ValueBackground() const { return FValueBack; }
    TColor DataFontColor = clWindowText;
    TColor AlarmHighColor = clRed;
    TColor AlarmLowColor = clLime;
    TColor Color = clBtnFace;
    TAlignment DataAlignment = TAlignment::taRightJustify;
    TAlignment Alignment = TAlignment::taLeftJustify;
    TBoolType ImageState() const { return FImage; }
    void SetImageState(TBoolType b) { FImage = b; }
    bool ImageVisible() const { return FDataType == 11; }
    TAlarmType AlarmState() const { return FAlarm; }

    std::string Caption;
    std::string Hint;
    bool ShowHint = false;
    std::string TableName, FieldName, CloneName;
    // Units: a non-empty text is added once, after a blank, to the value
    // shown now; the next value written is shown without them.
    const std::string& Units() const { return FUnits; }
    void SetUnits(const std::string& units);
    TFormatType FormatType = TFormatType::Automatic;
    double ScalingFactor = 1.0;
    bool valueSet = false;
    std::int32_t Tag = 0;
    TAlarmNotify OnAlarm;
    std::function<void(TQelDataCell*)> OnCellResized;

    void ResetDataCell();
    // Table and field, the caption set to the field, an empty text value.
    void SetSelection(const std::string& table, const std::string& field);
    void CopyFromCell(const TQelDataCell& cell);

private:
    void ShowValue();
    void ShowText(const std::string& text);
    void ShowNumber(double v, bool integral, bool numberFormat);
    void ColourByAlarms(double v);
    std::string DateTimeText(double dt) const;

    TQelVariant FValue = std::string();
    std::uint16_t FDataType = 258;
    double FDateTime = 0;
    std::string FDataCaption;
    std::string FUnits;
    std::int32_t FValuePrecision = 7;
    std::int32_t FValueDigits = 2;
    std::int32_t FDataWidth = 60;
    std::int32_t FWidth = 151;
    std::int32_t FHeight = 20;
    double FAlarmHigh = 100, FAlarmLow = 0;
    bool FAlarmEnabled = false;
    bool FShowDates = true;
    bool FShowMilliseconds = false;
    std::string FTrue = "true", FFalse = "false";
    TColor FDataColor = clWindow;
    TColor FValueBack = clWindow;
    TBoolType FImage = TBoolType::Disabled;
    TAlarmType FAlarm = TAlarmType::atNone;
    bool FSelected = false;
};

struct TCellRect {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
};

// The grid. Cell index = row + column x NumRows.
class TDataCells {
public:
    TDataCells();

    std::int32_t NumRows() const { return FRows; }
    std::int32_t NumCols() const { return FCols; }
    void SetNumRows(std::int32_t n) { SetRowsAndCols(n, FCols); }
    void SetNumCols(std::int32_t n) { SetRowsAndCols(FRows, n); }
    // Values of 0 or less are taken as 1; existing cells keep their places
    // and contents; the current cell is forgotten.
    void SetRowsAndCols(std::int32_t rows, std::int32_t cols);
    std::int32_t CellCount() const { return FRows * FCols; }
    TQelDataCell* GetDataCell(std::int32_t index) const;
    std::int32_t GetSelectedIndex() const;
    std::int32_t GetCurrentCellIndex() const { return FCurrent; }
    void SetCurrentCellIndex(std::int32_t index);
    bool SetDataValue(std::int32_t cellIndex, const TQelVariant& value);
    bool SetDataValue(std::int32_t row, std::int32_t col, const TQelVariant& value);
    bool AddDataValue(const std::string& table, const std::string& field, const TQelVariant& value);
    void ResetCells();
    void SelectAll();
    void UnselectAll();
    void DeleteSelected();
    void ResizeCells();

    // Settings given to every cell.
    void SetValueDigits(std::int32_t v);
    void SetValuePrecision(std::int32_t v);
    void SetFormatType(TFormatType f);
    void SetDataWidth(std::int32_t w);
    void SetShowDates(bool on);
    void SetShowMilliseconds(bool on);
    bool ShowMilliseconds() const { return FShowMilliseconds; }
    void SetAlarmsEnabled(bool on);
    void SetBooleanStrings(const std::string& t, const std::string& f);
    std::int32_t ValueDigits() const { return FDigits; }
    std::int32_t DataWidth() const { return FDataWidth; }

    // ---- layout ---------------------------------------------------------------
    // Lays the cells out over a grid of that size: cell width = width /
    // columns, height = height / rows + 3, rows overlapping by 3 pixels,
    // value width 0.4 x the cell width.
    void Layout(std::int32_t width, std::int32_t height);
    TCellRect CellRect(std::int32_t index) const;
    // The value part: the cell's DataWidth, widened (up to the cell width
    // less 10, as DataWidth itself is capped) until the widest text of the
    // cell's kind fits in the font the window draws it in (TextWidth).
    TCellRect ValueRect(std::int32_t index) const;
    TCellRect ImageRect(std::int32_t index) const;
    // The cell at a point (the lower cell where rows overlap), or -1.
    std::int32_t CellAt(std::int32_t x, std::int32_t y) const;

    // ---- user input -------------------------------------------------------------
    void MouseDown(std::int32_t index, bool left, bool shift, bool ctrl);
    // Drops the selected cells onto the destination (a cell other than the
    // dragged one): their contents go to it and the cells after it.
    void DropSelectedOnto(std::int32_t destination);
    // The user moved a cell's splitter so that its value part is dataWidth
    // wide: the grid's DataWidth becomes that cell's value width (at least
    // 10) and goes to every cell of the same column.
    void MoveSplitter(std::int32_t index, std::int32_t dataWidth);
    // A drop from outside the grid (a list's items): the cells and the
    // current cell stay; OnSelectionChanged fires when a cell is selected.
    void DroppedFromOutside();
    // Enter in the value editor: the text parsed by the current cell's kind;
    // false (nothing changed, nothing fired) when it does not parse.
    bool CommitValueEdit(const std::string& text);
    void CommitNameEdit(const std::string& text);
    // A left click on a cell's boolean picture.
    void ImageClick(std::int32_t index);
    // Ctrl+A selects all, Escape unselects.
    void KeyUp(int key, bool ctrl);

    // Pixel width of a text in the font of cells of that font size, given
    // by the window that draws the grid; without it the value part is the
    // cell's DataWidth alone.
    std::function<std::int32_t(const std::string& text, std::int32_t fontSize)> TextWidth;
    // Room the value part needs inside the cell's value rectangle: the
    // widest text plus its margins (2 pixels each side) and the boolean
    // picture when shown; 0 without TextWidth or for texts.
    std::int32_t ValueTextRoom(const TQelDataCell& cell) const;

    std::function<void(TDataCells*, std::int32_t index, const TQelVariant& value)> OnValueSet;
    std::function<void(TDataCells*)> OnSelectionChanged;
    std::function<void(TDataCells*, std::int32_t source, std::int32_t destination)> OnBeforeDragDrop;
    TAlarmNotify OnAlarm;
    // The value alignment of new cells and of cells the grid resets (the
    // Monitor tab shows values left-aligned).
    TAlignment ValueAlignment = TAlignment::taRightJustify;

private:
    std::unique_ptr<TQelDataCell> NewCell() const;
    void Renumber();

    std::vector<std::vector<std::unique_ptr<TQelDataCell>>> FCells;  // [row][col]
    std::int32_t FRows = 0, FCols = 0;
    std::int32_t FCurrent = -1, FLast = -1;
    std::int32_t FDigits = 2, FPrecision = 7, FDataWidth = 60;
    TFormatType FFormat = TFormatType::Automatic;
    bool FShowDates = true, FAlarms = false, FShowMilliseconds = false;
    std::string FTrue = "true", FFalse = "false";
    std::int32_t FCellWidth = 152, FCellHeight = 19;
};

}  // namespace quorvel
