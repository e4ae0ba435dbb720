#include "quorvel/collect/LabelTextBox.h"

#include "quorvel/client/QelDebug.h"

#include "qel/platform/files.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace quorvel {

namespace {

std::string LtbTrim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return std::string(s);
}

std::size_t LtbCodePoints(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Without a window: about 0.55 em per character, a line 1.2 em plus room.
std::pair<std::int32_t, std::int32_t> LtbApproximate(const std::string& caption, const TLabelFont& font) {
    const std::int32_t px = (font.size * 4 + 2) / 3;
    return {static_cast<std::int32_t>(LtbCodePoints(caption)) * px * 11 / 20, px + px / 4 + 1};
}

// Code points of UTF-8 text (a broken sequence gives U+FFFD).
void LtbAppendRtfText(std::string& out, std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < s.size()) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            len = 2;
        } else if ((c >> 4) == 14 && i + 2 < s.size()) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
            len = 3;
        } else if ((c >> 3) == 30 && i + 3 < s.size()) {
            cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
            len = 4;
        }
        i += len;
        auto unicode = [&out](std::uint32_t u) {
            out += "\\u" + std::to_string(static_cast<std::int16_t>(static_cast<std::uint16_t>(u))) + "?";
        };
        if (cp == '\\' || cp == '{' || cp == '}') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp == '\t') {
            out += "\\tab ";
        } else if (cp < 0x20) {
            // other control characters are left out
        } else if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x10000) {
            unicode(cp);
        } else {
            const std::uint32_t v = cp - 0x10000;
            unicode(0xD800 + (v >> 10));
            unicode(0xDC00 + (v & 0x3FF));
        }
    }
}

}  // namespace

TLabelTextBox::TLabelTextBox() : Measure(LtbApproximate) {}

void TLabelTextBox::Changed() {
    ++FChangeCount;
    if (OnChanged) OnChanged();
}

void TLabelTextBox::SetTextLeft(std::int32_t value) {
    if (TextHorzPos == FTextLeft) TextHorzPos = value;
    FTextLeft = value;
}

TTextLabel* TLabelTextBox::AddText(const std::string& captionIn, std::uint32_t tag, summary::TSummaryColor color,
                                   TMouseMoveAction action) {
    const std::int32_t startColumn = TextHorzPos;
    std::string caption = captionIn;
    for (auto cr = caption.find('\r'); cr != std::string::npos; cr = caption.find('\r')) {
        TextHorzPos = startColumn;
        AddText(LtbTrim(std::string_view(caption).substr(0, cr + 1)), tag, color, action);
        AddNewLine();
        caption = LtbTrim(std::string_view(caption).substr(cr + 1));
    }
    TextHorzPos = startColumn;
    auto label = std::make_unique<TTextLabel>();
    label->Caption = caption;
    label->Tag = tag;
    label->ID = TextLabelId;
    label->MouseMoveAction = action;
    label->Font = Font;
    label->Font.color = color;
    label->OriginalFont = label->Font;
    const auto [w, h] = Measure(caption, label->Font);
    label->Width = w;
    label->Height = h;
    label->Top = TextVertPos;
    label->Left = TextHorzPos;
    TextHorzPos += w;
    VertRange = TextVertPos + h + VertScrollBarMargin;
    HorzRange = std::max(HorzRange, label->Left + w + HorzScrollBarMargin);
    FLabels.push_back(std::move(label));
    Changed();
    return FLabels.back().get();
}

TTextLabel* TLabelTextBox::AddLine(const std::string& caption, std::uint32_t tag, summary::TSummaryColor color,
                                   TMouseMoveAction action) {
    TTextLabel* label = AddText(caption, tag, color, action);
    AddNewLine();
    return label;
}

TTextLabel* TLabelTextBox::AddNewLine() {
    TTextLabel* last = getLastTextLabel();
    if (!last || last->EndOfLine) last = AddText("", TMouseMoveAction::None);
    last->EndOfLine = true;
    TextVertPos += last->Height + TextVertSpacing;
    TextHorzPos = FTextLeft;
    ++FLineCount;
    return last;
}

