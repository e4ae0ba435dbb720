// The logger list: rebuilds from a network map, deletes and renames, the
// ini files that follow the loggers, and the name rules.
#include "quorvel/ui/LoggerList.h"

#include "quorvel/client/QelStream.h"
#include "quorvel/netmap/QelNetworkMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace quorvel {
namespace fs = std::filesystem;

namespace {

// A map notification: (type, name) at level 0 each.
std::unique_ptr<TNetmapDeviceList> Map(std::initializer_list<std::pair<std::uint32_t, std::u16string>> devices) {
    TQelStream s;
    s.appendUInt31(1);
    s.appendUInt31(0);
    s.appendUInt31(std::uint32_t(devices.size()));
    std::uint32_t id = 1;
    for (auto& [type, name] : devices) {
        s.appendUInt31(type);
        s.appendUInt31(id++);
        s.appendUnicodeString(name);
        s.appendUInt31(0);
    }
    s.rewind();
    auto list = std::make_unique<TNetmapDeviceList>();
    EXPECT_TRUE(list->LoadFromNotification(s));
    return list;
}

struct ListTest : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("qloggers-" + std::to_string(::getpid()));
    TLoggerList list;
    std::vector<std::string> current;
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir / "ini");
        list.IniDir = (dir / "ini").string() + "/";
        list.OnCurrentChanged = [this](const TKiroLogger& l) { current.push_back(l.Name); };
    }
    void TearDown() override { fs::remove_all(dir); }
    void Touch(const fs::path& p) { std::ofstream(p) << "[Main]\n"; }
};

TEST_F(ListTest, RebuildSortsLoggersSelectsTheSavedOneAndSkipsOtherDevices) {
    auto map = Map({{11, u"ComPort_1"}, {32, u"weir"}, {18, u"Riverside"}, {20, u"Hilltop"}, {37, u"North"}});
    list.LgrToSelect = "riverside";
    EXPECT_TRUE(list.RebuildLoggerList(map.get()));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Entries()[0]->Name, "Hilltop");
    EXPECT_EQ(list.Entries()[1]->Name, "Riverside");
    EXPECT_EQ(list.Entries()[2]->Name, "weir");
    EXPECT_EQ(list.CurrLgrName(), "Riverside");
    EXPECT_EQ(current, std::vector<std::string>{"Riverside"});
    ASSERT_TRUE(list.IniFileLgr());
    EXPECT_EQ(list.IniFileLgr()->FileName(), list.IniDir + "Riverside.ini");
    // The same map again: nothing changes, the current logger stays.
    EXPECT_FALSE(list.RebuildLoggerList(map.get()));
    EXPECT_EQ(current.size(), 1u);
    // An unknown saved name selects the first line.
    TLoggerList other;
    other.LgrToSelect = "gone";
    other.RebuildLoggerList(map.get());
    EXPECT_EQ(other.CurrLgrName(), "Hilltop");
}

TEST_F(ListTest, DeletingTheFirstOrSecondOfThree) {
    auto map = Map({{18, u"A"}, {18, u"B"}, {18, u"C"}});
    struct Case {
        const char* deleted;
        const char* selected;
    } cases[] = {{"A", "B"}, {"B", "A"}, {"C", "B"}};
    for (const auto& c : cases) {
        TLoggerList l;
        l.LgrToSelect = c.deleted;
        l.RebuildLoggerList(map.get());
        ASSERT_EQ(l.CurrLgrName(), c.deleted);
        l.RemoveCurrentAfterDelete();
        EXPECT_EQ(l.Count(), 2) << c.deleted;
        EXPECT_EQ(l.CurrLgrName(), c.selected) << c.deleted;
    }
}

