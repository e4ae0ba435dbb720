#include "quorvel/netmap/QelNetworkMap.h"

#include "../../client/tests/TestBytes.h"
#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

using testing::Hex;

// Records what the list tells its owner.
class RecordingOwner : public iNetMapOwner {
public:
    std::vector<std::pair<std::uint32_t, std::intptr_t>> updates;
    std::vector<TNameHolder> renames;
    int disabled = 0;
    const TDeviceRelationMap* relations = nullptr;

    void NotifyUpdate(std::uint32_t code, std::intptr_t tag) override {
        if (disabled == 0) updates.emplace_back(code, tag);
    }
    void NotifySubscribers(void*, std::uint32_t code, std::intptr_t tag) override {
        if (code == nmDeviceRenamed) renames.push_back(*reinterpret_cast<TNameHolder*>(tag));
    }
    void DisableNotifications() override { ++disabled; }
    void EnableNotifications() override { --disabled; }
    const TDeviceRelationMap* DeviceRelationMap() const override { return relations; }
};

// version 7, agent transaction 9, six devices with levels 0 1 2 1 0 1:
//   A ComPort(11) id 1, B PhoneBase(12) id 2, C LX103(1) id 3,
//   D LX103 id 4, E IPComPort(23) id 5, F LX103 id 6.
const char* const kSixDevices =
    "00 00 00 07 00 00 00 09 00 00 00 06 "
    "00 00 00 0B 00 00 00 01 00 00 00 01 00 41 00 00 00 00 "
    "00 00 00 0C 00 00 00 02 00 00 00 01 00 42 00 00 00 01 "
    "00 00 00 01 00 00 00 03 00 00 00 01 00 43 00 00 00 02 "
    "00 00 00 01 00 00 00 04 00 00 00 01 00 44 00 00 00 01 "
    "00 00 00 17 00 00 00 05 00 00 00 01 00 45 00 00 00 00 "
    "00 00 00 01 00 00 00 06 00 00 00 01 00 46 00 00 00 01";

bool Load(TNetmapDeviceList& list, const char* hex) {
    TQelStream s(Hex(hex));
    return list.LoadFromNotification(s);
}

std::string Names(const TNetmapDeviceList& list) {
    std::string s;
    for (int i = 0; i < list.Count(); ++i) {
        const TNetMapDevice* d = list.GetItem(i);
        s += d->name + std::to_string(d->Level) + "(" + d->ParentName + ") ";
    }
    return s;
}

std::string Children(const TNetMapDevice* d) { return d->ChildList.Text(); }

class NetmapListTest : public ::testing::Test {
protected:
    RecordingOwner owner;
    TNetmapDeviceList list{&owner, 1000};
    void SetUp() override { ASSERT_TRUE(Load(list, kSixDevices)); }
};

TEST_F(NetmapListTest, NotificationGivesTreeInPreOrder) {
    EXPECT_EQ(list.NetMapVersion(), 7u);
    EXPECT_EQ(list.AgentTranID(), 9u);
    EXPECT_EQ(list.NumDevices(), 6u);
    EXPECT_EQ(Names(list), "A0() B1(A) C2(B) D1(A) E0() F1(E) ");
    const std::uint32_t parentIds[] = {0, 1, 2, 1, 0, 5};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(list.GetItem(i)->ParentID, parentIds[i]) << i;
        EXPECT_TRUE(list.GetItem(i)->InServer);
        EXPECT_TRUE(list.GetItem(i)->Expanded);
    }
    EXPECT_EQ(list.GetItem(0)->DeviceType, TOvsDevType::ldiComPort);
    EXPECT_EQ(list.GetItem(4)->DeviceType, TOvsDevType::ldiIPComPort);
    EXPECT_EQ(Children(list.GetItem(0)), "2,4");
    EXPECT_EQ(Children(list.GetItem(1)), "3");
    EXPECT_EQ(Children(list.GetItem(4)), "6");
    EXPECT_EQ(Children(list.GetItem(2)), "");
    EXPECT_EQ(list.InServerCount(), 6);
    // Nothing was selected: the first device is, then it is selected again
    // by its name; the owner hears of both.
    EXPECT_EQ(list.SelectedDeviceIndex(), 0);
    EXPECT_EQ(owner.updates, (std::vector<std::pair<std::uint32_t, std::intptr_t>>{{4, 1}, {4, 1}}));
}

