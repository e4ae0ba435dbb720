// The wizard's runs against the hosted stand-in: an added logger is in the
// map after its apply and gone again after Cancel; a changed port and name
// come back after Cancel; nothing is touched by a Cancel before any apply.
#include "NetmapRig.h"
#include "WizardWorld.h"

#include "quorvel/ui/WizardApply.h"

#include "qel/platform/mirex_standin_wizard.h"

#include <map>

using namespace netmaptest;

namespace {

struct WizardRun : ::testing::Test {
    Rig rig{false, quorvel::wizardtest::kWizardWorld};
    TNetMapManipulator nmm;
    TWizardMapEdit edit{nmm, rig.map};
    int landed = 0;
    bool enabled = true;

    void SetUp() override {
        Codes first({dsAllSettingsRead});
        rig.settings.Subscribe(&first);
        rig.Connect();
        ASSERT_TRUE(rig.Until([&] { return first.count(dsAllSettingsRead) > 0; }, 10000));
        rig.settings.UnSubscribe(&first);
        nmm.SetQelNetworkMap(&rig.map);
        nmm.SetQelDeviceSettings(&rig.settings);
        edit.OnApplied = [this] { ++landed; };
        edit.EnableForm = [this](bool e) { enabled = e; };
    }
    // An add of the logger "Dam" on the port COM8, which the map does not hold.
    void BeginAddingDamOnCom8() {
        edit.Begin(TComPathTask::cpAdd, "");
        edit.FStationName = "Dam";
        edit.FillComPath = [](TComPath& p) {
            p.StationName = "Dam";
            p.StationType = TOrvaneDevice::IntToDevType(18);
            p.ComType = TComType::ctDirect;
            p.ComPort = "COM8";
            p.BaudRate = 9600;
        };
    }
    std::map<std::string, qel::mirex::StandInDevice> Stand() {
        std::map<std::string, qel::mirex::StandInDevice> out;
        for (auto& d : rig.stand().devices()) out[d.name] = d;
        return out;
    }
    std::string PortOf(const std::string& station) {
        auto all = Stand();
        if (!all.count(station)) return "<none>";
        TDevSettings* s = rig.settings.GetSettingsForDevice(all[station].parent);
        return s ? s->GetComPortID() : "<no settings>";
    }
    // Settles until the map's edits and their settings are acknowledged.
    bool Quiet() {
        return rig.Until([&] {
            if (rig.map.Applying() || rig.settings.WaitingForAllSettings) return false;
            for (TDevSettings* s : rig.settings.Devices())
                if (s->AwaitingAcks()) return false;
            return true;
        }, 10000);
    }
};

}  // namespace

TEST_F(WizardRun, AddThenCancelDeletesTheNewBranch) {
    BeginAddingDamOnCom8();
    ASSERT_TRUE(edit.ApplyNewConnection());
    EXPECT_FALSE(enabled);
    ASSERT_TRUE(rig.Until([&] { return landed == 1; }, 10000));
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(edit.stationApplied);
    EXPECT_EQ(edit.originalStationName, "Dam");
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(Stand().count("Dam"), 1u);
    EXPECT_TRUE(edit.InMap());

    EXPECT_EQ(edit.Close(true), "");  // the path at the start had no name
    EXPECT_EQ(edit.KiroCloseAction, TWizardCloseAction::WCAcancel);
    ASSERT_TRUE(rig.Until([&] { return Stand().count("Dam") == 0; }, 10000));
    EXPECT_EQ(Stand().count("Weir"), 1u);
}

TEST_F(WizardRun, CancelBeforeAnyApplyTouchesNothing) {
    const auto before = Stand().size();
    edit.Begin(TComPathTask::cpAdd, "");
    edit.Close(true);
    rig.Settle(200);
    EXPECT_EQ(Stand().size(), before);
    EXPECT_EQ(nmm.ComPathTask(), TComPathTask::cpNone);
    EXPECT_FALSE(edit.CloseWritesLoggerIni());
}

