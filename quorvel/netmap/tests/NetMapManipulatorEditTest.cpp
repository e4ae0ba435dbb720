// The manipulator's tasks against the stand-in: adding a station builds its
// chain and writes the connection's values once the new devices' settings
// are in; changing writes settings or re-routes; deleting removes the part
// of the chain nobody else uses.
#include "NetmapRig.h"

#include "quorvel/netmap/NetMapManipulator.h"

#include <map>

using namespace netmaptest;

namespace {

// Com3 (enabled, delay 0), a disabled Com4, Com5 with a radio base and
// remotes 3 -> 7, and a phone chain with one logger on Com6.
const char* kWorld = R"({
 "devices": [
  {"type": 11, "id": 1, "name": "COM3"},
  {"type": 18, "id": 2, "name": "Shared1", "parent": "COM3"},
  {"type": 18, "id": 3, "name": "Shared2", "parent": "COM3"},
  {"type": 11, "id": 4, "name": "Com4"},
  {"type": 11, "id": 5, "name": "Com5"},
  {"type": 13, "id": 6, "name": "RBase", "parent": "Com5"},
  {"type": 26, "id": 7, "name": "Rep3", "parent": "RBase"},
  {"type": 26, "id": 8, "name": "Rep7", "parent": "Rep3"},
  {"type": 18, "id": 9, "name": "OnRep7", "parent": "Rep7"},
  {"type": 11, "id": 10, "name": "Com6"},
  {"type": 12, "id": 11, "name": "Modem6", "parent": "Com6"},
  {"type": 25, "id": 12, "name": "Remote6", "parent": "Modem6"},
  {"type": 18, "id": 13, "name": "Phoned", "parent": "Remote6"}
 ],
 "deviceSettings": {
  "COM3": {"settings": {"15": ["COM3"]}},
  "Com4": {"settings": {"15": ["COM4"], "22": [false]}},
  "Com5": {"settings": {"15": ["COM5"]}},
  "Rep3": {"settings": {"12": [3]}},
  "Rep7": {"settings": {"12": [7]}},
  "Com6": {"settings": {"15": ["COM6"]}},
  "Modem6": {"settings": {"25": ["Hayes"]}},
  "Remote6": {"settings": {"24": [1, 0, "5551234"]}}
 }
})";

struct Edits : ::testing::Test {
    Rig rig{false, kWorld};
    TNetMapManipulator nmm;
    Codes codes{dsAllSettingsRead, nmmTaskFinished};
    int updated = 0;

    void SetUp() override {
        rig.map.UseBatchMode = true;  // as the setup wizard runs it
        Codes first({dsAllSettingsRead});
        rig.settings.Subscribe(&first);
        rig.Connect();
        ASSERT_TRUE(rig.Until([&] { return first.count(dsAllSettingsRead) > 0; }, 10000));
        rig.settings.UnSubscribe(&first);
        nmm.SetQelNetworkMap(&rig.map);
        nmm.SetQelDeviceSettings(&rig.settings);
        nmm.OnUpdated = [this](void*) { ++updated; };
        rig.settings.Subscribe(&codes);
        nmm.Subscribe(&codes);
    }
    void TearDown() override {
        nmm.UnSubscribe(&codes);
        rig.settings.UnSubscribe(&codes);
    }
    // A new path of the station's name: nothing left over from the task before.
    static void Fresh(TComPath& p) {
        const std::string name = p.StationName;
        p = TComPath();
        p.StationName = name;
    }

// Runs a task; true when it finished.
    bool Run(const std::string& station, TComPathTask task, const std::function<void(TComPath&)>& edit = {}) {
        const int before = updated;
        codes.seen.clear();
        nmm.BeginUpdate(station, task);
        if (edit) edit(nmm.ComPath());
        nmm.EndUpdate();
        if (nmm.ErrorCode() != 0) return false;
        if (!rig.Until([&] { return updated > before; }, 10000)) return false;
        // The values the task wrote are acknowledged and reported back
        // (which ends with one more code 31) before the next task begins.
        return rig.Until([&] {
            if (rig.settings.WaitingForAllSettings) return false;
            for (TDevSettings* s : rig.settings.Devices())
                if (s->AwaitingAcks()) return false;
            return true;
        }, 10000);
    }
    std::map<std::string, qel::mirex::StandInDevice> Stand() {
        std::map<std::string, qel::mirex::StandInDevice> out;
        for (auto& d : rig.stand().devices()) out[d.name] = d;
        return out;
    }
    std::string ParentInStand(const std::string& name) {
        auto all = Stand();
        return all.count(name) ? all[name].parent : "<none>";
    }
    // The chain from the station up to the root, as device types.
    std::vector<std::uint32_t> Chain(const std::string& station) {
        auto all = Stand();
        std::vector<std::uint32_t> out;
        for (std::string n = station; all.count(n); n = all[n].parent) out.push_back(all[n].type);
        return out;
    }
};

}  // namespace

