// The ports-and-flags model against the in-process stand-in: a type-8
// logger's default layout collected through "_Bool" clones, a click that
// switches a flag (grey until the next record shows the new state), the
// messages for a field that is not collected and for a selection without a
// position, clones deleted and the layout written on close; an array-based
// logger collected without clones; and the record values as lights.
#include "quorvel/monitor/BoolDisplay.h"

#include "NetmapRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quorvel;

bool BoolTestHasArea(netmaptest::Rig& rig, const std::string& lgr, const std::string& area) {
    for (const std::string& a : rig.stand().collect_areas(lgr))
        if (a == area) return true;
    return false;
}

struct BoolRun {
    netmaptest::Rig rig;
    TBoolDisplayModel m;
    TMemIniFile ini;
    std::vector<std::string> messages;
    int shows = 0;

    // The ini file lives in the rig's own work folder (gone with the rig), so
    // copies of the program running at once share no file.
    explicit BoolRun(std::uint32_t type, const std::string& name, const std::string& parent)
        : ini((rig.work / (name + "-bool.ini")).string()) {
        rig.Connect();
        EXPECT_NE(rig.stand().add_device(type, name, parent), 0u);
        m.SetServerConn(&rig.conn);
        m.OnMessage = [this](const std::string& t) { messages.push_back(t); };
        m.OnShowWindow = [this] {
            ++shows;
            m.Shown();
        };
        EXPECT_TRUE(rig.Until([&] { return m.FastData.FindStation(name) != nullptr; }, 10000));
    }
    // Moves the logger's clock on until the condition holds.
    bool Records(const std::function<bool()>& done) {
        for (int i = 0; i < 40; ++i) {
            if (done()) return true;
            rig.stand().advance_clock(1000);
            rig.Until(done, 300);
        }
        return done();
    }
};

TEST(BoolDisplayStandIn, TableBasedLoggerSwitchesAFlagThroughClones) {
    BoolRun run(8, "Pump", "IPPort_1");
    TBoolDisplayModel& m = run.m;
    m.SetCloneTables(true);
    m.SetPaused(false);
    EXPECT_EQ(m.Caption(), "Ports and Flags");
    m.Execute("Pump", &run.ini);
    ASSERT_TRUE(run.rig.Until([&] { return run.shows == 1; }, 10000));
    ASSERT_EQ(m.NumRows(), 8);
    ASSERT_EQ(m.NumCols(), 3);
    EXPECT_EQ(m.Displays()[0].TableName + "." + m.Displays()[0].FieldName, "Status.PortStatus(1)");
    EXPECT_EQ(m.Displays()[8].TableName + "." + m.Displays()[8].FieldName, "Public.Flag(1)");
    EXPECT_EQ(m.Displays()[16].FieldName, "");

    // Both tables collect through clones of their areas.
    ASSERT_TRUE(run.rig.Until([&] {
        const TBoolTable* s = m.FindTable("Status");
        const TBoolTable* p = m.FindTable("Public");
        return s && p && s->Collecting && p->Collecting;
    }, 10000));
    EXPECT_TRUE(BoolTestHasArea(run.rig, "Pump", "Status_Bool"));
    EXPECT_TRUE(BoolTestHasArea(run.rig, "Pump", "Public_Bool"));
    EXPECT_EQ(m.FindTable("Public")->CloneName, "Public_Bool");
    EXPECT_EQ(m.FindTable("Public")->Fields.size(), 8u);
    ASSERT_TRUE(run.Records([&] { return m.Displays()[0].ValueShown && m.Displays()[8].ValueShown; }));

    // A new definition of a collected table restarts its collection: the
    // clone goes and a new one comes.
    m.TableDefined("Pump", "Public_Bool");
    EXPECT_FALSE(m.FindTable("Public")->Collecting);
    EXPECT_TRUE(m.FindTable("Public")->RestartCollection);
    ASSERT_TRUE(run.rig.Until([&] {
        const TBoolTable* p = m.FindTable("Public");
        return p && p->Collecting && !p->RestartCollection && p->CloneName == "Public_Bool";
    }, 10000));
    ASSERT_TRUE(run.Records([&] { return m.Displays()[8].ValueShown; }));

    // A click turns the light grey and sends the opposite value; the next record shows it.
    std::vector<std::uint32_t> setCodes;
    m.FastData.OnVariableSet = [&](void*, const std::string&, std::uint32_t code) { setCodes.push_back(code); };
    const bool before = m.Displays()[8].BoolValue;
    m.LightClick(8);
    EXPECT_FALSE(m.Displays()[8].ValueShown);
    ASSERT_TRUE(run.rig.Until([&] { return !setCodes.empty(); }));
    EXPECT_EQ(setCodes[0], 1u);
    EXPECT_TRUE(run.Records([&] { return m.Displays()[8].ValueShown && m.Displays()[8].BoolValue == !before; }));
    // The set value stays: later records keep it.
    run.rig.stand().advance_clock(25000);
    EXPECT_TRUE(run.Records([&] { return m.Displays()[8].ValueShown; }));
    EXPECT_EQ(m.Displays()[8].BoolValue, !before);

    // A blank position does nothing; a field not collected and a selection without a position are refused.
    m.LightClick(20);
    EXPECT_TRUE(run.messages.empty());
    m.PlaceSelection("Public", {"Nope"});
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0], "Please select a position to place the selection.");
    m.SelectOnly(16);
    m.PlaceSelection("Public", {"Nope"});
    EXPECT_EQ(m.Displays()[16].AliasName, "Nope");
    m.LightClick(16);
    ASSERT_EQ(run.messages.size(), 2u);
    EXPECT_EQ(run.messages[1], "Public.Nope:  The specified field name was not valid.");

    // A saved layout comes back on load; defaults put the type's layout back.
    const std::string bdc = (run.rig.work / "pump-layout.bdc").string();
    m.SetAlias(0, "Main valve");
    ASSERT_TRUE(m.SaveConfiguration(bdc));
    EXPECT_EQ(run.ini.ReadString("BoolDisplay", "SaveDir", ""), netmaptest::fs::path(bdc).parent_path().string());
    m.SetAlias(0, "Other");
    ASSERT_TRUE(m.LoadConfiguration(bdc));
    EXPECT_EQ(m.Displays()[0].AliasName, "Main valve");
    EXPECT_EQ(m.Displays()[16].FieldName, "Nope");
    EXPECT_FALSE(m.LoadConfiguration(bdc + ".missing"));
    m.Defaults();
    EXPECT_EQ(m.Displays()[0].AliasName, "PortStatus(1)");
    EXPECT_EQ(m.Displays()[16].FieldName, "");
    std::remove(bdc.c_str());
    m.SelectOnly(16);
    m.PlaceSelection("Public", {"Nope"});

    // Close writes the layout and deletes the clones.
    m.Closed();
    EXPECT_TRUE(run.rig.Until([&] {
        return !BoolTestHasArea(run.rig, "Pump", "Status_Bool") && !BoolTestHasArea(run.rig, "Pump", "Public_Bool");
    }, 10000));
    EXPECT_EQ(run.ini.ReadString("BoolDisplay", "BoolTable_0", ""), "Status");
    EXPECT_EQ(run.ini.ReadString("BoolDisplay", "BoolField_16", ""), "Nope");
    EXPECT_EQ(run.ini.ReadString("BoolDisplay", "BoolRow_9", ""), "1");
    EXPECT_TRUE(m.Tables().empty());
    EXPECT_FALSE(m.DataTimerRunning());
}