TEST_F(NetmapListTest, LevelJumpHangsUnderPreviousDevice) {
    ASSERT_TRUE(Load(list,
                     "00 00 00 08 00 00 00 00 00 00 00 02 "
                     "00 00 00 0B 00 00 00 0A 00 00 00 01 00 50 00 00 00 00 "
                     "00 00 00 01 00 00 00 0B 00 00 00 01 00 51 00 00 00 02"));
    EXPECT_EQ(Names(list), "P0() Q2(P) ");
    EXPECT_EQ(list.GetItem(1)->ParentID, 10u);
    EXPECT_EQ(Children(list.GetItem(0)), "11");
}

TEST_F(NetmapListTest, NewNotificationRestoresSelectionByName) {
    list.SelectDevice("d");
    EXPECT_EQ(list.SelectedDeviceIndex(), 3);
    owner.updates.clear();
    // D now comes first (one device, version 8).
    ASSERT_TRUE(Load(list,
                     "00 00 00 08 00 00 00 00 00 00 00 02 "
                     "00 00 00 0B 00 00 00 04 00 00 00 01 00 44 00 00 00 00 "
                     "00 00 00 0B 00 00 00 01 00 00 00 01 00 41 00 00 00 00"));
    EXPECT_EQ(list.SelectedDeviceIndex(), 0);
    EXPECT_EQ(list.SelectedDevice()->name, "D");
    // D gone: the previous index stays.
    list.SetSelectedDeviceIndex(1);
    ASSERT_TRUE(Load(list,
                     "00 00 00 09 00 00 00 00 00 00 00 03 "
                     "00 00 00 0B 00 00 00 07 00 00 00 01 00 58 00 00 00 00 "
                     "00 00 00 0B 00 00 00 08 00 00 00 01 00 59 00 00 00 00 "
                     "00 00 00 0B 00 00 00 09 00 00 00 01 00 5A 00 00 00 00"));
    EXPECT_EQ(list.SelectedDeviceIndex(), 1);
    EXPECT_EQ(list.SelectedDevice()->name, "Y");
}

TEST_F(NetmapListTest, EmptyNotificationKeepsSelectionIndexSilently) {
    list.SetSelectedDeviceIndex(2);
    owner.updates.clear();
    ASSERT_TRUE(Load(list, "00 00 00 08 00 00 00 01 00 00 00 00"));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.SelectedDeviceIndex(), 2);
    EXPECT_EQ(list.SelectedDevice(), nullptr);
    EXPECT_TRUE(owner.updates.empty());
    EXPECT_EQ(list.GetDeviceById(1), nullptr);
}

TEST_F(NetmapListTest, MalformedNotificationChangesNothing) {
    const char* bad[] = {
        "00 00 00 08 00 00",                                      // header cut short
        "00 00 00 08 00 00 00 00 FF FF FF FF",                    // huge count, no records
        "00 00 00 08 00 00 00 00 00 00 00 02 "                    // second record missing
        "00 00 00 0B 00 00 00 0A 00 00 00 01 00 50 00 00 00 00",
        "00 00 00 08 00 00 00 00 00 00 00 01 "                    // name longer than the body
        "00 00 00 0B 00 00 00 0A 7F FF FF FF 00 50 00 00 00 00",
        "00 00 00 08 00 00 00 00 00 00 00 01 "                    // level is no Integer
        "00 00 00 0B 00 00 00 0A 00 00 00 01 00 50 80 00 00 00",
    };
    for (const char* hex : bad) {
        EXPECT_FALSE(Load(list, hex)) << hex;
        EXPECT_EQ(list.NetMapVersion(), 7u) << hex;
        EXPECT_EQ(Names(list), "A0() B1(A) C2(B) D1(A) E0() F1(E) ") << hex;
    }
}

TEST(NetmapList, HighestLevelStaysDefinedThroughEdits) {
    TNetmapDeviceList l(nullptr, 100);
    // P at level 0, Q at level 2^31 - 1 (a jump: Q hangs under P).
    ASSERT_TRUE(Load(l,
                     "00 00 00 08 00 00 00 00 00 00 00 02 "
                     "00 00 00 0B 00 00 00 0A 00 00 00 01 00 50 00 00 00 00 "
                     "00 00 00 01 00 00 00 0B 00 00 00 01 00 51 7F FF FF FF"));
    l.InsertDevice("Q", acAsChild, 0, "N", TOvsDevType::ldiLX103);
    EXPECT_EQ(l.GetDevice("N")->Level, 2147483647);
    l.InsertDevice("", acAsChild, 0, "R", TOvsDevType::ldiComPort);
    l.RelocateBranch("P", "R", acAsChild);
    EXPECT_EQ(l.GetDevice("P")->Level, 1);
    EXPECT_EQ(l.GetDevice("Q")->Level, 2147483647);
}

