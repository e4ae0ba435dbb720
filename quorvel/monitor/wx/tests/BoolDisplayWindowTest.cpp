// The ports-and-flags window under Xvfb against the in-process stand-in, on
// a type-8 logger: it opens once the logger's tables are defined with the
// 8 x 3 default layout, its lights follow the records, a click on a light
// turns it grey and the next record shows the switched flag, F2 renames a
// display, a field dragged from "Add Selection" onto a name takes that
// position, "&Help" and F1 open the help contexts, and closing deletes the
// "_Bool" clones and writes the layout.
#include "quorvel/monitor/BoolDisplayForm.h"

#include "NetmapRig.h"
#include "WxTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace quorvel;

bool BoolWinHasArea(netmaptest::Rig& rig, const std::string& area) {
    for (const std::string& a : rig.stand().collect_areas("Pump"))
        if (a == area) return true;
    return false;
}

void BoolWinMouse(wxWindow* w, wxEventType type, wxPoint at, bool leftDown) {
    wxMouseEvent e(type);
    e.SetPosition(at);
    e.m_leftDown = leftDown;
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
}

// The window for a station of the rig's stand-in, as the Monitor tab opens
// it: clone tables, not paused.
TFormBoolDisplay* BoolWinOpen(netmaptest::Rig& rig, TBooleanDialog& dlg, TMemIniFile& ini, const std::string& station) {
    dlg.ServerConn = &rig.conn;
    dlg.SetCloneTables(true);
    dlg.SetPaused(false);
    dlg.Execute(station, &ini);
    return dlg.Form();
}

// Moves the stand-in's clock a second at a time until done (a new record
// each time), at most 40 times.
bool BoolWinRecords(netmaptest::Rig& rig, const std::function<bool()>& done) {
    for (int i = 0; i < 40 && !done(); ++i) {
        rig.stand().advance_clock(1000);
        rig.Until(done, 300);
    }
    return done();
}