TTextLabel* TLabelTextBox::AddControl(const std::string& caption, std::int32_t width, std::int32_t height,
                                      std::function<void()> onClick) {
    auto control = std::make_unique<TTextLabel>();
    control->IsControl = true;
    control->Caption = caption;
    control->Font = Font;
    control->OriginalFont = Font;
    control->Width = width;
    control->Height = height;
    control->Top = TextVertPos;
    control->Left = TextHorzPos;
    control->OnClick = std::move(onClick);
    TextHorzPos += width;
    VertRange = TextVertPos + height + VertScrollBarMargin;
    HorzRange = std::max(HorzRange, TextHorzPos + HorzScrollBarMargin);
    FLabels.push_back(std::move(control));
    Changed();
    return FLabels.back().get();
}

void TLabelTextBox::DeleteLabel(TTextLabel* label) {
    auto it = std::find_if(FLabels.begin(), FLabels.end(), [label](auto& l) { return l.get() == label; });
    if (it == FLabels.end()) return;
    if (label->EndOfLine) {
        const std::int32_t below = label->Top + label->Height / 2;
        for (auto later = it + 1; later != FLabels.end(); ++later)
            if ((*later)->Top > below) (*later)->Top -= label->Height;
        TextVertPos -= label->Height;
        --FLineCount;
    }
    FHighlighted.erase(std::remove(FHighlighted.begin(), FHighlighted.end(), label), FHighlighted.end());
    FLabels.erase(it);
    Changed();
}

void TLabelTextBox::Clear() {
    TextHorzPos = FTextLeft;
    TextVertPos = TextTop;
    HorzRange = VertRange = 0;
    FLineCount = 0;
    FHighlighted.clear();
    while (!FLabels.empty()) FLabels.pop_back();
    Changed();
}

void TLabelTextBox::moveTo(TLabelTextBox& target) {
    if (&target == this) return;
    target.Clear();
    std::int32_t horz = 0, vert = 0;
    for (auto& l : FLabels) {
        horz = std::max(horz, l->Left + l->Width + HorzScrollBarMargin);
        vert = std::max(vert, l->Top + l->Height + VertScrollBarMargin);
        target.FLabels.push_back(std::move(l));
    }
    FLabels.clear();
    FHighlighted.clear();
    target.HorzRange = horz;
    target.VertRange = vert;
    target.FLineCount = FLineCount;
    Changed();
    target.Changed();
}

std::string TLabelTextBox::getText() const {
    std::string out;
    for (auto& l : FLabels)
        if (!l->IsControl) out += l->Caption;
    return out;
}

TTextLabel* TLabelTextBox::getLastTextLabel() const {
    for (auto it = FLabels.rbegin(); it != FLabels.rend(); ++it)
        if (!(*it)->IsControl) return it->get();
    return nullptr;
}