TEST_F(NetmapListTest, LookUps) {
    EXPECT_EQ(list.IndexOf("c"), 2);
    EXPECT_EQ(list.IndexOf("nothing"), -1);
    EXPECT_EQ(list.IndexOf(list.GetItem(4)), 4);
    EXPECT_EQ(list.IndexOfLastChild("A"), 3);
    EXPECT_EQ(list.IndexOfLastChild("B"), 2);
    EXPECT_EQ(list.IndexOfLastChild("C"), 2);
    EXPECT_EQ(list.IndexOfLastChild(""), 5);
    EXPECT_EQ(list.IndexOfLastChild("nothing"), -1);
    EXPECT_EQ(list.GetDeviceById(3)->name, "C");
    EXPECT_EQ(list.GetDeviceById(99), nullptr);
    EXPECT_EQ(list.GetDeviceParent("C")->name, "B");
    EXPECT_EQ(list.GetDeviceParent("A"), nullptr);
    EXPECT_EQ(list.GetDeviceParent(6u)->name, "E");
    EXPECT_EQ(list.GetDeviceParentArray(3), (Uint31Array{1, 12, 11}));
    EXPECT_TRUE(list.GetDeviceParentArray(99).empty());
    EXPECT_EQ(list.GetBranch(1).size(), 2u);
    EXPECT_TRUE(list.GetBranch(-1).empty());
    EXPECT_TRUE(list.GetBranch(6).empty());

    TNetmapDeviceList byName, byId;
    list.GetChildList("a", byName);
    list.GetChildList(1u, byId);
    EXPECT_EQ(Names(byName), "B1(A) D1(A) ");
    EXPECT_EQ(Names(byId), "B1(A) D1(A) ");

    EXPECT_EQ(list.DeviceNames(), "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\n");
    EXPECT_EQ(list.LoggerNames(), "C\r\nD\r\nF\r\n");

    auto sub = list.GetSubTree(3, TOvsDevType::ldiPHModem);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(Names(*sub), "B1(A) C2(B) ");
    EXPECT_EQ(sub->SelectedDeviceIndex(), 0);
    EXPECT_EQ(list.GetSubTree(3, TOvsDevType::ldiIPComPort), nullptr);
    EXPECT_EQ(Names(*list.GetSubTree(6, TOvsDevType::ldiNull)), "A0() B1(A) C2(B) D1(A) ");
}

// A list that owns its records frees each one once when it goes: those of
// every notification it read, and one the caller handed over.
TEST(NetmapList, OwningListFreesEveryRecordOnce) {
    auto list = std::make_unique<TNetmapDeviceList>(nullptr, 1000);
    ASSERT_TRUE(Load(*list, kSixDevices));
    ASSERT_TRUE(Load(*list, kSixDevices));
    auto* given = new TNetMapDevice;
    given->name = "Given";
    given->DevObjID = 77;
    list->Add(given);
    list->Add(list->GetItem(0));  // listed twice
    EXPECT_EQ(list->Count(), 8);
    list->FOwnsDevices = true;
    list.reset();  // the sanitizer build reports a leak or a second free
}

// Names compare without regard to case, in place for plain ASCII names.
TEST_F(NetmapListTest, NamesMatchWithoutRegardToCase) {
    const struct {
        const char* name;
        int index;
    } cases[] = {{"a", 0}, {"E", 4}, {"f", 5}, {"", -1}, {"AA", -1}, {"\xC3\x84", -1}};
    for (const auto& c : cases) EXPECT_EQ(list.IndexOf(c.name), c.index) << c.name;
    list.SetDeviceName(2, "R\xC3\xA4" "d Port");
    EXPECT_EQ(list.IndexOf("r\xC3\xA4" "D pORT"), 1);
    EXPECT_EQ(list.IndexOf("Rad Port"), -1);
}

TEST(NetmapList, CaseSensitiveLookUpStopsAtFirstMatch) {
    TNetMapDevice first, second;
    first.name = "Logger";
    first.DevObjID = 1;
    second.name = "LOGGER";
    second.DevObjID = 2;
    TNetmapDeviceList list;
    list.Add(&first);
    list.Add(&second);
    EXPECT_EQ(list.GetDevice("LOGGER"), &first);
    EXPECT_EQ(list.GetDevice("LOGGER", true), nullptr);
    EXPECT_EQ(list.GetDevice("Logger", true), &first);
}

