// The value grid window under Xvfb: synthetic mouse and key events on the
// real window, and a screenshot.
#include "quorvel/monitor/ValueCellsView.h"

#include "WxTestSupport.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/frame.h>

#include <iterator>

namespace {

using namespace quorvel;

struct CellsWindow {
    TDataCells model;
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Monitor Data", wxDefaultPosition, wxSize(480, 160));
    TDataCellsView* view = nullptr;
    CellsWindow(int rows, int cols) {
        model.SetRowsAndCols(rows, cols);
        view = new TDataCellsView(frame, model);
        frame->Show();
        view->SetSize(frame->GetClientSize());
        view->Relayout();
        test::Pump();
    }
    ~CellsWindow() {
        // The frame goes at the next idle time; the view, which draws the
        // model, goes now, before the model.
        view->Destroy();
        frame->Destroy();
    }
    wxPoint Centre(std::int32_t index) {
        const TCellRect r = model.CellRect(index);
        return wxPoint(r.left + r.width / 4, r.top + r.height / 2);
    }
    void Mouse(wxEventType type, wxPoint at, bool shift = false, bool ctrl = false) {
        wxMouseEvent e(type);
        e.SetPosition(at);
        e.SetShiftDown(shift);
        e.SetControlDown(ctrl);
        e.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(e);
        test::Pump(1);
    }
    void Click(std::int32_t index, bool shift = false, bool ctrl = false) {
        Mouse(wxEVT_LEFT_DOWN, Centre(index), shift, ctrl);
        Mouse(wxEVT_LEFT_UP, Centre(index), shift, ctrl);
    }
};

TEST(ValueCellsWindow, MouseKeysEditsAndPictures) {
    CellsWindow w(3, 2);
    std::vector<std::pair<int, TQelVariant>> sets;
    w.model.OnValueSet = [&](TDataCells*, std::int32_t i, const TQelVariant& v) { sets.emplace_back(i, v); };
    const char* names[] = {"BattV", "PTemp_C", "Counter", "Flag(1)", "Label(1)", "RecNum"};
    const TQelVariant values[] = {12.61, 21.3, std::int32_t(42), true, std::string("North"), std::uint32_t(7)};
    for (int i = 0; i < 6; ++i) {
        w.model.GetDataCell(i)->SetSelection("Public", names[i]);
        w.model.SetDataValue(i, values[i]);
    }
    w.view->Refresh();
    test::Pump();
    // 3 x 2: index 3 is the top of the second column.
    EXPECT_EQ(w.model.CellAt(w.Centre(3).x, w.Centre(3).y), 3);
    EXPECT_GT(w.model.CellRect(3).left, 0);

    // Shift range, then Ctrl+A and Escape through key events.
    w.Click(4);
    w.Click(1, true);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w.model.GetDataCell(i)->Selected(), i >= 1 && i <= 4) << i;
    wxKeyEvent esc(wxEVT_KEY_UP);
    esc.m_keyCode = WXK_ESCAPE;
    w.view->GetEventHandler()->ProcessEvent(esc);
    EXPECT_FALSE(w.model.GetDataCell(2)->Selected());

    // A press on a selected cell, released on another, moves it there.
    w.Click(0);
    w.Mouse(wxEVT_LEFT_DOWN, w.Centre(0));
    w.Mouse(wxEVT_LEFT_UP, w.Centre(5));
    EXPECT_EQ(w.model.GetDataCell(5)->Caption, "BattV");
    EXPECT_EQ(w.model.GetDataCell(0)->Caption, "");

    // Double click opens the editor; an unparsable text fires nothing.
    w.Mouse(wxEVT_LEFT_DCLICK, w.Centre(2));
    ASSERT_TRUE(w.view->ValueEditor()->IsShown());
    EXPECT_EQ(w.view->ValueEditor()->GetValue(), "42");
    w.view->ValueEditor()->ChangeValue("many");
    test::KeyDown(w.view->ValueEditor(), WXK_RETURN);
    EXPECT_TRUE(sets.empty());
    EXPECT_EQ(w.model.GetDataCell(2)->ShownText(), "42");
    w.Mouse(wxEVT_LEFT_DCLICK, w.Centre(2));
    w.view->ValueEditor()->ChangeValue("43");
    test::KeyDown(w.view->ValueEditor(), WXK_RETURN);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(std::get<std::int32_t>(sets[0].second), 43);
    EXPECT_FALSE(w.view->ValueEditor()->IsShown());