TEST(BoolDisplayWindow, LightsFollowRecordsAndAClickSwitchesAFlag) {
    netmaptest::Rig rig;
    rig.Connect();
    ASSERT_NE(rig.stand().add_device(8, "Pump", "IPPort_1"), 0u);
    const std::string iniPath = (rig.work / "Pump-boolwin.ini").string();
    TMemIniFile ini(iniPath);
    TBooleanDialog dlg(nullptr);
    TFormBoolDisplay* form = BoolWinOpen(rig, dlg, ini, "Pump");
    ASSERT_TRUE(form);
    std::vector<std::string> asked;
    form->AskUser = [&](const std::string& text, const std::string&, unsigned) {
        asked.push_back(text);
        return 6;
    };
    TBoolDisplayModel& m = form->Model;
    ASSERT_TRUE(rig.Until([&] { return form->IsShown(); }, 10000));
    form->Move(0, 0);
    EXPECT_EQ(m.NumCols(), 3);
    EXPECT_EQ(form->NameEdit(0)->GetValue(), "PortStatus(1)");
    EXPECT_EQ(form->NameEdit(8)->GetValue(), "Flag(1)");
    EXPECT_EQ(form->GetTitle(), "Ports and Flags");
    EXPECT_TRUE(form->BtnAdd->IsEnabled());  // type 8 is configurable
    // The window's size: 3 columns of 152 pixels and 8 rows of the Help button's height + 3.
    const wxSize help = form->BtnHelp->GetBestSize();
    EXPECT_EQ(form->GetSize(), wxSize(3 * 152 + 24, 8 * (help.y + 3) + (help.y >= 26 ? 116 : 92)));
    // The buttons stand whole inside the client area, also when the frame
    // the desktop puts around the window turns out taller than expected
    // (the client area then shrinks after the buttons were first placed).
    auto buttonsInside = [&] {
        const wxRect client(wxPoint(0, 0), form->GetClientSize());
        for (wxButton* b : {form->BtnAdd, form->BtnDefaults, form->BtnHelp})
            if (!client.Contains(b->GetRect())) return false;
        return true;
    };
    EXPECT_TRUE(buttonsInside());
    const wxSize client = form->GetClientSize();
    form->SetClientSize(client.x, client.y - 30);
    test::Pump();
    EXPECT_TRUE(buttonsInside());
    form->SetClientSize(client);
    test::Pump();
    // "&Defaults" asks its whole question under one key (answered No here).
    form->AskUser = [&](const std::string& text, const std::string&, unsigned) {
        asked.push_back(text);
        return 7;
    };
    test::Click(form->BtnDefaults);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "This action will replace the current fields with the original default fields.\r" +
                            std::string(23, ' ') + "Are you sure that you wish to proceed?");
    asked.clear();
    form->AskUser = [&](const std::string& text, const std::string&, unsigned) {
        asked.push_back(text);
        return 6;
    };

    auto records = [&](const std::function<bool()>& done) { return BoolWinRecords(rig, done); };
    ASSERT_TRUE(records([&] { return m.Displays()[0].ValueShown && m.Displays()[8].ValueShown; }));

    // A click: grey at once, then the switched value with a later record.
    const bool before = m.Displays()[8].BoolValue;
    test::Click(form->Light(8));
    EXPECT_FALSE(m.Displays()[8].ValueShown);
    EXPECT_TRUE(records([&] { return m.Displays()[8].ValueShown && m.Displays()[8].BoolValue == !before; }));
    test::Pump();
    EXPECT_TRUE(test::Screenshot(form, "BoolDisplay"));

    // F2 renames; Enter keeps the new name.
    form->NameEdit(1)->SetFocus();
    test::Pump();
    test::KeyDown(form->NameEdit(1), WXK_F2);
    EXPECT_TRUE(form->NameEdit(1)->IsEditable());
    form->NameEdit(1)->ChangeValue("Pump relay");
    test::KeyDown(form->NameEdit(1), WXK_RETURN);
    EXPECT_EQ(m.Displays()[1].AliasName, "Pump relay");

    // A field dragged from the selection window onto a name takes that position.
    test::Click(form->BtnAdd);
    TFormAddSelection* sel = form->AddDialog.Form();
    ASSERT_TRUE(sel);
    sel->Move(700, 0);
    ASSERT_TRUE(rig.Until([&] { return sel->TableList->FindString("Public") != wxNOT_FOUND; }, 5000));
    const int pub = sel->TableList->FindString("Public");
    sel->TableList->SetSelection(pub);
    wxCommandEvent click(wxEVT_LISTBOX, sel->TableList->GetId());
    click.SetEventObject(sel->TableList);
    sel->TableList->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(sel->FieldList->GetCount(), 8u);  // booleans only: Flag(1) .. Flag(8)
    sel->FieldList->SetSelection(sel->FieldList->FindString("Flag(3)"));
    test::Pump();
    BoolWinMouse(sel->FieldList, wxEVT_LEFT_DOWN, wxPoint(20, 8), true);
    BoolWinMouse(sel->FieldList, wxEVT_MOTION, wxPoint(40, 30), true);
    const wxPoint over = form->NameEdit(16)->ClientToScreen(wxPoint(20, 10));
    BoolWinMouse(sel->FieldList, wxEVT_LEFT_UP, sel->FieldList->ScreenToClient(over), false);
    EXPECT_EQ(m.Displays()[16].TableName + "." + m.Displays()[16].FieldName, "Public.Flag(3)");
    EXPECT_EQ(form->NameEdit(16)->GetValue(), "Flag(3)");
    EXPECT_TRUE(asked.empty());

    // "&Help" and F1 on a light open the window's help; F1 in "Add Selection" opens its own.
    std::vector<int> helpAsked;
    const THelpHandler helpBefore = QelHelpHandler;
    QelHelpHandler = [&](int, int context, const std::string&) { helpAsked.push_back(context); };
    test::Click(form->BtnHelp);
    for (wxWindow* w : std::initializer_list<wxWindow*>{form->Light(3), sel->FieldList}) {
        wxHelpEvent help(wxEVT_HELP, w->GetId(), wxDefaultPosition, wxHelpEvent::Origin_Keyboard);
        help.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(help);
    }
    QelHelpHandler = helpBefore;
    EXPECT_EQ(helpAsked, (std::vector<int>{370, 370, 223}));

    // Closing deletes the clones and writes the layout to the logger's ini file.
    form->Close();
    test::Pump();
    EXPECT_FALSE(form->IsShown());
    EXPECT_TRUE(rig.Until([&] { return !BoolWinHasArea(rig, "Status_Bool") && !BoolWinHasArea(rig, "Public_Bool"); },
                          10000));
    TMemIniFile written(iniPath);
    EXPECT_EQ(written.ReadString("BoolDisplay", "BoolAlias_1", ""), "Pump relay");
    EXPECT_EQ(written.ReadString("BoolDisplay", "BoolField_16", ""), "Flag(3)");
}