TEST_F(NetmapListTest, SelectionAndIteration) {
    owner.updates.clear();
    list.SetSelectedDeviceIndex(7);
    EXPECT_EQ(list.SelectedDeviceIndex(), 5);
    list.SetSelectedDeviceIndex(-1);
    EXPECT_EQ(list.SelectedDevice(), nullptr);
    list.SetSelectedDeviceByID(4);
    EXPECT_EQ(list.SelectedDeviceIndex(), 3);
    list.SetSelectedDeviceByID(99);
    EXPECT_EQ(list.SelectedDeviceIndex(), 0);
    list.SelectDevice("nothing");
    EXPECT_EQ(list.SelectedDeviceIndex(), 0);
    const std::vector<std::pair<std::uint32_t, std::intptr_t>> expected = {
        {4, 6}, {4, 0}, {4, 4}, {4, 1}};
    EXPECT_EQ(owner.updates, expected);

    std::string seen;
    list.Reset();
    EXPECT_EQ(list.Current(), nullptr);
    while (list.HasNext()) seen += list.Next()->name;
    EXPECT_EQ(seen, "ABCDEF");
    EXPECT_EQ(list.Next(), nullptr);

    RecordingOwner emptyOwner;
    TNetmapDeviceList empty(&emptyOwner, 0);
    empty.SetSelectedDeviceIndex(7);
    EXPECT_EQ(empty.SelectedDeviceIndex(), -1);
    EXPECT_TRUE(emptyOwner.updates.empty());
}

TEST(NetmapNames, DeviceAndStationNameRules) {
    struct Case {
        const char* name;
        bool device;
        bool station;
    };
    const Case cases[] = {
        {"com1", true, false},   {"LPT9", true, false}, {"COM0", true, true},
        {"COM10", true, true},   {"LPT", true, true},   {"con", true, false},
        {"con1", true, true},    {"Nul", true, false},  {"a^b", false, false},
        {"a\"b", false, false},  {"a/b", false, false}, {"a|b", false, false},
        {"", true, true},        {"CR1000 #2", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TNetmapDeviceList::IsValidDeviceName(c.name), c.device) << c.name;
        EXPECT_EQ(TNetmapDeviceList::IsValidStationName(c.name), c.station) << c.name;
    }
}

TEST_F(NetmapListTest, InsertDevicePlacesRecordByAnchorCode) {
    struct Case {
        const char* anchor;
        std::uint32_t code;
        const char* order;
        std::uint32_t parentId;
    };
    const Case cases[] = {
        {"B", acBefore, "A0() N1(A) B1(A) C2(B) D1(A) E0() F1(E) ", 1},
        {"B", acAsChild, "A0() B1(A) C2(B) N2(B) D1(A) E0() F1(E) ", 2},
        {"B", acAfter, "A0() B1(A) C2(B) N1(A) D1(A) E0() F1(E) ", 1},
        {"A", acAfter, "A0() B1(A) C2(B) D1(A) N0() E0() F1(E) ", 0},
        {"", acAsChild, "A0() B1(A) C2(B) D1(A) E0() F1(E) N0() ", 0},
        {"", acBefore, "A0() B1(A) C2(B) D1(A) E0() F1(E) N0() ", 0},  // no anchor: a new root
    };
    for (const Case& c : cases) {
        RecordingOwner o;
        TNetmapDeviceList l(&o, 100);
        ASSERT_TRUE(Load(l, kSixDevices));
        o.updates.clear();
        l.InsertDevice(c.anchor, c.code, 0, "N", TOvsDevType::ldiLX103);
        EXPECT_EQ(Names(l), c.order) << c.anchor << c.code;
        TNetMapDevice* n = l.GetDevice("N");
        EXPECT_EQ(n->ParentID, c.parentId);
        EXPECT_FALSE(n->InServer);
        EXPECT_EQ(n->DevObjID, 101u);  // first free id after the seed
        EXPECT_EQ(l.GetDeviceById(101), n);
        if (c.parentId != 0) {
            EXPECT_EQ(l.GetDeviceById(c.parentId)->ChildList.Last(), 101);
        }
        EXPECT_EQ(o.updates, (std::vector<std::pair<std::uint32_t, std::intptr_t>>{{2, 0}}));
    }
}