TEST_F(WizardRun, ChangeThenCancelPutsThePathAndNameBack) {
    const TComPath& start = edit.Begin(TComPathTask::cpChange, "Weir");
    ASSERT_EQ(start.ComType, TComType::ctDirect);
    ASSERT_EQ(PortOf("Weir"), "COM3");
    edit.FStationName = "Weir2";
    edit.FillComPath = [](TComPath& p) {
        p.StationName = "Weir2";
        p.ComPort = "COM9";
    };
    ASSERT_TRUE(edit.ApplyNewConnection());
    ASSERT_TRUE(rig.Until([&] { return landed == 1; }, 10000));
    ASSERT_TRUE(Quiet());
    ASSERT_TRUE(rig.Until([&] { return Stand().count("Weir2") == 1; }, 10000));
    EXPECT_EQ(PortOf("Weir2"), "COM9");

    EXPECT_EQ(edit.Close(true), "Weir");
    EXPECT_TRUE(edit.CloseWritesLoggerIni());
    ASSERT_TRUE(rig.Until([&] { return nmm.ComPathTask() == TComPathTask::cpNone; }, 10000));
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(Stand().count("Weir"), 1u);
    EXPECT_EQ(PortOf("Weir"), "COM3");
    EXPECT_EQ(Stand().count("Weir2"), 0u);
}

TEST(WizardAccess, LevelsAndTexts) {
    EXPECT_TRUE(WizardAccessPasses(true, 3000, 0));
    EXPECT_FALSE(WizardAccessPasses(true, 2999, 5000));
    EXPECT_TRUE(WizardAccessPasses(false, 0, 4000));
    EXPECT_FALSE(WizardAccessPasses(false, 5000, 3999));
    EXPECT_FALSE(ConnectionPagesEditable(true, 3999));
    EXPECT_TRUE(ConnectionPagesEditable(true, 4000));
    EXPECT_TRUE(ConnectionPagesEditable(false, 0));
    EXPECT_EQ(SecurityClosedText().rfind("Your Security level has changed. The wizard will be closed.\r\n", 0), 0u);
}

// Finish writes the data files and the schedule only with the scheduled
// collection; the user's edits of an area survive the area reported again.
TEST_F(WizardRun, CollectionSettingsOnlyWithScheduledCollection) {
    TDevSettings* weir = rig.settings.GetSettingsForDevice("Weir");
    ASSERT_NE(weir, nullptr);
    // The data-file areas are read after the settings: wait for them.
    ASSERT_TRUE(rig.Until([&] { return weir->CollectAreaCount() > 0; }, 10000));
    TWizardAreas areas;
    areas.Load(ReportedAreas(*weir));
    ASSERT_FALSE(areas.Items().empty());
    const std::string area = areas.Items().front().areaName;
    TAreaInfo* edited = areas.Find(area);
    edited->OutputFileName = "wizard.dat";
    edited->OutputOption = 3;
    edited->edited = true;
    areas.Load(ReportedAreas(*weir));  // reported again: the edit stays
    EXPECT_EQ(areas.Find(area)->OutputFileName, "wizard.dat");

    TWizardControls controls;
    controls.ScheduleOn.User(true);
    controls.ScheduleInterval.User(3600000);
    const auto text = [](const std::vector<std::uint8_t>& bytes) {
        std::string out;
        for (std::uint8_t b : bytes)
            if (b >= 32 && b < 127) out += char(b);
        return out;
    };
    const auto nameBefore = rig.stand().area_setting("Weir", area, 17);
    const auto schedBefore = rig.stand().device_setting("Weir", 5);
    EXPECT_FALSE(saveCollectionSettings(weir, areas, controls, false));
    EXPECT_FALSE(saveCollectionSettings(nullptr, areas, controls, true));
    rig.Settle(300);
    EXPECT_EQ(rig.stand().area_setting("Weir", area, 17), nameBefore);
    EXPECT_EQ(rig.stand().device_setting("Weir", 5), schedBefore);

    EXPECT_TRUE(saveCollectionSettings(weir, areas, controls, true));
    ASSERT_TRUE(rig.Until([&] { return text(rig.stand().area_setting("Weir", area, 17)).find("wizard.dat") != std::string::npos; },
                          10000));
    ASSERT_TRUE(rig.Until([&] {
        const auto sched = rig.stand().device_setting("Weir", 5);
        // Bool on (0xFF), Int8 base, UInt4 interval 3600000 ms, ...
        return sched.size() >= 13 && sched[0] == 0xFF &&
               std::vector<std::uint8_t>(sched.begin() + 9, sched.begin() + 13) ==
                   std::vector<std::uint8_t>{0x00, 0x36, 0xEE, 0x80};
    }, 10000)) << ::testing::PrintToString(rig.stand().device_setting("Weir", 5));
}