// The window's own delete takes the line at once; the map that shows the
// logger gone takes its ini file (it stayed behind); a delete the server
// refused keeps it.
TEST_F(ListTest, ALoggerDeletedHereLosesItsIniFileWhenTheMapShowsItGone) {
    list.LgrToSelect = "A";
    list.RebuildLoggerList(Map({{18, u"A"}, {18, u"B"}, {18, u"C"}}).get());
    Touch(dir / "ini" / "A.ini");
    list.RemoveCurrentAfterDelete();
    list.RebuildLoggerList(Map({{18, u"B"}, {18, u"C"}}).get());
    EXPECT_FALSE(fs::exists(dir / "ini" / "A.ini"));

    list.LgrToSelect = "B";
    list.RebuildLoggerList(Map({{18, u"B"}, {18, u"C"}}).get());
    ASSERT_EQ(list.CurrLgrName(), "B");
    Touch(dir / "ini" / "B.ini");
    list.RemoveCurrentAfterDelete();
    list.RebuildLoggerList(Map({{18, u"B"}, {18, u"C"}}).get());  // refused: B is still there
    EXPECT_TRUE(fs::exists(dir / "ini" / "B.ini"));
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(ListTest, ALoggerRemovedByAnotherClientVanishesWithItsIniFile) {
    list.RebuildLoggerList(Map({{18, u"A"}, {18, u"B"}}).get());
    Touch(dir / "ini" / "A.ini");
    Touch(dir / "ini" / "B.ini");
    EXPECT_TRUE(list.RebuildLoggerList(Map({{18, u"B"}}).get()));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_FALSE(fs::exists(dir / "ini" / "A.ini"));
    EXPECT_TRUE(fs::exists(dir / "ini" / "B.ini"));
}

TEST_F(ListTest, NamesThatCouldLeaveTheIniFolderGetNoIniFile) {
    // Names another client put in the map.
    Touch(dir / "victim.ini");
    const std::string ini = list.IniDir;
    EXPECT_EQ(LoggerIniPath(ini, "Weir"), ini + "Weir.ini");
    for (const char* bad : {"../victim", "..", "a/b", "a\\b", "", "CON", "x:y"})
        EXPECT_EQ(LoggerIniPath(ini, bad), "") << bad;
    // Even with such a name in the list, leaving the map deletes nothing outside.
    TLoggerList l;
    l.IniDir = ini;
    l.RebuildLoggerList(Map({{18, u"..victim"}, {18, u"Safe"}}).get());
    l.RebuildLoggerList(Map({{18, u"Safe"}}).get());
    EXPECT_TRUE(fs::exists(dir / "victim.ini"));
}

TEST_F(ListTest, RenameRuleResults) {
    auto map = Map({{18, u"Weir"}, {18, u"Hilltop"}});
    struct Case {
        const char* name;
        std::uint32_t result;
    } cases[] = {
        {"Weir", 5},     {"WEIR", 0},      {"NewName", 0}, {"Hilltop", 2}, {"hilltop", 2},
        {" Weir2", 3},   {"Weir2 ", 3},    {"", 4},        {"a/b", 1},     {"PRN", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(canRenameDevice(map.get(), "Weir", c.name), c.result) << c.name;
    EXPECT_EQ(canRenameDevice(nullptr, "Weir", "x"), 0u);
    EXPECT_EQ(RenameResultText(3), "The datalogger name cannot begin or end with a space.");
    EXPECT_EQ(RenameResultText(5), "");
}

TEST_F(ListTest, RenameMovesTheIniFileAndAsksWhenDataWereCollected) {
    list.RebuildLoggerList(Map({{18, u"Weir"}}).get());
    bool asked = false;
    EXPECT_TRUE(list.OkToRename([&](const std::string&) { return asked = true, false; }));
    EXPECT_FALSE(asked);
    list.IniFileLgr()->WriteBool("DataCollection", "DataCollected", true);
    ASSERT_TRUE(list.IniFileLgr()->UpdateFile());
    EXPECT_FALSE(list.OkToRename([&](const std::string& q) {
        asked = true;
        EXPECT_EQ(q, TLoggerList::RenameConfirmText());
        return false;
    }));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(list.OkToRename([](const std::string&) { return true; }));
    list.RenameStationFiles("Weir", "Dam");
    EXPECT_FALSE(fs::exists(dir / "ini" / "Weir.ini"));
    ASSERT_TRUE(list.IniFileLgr());
    EXPECT_TRUE(list.IniFileLgr()->ReadBool("DataCollection", "DataCollected", false));
    EXPECT_EQ(list.IniFileLgr()->FileName(), list.IniDir + "Dam.ini");
    // The map's change brings the new name in, sorted.
    list.LgrToSelect = "Dam";
    EXPECT_TRUE(list.RebuildLoggerList(Map({{18, u"Dam"}}).get()));
    EXPECT_EQ(list.CurrLgrName(), "Dam");
    EXPECT_TRUE(fs::exists(dir / "ini" / "Dam.ini"));
}

TEST_F(ListTest, DataFilePathsLastAreaFirstWithoutHiddenOrEmptyAreas) {
    const std::vector<TDataFileArea> areas = {
        {"Hourly", 1, "C:\\data\\Weir_Hourly.dat"},
        {"Daily", 1, ""},
        {"Status", 3, "C:\\data\\status.dat"},
        {"Public", -1, "C:\\data\\public.dat"},
        {"Minute", 2, "C:\\data\\Weir_Minute.dat"},
    };
    EXPECT_EQ(DataFilePathLines(areas),
              (std::vector<std::string>{"Minute: C:\\data\\Weir_Minute.dat", "Hourly: C:\\data\\Weir_Hourly.dat"}));
    EXPECT_TRUE(DataFilePathLines({}).empty());
}

}  // namespace

}  // namespace quorvel