TEST_F(NetmapListTest, NewDeviceIdSkipsIdsInUse) {
    TNetmapDeviceList l(nullptr, 2);
    ASSERT_TRUE(Load(l, kSixDevices));
    EXPECT_EQ(l.NewDeviceId(), 7u);
    l.InsertDevice("", acAsChild, 40, "X", TOvsDevType::ldiComPort);
    EXPECT_EQ(l.GetDeviceById(40)->name, "X");
}

TEST(NetmapList, LocalIdsStartFromTheLoopsTickCount) {
    qel::platform::HeadlessLoop loop(std::make_shared<qel::platform::ManualClock>(5000));
    qel::platform::set_main_loop(&loop);
    TNetmapDeviceList l;
    qel::platform::set_main_loop(nullptr);
    EXPECT_EQ(l.NewDeviceId(), 5001u);
}

TEST_F(NetmapListTest, RemoveBranchDropsSubtreeAndParentLink) {
    list.SetSelectedDeviceIndex(0);
    owner.updates.clear();
    TNetMapDevice* b = list.GetDevice("B");
    list.RemoveBranch("b");
    EXPECT_EQ(Names(list), "A0() D1(A) E0() F1(E) ");
    EXPECT_EQ(Children(list.GetDevice("A")), "4");
    EXPECT_EQ(list.GetDeviceById(3), nullptr);
    EXPECT_EQ(b->name, "B");  // the record stays alive
    EXPECT_EQ(owner.updates,
              (std::vector<std::pair<std::uint32_t, std::intptr_t>>{{2, 0}, {4, 1}}));
    list.RemoveBranch("nothing");
    list.RemoveBranchAt(-1);
    list.RemoveBranchAt(99);
    EXPECT_EQ(list.Count(), 4);
}

TEST_F(NetmapListTest, RelocateBranchMovesSubtreeWithLevels) {
    struct Case {
        const char* device;
        const char* anchor;
        std::uint32_t code;
        const char* order;
    };
    const Case cases[] = {
        {"B", "F", acAsChild, "A0() D1(A) E0() F1(E) B2(F) C3(B) "},
        {"B", "E", acBefore, "A0() D1(A) B0() C1(B) E0() F1(E) "},
        {"E", "B", acAfter, "A0() B1(A) C2(B) E1(A) F2(E) D1(A) "},
        {"A", "C", acAsChild, "A0() B1(A) C2(B) D1(A) E0() F1(E) "},  // into itself: no move
    };
    for (const Case& c : cases) {
        RecordingOwner o;
        TNetmapDeviceList l(&o, 100);
        ASSERT_TRUE(Load(l, kSixDevices));
        o.updates.clear();
        l.RelocateBranch(c.device, c.anchor, c.code);
        EXPECT_EQ(Names(l), c.order) << c.device << c.anchor << c.code;
        EXPECT_EQ(o.disabled, 0);
        for (int i = 0; i < l.Count(); ++i) EXPECT_EQ(l.GetDeviceById(l.GetItem(i)->DevObjID), l.GetItem(i));
    }
    RecordingOwner o;
    TNetmapDeviceList l(&o, 100);
    ASSERT_TRUE(Load(l, kSixDevices));
    o.updates.clear();
    l.RelocateBranch("B", "F", acAsChild);
    EXPECT_EQ(Children(l.GetDevice("A")), "4");
    EXPECT_EQ(Children(l.GetDevice("F")), "2");
    EXPECT_EQ(l.GetDevice("B")->ParentID, 6u);
    EXPECT_EQ(o.updates, (std::vector<std::pair<std::uint32_t, std::intptr_t>>{{2, 0}}));
}

TEST_F(NetmapListTest, SetDeviceNameTellsSubscribers) {
    owner.updates.clear();
    list.SetDeviceName(3, "Station 3");
    EXPECT_EQ(list.GetDeviceById(3)->name, "Station 3");
    ASSERT_EQ(owner.renames.size(), 1u);
    EXPECT_EQ(owner.renames[0].name, "Station 3");
    EXPECT_EQ(owner.renames[0].Id, 3u);
    EXPECT_EQ(owner.updates, (std::vector<std::pair<std::uint32_t, std::intptr_t>>{{2, 0}}));
    list.SetDeviceName(99, "x");
    EXPECT_EQ(owner.renames.size(), 1u);
}

