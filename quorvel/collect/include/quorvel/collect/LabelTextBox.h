// The label text box without widgets: formatted text as a flow of separate
// labels, each with its own font and colour, laid out line by line, with
// controls (buttons) placed inline between them; a line can be removed
// after the fact, all labels handed to another box in one step, and the
// content exported as rich text. Positions are in the box's scrolled
// coordinates; the window (quorvel/collect/wx LabelTextBoxView) draws the
// labels, places the controls and measures text for it.
#pragma once

#include "quorvel/collect/StatusSummaryDefs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

enum class TMouseMoveAction { Highlight, HighlightLine, Underline, UnderlineLine, None };

struct TLabelFont {
    std::string name = "Sans";
    std::int32_t size = 9;  // points
    bool bold = false, italic = false, underline = false;
    summary::TSummaryColor color = summary::clWindowText;
    std::uint8_t charSet = 1;
    bool operator==(const TLabelFont&) const = default;
};

// A text label, or an inline control (IsControl) that the window makes
// into a push button with the caption.
class TTextLabel {
public:
    std::string Caption;
    TLabelFont Font, OriginalFont;
    std::uint32_t ID = 0;
    std::uint32_t Tag = 0;
    bool EndOfLine = false;
    TMouseMoveAction MouseMoveAction = TMouseMoveAction::None;
    std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    // Controls: a push button; Enabled false greys it; OnClick runs on a press.
    bool IsControl = false;
    bool Enabled = true;
    std::function<void()> OnClick;
};

class TLabelTextBox {
public:
    // Width and height of a caption in a font, in pixels.
    using TMeasure = std::function<std::pair<std::int32_t, std::int32_t>(const std::string&, const TLabelFont&)>;
    TLabelTextBox();

    std::int32_t TextLeft() const { return FTextLeft; }
    void SetTextLeft(std::int32_t value);
    std::int32_t TextTop = 0, TextVertSpacing = 0, HorzScrollBarMargin = 5, VertScrollBarMargin = 10;
    TLabelFont Font;
    std::uint32_t LineCount() const { return FLineCount; }
    std::uint32_t TextLabelId = 0;
    std::int32_t TextHorzPos = 0, TextVertPos = 0;
    // Scroll ranges and the vertical scroll position.
    std::int32_t HorzRange = 0, VertRange = 0, VertScrollPos = 0;
    TMeasure Measure;
    std::function<void(TTextLabel&)> OnLabelClick;
    // Counts every change that the window has to show.
    std::uint64_t ChangeCount() const { return FChangeCount; }
    std::function<void()> OnChanged;

    TTextLabel* AddText(const std::string& caption, std::uint32_t tag, summary::TSummaryColor color,
                        TMouseMoveAction action);
    TTextLabel* AddText(const std::string& caption, TMouseMoveAction action) {
        return AddText(caption, 0, Font.color, action);
    }
    TTextLabel* AddText(const std::string& caption) { return AddText(caption, TMouseMoveAction::None); }
    TTextLabel* AddLine(const std::string& caption, std::uint32_t tag, summary::TSummaryColor color,
                        TMouseMoveAction action);
    TTextLabel* AddLine(const std::string& caption, TMouseMoveAction action) {
        return AddLine(caption, 0, Font.color, action);
    }
    TTextLabel* AddLine(const std::string& caption) { return AddLine(caption, TMouseMoveAction::None); }
    TTextLabel* AddNewLine();
    // A push button of the caption (width and height in pixels) at the insertion point.
    TTextLabel* AddControl(const std::string& caption, std::int32_t width, std::int32_t height,
                           std::function<void()> onClick);
    void DeleteLabel(TTextLabel* label);
    void Clear();
    // Moves every label and control into the other box (which is cleared first).
    void moveTo(TLabelTextBox& target);
    std::string getText() const;
    TTextLabel* getLastTextLabel() const;
    const std::vector<std::unique_ptr<TTextLabel>>& Labels() const { return FLabels; }

    // The rich-text export: header (when not empty) as the first line, then
    // each label in its font and colour, a line's first label behind spaces
    // standing for its left position.
    std::string ExportRtf(const std::string& header) const;
    // Writes the export through a temporary file and rename; false and the
    // reason in error when that fails.
    bool SaveToFile(const std::string& fileName, const std::string& header, std::string* error = nullptr) const;
    // Each line of a text file as a line, every "&" doubled.
    bool LoadFromFile(const std::string& fileName);
    // The scroll step of one wheel notch: lines = wheel scroll lines.
    std::int32_t getVertScrollDelta(std::int32_t direction, std::int32_t wheelLines, std::int32_t fontHeightPx) const;
    // The hover effects: the labels' fonts and highlight marks after the
    // mouse moved over a label (null: over the box itself); a change only
    // when an effect changed.
    void MouseMove(const TTextLabel* over);
    // The text label at a point of the box's scrolled coordinates, or null.
    TTextLabel* LabelAt(std::int32_t x, std::int32_t y) const;
    bool Highlighted(const TTextLabel& label) const;
    void LabelClick(TTextLabel& label);
    // A label or control was changed in place: the window shows it again.
    void Touch() { Changed(); }

private:
    void Changed();
    std::int32_t FTextLeft = 0;
    std::uint32_t FLineCount = 0;
    std::uint64_t FChangeCount = 0;
    std::vector<std::unique_ptr<TTextLabel>> FLabels;
    std::vector<const TTextLabel*> FHighlighted;
};

// The rich-text export of labels (for the window's printing as well).
std::string LabelsToRtf(const std::vector<std::unique_ptr<TTextLabel>>& labels, const std::string& header,
                        const TLabelFont& headerFont);

}  // namespace quorvel