    // A click on the boolean picture toggles it and greys the light.
    const TCellRect img = w.model.ImageRect(3);
    w.Mouse(wxEVT_LEFT_DOWN, wxPoint(img.left + img.width / 2, img.top + img.height / 2));
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[1].first, 3);
    EXPECT_FALSE(std::get<bool>(sets[1].second));
    EXPECT_EQ(w.model.GetDataCell(3)->ImageState(), TBoolType::Disabled);

    // A double click in the value editor of a boolean cell toggles it the same way.
    w.model.SetDataValue(3, true);
    w.Mouse(wxEVT_LEFT_DCLICK, w.Centre(3));
    ASSERT_TRUE(w.view->ValueEditor()->IsShown());
    wxMouseEvent twice(wxEVT_LEFT_DCLICK);
    twice.SetEventObject(w.view->ValueEditor());
    w.view->ValueEditor()->GetEventHandler()->ProcessEvent(twice);
    test::Pump(1);
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[2].first, 3);
    EXPECT_FALSE(std::get<bool>(sets[2].second));
    EXPECT_FALSE(w.view->ValueEditor()->IsShown());

    w.model.SetDataValue(3, true);
    w.model.UnselectAll();
    w.view->Refresh();
    test::Pump();
    EXPECT_TRUE(test::Screenshot(w.frame, "ValueCells"));

    // The name editor sets the caption; empty, or left with Escape, the field name comes back.
    w.model.SetCurrentCellIndex(4);
    w.view->EditName();
    ASSERT_TRUE(w.view->NameEditor()->IsShown());
    EXPECT_EQ(w.view->NameEditor()->GetValue(), "Label(1)");
    w.view->NameEditor()->ChangeValue("Site");
    test::KeyDown(w.view->NameEditor(), WXK_RETURN);
    EXPECT_FALSE(w.view->NameEditor()->IsShown());
    EXPECT_EQ(w.model.GetDataCell(4)->Caption, "Site");
    EXPECT_EQ(w.model.GetDataCell(4)->FieldName, "Label(1)");
    w.view->EditName();
    w.view->NameEditor()->ChangeValue("Other");
    test::KeyDown(w.view->NameEditor(), WXK_ESCAPE);
    EXPECT_EQ(w.model.GetDataCell(4)->Caption, "Label(1)");
    w.model.UnselectAll();

    // Dragging a cell's splitter left widens its value part, and every cell of its column
    // takes the same width; the other column keeps its own.
    const TCellRect cell1 = w.model.CellRect(1), value1 = w.model.ValueRect(1);
    const std::int32_t otherColumn = w.model.GetDataCell(4)->DataWidth();
    w.Mouse(wxEVT_LEFT_DOWN, wxPoint(value1.left - 2, cell1.top + cell1.height / 2));
    w.Mouse(wxEVT_MOTION, wxPoint(value1.left - 32, cell1.top + cell1.height / 2));
    w.Mouse(wxEVT_LEFT_UP, wxPoint(value1.left - 32, cell1.top + cell1.height / 2));
    const std::int32_t widened = cell1.left + cell1.width - (value1.left - 32) - 2;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w.model.GetDataCell(i)->DataWidth(), widened) << i;
    EXPECT_EQ(w.model.DataWidth(), widened);
    EXPECT_EQ(w.model.ValueRect(0).left, value1.left - 30);
    EXPECT_EQ(w.model.GetDataCell(4)->DataWidth(), otherColumn);
    EXPECT_FALSE(w.model.GetDataCell(1)->Selected());  // a splitter press selects nothing
}