TEST_F(NetmapListTest, ClipboardText) {
    EXPECT_EQ(list.GetItem(0)->ClipboardString(),
              "Add-Device ComPort <DeviceName>\"A\" after <AnchorName>;");
    EXPECT_EQ(list.GetItem(2)->ClipboardString(),
              "Add-Device LX103 <DeviceName>\"C\" as-child <AnchorName>;");
    EXPECT_EQ(list.GetBranchClipboardString(1),
              "Add-Device ComPort <DeviceName>\"A\" after <AnchorName>;\r\n"
              "Add-Device PhoneBase <DeviceName>\"B\" as-child <DeviceName>\"A\";\r\n"
              "Add-Device LX103 <DeviceName>\"C\" as-child <DeviceName>\"B\";\r\n"
              "Add-Device LX103 <DeviceName>\"D\" as-child <DeviceName>\"A\";\r\n");
    EXPECT_EQ(list.GetBranchClipboardString(99), "");
}

// ---- device relations and edit checks ----------------------------------------------

// Four supported types:
//   ComPort(11): disallowed 45 and 300 (skipped); two slots, the first empty,
//                the second {12, 1, 45}, no count limit, depth 1.
//   PhoneBase(12): one slot {5, 6, 80 (skipped)}, one child, depth 1.
//   tnRouter(45): one slot {45, 1}, no count limit (FFFFFFFF), depth 2.
//   LX103(1): no slots.
const char* const kRelations =
    "00 00 00 04 "
    "00 00 00 0B 00 00 00 02 00 00 00 2D 00 00 01 2C 00 00 00 02 "
    "00 00 00 00 "
    "00 00 00 03 00 00 00 0C 00 00 00 01 00 00 00 2D 7F FF FF FF 00 00 00 01 "
    "00 00 00 0C 00 00 00 00 00 00 00 01 "
    "00 00 00 03 00 00 00 05 00 00 00 06 00 00 00 50 00 00 00 01 00 00 00 01 "
    "00 00 00 2D 00 00 00 00 00 00 00 01 "
    "00 00 00 02 00 00 00 2D 00 00 00 01 FF FF FF FF 00 00 00 02 "
    "00 00 00 01 00 00 00 00 00 00 00 00";

TOvsDevTypeSet Types(std::initializer_list<int> codes) {
    TOvsDevTypeSet set;
    for (int c : codes) set.set(static_cast<std::size_t>(c));
    return set;
}

TEST(DeviceRelations, ReplyDecodes) {
    TQelStream s(Hex(kRelations));
    TDeviceRelationMap map(s);
    EXPECT_FALSE(map.Malformed());
    EXPECT_EQ(map.nSupportedDevices, 4u);
    ASSERT_EQ(map.SupportedDevices.size(), 4u);
    TOrvaneDeviceTypeSet supported;
    for (int c : {1, 11, 12, 45}) supported.set(c);
    EXPECT_EQ(map.SupportedDeviceTypes(), supported);

    EXPECT_EQ(map.SlotCount(TOvsDevType::ldiComPort), 2);
    EXPECT_EQ(map.GetChildDeviceList(TOvsDevType::ldiComPort)->Slot.size(), 1u);
    EXPECT_EQ(map.SlotCount(TOvsDevType::ldiLX103), 0);
    EXPECT_EQ(map.SlotCount(TOvsDevType::ldiLX110), 0);
    TDisallowedSet disallowed;
    disallowed.set(45);
    EXPECT_EQ(map.DisallowedDescendants(TOvsDevType::ldiComPort), disallowed);
    EXPECT_TRUE(map.DisallowedDescendants(TOvsDevType::ldiLX110).none());

    EXPECT_EQ(map.GetParentDeviceList(TOvsDevType::ldiPHModem), Types({11}));
    EXPECT_EQ(map.GetParentDeviceList(TOvsDevType::lditnRouter), Types({11, 45}));
    EXPECT_EQ(map.GetParentDeviceList(TOvsDevType::ldiLX103), Types({11, 45}));
    EXPECT_EQ(map.GetParentDeviceList(TOvsDevType::ldiComPort), Types({}));
    EXPECT_EQ(map.GetParentDeviceList(TOvsDevType::ldiLX110), Types({}));

    const TChildList& modemSlot = *map.GetChildDeviceList(TOvsDevType::ldiPHModem)->Slot[0];
    EXPECT_EQ(modemSlot.Count(), 2);
    std::uint32_t numAllowed = 0, maxDepth = 0;
    ASSERT_TRUE(modemSlot.Find(TOvsDevType::ldiLX103c, numAllowed, maxDepth));
    EXPECT_EQ(numAllowed, 1u);
    EXPECT_EQ(maxDepth, 1u);
    const TChildList& routerSlot = *map.GetChildDeviceList(TOvsDevType::lditnRouter)->Slot[0];
    ASSERT_TRUE(routerSlot.Find(TOvsDevType::lditnRouter, numAllowed, maxDepth));
    EXPECT_EQ(numAllowed, 0xFFFFFFFFu);
    EXPECT_EQ(maxDepth, 2u);
}