// One row per connection kind: the add task builds the chain on the
// stand-in, the task ends (201) only after every device's settings came
// (31), and the path reads back equal.
TEST_F(Edits, AddBuildsEveryKindAndReadsBack) {
    struct Case {
        const char* name;
        std::uint32_t logger;
        std::function<void(TComPath&)> edit;
        std::vector<std::uint32_t> chain;  // station up to the root
    } cases[] = {
        {"D1", 18, [](TComPath& p) { p.ComType = TComType::ctDirect, p.ComPort = "COM8", p.delayCommsAfterOpen = 40; },
         {18, 11}},
        {"I1", 18, [](TComPath& p) { p.ComType = TComType::ctIP, p.IPAddress = "10.1.2.3:6785"; }, {18, 23}},
        {"P1", 18, [](TComPath& p) {
             p.ComType = TComType::ctPhoneModem, p.ComPort = "COM9", p.Modem = "Hayes", p.PhoneNum = "5550101";
             p.PhoneExtraRespTime = 700;
         },
         {18, 25, 12, 11}},
        {"R1", 18, [](TComPath& p) {
             p.ComType = TComType::ctNX221, p.ComPort = "COM10", p.RFRepeaterList = {"4", "9"};
         },
         {18, 26, 26, 13, 11}},
        {"M1", 18, [](TComPath& p) { p.ComType = TComType::ctNx205, p.ComPort = "COM11", p.NX205Address = 17; },
         {18, 27, 14, 11}},
        {"N1", 18, [](TComPath& p) {
             p.ComType = TComType::ctNX213, p.ComPort = "COM12", p.NX213NetworkID = 5, p.NX213RadioID = 300;
         },
         {18, 47, 46, 11}},
        {"T1", 18, [](TComPath& p) {
             p.ComType = TComType::ctTAPI, p.TapiLine = "Line 2", p.PhoneNum = "555", p.TapiAreaCode = "20";
         },
         {18, 39, 38}},
        {"PR1", 18, [](TComPath& p) {
             p.ComType = TComType::ctPhoneToNX221, p.ComPort = "COM13", p.Modem = "Hayes", p.PhoneNum = "777";
             p.RFRepeaterList = {"2"};
         },
         {18, 26, 13, 25, 12, 11}},
        {"TR1", 18, [](TComPath& p) {
             p.ComType = TComType::ctTAPIToNX221, p.TapiLine = "Line 3", p.PhoneNum = "888", p.RFRepeaterList = {"6"};
         },
         {18, 26, 13, 39, 38}},
        // A packet-network logger: its own port, and the router when asked.
        {"TN1", 43, [](TComPath& p) {
             p.ComType = TComType::ctDirect, p.ComPort = "COM14", p.UseTNRouter = true, p.TNRouterID = 12;
             p.TrellanID = 77;
         },
         {43, 45, 36, 11}},
        {"TN2", 43, [](TComPath& p) {
             p.ComType = TComType::ctNX221, p.ComPort = "COM15", p.RFRepeaterList = {"5"}, p.TrellanID = 78;
         },
         {43, 50, 26, 13, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TComPath wanted;
        ASSERT_TRUE(Run(c.name, TComPathTask::cpChange, [&](TComPath& p) {
            EXPECT_EQ(nmm.ComPathTask(), TComPathTask::cpAdd);  // an unknown name is added
            Fresh(p);
            p.StationType = TOvsDevType(c.logger);
            p.ExtraResponseTime = 2500;
            p.MaxTimeOnline = 90000;
            p.BaudRate = 38400;
            c.edit(p);
            wanted = p;
        })) << nmm.ErrorCode();
        // 201 right after the first 31.
        ASSERT_GE(codes.seen.size(), 2u);
        EXPECT_EQ(codes.seen[0].first, dsAllSettingsRead);
        EXPECT_EQ(codes.seen[1].first, nmmTaskFinished);
        EXPECT_EQ(nmm.ComPathTask(), TComPathTask::cpNone);
        EXPECT_EQ(Chain(c.name), c.chain);

        TComPath back;
        nmm.getOrvaneComPath(c.name, back);
        EXPECT_EQ(back.ComType, wanted.ComType);
        EXPECT_EQ(back.StationType, wanted.StationType);
        EXPECT_EQ(back.ExtraResponseTime, 2500u);
        EXPECT_EQ(back.MaxTimeOnline, 90000u);
        EXPECT_EQ(back.BaudRate, 38400u);
        EXPECT_EQ(back.RFRepeaterList, wanted.RFRepeaterList);
        EXPECT_EQ(back.UseTNRouter, wanted.UseTNRouter);
        if (wanted.UseTNRouter) {
            EXPECT_EQ(back.TNRouterID, wanted.TNRouterID);
        }
        if (TOrvaneDevice::IsTrellanLogger(wanted.StationType)) {
            EXPECT_EQ(back.TrellanID, wanted.TrellanID);
        }
        switch (wanted.ComType) {
        case TComType::ctIP: EXPECT_EQ(back.IPAddress, wanted.IPAddress); break;
        case TComType::ctTAPI:
        case TComType::ctTAPIToNX221:
            EXPECT_EQ(back.TapiLine, wanted.TapiLine);
            EXPECT_EQ(back.PhoneNum, wanted.PhoneNum);
            EXPECT_EQ(back.TapiAreaCode, wanted.TapiAreaCode);
            break;
        default:
            EXPECT_EQ(back.ComPort, wanted.ComPort);
            EXPECT_EQ(back.delayCommsAfterOpen, wanted.delayCommsAfterOpen);
            break;
        }
        if (wanted.ComType == TComType::ctPhoneModem || wanted.ComType == TComType::ctPhoneToNX221) {
            EXPECT_EQ(back.PhoneNum, wanted.PhoneNum);
            EXPECT_EQ(back.Modem, wanted.Modem);
        }
        if (wanted.ComType == TComType::ctNx205) {
            EXPECT_EQ(back.NX205Address, wanted.NX205Address);
        }
        if (wanted.ComType == TComType::ctNX213) {
            EXPECT_EQ(back.NX213NetworkID, wanted.NX213NetworkID);
            EXPECT_EQ(back.NX213RadioID, wanted.NX213RadioID);
        }
    }
    // As the settings block carries it: 2500 ms extra response time.
    EXPECT_EQ(rig.stand().device_setting("D1", 4), Hex("000009C4"));
}

// Reuse by the port's id (any letter case), its delay and its enabled flag;
// repeaters 3, 7, 12 under an existing base reuse 3 and 7 and add 12.
TEST_F(Edits, AddReusesMatchingDevices) {
    const std::size_t before = Stand().size();
    ASSERT_TRUE(Run("Reuse", TComPathTask::cpAdd, [](TComPath& p) {
        Fresh(p);
        p.StationType = TOvsDevType(18), p.ComType = TComType::ctDirect, p.ComPort = "com3";
    }));
    EXPECT_EQ(ParentInStand("Reuse"), "COM3");
    EXPECT_EQ(Stand().size(), before + 1);

    ASSERT_TRUE(Run("Delayed", TComPathTask::cpAdd, [](TComPath& p) {
        Fresh(p);
        p.StationType = TOvsDevType(18), p.ComType = TComType::ctDirect, p.ComPort = "COM3";
        p.delayCommsAfterOpen = 100;
    }));
    EXPECT_EQ(ParentInStand("Delayed"), "COM3_2");  // the name COM3 is taken

    ASSERT_TRUE(Run("OnDisabled", TComPathTask::cpAdd, [](TComPath& p) {
        Fresh(p);
        p.StationType = TOvsDevType(18), p.ComType = TComType::ctDirect, p.ComPort = "COM4";
    }));
    EXPECT_NE(ParentInStand("OnDisabled"), "Com4");
    EXPECT_EQ(Stand()[ParentInStand("OnDisabled")].type, 11u);

    ASSERT_TRUE(Run("Far", TComPathTask::cpAdd, [](TComPath& p) {
        Fresh(p);
        p.StationType = TOvsDevType(18), p.ComType = TComType::ctNX221, p.ComPort = "COM5";
        p.RFRepeaterList = {"3", "7", "12"};
    }));
    const std::string remote = ParentInStand("Far");
    EXPECT_NE(remote, "Rep7");
    EXPECT_EQ(ParentInStand(remote), "Rep7");
    EXPECT_EQ(rig.stand().device_setting(remote, 12), Hex("0C"));
    // A logger that is not a packet-network logger gets no packet port.
    EXPECT_EQ(Chain("Far"), (std::vector<std::uint32_t>{18, 26, 26, 26, 13, 11}));
}

// A refused logger add leaves ErrorCode 1 and drops the chain queued for
// it: a later unrelated apply sends only its own change.
TEST_F(Edits, RefusedLoggerAddDropsItsChain) {
    const auto before = Stand();
    nmm.BeginUpdate("Bad/Name", TComPathTask::cpAdd);
    nmm.ComPath().StationType = TOvsDevType(18);
    nmm.ComPath().ComType = TComType::ctPhoneModem;
    nmm.ComPath().ComPort = "COM20";
    nmm.EndUpdate();
    EXPECT_EQ(nmm.ErrorCode(), 1);
    EXPECT_EQ(rig.map.GetDevice("COM20"), nullptr);
    EXPECT_FALSE(rig.map.CanUndo());

    ASSERT_TRUE(rig.map.RenameDevice("Shared2", "Renamed2"));
    rig.map.Apply();
    ASSERT_TRUE(rig.Until([&] { return Stand().count("Renamed2") > 0; }));
    rig.Settle();
    EXPECT_EQ(Stand().size(), before.size());
    EXPECT_EQ(Stand().count("COM20"), 0u);
}

// A change without structural change writes the values at once; a rename
// goes first and the values follow under the new name.
TEST_F(Edits, ChangeWritesSettingsAndRenames) {
    ASSERT_TRUE(Run("Phoned", TComPathTask::cpChange, [](TComPath& p) {
        EXPECT_EQ(p.ComType, TComType::ctPhoneModem);
        p.PhoneNum = "5559999";
        p.ExtraResponseTime = 2500;
    }));
    EXPECT_EQ(Chain("Phoned"), (std::vector<std::uint32_t>{18, 25, 12, 11}));
    // One dial string "5559999" with delay 0: count, delay, byte count, bytes.
    EXPECT_EQ(rig.stand().device_setting("Remote6", 24),
              Hex("00000001 00000000 00000007 35353539393939"));
    EXPECT_EQ(rig.stand().device_setting("Phoned", 4), Hex("000009C4"));

    ASSERT_TRUE(Run("Phoned", TComPathTask::cpChange, [](TComPath& p) {
        p.StationName = "Called";
        p.MaxTimeOnline = 60001;
    }));
    EXPECT_EQ(ParentInStand("Called"), "Remote6");
    EXPECT_EQ(Stand().count("Phoned"), 0u);
    EXPECT_EQ(rig.stand().device_setting("Called", 2), Hex("0000EA61"));
}

// Re-routing builds the new chain, moves the station and removes the old
// chain only where nobody else uses it.
TEST_F(Edits, RerouteRemovesOnlyTheUnsharedOldChain) {
    ASSERT_TRUE(Run("Phoned", TComPathTask::cpChange, [](TComPath& p) {
        p.ComType = TComType::ctDirect;
        p.ComPort = "COM21";
    }));
    EXPECT_EQ(Chain("Phoned"), (std::vector<std::uint32_t>{18, 11}));
    for (const char* gone : {"Com6", "Modem6", "Remote6"}) EXPECT_EQ(Stand().count(gone), 0u) << gone;
    TComPath back;
    nmm.getOrvaneComPath("Phoned", back);
    EXPECT_EQ(back.ComPort, "COM21");

    ASSERT_TRUE(Run("Shared1", TComPathTask::cpChange, [](TComPath& p) { p.ComPort = "COM21"; }));
    EXPECT_EQ(ParentInStand("Shared1"), ParentInStand("Phoned"));  // the enabled COM21 is reused
    EXPECT_EQ(ParentInStand("Shared2"), "COM3");                    // still used: kept
}

// Deleting the only logger of a chain removes the chain; deleting one of
// two loggers on a port removes only the logger.
TEST_F(Edits, DeleteRemovesOnlyTheUnsharedPart) {
    ASSERT_TRUE(Run("Phoned", TComPathTask::cpDelete));
    for (const char* gone : {"Phoned", "Com6", "Modem6", "Remote6"}) EXPECT_EQ(Stand().count(gone), 0u) << gone;
    ASSERT_TRUE(Run("Shared1", TComPathTask::cpDelete));
    EXPECT_EQ(Stand().count("Shared1"), 0u);
    EXPECT_EQ(ParentInStand("Shared2"), "COM3");
}

// Packet-network loggers share a port only with ShareTrellanPorts, and a
// shared port reads back as siblings unless sharing is allowed; an LX105 on
// an IP port lacks settings 6 and 70 in its branch's settings.
TEST_F(Edits, PacketPortsAndBranchSettings) {
    auto onCom3 = [](TComPath& p) {
        Fresh(p);
        p.StationType = TOvsDevType(43), p.ComType = TComType::ctDirect, p.ComPort = "COM3";
    };
    nmm.ShareTrellanPorts = true;
    ASSERT_TRUE(Run("PB1", TComPathTask::cpAdd, onCom3));
    ASSERT_TRUE(Run("PB2", TComPathTask::cpAdd, onCom3));
    const std::string port = ParentInStand("PB1");
    EXPECT_EQ(Stand()[port].type, 36u);
    EXPECT_EQ(ParentInStand("PB2"), port);
    EXPECT_EQ(nmm.GetOrvaneConnectionType("PB1"), TComType::ctDirect);
    nmm.ShareTrellanPorts = false;
    EXPECT_EQ(nmm.GetOrvaneConnectionType("PB1"), TComType::ctUSTrellanSiblings);
    ASSERT_TRUE(Run("PB3", TComPathTask::cpAdd, onCom3));
    EXPECT_NE(ParentInStand("PB3"), port);
    EXPECT_EQ(ParentInStand(ParentInStand("PB3")), "COM3");

    ASSERT_TRUE(Run("IPL", TComPathTask::cpAdd, [](TComPath& p) {
        Fresh(p);
        p.StationType = TOvsDevType(43), p.ComType = TComType::ctIP, p.IPAddress = "10.0.0.1";
    }));
    EXPECT_EQ(Chain("IPL"), (std::vector<std::uint32_t>{43, 36, 23}));
    const auto branch = nmm.GetSettingsForBranch("IPL");
    EXPECT_FALSE(branch.test(6));
    EXPECT_FALSE(branch.test(70));
    EXPECT_TRUE(branch.test(55));
    EXPECT_TRUE(branch.test(15));
    EXPECT_TRUE(rig.settings.GetSettingsForDevice("IPL")->GetSettingById(6));  // the logger has it
}

// A re-route whose move the map refuses (here: a kind that builds no chain)
// ends at once with ErrorCode 1 and sends nothing; a delete with nothing to
// delete ends at once too.
TEST_F(Edits, RefusedRerouteAndEmptyDeleteEndAtOnce) {
    const auto before = Stand();
    const int finished = updated;
    nmm.BeginUpdate("Shared1", TComPathTask::cpChange);
    nmm.ComPath().ComType = TComType::ctUSChildren;
    nmm.EndUpdate();
    EXPECT_EQ(nmm.ErrorCode(), 1);
    EXPECT_EQ(updated, finished + 1);
    EXPECT_FALSE(rig.map.CanUndo());
    EXPECT_EQ(rig.map.GetDevice("Shared1")->ParentName, "COM3");

    ASSERT_NE(rig.stand().add_device(18, "Child", "Shared2"), 0u);  // a logger with a child
    ASSERT_TRUE(rig.Until([&] { return rig.map.GetDevice("Child") != nullptr; }));
    nmm.BeginUpdate("Shared2", TComPathTask::cpDelete);
    nmm.EndUpdate();
    EXPECT_EQ(updated, finished + 2);
    rig.Settle();
    EXPECT_EQ(ParentInStand("Shared2"), "COM3");
    EXPECT_EQ(Stand().size(), before.size() + 1);
}
