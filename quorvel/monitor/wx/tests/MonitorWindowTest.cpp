// The Monitor tab's window under Xvfb: the tool bar and the grid over the
// controller, the options dialog applied through its real controls, Ctrl+A
// and the Delete key, the grid's height limit, and the retry notice with
// its Cancel button.
#include "quorvel/monitor/AddSelectionForm.h"
#include "quorvel/monitor/BoolDisplayForm.h"
#include "quorvel/monitor/InLocsSelectionForm.h"
#include "quorvel/monitor/MonitorForm.h"

#include "quorvel/client/StringLoader.h"

#include "GermanStrings.h"

#include "quorvel/frame/QelMessageDialog.h"

#include "WxTestSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/stattext.h>

namespace {

using namespace quorvel;

TEST(MonitorWindow, OptionsSelectionDeleteAndRetryNotice) {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Monitor Data", wxDefaultPosition, wxSize(760, 420));
    auto* form = new TFormMonitor(frame, nullptr);
    bool mainEnabled = true;
    form->EnableMainWindow = [&](bool on) { mainEnabled = on; };
    std::vector<std::string> events;
    TMonitorController& ctl = form->Controller();
    ctl.OnCollectEvent = [&](void*, const std::string& l, std::int32_t c) { events.push_back(l + ":" + std::to_string(c)); };
    frame->Show();
    test::Pump();

    ctl.Initialize("Weir", TOvsDevType(8), "MonInLocs");
    ctl.Cells.SetCurrentCellIndex(0);
    ctl.AddSelection("Public", {"RecNum", "TimeStamp", "BattV", "PTemp_C", "Temp(1)", "Temp(2)"});
    ctl.Cells.SetDataValue(0, std::uint32_t(1042));
    ctl.Cells.SetDataValue(2, 12.6843);
    ctl.Cells.SetDataValue(3, 21.5);
    test::Pump();
    EXPECT_EQ(ctl.Cells.GetDataCell(2)->DataCaption(), "12.68");
    EXPECT_TRUE(test::Screenshot(frame, "Monitor"));

    // Options: the dialog shows the grid's values; OK applies what the controls hold.
    wxTheApp->CallAfter([&] {
        TFormMonitorOptions* o = form->Options;
        EXPECT_EQ(o->seNumRows->GetValue(), 15);
        EXPECT_EQ(o->seNumCols->GetValue(), 3);
        EXPECT_EQ(o->IntervalPicker->Interval(), 1000);
        o->sePrecision->SetValue(3);
        o->seNumRows->SetValue(4);
        o->seNumCols->SetValue(2);
        test::Screenshot(o, "MonitorOptions");
        test::Click(o->BtnOK);
    });
    test::Click(form->tbOptions);
    test::Pump();
    EXPECT_EQ(ctl.Cells.NumRows(), 4);
    EXPECT_EQ(ctl.Cells.NumCols(), 2);
    EXPECT_EQ(ctl.Cells.GetDataCell(2)->DataCaption(), "12.684");
    EXPECT_EQ(ctl.Cells.GetDataCell(3)->Caption, "PTemp_C");  // rows and columns kept in place

    // The grid never grows taller than 336 pixels.
    frame->SetSize(wxSize(760, 900));
    test::Pump();
    EXPECT_LE(form->DataCells->GetSize().y, 336);
    EXPECT_GT(form->DataCells->GetSize().x, 600);

    // A list's items dropped on the grid go from the current cell on: the cell under the
    // pointer neither becomes current nor is selected.
    ctl.Cells.UnselectAll();
    ctl.Cells.SetCurrentCellIndex(1);
    const TCellRect five = ctl.Cells.CellRect(5);
    const wxPoint onFive(five.left + five.width / 2, five.top + five.height / 2);
    EXPECT_TRUE(ListDrag::DropAt(form->DataCells->ClientToScreen(onFive)));
    test::Pump();
    EXPECT_EQ(ctl.Cells.GetCurrentCellIndex(), 1);
    EXPECT_FALSE(ctl.Cells.GetDataCell(5)->Selected());

    // Ctrl+A selects every cell and enables Delete; the Delete key empties them.
    auto keyUp = [&](int code, bool ctrl) {
        wxKeyEvent key(wxEVT_KEY_UP);
        key.m_keyCode = code;
        key.m_controlDown = ctrl;
        key.SetEventObject(form->DataCells);
        form->DataCells->GetEventHandler()->ProcessEvent(key);
    };
    keyUp(WXK_ESCAPE, false);
    EXPECT_FALSE(form->BtnDelete->IsEnabled());
    keyUp('A', true);
    test::Pump();
    EXPECT_TRUE(form->BtnDelete->IsEnabled());
    test::KeyDown(form->DataCells, WXK_DELETE);
    test::Pump();
    EXPECT_EQ(ctl.Cells.GetDataCell(2)->Caption, "");

    // A failed poll shows the retry notice and disables the main window; Cancel stops and raises 3.
    ctl.Start();
    ctl.AreaPolled("Weir", "Public_Clone", 6);
    test::Pump();
    ASSERT_TRUE(form->RetryMessage.Showing());
    EXPECT_FALSE(mainEnabled);
    EXPECT_EQ(form->RetryMessage.Msg(), "Error collecting data from Weir.\nCollection will be retried.\nRetry 1 of 3...");
    wxButton* cancel = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dlg = dynamic_cast<TQelMessageForm*>(w); dlg && dlg->IsShown())
            for (wxWindow* child : dlg->GetChildren())
                if (auto* b = dynamic_cast<wxButton*>(child)) cancel = b;
    ASSERT_TRUE(cancel);
    test::Click(cancel);
    test::Pump();
    EXPECT_FALSE(ctl.Monitoring());
    EXPECT_EQ(events, std::vector<std::string>{"Weir:3"});
    EXPECT_TRUE(mainEnabled);
    frame->Destroy();
    test::Pump();
}