TEST(DeviceRelations, MalformedReplyGivesEmptyMap) {
    const char* bad[] = {
        "00 00",
        "FF FF FF FF",                                                // entries missing
        "00 00 00 01 00 00 00 0B FF FF FF FF 00 00 00 00",            // huge disallowed count
        "00 00 00 01 00 00 00 0B 00 00 00 00 FF FF FF FF",            // slots missing
        "00 00 00 01 00 00 00 0B 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 0C",  // limits missing
    };
    for (const char* hex : bad) {
        TQelStream s(Hex(hex));
        TDeviceRelationMap map(s);
        EXPECT_TRUE(map.Malformed()) << hex;
        EXPECT_TRUE(map.SupportedDevices.empty()) << hex;
        EXPECT_TRUE(map.SupportedDeviceTypes().none()) << hex;
    }
    TQelStream empty(Hex("00 00 00 00"));
    TDeviceRelationMap none(empty);
    EXPECT_FALSE(none.Malformed());
    EXPECT_TRUE(none.SupportedDevices.empty());
}

TEST(DeviceRelations, SlotCursorNests) {
    TSupportedDevice d;
    d.Add(Types({5}), 1, 1);
    d.Add(Types({6}), 1, 1);
    d.Reset();
    EXPECT_EQ(d.Next(), d.Slot[0].get());
    d.BeginAccess();
    d.Reset();
    while (d.HasNext()) d.Next();
    EXPECT_EQ(d.Current(), d.Slot[1].get());
    d.EndAccess();
    EXPECT_EQ(d.CurrentSlot(), 0);
    EXPECT_EQ(d.Next(), d.Slot[1].get());
    EXPECT_EQ(d.Next(), nullptr);
}

// COM1 (11, id 1) with Modem (12, id 2) holding M5 (LX110, id 3), a chain
// of routers R1 (id 4) > R2 (id 5) > R3 (id 6) and the logger L (LX103, id 7).
class EditChecksTest : public ::testing::Test {
protected:
    RecordingOwner owner;
    TNetmapDeviceList list{&owner, 100};
    std::unique_ptr<TDeviceRelationMap> relations;
    void SetUp() override {
        TQelStream s(Hex(kRelations));
        relations = std::make_unique<TDeviceRelationMap>(s);
        owner.relations = relations.get();
        list.InsertDevice("", acAsChild, 1, "COM1", TOvsDevType::ldiComPort);
        list.InsertDevice("COM1", acAsChild, 2, "Modem", TOvsDevType::ldiPHModem);
        list.InsertDevice("Modem", acAsChild, 3, "M5", TOvsDevType::ldiLX110);
        list.InsertDevice("COM1", acAsChild, 4, "R1", TOvsDevType::lditnRouter);
        list.InsertDevice("R1", acAsChild, 5, "R2", TOvsDevType::lditnRouter);
        list.InsertDevice("R2", acAsChild, 6, "R3", TOvsDevType::lditnRouter);
        list.InsertDevice("COM1", acAsChild, 7, "L", TOvsDevType::ldiLX103);
    }
};