std::string LabelsToRtf(const std::vector<std::unique_ptr<TTextLabel>>& labels, const std::string& header,
                        const TLabelFont& headerFont) {
    std::vector<std::string> fonts;
    std::vector<summary::TSummaryColor> colours;
    auto fontIndex = [&fonts](const std::string& name) {
        auto it = std::find(fonts.begin(), fonts.end(), name);
        if (it != fonts.end()) return static_cast<std::size_t>(it - fonts.begin());
        fonts.push_back(name);
        return fonts.size() - 1;
    };
    // Colour 0 is the automatic (window-text) colour.
    auto colourIndex = [&colours](summary::TSummaryColor c) -> std::size_t {
        if (c == summary::clWindowText) return 0;
        auto it = std::find(colours.begin(), colours.end(), c);
        if (it != colours.end()) return static_cast<std::size_t>(it - colours.begin()) + 1;
        colours.push_back(c);
        return colours.size();
    };
    std::string body;
    auto run = [&](const TLabelFont& f, const std::string& spaces, const std::string& text) {
        body += "{\\f" + std::to_string(fontIndex(f.name)) + "\\fs" + std::to_string(f.size * 2) + "\\cf" +
                std::to_string(colourIndex(f.color));
        if (f.bold) body += "\\b";
        if (f.italic) body += "\\i";
        if (f.underline) body += "\\ul";
        body += ' ';
        body += spaces;
        LtbAppendRtfText(body, text);
        body += '}';
    };
    if (!header.empty()) {
        run(headerFont, {}, header);
        body += "\\par\n";
    }
    bool lineStart = true;
    for (auto& l : labels) {
        if (l->IsControl) continue;
        std::string spaces;
        if (lineStart && l->Left > 0) {
            const std::int32_t half = std::max(1, l->Font.size / 2);
            spaces.assign(static_cast<std::size_t>((l->Left + half - 1) / half), ' ');
        }
        run(l->Font, spaces, l->Caption);
        lineStart = l->EndOfLine;
        if (l->EndOfLine) body += "\\par\n";
    }
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 ";
        LtbAppendRtfText(out, fonts[i]);
        out += ";}";
    }
    out += "}{\\colortbl ;";
    for (auto c : colours)
        out += "\\red" + std::to_string((c >> 16) & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
               std::to_string(c & 0xFF) + ";";
    out += "}\n" + body + "}\n";
    return out;
}

std::string TLabelTextBox::ExportRtf(const std::string& header) const {
    DebugTrace("LabelTextBox: export start");
    std::string out = LabelsToRtf(FLabels, header, Font);
    DebugTrace("LabelTextBox: export end");
    return out;
}

bool TLabelTextBox::SaveToFile(const std::string& fileName, const std::string& header, std::string* error) const {
    return qel::platform::write_file_atomically(fileName, ExportRtf(header), 0644, error);
}

bool TLabelTextBox::LoadFromFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string doubled;
        for (char c : line) {
            doubled += c;
            if (c == '&') doubled += '&';
        }
        AddLine(doubled);
    }
    return true;
}

std::int32_t TLabelTextBox::getVertScrollDelta(std::int32_t direction, std::int32_t wheelLines,
                                               std::int32_t fontHeightPx) const {
    const std::int32_t step = (TextVertSpacing - std::abs(fontHeightPx)) * wheelLines;
    return direction > 0 ? -step : step;
}

void TLabelTextBox::MouseMove(const TTextLabel* over) {
    std::vector<const TTextLabel*> highlighted;
    bool fontsChanged = false;
    const TMouseMoveAction action = over ? over->MouseMoveAction : TMouseMoveAction::None;
    for (auto& l : FLabels) {
        if (l->IsControl) continue;
        TLabelFont font = l->OriginalFont;
        const bool sameLine = over && l->Top == over->Top;
        const bool self = l.get() == over;
        if ((action == TMouseMoveAction::Highlight && self) || (action == TMouseMoveAction::HighlightLine && sameLine))
            highlighted.push_back(l.get());
        if ((action == TMouseMoveAction::Underline && self) || (action == TMouseMoveAction::UnderlineLine && sameLine))
            font.underline = true;
        if (!(l->Font == font)) {
            l->Font = font;
            fontsChanged = true;
        }
    }
    // Moving within the same effect repaints nothing.
    if (!fontsChanged && highlighted == FHighlighted) return;
    FHighlighted = std::move(highlighted);
    Changed();
}

TTextLabel* TLabelTextBox::LabelAt(std::int32_t x, std::int32_t y) const {
    for (auto& l : FLabels)
        if (!l->IsControl && x >= l->Left && x < l->Left + l->Width && y >= l->Top && y < l->Top + l->Height)
            return l.get();
    return nullptr;
}

bool TLabelTextBox::Highlighted(const TTextLabel& label) const {
    return std::find(FHighlighted.begin(), FHighlighted.end(), &label) != FHighlighted.end();
}

void TLabelTextBox::LabelClick(TTextLabel& label) {
    if (label.MouseMoveAction != TMouseMoveAction::None && OnLabelClick) OnLabelClick(label);
}

}  // namespace quorvel