TEST(InLocsSelectionWindow, TypedRangesChosenOnOk) {
    auto* dlg = new TFormInLocsSelection(nullptr);
    struct Case {
        const char* text;
        std::vector<std::int32_t> chosen;
    };
    const Case cases[] = {{"11-15,25", {11, 12, 13, 14, 15, 25}}, {"5-3", {3}}, {"0,65535,7", {7}}, {"3,3", {3}}, {"", {}}};
    bool shot = false;
    for (const Case& c : cases) {
        wxTheApp->CallAfter([&] {
            dlg->Edit->ChangeValue("");
            for (const char* p = c.text; *p; ++p) test::TypeChar(dlg->Edit, wxChar(*p));
            if (!shot && c.chosen.size() == 1) shot = test::Screenshot(dlg, "InLocsSelection");
            test::Click(dlg->BtnOK);
        });
        EXPECT_EQ(dlg->Execute(), wxID_OK);
        EXPECT_EQ(dlg->Chosen(), c.chosen) << c.text;
    }
    EXPECT_TRUE(shot);
    // A bound that is no integer: the conversion error, the numbers before it kept, OK.
    std::vector<std::string> errors;
    dlg->ShowError = [&](const std::string& t) { errors.push_back(t); };
    wxTheApp->CallAfter([&] {
        dlg->Edit->ChangeValue("4,q-9");
        test::Click(dlg->BtnOK);
    });
    EXPECT_EQ(dlg->Execute(), wxID_OK);
    EXPECT_EQ(dlg->Chosen(), std::vector<std::int32_t>{4});
    EXPECT_EQ(errors, std::vector<std::string>{"'q' is not a valid integer value"});
    dlg->Destroy();
    test::Pump();
}

// The windows of the Monitor tab fill their texts from the string file,
// each form under its own name.
TEST(MonitorWindow, FormsTakeTheirTextsFromTheStringFile) {
    quorveltest::TGermanStrings strings(
        "mon_strings",
        R"(<group name="FormMonitor">)"
        R"(<string name="BtnAdd.Caption"><english>x</english><translated>&amp;Hinzufügen</translated></string>)"
        R"(<string name="BtnAdd.Hint"><english>x</english><translated>Feld zeigen</translated></string>)"
        R"(</group><group name="FormMonitorOptions">)"
        R"(<string name="FormMonitorOptions.Caption"><english>x</english><translated>Optionen</translated></string>)"
        R"(<string name="Label3.Caption"><english>x</english><translated>Zeilen:</translated></string>)"
        R"(</group><group name="FormAddSelection">)"
        R"(<string name="BtnPaste.Caption"><english>x</english><translated>&amp;Einfügen</translated></string>)"
        R"(</group><group name="FormInLocsSelection">)"
        R"(<string name="GroupBox1.Caption"><english>x</english><translated>Diese Nummern:</translated></string>)"
        R"(</group><group name="FormBoolDisplay">)"
        R"(<string name="BtnDefaults.Caption"><english>x</english><translated>&amp;Vorgaben</translated></string>)"
        R"(</group>)");
    TStringLoader* loader = strings.loader;
    ASSERT_TRUE(loader->loadLanguages());
    ASSERT_TRUE(loader->setLanguage(1031u));
    {
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Monitor Data");
        auto* form = new TFormMonitor(frame, nullptr);
        EXPECT_EQ(form->BtnAdd->GetLabel().utf8_string(), "&Hinzufügen");
        EXPECT_EQ(form->BtnAdd->GetToolTipText().utf8_string(), "Feld zeigen");
        EXPECT_EQ(form->BtnDelete->GetLabel(), "De&lete");  // no translation: the English text stays
        EXPECT_EQ(form->Options->GetTitle(), "Optionen");
        auto* rows = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("Label3", form->Options));
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(rows->GetLabel(), "Zeilen:");
        auto* add = new TFormAddSelection(frame, nullptr);
        EXPECT_EQ(add->BtnPaste->GetLabel().utf8_string(), "&Einfügen");
        EXPECT_EQ(add->BtnClose->GetLabel(), "C&lose");
        auto* inLocs = new TFormInLocsSelection(frame);
        auto* box = dynamic_cast<wxStaticBox*>(wxWindow::FindWindowByName("GroupBox1", inLocs));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetLabel().utf8_string(), "Diese Nummern:");
        auto* bools = new TFormBoolDisplay(frame, false);
        EXPECT_EQ(bools->BtnDefaults->GetLabel(), "&Vorgaben");
        bools->Destroy();
        inLocs->Destroy();
        add->Destroy();
        frame->Destroy();
        test::Pump();
    }
}

}  // namespace