TEST_F(EditChecksTest, CanAttachDevice) {
    struct Case {
        std::uint32_t parent;
        TOvsDevType child;
        bool allowed;
    };
    const Case cases[] = {
        {2, TOvsDevType::ldiLX103c, false},   // the slot's one child is taken by M5
        {2, TOvsDevType::ldiLX110, false},
        {4, TOvsDevType::lditnRouter, true},  // run of 1
        {5, TOvsDevType::lditnRouter, true},  // run of 2
        {6, TOvsDevType::lditnRouter, false}, // run of 3
        {6, TOvsDevType::ldiLX103, false},    // the depth limit holds for every type of the slot
        {1, TOvsDevType::lditnRouter, true},  // another type starts a run of 1
        {1, TOvsDevType::ldiLX110, false},    // not in a slot
        {7, TOvsDevType::ldiPHModem, false},  // a type without slots
        {999, TOvsDevType::ldiPHModem, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.CanAttachDevice(c.parent, c.child), c.allowed)
            << c.parent << " " << static_cast<int>(c.child);

    // Before M5 the modem takes either type of its slot.
    list.RemoveBranch("M5");
    EXPECT_TRUE(list.CanAttachDevice(2, TOvsDevType::ldiLX103c));
    EXPECT_TRUE(list.CanAttachDevice(2, TOvsDevType::ldiLX110));
    // Without relations nothing may be attached.
    owner.relations = nullptr;
    EXPECT_FALSE(list.CanAttachDevice(1, TOvsDevType::ldiPHModem));
}

TEST_F(EditChecksTest, CanAddDevice) {
    struct Case {
        const char* anchor;
        std::uint32_t code;
        const char* name;
        int type;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"", acAsChild, "New", 11, 0},
        {"Nowhere", acAsChild, "New", 12, 108},
        {"com1", acAsChild, "New", 12, 0},
        {"COM1", acAsChild, "modem", 12, 102},  // duplicate at an attachable place
        {"L", acAsChild, "modem", 12, 108},     // duplicate where it cannot go
        {"COM1", acAsChild, "a:b", 12, 102},
        {"COM1", acAsChild, "a\"b", 12, 102},
        {"COM1", acAsChild, "a^b", 12, 0},
        {"Modem", acAfter, "New", 1, 0},
        {"Modem", acBefore, "New", 5, 108},
        {"COM1", acBefore, "New", 5, 0},        // a root anchor has no parent to test
        {"COM1", 7, "New", 5, 0},
        {"", acAsChild, "New", 68, 109},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.CanAddDevice(c.anchor, c.code, c.name, TOrvaneDevice::IntToDevType(c.type)),
                  c.expected)
            << c.anchor << " " << c.code << " " << c.name;
}

TEST_F(EditChecksTest, CanDeleteAndMoveBranch) {
    EXPECT_EQ(list.CanDeleteBranch("r2"), 0u);
    EXPECT_EQ(list.CanDeleteBranch("x"), 103u);
    struct Case {
        const char* device;
        const char* anchor;
        std::uint32_t code;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"x", "COM1", acAsChild, 102},
        {"R1", "x", acAsChild, 103},
        {"R1", "R3", acAsChild, 108},  // under its own descendant
        {"R1", "R1", acAfter, 108},
        {"R3", "COM1", acAsChild, 0},
        {"Modem", "R1", acAsChild, 108},
        {"R3", "Modem", acAfter, 0},
        {"L", "M5", acBefore, 108},
        {"R3", "COM1", 9, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.CanMoveBranch(c.device, c.anchor, c.code), c.expected)
            << c.device << " " << c.anchor << " " << c.code;
}

TEST_F(EditChecksTest, CanRenameDevice) {
    struct Case {
        std::uint32_t id;
        const char* name;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {2, "MODEM", 0},   {2, "Modem", 111}, {2, "L", 110},   {2, "Modem ", 102},
        {2, " x", 102},    {2, "", 102},      {999, "y", 103}, {7, "COM3", 102},
        {2, "COM3", 0},    {2, "a|b", 102},   {2, "a^b", 102}, {7, "Station 7", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.CanRenameDevice(c.id, c.name), c.expected) << c.id << " '" << c.name << "'";
}

TEST_F(EditChecksTest, ChildDeviceListShowsWhatFitsNow) {
    auto codes = [](const TChildList& l) {
        std::vector<int> out;
        for (const TChildDevice& c : l.Items()) out.push_back(static_cast<int>(c.DeviceTypeID));
        return out;
    };
    EXPECT_EQ(codes(*list.GetChildDeviceList(1, TOvsDevType::ldiNull)), (std::vector<int>{1, 12, 45}));
    EXPECT_EQ(codes(*list.GetChildDeviceList(2, TOvsDevType::ldiNull)), (std::vector<int>{}));
    EXPECT_EQ(codes(*list.GetChildDeviceList(6, TOvsDevType::ldiNull)), (std::vector<int>{}));
    EXPECT_EQ(codes(*list.GetChildDeviceList(5, TOvsDevType::ldiNull)), (std::vector<int>{1, 45}));
    EXPECT_EQ(codes(*list.GetChildDeviceList(999, TOvsDevType::ldiNull)), (std::vector<int>{}));
    std::uint32_t numAllowed = 0, maxDepth = 0;
    ASSERT_TRUE(list.GetChildDeviceList(1, TOvsDevType::ldiNull)->Find(TOvsDevType::ldiPHModem, numAllowed, maxDepth));
    EXPECT_EQ(numAllowed, 0x7FFFFFFFu);
    EXPECT_EQ(maxDepth, 1u);
}

}  // namespace
}  // namespace quorvel