// An LX112k keeps its four control ports and eight flags in its input
// locations: the window shows them with their values, and "&Defaults"
// puts them back after the names were cleared.
TEST(BoolDisplayWindow, AnInputLocationsLoggerShowsItsPortsAndFlags) {
    netmaptest::Rig rig;
    rig.Connect();
    const std::string iniPath = (rig.work / "Weir-boolwin.ini").string();
    TMemIniFile ini(iniPath);
    TBooleanDialog dlg(nullptr);
    TFormBoolDisplay* form = BoolWinOpen(rig, dlg, ini, "Weir");
    ASSERT_TRUE(form);
    form->AskUser = [](const std::string&, const std::string&, unsigned) { return 6; };
    TBoolDisplayModel& m = form->Model;
    ASSERT_TRUE(rig.Until([&] { return form->IsShown(); }, 10000));
    form->Move(0, 0);
    ASSERT_EQ(m.NumCols(), 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(form->NameEdit(i)->GetValue(), "Ports(" + std::to_string(i + 1) + ")");
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(form->NameEdit(4 + i)->GetValue(), "Flags(" + std::to_string(i + 1) + ")");
    for (int i = 12; i < 16; ++i) EXPECT_EQ(form->NameEdit(i)->GetValue(), "");
    auto records = [&](const std::function<bool()>& done) { return BoolWinRecords(rig, done); };
    const auto allShown = [&] {
        for (int i = 0; i < 12; ++i)
            if (!m.Displays()[std::size_t(i)].ValueShown) return false;
        return true;
    };
    ASSERT_TRUE(records(allShown));
    // A click on a port switches it.
    const bool before = m.Displays()[1].BoolValue;
    test::Click(form->Light(1));
    EXPECT_TRUE(records([&] { return m.Displays()[1].ValueShown && m.Displays()[1].BoolValue == !before; }));
    test::Pump();
    EXPECT_TRUE(test::Screenshot(form, "BoolDisplay_inlocs"));

    // A renamed display gets its own name back with "&Defaults".
    form->NameEdit(2)->SetFocus();
    test::Pump();
    test::KeyDown(form->NameEdit(2), WXK_F2);
    form->NameEdit(2)->ChangeValue("Gate");
    test::KeyDown(form->NameEdit(2), WXK_RETURN);
    ASSERT_EQ(m.Displays()[2].AliasName, "Gate");
    // The switched port's table is defined again after the click: Defaults
    // lays the fields out from the definitions, so it waits for them.
    ASSERT_TRUE(records(allShown));
    test::Click(form->BtnDefaults);
    // The default fields come back with the logger's table definitions.
    EXPECT_TRUE(rig.Until([&] { return form->NameEdit(2)->GetValue() == "Ports(3)"; }, 10000))
        << form->NameEdit(2)->GetValue() << " / " << m.Displays()[2].FieldName << " / " << m.Displays()[2].AliasName;
    EXPECT_EQ(m.Displays()[2].FieldName, "Ports(3)");
    EXPECT_TRUE(records([&] { return m.Displays()[2].ValueShown; }));
    form->Close();
    test::Pump();
}

// The window closed just after the logger's tables were defined again stays
// closed; a window whose owner goes (the window itself is deleted later, at
// idle time) reads the owner's ini file no more and polls no more.
TEST(BoolDisplayWindow, AClosedOrLeftWindowWaitsForNothing) {
    netmaptest::Rig rig;
    rig.Connect();
    ASSERT_NE(rig.stand().add_device(8, "Pump", "IPPort_1"), 0u);
    auto ini = std::make_unique<TMemIniFile>((rig.work / "Pump-left.ini").string());
    auto dlg = std::make_unique<TBooleanDialog>(nullptr);
    TFormBoolDisplay* form = BoolWinOpen(rig, *dlg, *ini, "Pump");
    ASSERT_TRUE(form);
    ASSERT_TRUE(rig.Until([&] { return form->IsShown(); }, 10000));
    form->Model.StationDefined("Pump");
    form->Close();
    EXPECT_FALSE(form->Model.DefinedTimerRunning());
    rig.Settle(3 * TBoolDisplayModel::kDefinedWait);
    EXPECT_FALSE(form->IsShown());

    dlg->Execute("Pump", ini.get());
    ASSERT_TRUE(rig.Until([&] { return form->IsShown() && form->Model.DataTimerRunning(); }, 10000));
    form->Model.StationDefined("Pump");
    dlg.reset();  // the form is still there until the next idle time
    EXPECT_FALSE(form->Model.DefinedTimerRunning());
    EXPECT_FALSE(form->Model.DataTimerRunning());
    ini.reset();
    rig.Settle(3 * TBoolDisplayModel::kDefinedWait);
    test::Pump();
}

}  // namespace