// The server's map notifications held back while the wizard adds a logger
// on a port the map does not hold yet: the port and the logger both arrive,
// and the apply lands only when both are in.
TEST_F(WizardRun, AddOnANewPortWithTheMapNotificationsHeld) {
    BeginAddingDamOnCom8();
    qel::mirex::hold_map_notifications(rig.stand(), true);
    ASSERT_TRUE(edit.ApplyNewConnection());
    // Every edit of the apply acknowledged and both devices in the server,
    // with their maps still held: nothing has landed.
    ASSERT_TRUE(rig.Until(
        [&] { return !rig.map.Applying() && Stand().count("COM8") == 1 && Stand().count("Dam") == 1; }, 10000));
    EXPECT_EQ(landed, 0);
    EXPECT_FALSE(enabled);
    qel::mirex::hold_map_notifications(rig.stand(), false);
    ASSERT_TRUE(rig.Until([&] { return landed == 1; }, 10000));
    EXPECT_TRUE(edit.stationApplied);
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(Stand().count("COM8"), 1u);
    EXPECT_EQ(Stand().count("Dam"), 1u);
    EXPECT_EQ(PortOf("Dam"), "COM8");
}

// The hold released as soon as the server has the new port: the port's map
// reaches the client after its acknowledgement, often after the logger's
// edit went out quoting the version before it, and the server refuses that
// edit; the apply sends it again with the new version and lands.
TEST_F(WizardRun, AddOnANewPortWithTheHoldReleasedBetweenItsEdits) {
    BeginAddingDamOnCom8();
    qel::mirex::hold_map_notifications(rig.stand(), true);
    ASSERT_TRUE(edit.ApplyNewConnection());
    ASSERT_TRUE(rig.Until(
        [&] {
            if (Stand().count("COM8") == 0) return false;
            qel::mirex::hold_map_notifications(rig.stand(), false);
            return true;
        },
        10000));
    ASSERT_TRUE(rig.Until([&] { return landed == 1 || enabled; }, 10000));
    EXPECT_EQ(landed, 1);
    EXPECT_TRUE(edit.stationApplied);
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(Stand().count("Dam"), 1u);
    EXPECT_EQ(PortOf("Dam"), "COM8");
}

// The server refuses the new port: the apply ends with the form enabled
// again on the same page, nothing landed, and the map as the server has it.
TEST_F(WizardRun, RefusedAddLeavesTheUserOnThePage) {
    BeginAddingDamOnCom8();
    rig.stand().fail_next(106, 108);
    edit.ApplyNewConnection();
    ASSERT_TRUE(rig.Until([&] { return enabled; }, 10000));
    rig.Settle(300);
    EXPECT_EQ(landed, 0);
    EXPECT_FALSE(edit.stationApplied);
    EXPECT_EQ(Stand().count("Dam"), 0u);
    EXPECT_FALSE(edit.InMap());
    EXPECT_EQ(rig.map.GetDevice("COM8"), nullptr);
}