TEST(BoolDisplayStandIn, ArrayBasedLoggerCollectsWithoutClones) {
    BoolRun run(1, "Old", "ComPort_1");
    TBoolDisplayModel& m = run.m;
    m.SetCloneTables(true);
    m.SetPaused(false);
    m.Execute("Old", &run.ini);
    ASSERT_TRUE(run.rig.Until([&] { return run.shows == 1; }, 10000));
    EXPECT_FALSE(m.CloneTables());
    ASSERT_EQ(m.NumCols(), 2);
    EXPECT_EQ(m.Displays()[0].FieldName, "ports(1)");
    EXPECT_EQ(m.Displays()[3].FieldName, "ports(4)");
    EXPECT_EQ(m.Displays()[4].FieldName, "");
    EXPECT_EQ(m.Displays()[8].FieldName, "flags(1)");
    ASSERT_TRUE(run.Records([&] { return m.Displays()[8].ValueShown; }));
    const TBoolTable* t = m.FindTable("ports_and_flags");
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->CloneName.empty());
    EXPECT_FALSE(BoolTestHasArea(run.rig, "Old", "ports_and_flags_Bool"));
    m.Closed();
}

// The logger's tables defined again just before the window closes: the
// wait for the rest of the definitions ends with the close, so the window
// does not open again and the ini file, which its owner frees once the
// window is closed, is not read.
TEST(BoolDisplayStandIn, ADefinitionJustBeforeCloseOpensNothingLater) {
    BoolRun run(8, "Pump", "IPPort_1");
    TBoolDisplayModel& m = run.m;
    auto ini = std::make_unique<TMemIniFile>((run.rig.work / "Pump-close.ini").string());
    int positionsRead = 0;
    m.LoadPosition = [&](TMemIniFile&) { ++positionsRead; };
    m.SetPaused(false);
    m.Execute("Pump", ini.get());
    ASSERT_TRUE(run.rig.Until([&] { return run.shows == 1; }, 10000));
    ASSERT_EQ(positionsRead, 1);
    m.StationDefined("Pump");
    ASSERT_TRUE(m.DefinedTimerRunning());
    m.Closed();
    EXPECT_FALSE(m.DefinedTimerRunning());
    EXPECT_FALSE(m.DataTimerRunning());
    ini.reset();
    run.rig.Settle(3 * TBoolDisplayModel::kDefinedWait);
    EXPECT_EQ(run.shows, 1);
    EXPECT_EQ(positionsRead, 1);
}

TEST(BoolDisplayValues, RecordValuesAsLights) {
    struct Case {
        TQelVariant v;
        bool on;
    };
    const Case cases[] = {{true, true},
                          {false, false},
                          {std::int32_t(-3), true},
                          {std::uint8_t(0), false},
                          {0.5, true},
                          {std::numeric_limits<double>::quiet_NaN(), false},
                          {std::numeric_limits<double>::infinity(), false},
                          {std::string("1"), true},
                          {std::string("0.0"), false},
                          {std::string("inf"), false},
                          {std::string("on"), false},
                          {TQelVariant{}, false}};
    for (const Case& c : cases) EXPECT_EQ(BoolDisplayValue(c.v), c.on) << c.v.index();
}

}  // namespace