// The Monitor's grid (15 x 3 over 699 x 336 pixels: cells 233 wide, value
// parts of 93 by the layout rule) in the Monitor's font: every value, a
// time stamp above all, fits its value part as the user sees it drawn.
TEST(ValueCellsWindow, ValuesFitTheirValuePartsInTheFontDrawn) {
    CellsWindow w(15, 3);
    w.view->SetFont(wxFont(wxFontInfo(wxSize(0, 11)).FaceName("Arial")));
    w.frame->SetClientSize(699, 336);
    w.view->SetSize(w.frame->GetClientSize());
    w.view->Relayout();
    test::Pump();
    ASSERT_EQ(w.model.CellRect(0).width, 233);
    ASSERT_EQ(w.model.GetDataCell(0)->DataWidth(), 93);

    struct Case {
        const char* field;
        TQelVariant value;
        TFormatType format;
    };
    // 2026-12-28 23:58:58 as a logger time stamp (ns since 1990-01-01).
    const std::int64_t stamp = (std::int64_t(13510) * 86400 + 86338) * 1000000000;
    const Case cases[] = {
        {"TimeStamp", stamp, TFormatType::Automatic},
        {"BattV", -99999.99, TFormatType::Decimal},
        {"PTemp_C", -1.234567e-21, TFormatType::Automatic},
        {"RecNum", std::uint32_t(4294967295u), TFormatType::Decimal},
        {"Flag(1)", true, TFormatType::Decimal},
        {"Label(1)", std::string("North"), TFormatType::Decimal},
    };
    wxClientDC dc(w.view);
    for (std::int32_t i = 0; i < std::int32_t(std::size(cases)); ++i) {
        TQelDataCell* c = w.model.GetDataCell(i);
        c->SetSelection("Public", cases[i].field);
        c->FormatType = cases[i].format;
        w.model.SetDataValue(i, cases[i].value);
        wxFont font = w.view->GetFont();
        font.SetPixelSize(wxSize(0, c->FontSize() + 2));
        dc.SetFont(font);
        const int extent = dc.GetTextExtent(wxString::FromUTF8(c->ShownText())).x;
        const TCellRect cell = w.model.CellRect(i), value = w.model.ValueRect(i);
        // Text margins of 2 pixels each side; the boolean picture beside the text.
        const int picture = c->ImageVisible() ? w.model.ImageRect(i).width + 2 : 0;
        EXPECT_GE(value.width - 4 - picture, extent) << cases[i].field << " " << c->ShownText();
        EXPECT_GE(value.width, c->DataWidth() - 2) << cases[i].field;  // never narrower than the layout's
        EXPECT_GT(value.left, cell.left + 10) << cases[i].field;         // the caption keeps room
        EXPECT_EQ(value.left + value.width + 2, cell.left + cell.width) << cases[i].field;
    }
    EXPECT_NE(w.model.GetDataCell(0)->ShownText().find("23:58:58"), std::string::npos);
    // A time stamp in this font is wider than the layout's 93 pixels.
    EXPECT_GT(w.model.ValueRect(0).width, 93 - 2);
    // Texts have no widest form: their part stays as laid out.
    EXPECT_EQ(w.model.ValueRect(5).width, 93 - 2);

    // The value editor covers the widened part.
    w.model.SetCurrentCellIndex(0);
    w.view->EditValue();
    test::Pump();
    EXPECT_EQ(w.view->ValueEditor()->GetRect().x, w.model.ValueRect(0).left);
    EXPECT_EQ(w.view->ValueEditor()->GetRect().width, w.model.ValueRect(0).width);
    wxKeyEvent esc(wxEVT_KEY_DOWN);
    esc.m_keyCode = WXK_ESCAPE;
    w.view->ValueEditor()->GetEventHandler()->ProcessEvent(esc);
    w.model.UnselectAll();
    w.view->Refresh();
    test::Pump();
    EXPECT_TRUE(test::Screenshot(w.frame, "ValueCellsMonitorGrid"));
}

TEST(ValueCellsWindow, GrowingKeepsContents) {
    CellsWindow w(15, 1);
    for (int i = 0; i < 15; ++i) w.model.GetDataCell(i)->SetSelection("Public", "F" + std::to_string(i));
    w.model.SetRowsAndCols(18, 3);
    w.view->Relayout();
    test::Pump();
    for (int i = 0; i < 15; ++i) EXPECT_EQ(w.model.GetDataCell(i)->Caption, "F" + std::to_string(i));
    EXPECT_EQ(w.model.CellAt(w.Centre(20).x, w.Centre(20).y), 20);
}

}  // namespace
