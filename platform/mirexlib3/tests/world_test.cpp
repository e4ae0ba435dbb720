// World files: what a bad file reports, the built-in network, and a state
// file that cannot be read.
#include "peer.h"
#include "qel/platform/mirex_standin_files.h"
#include "qel/platform/mirex_standin_stations.h"
#include "qel/platform/mirex_standin_status.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <cctype>
#include <fstream>
#include <map>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

using namespace wire;
using qel::mirex::StandInOptions;
using qel::mirex::StandInServer;

namespace {

struct TempDir {
    std::filesystem::path path;
    TempDir()
    {
        path = std::filesystem::temp_directory_path() / ("mirex-world-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string write(const std::string& name, const std::string& text) const
    {
        std::ofstream(path / name) << text;
        return (path / name).string();
    }
};

TEST(WorldFile, BadFilesStopTheStartWithAClearError)
{
    struct Case {
        const char* text;
        const char* error_part;
    } cases[] = {
        {"{ not json", "world file"},
        {"[1, 2]", "JSON object"},
        {R"({"devices": [{"type": 18, "name": "Log", "parent": "Nowhere"}]})", "unknown parent \"Nowhere\""},
        {R"({"devices": [{"type": 11, "name": "A"}, {"type": 11, "name": "a"}]})", "duplicate name"},
        {R"({"devices": [{"type": 11, "id": 4, "name": "A"}, {"type": 11, "id": 4, "name": "B"}]})", "used twice"},
        {R"({"settings": {"99": 1}})", "no server setting 99"},
        {R"({"settings": {"9": "seven"}})", "setting 9"},
        {R"({"settings": {"11": 70000}})", "below 65536"},
        {R"({"accounts": [{"password": "x"}]})", "world file"},
        {R"({"trellanNodes": {"Riverside": {}}})", "not a Trellan router"},
        {R"({"trellanNodes": {"North_Field": {"settings": {"A": 1}}}})", "must be a text"},
        {R"({"stations": {"Nowhere": {}}})", "stations: no device \"Nowhere\""},
        {R"({"stations": {"Riverside": {"program": {"hex": "ABC"}}}})", "odd number of digits"},
        {R"({"stations": {"Riverside": {"classicStats": {"**": []}}}})", "is not one character"},
        {R"({"stations": {"Riverside": {"clockOffsetMs": 7.2e27}}})", "clockOffsetMs (value 7.2e+27): must be a whole"},
    };
    TempDir dir;
    for (auto& c : cases) {
        StandInOptions o;
        o.port = 0;
        o.world_file = dir.write("w.json", c.text);
        StandInServer s;
        std::string err;
        EXPECT_FALSE(s.start(o, &err)) << c.text;
        EXPECT_NE(err.find(c.error_part), std::string::npos) << err;
        EXPECT_NE(err.find("w.json"), std::string::npos) << err;
    }
}

// "statusTableAfterUpdate": the logger's "Status" table is not among its
// tables (its values cannot be scripted) until a table-definition update.
TEST(WorldFile, StationKeyHoldsTheStatusTableBack)
{
    TempDir dir;
    StandInOptions o;
    o.port = 0;
    o.world_file = dir.write("w.json", R"({"stations": {"Weir": {"statusTableAfterUpdate": true}}})");
    StandInServer s;
    ASSERT_TRUE(s.start(o));
    EXPECT_FALSE(qel::mirex::set_table_value(s, "Weir", "Status", "Battery", 11));
    EXPECT_TRUE(qel::mirex::set_table_value(s, "Weir", "Public", "SetPoint", 1));
}

TEST(WorldFile, BuiltInNetworkHasPortsLoggersAndARouter)
{
    StandInServer s;
    StandInOptions o;
    o.port = 0;
    ASSERT_TRUE(s.start(o));
    std::vector<std::string> seen;
    for (auto& d : s.devices())
        seen.push_back(std::to_string(d.type) + " " + d.name + " " + std::to_string(d.level) + " " + d.parent);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "11 ComPort_1 0 ", "18 Riverside 1 ComPort_1", "20 Hilltop 1 ComPort_1",
                        "23 IPPort_1 0 ", "32 Weir 1 IPPort_1", "36 TrellanPort_1 0 ",
                        "45 Router_1 1 TrellanPort_1", "37 North_Field 2 Router_1", "37 South_Field 2 Router_1"}));
}

// Every built-in world agrees with itself: each device hangs where the
// world's own relation table (913 -> 914) admits its type, every COM-port
// device names a port of the server computer (setting 15), and the logger
// for File Control runs the program its files show running.
TEST(WorldFile, BuiltInWorldsKeepTheirOwnRules) {
    TempDir dir;
    for (const char* world : {"{}", R"({"badPathLoggers": true})"}) {
        SCOPED_TRACE(world);
        StandInOptions o;
        o.port = 0;
        o.support_ip = false;
        o.world_file = dir.write("w.json", world);
        StandInServer s;
        ASSERT_TRUE(s.start(o));
        auto peer = make_peer(Transport::InProcess, s);
        peer->send("00000001 00000005");  // logon
        ASSERT_TRUE(peer->frame());
        peer->send("00000001 00000391 00000009");
        auto f = peer->frame();
        ASSERT_TRUE(f);
        // The relations: per type its disallowed types and its slots of admitted types.
        std::map<std::uint32_t, std::set<std::uint32_t>> admits;
        std::size_t at = 12;  // after session, type and transaction
        auto u32 = [&] {
            if (at + 4 > f->size()) throw std::out_of_range("short relations");
            const std::uint32_t v =
                std::uint32_t((*f)[at]) << 24 | (*f)[at + 1] << 16 | (*f)[at + 2] << 8 | (*f)[at + 3];
            at += 4;
            return v;
        };
        auto read_relations = [&] {
            for (std::uint32_t n = u32(), i = 0; i < n; ++i) {
                const std::uint32_t type = u32();
                for (std::uint32_t d = u32(), j = 0; j < d; ++j) u32();
                for (std::uint32_t slots = u32(), j = 0; j < slots; ++j) {
                    const std::uint32_t types = u32();
                    for (std::uint32_t k = 0; k < types; ++k) admits[type].insert(u32());
                    if (types) u32(), u32();
                }
            }
        };
        EXPECT_NO_THROW(read_relations());
        std::map<std::string, std::uint32_t> type_of;
        for (const auto& d : s.devices()) type_of[d.name] = d.type;
        for (const auto& d : s.devices()) {
            if (d.parent.empty()) continue;
            EXPECT_TRUE(admits[type_of[d.parent]].count(d.type))
                << d.name << " (" << d.type << ") under " << d.parent << " (" << type_of[d.parent] << ")";
        }
        for (const auto& d : s.devices()) {
            if (d.type != 11) continue;
            const auto port = s.device_setting(d.name, 15);
            ASSERT_GT(port.size(), 4u) << d.name << " names no COM port";
            const std::string name(port.begin() + 4, port.end());
            EXPECT_TRUE(name == "COM1" || name == "COM2") << d.name << ": " << name;
        }
        // Every logger runs the program its files show running: its program (what the program
        // statistics and a receive give) and its current-program setting
        // (what the station status shows) name the running file; a device
        // without files runs none.
        std::set<std::string> runs;
        for (const auto& d : s.devices()) {
            SCOPED_TRACE(d.name);
            std::string running;
            for (const auto& file : qel::mirex::logger_files(s, d.name))
                if (file.flags.run_now) running = file.path;
            const auto program = qel::mirex::station_program(s, d.name);
            EXPECT_EQ(program ? "CPU:" + program->name : std::string(), running);
            const auto current = s.device_setting(d.name, 89);
            if (current.size() >= 4) EXPECT_EQ("CPU:" + std::string(current.begin() + 4, current.end()), running);
            if (!running.empty()) runs.insert(d.name);
        }
        EXPECT_TRUE(runs.count("Riverside") && runs.count("Weir") && runs.count("Hilltop"));
        if (type_of.count("Lakeside")) EXPECT_TRUE(runs.count("Lakeside") && runs.count("Secured_Gate"));
        // A logger added while the server runs runs its files' program too.
        ASSERT_TRUE(s.add_device(1, "Added", "ComPort_1"));
        std::string running;
        for (const auto& file : qel::mirex::logger_files(s, "Added"))
            if (file.flags.run_now) running = file.path;
        const auto program = qel::mirex::station_program(s, "Added");
        ASSERT_TRUE(program.has_value());
        EXPECT_EQ("CPU:" + program->name, running);
    }
    // A world that lists its own devices keeps none of the built-in ones'
    // settings: its Trellan port at the built-in COM port's id has its own,
    // the computer's address on its network (79) among them.
    StandInOptions o;
    o.port = 0;
    o.support_ip = false;
    o.world_file = dir.write("own.json", R"({"devices": [{"type": 36, "id": 1, "name": "Port"},
                                                      {"type": 45, "id": 2, "name": "Rtr", "parent": "Port"}]})");
    StandInServer s;
    ASSERT_TRUE(s.start(o));
    EXPECT_EQ(s.device_setting("Port", 79), (std::vector<std::uint8_t>{0x00, 0x02}));
    EXPECT_TRUE(s.device_setting("Port", 15).empty());
}

// A world file may list a port's devices after other ports': each device
// joins its parent as the last child, the map is kept in map order with its
// levels, and names are found without regard to case through later edits.
TEST(WorldFile, DevicesListedOutOfMapOrderJoinTheirParents)
{
    TempDir dir;
    StandInOptions o;
    o.port = 0;
    o.world_file = dir.write("w.json", R"({"devices": [
        {"type": 11, "name": "PortA"}, {"type": 11, "name": "PortB"},
        {"type": 18, "name": "LogA1", "parent": "PortA"}, {"type": 18, "name": "LogB1", "parent": "portb"},
        {"type": 36, "name": "TPort"}, {"type": 45, "name": "Rtr", "parent": "TPORT"},
        {"type": 18, "name": "LogA2", "parent": "PORTA"}, {"type": 37, "name": "Stn", "parent": "rtr"},
        {"type": 18, "name": "LogB2", "parent": "PortB"}]})");
    StandInServer s;
    ASSERT_TRUE(s.start(o));
    auto listing = [&] {
        std::vector<std::string> seen;
        for (auto& d : s.devices())
            seen.push_back(d.name + " " + std::to_string(d.level) + " " + d.parent);
        return seen;
    };
    EXPECT_EQ(listing(), (std::vector<std::string>{"PortA 0 ", "LogA1 1 PortA", "LogA2 1 PortA", "PortB 0 ",
                                                   "LogB1 1 PortB", "LogB2 1 PortB", "TPort 0 ", "Rtr 1 TPort",
                                                   "Stn 2 Rtr"}));
    EXPECT_NE(s.add_device(18, "LogA3", "porta"), 0u);   // inside the map
    EXPECT_NE(s.add_device(37, "Stn2", "RTR"), 0u);      // at its end
    EXPECT_TRUE(s.rename_device("loga1", "First"));
    EXPECT_EQ(s.add_device(18, "FIRST", "PortB"), 0u);   // the new name is taken
    EXPECT_NE(s.add_device(18, "loga1", "TPort"), 0u);   // the old one is free
    EXPECT_TRUE(s.delete_device("PORTB"));
    EXPECT_FALSE(s.delete_device("LogB1"));
    EXPECT_NE(s.add_device(18, "LogB1", "PortA"), 0u);
    EXPECT_EQ(listing(), (std::vector<std::string>{"PortA 0 ", "First 1 PortA", "LogA2 1 PortA",
                                                   "LogA3 1 PortA", "LogB1 1 PortA", "TPort 0 ",
                                                   "Rtr 1 TPort", "Stn 2 Rtr", "Stn2 2 Rtr", "loga1 1 TPort"}));
    // Object ids stay with their devices.
    std::set<std::uint32_t> ids;
    for (auto& d : s.devices()) ids.insert(d.id);
    EXPECT_EQ(ids.size(), 10u);
}

// Names match by the suite's one case-blind rule, letters beyond ASCII
// included, as Quorvel matches them: "Östra" and "östra" are one station,
// "Ostra" another; "ß" folds to nothing else.
TEST(WorldFile, NamesMatchWithoutCaseBeyondAscii) {
    TempDir dir;
    StandInOptions o;
    o.port = 0;
    o.world_file = dir.write("w.json", R"({"devices": [
        {"type": 23, "name": "Port"}, {"type": 32, "name": "Östra", "parent": "port"},
        {"type": 18, "name": "Weiß", "parent": "PORT"}]})");
    StandInServer s;
    ASSERT_TRUE(s.start(o));
    EXPECT_EQ(s.add_device(18, "östra", "Port"), 0u);  // taken
    EXPECT_EQ(s.add_device(18, "ÖSTRA", "Port"), 0u);
    EXPECT_EQ(s.add_device(18, "WEIß", "Port"), 0u);
    EXPECT_NE(s.add_device(18, "Ostra", "Port"), 0u);  // O is not Ö
    EXPECT_NE(s.add_device(18, "WEISS", "Port"), 0u);  // ß stays ß
    EXPECT_TRUE(qel::mirex::set_table_value(s, "öSTRA", "Public", "SetPoint", 1));
    EXPECT_TRUE(s.rename_device("östra", "Öst"));
    EXPECT_NE(s.add_device(18, "ÖSTRA", "Port"), 0u);  // the old name is free
    EXPECT_TRUE(s.delete_device("öst"));
    std::vector<std::string> seen;
    for (auto& d : s.devices()) seen.push_back(d.name);
    EXPECT_EQ(seen, (std::vector<std::string>{"Port", "Weiß", "Ostra", "WEISS", "ÖSTRA"}));
}

// A map of a thousand devices, loaded and then grown one device at a
// time well past the room its load made: every name is still found without
// regard to case (the same name in another case is refused), a refused
// name leaves nothing behind, object ids stay unique, and the map reads
// back whole after a restart.
TEST(WorldFile, ALargeMapFindsEveryNameAfterItsLoadAndItsGrowth) {
    TempDir dir;
    std::string devices;
    std::vector<std::string> names;
    for (int p = 0; p < 20; ++p) {
        names.push_back("Port_" + std::to_string(p));
        devices += (p ? ", " : "") + std::string(R"({"type": 11, "name": ")") + names.back() + R"("})";
        for (int k = 0; k < 49; ++k) {
            // Letters beyond ASCII in every seventh name.
            names.push_back((k % 7 ? "Logger_" : "Östra_") + std::to_string(p) + "_" + std::to_string(k));
            devices += R"(, {"type": 18, "name": ")" + names.back() + R"(", "parent": "port_)" + std::to_string(p) +
                       R"(", "id": )" + std::to_string(4000000000u - 7919u * names.size()) + "}";
        }
    }
    StandInOptions o;
    o.port = 0;
    o.world_file = dir.write("w.json", R"({"devices": [)" + devices + "]}");
    o.work_dir = (dir.path / "work").string();
    auto upper = [](std::string name) {
        for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        const std::string small = "ö", capital = "Ö";
        for (std::size_t at; (at = name.find(small)) != std::string::npos;) name.replace(at, small.size(), capital);
        return name;
    };
    std::vector<qel::mirex::StandInDevice> before;
    {
        StandInServer s;
        ASSERT_TRUE(s.start(o));
        ASSERT_EQ(s.devices().size(), 1000u);
        for (int i = 0; i < 120; ++i) {
            const std::string name = (i % 5 ? "added_" : "Öst_") + std::to_string(i);
            if (i % 10 == 0) ASSERT_EQ(s.add_device(18, "bad*" + name, names[std::size_t(i) % names.size()]), 0u);
            ASSERT_NE(s.add_device(18, name, i % 2 ? "" : upper(names[std::size_t(i) % 20 * 50])), 0u) << name;
            names.push_back(name);
        }
        for (const std::string& name : names) ASSERT_EQ(s.add_device(18, upper(name), ""), 0u) << name;
        before = s.devices();
    }
    ASSERT_EQ(before.size(), 1120u);
    std::set<std::uint32_t> ids;
    for (auto& d : before) ids.insert(d.id);
    EXPECT_EQ(ids.size(), 1120u);
    StandInServer s;
    ASSERT_TRUE(s.start(o));
    const auto after = s.devices();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].name, before[i].name);
        EXPECT_EQ(after[i].id, before[i].id);
        EXPECT_EQ(after[i].parent, before[i].parent);
        EXPECT_EQ(after[i].level, before[i].level);
    }
    EXPECT_EQ(s.add_device(18, "ADDED_1", ""), 0u);
    EXPECT_NE(s.add_device(18, "added_120", "PORT_0"), 0u);
}

// The state file names Trellan nodes' settings by device; a device that is
// no node any more (another map than the built-in one, or moved away from
// its router) is left out, so that the state reads back at the next start.
TEST(WorldFile, StateOfAMapWithoutTheBuiltInNodesReadsBack)
{
    TempDir dir;
    std::string devices = R"({"type": 11, "name": "Port"})";
    for (int i = 1; i <= 9; ++i)
        devices += R"(, {"type": 18, "name": "Log)" + std::to_string(i) + R"(", "parent": "Port"})";
    StandInOptions o;
    o.port = 0;
    o.world_file = dir.write("w.json", R"({"devices": [)" + devices + "]}");
    o.work_dir = (dir.path / "work").string();
    {
        StandInServer s;
        ASSERT_TRUE(s.start(o));
        ASSERT_NE(s.add_device(18, "Added", "Port"), 0u);
    }
    StandInServer s;
    ASSERT_TRUE(s.start(o));
    EXPECT_EQ(s.devices().size(), 11u);
    EXPECT_EQ(s.devices().back().name, "Added");
    EXPECT_FALSE(std::filesystem::exists(dir.path / "work" / "mirex-state.json.bad"));
}

// A state with a bad part stops the start and names the place, whether
// the bad part is the device list itself, a part after it, or the state
// has no list; the same world starts on a good state, with its devices.
TEST(WorldFile, AStateWithABadPartStopsTheStartAndNamesThePlace) {
    TempDir dir;
    StandInOptions o;
    o.port = 0;
    o.world_file = dir.write(
        "w.json", R"({"devices": [{"type": 11, "name": "Port"}, {"type": 18, "name": "Log1", "parent": "Port"}]})");
    o.work_dir = (dir.path / "work").string();
    std::filesystem::create_directories(dir.path / "work");
    struct Case {
        const char* state;
        const char* place;
    };
    for (const Case& c : {
             Case{R"({"devices": [{"type": 11, "name": "Other", "id": 7}], "netmapVersion": "x"})", "/netmapVersion"},
             Case{R"({"devices": [{"type": 11, "name": "A"}, {"type": 18, "name": "B", "parent": "Nowhere"}]})",
                  "/devices/1"},
             Case{R"({"netmapVersion": "x"})", "/netmapVersion"},
         }) {
        dir.write("work/mirex-state.json", c.state);
        StandInServer s;
        std::string error;
        ASSERT_FALSE(s.start(o, &error)) << c.state;
        EXPECT_NE(error.find(c.place), std::string::npos) << error;
    }
    dir.write("work/mirex-state.json",
              R"({"devices": [{"type": 11, "name": "Port", "id": 1}, {"type": 18, "name": "Log2", "id": 5,)"
              R"( "parent": "Port"}]})");
    StandInServer s;
    ASSERT_TRUE(s.start(o));
    ASSERT_EQ(s.devices().size(), 2u);
    EXPECT_EQ(s.devices()[1].name, "Log2");
    EXPECT_EQ(s.add_device(18, "Log3", "Port"), 6u);
}

TEST(WorldFile, UnreadableStateStopsTheStartAndIsNotLost) {
    TempDir dir;
    dir.write("mirex-state.json", "{ broken");
    StandInOptions o = test_world(false);
    o.work_dir = dir.path.string();
    StandInServer s;
    std::string error;
    ASSERT_FALSE(s.start(o, &error));
    EXPECT_NE(error.find("mirex-state.json: not readable as JSON"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::exists(dir.path / "mirex-state.json"));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "mirex-state.json.bad"));
}

// A value nested far deeper than any file this server writes, in a world
// file and in a state file: the start is refused with the reason before
// anything walks the value (its excerpt in an error once did, and ran out
// of stack), in a place that is read and in one that is refused.
TEST(WorldFile, DeepNestingIsRefusedBeforeAnythingWalksIt) {
    const std::string deep = std::string(60000, '[') + std::string(60000, ']');
    const std::string deep_objects = [] {
        std::string t;
        for (int i = 0; i < 60000; ++i) t += "{\"a\":";
        return t + "1" + std::string(60000, '}');
    }();
    TempDir dir;
    std::filesystem::create_directories(dir.path / "work");
    for (const std::string& text : {R"({"trellanNodes": {"North_Field": {"settings": )" + deep + "}}}",
                                    R"({"serverLogs": )" + deep_objects + "}", "{\"x\": " + deep + "}"}) {
        StandInOptions o;
        o.port = 0;
        o.world_file = dir.write("w.json", text);
        StandInServer world_start;
        std::string error;
        EXPECT_FALSE(world_start.start(o, &error));
        EXPECT_NE(error.find("nested more than 100 deep, at byte "), std::string::npos) << error.substr(0, 300);
        o.world_file.clear();
        o.work_dir = (dir.path / "work").string();
        dir.write("work/mirex-state.json", text);
        StandInServer state_start;
        error.clear();
        EXPECT_FALSE(state_start.start(o, &error));
        EXPECT_NE(error.find("mirex-state.json: lists and objects nested more than 100 deep"), std::string::npos)
            << error.substr(0, 300);
        EXPECT_LT(error.size(), 1000u);
    }
    // Nesting as deep as allowed is read as before.
    StandInOptions o;
    o.port = 0;
    o.world_file = dir.write("w.json", R"({"serverLogs": {"x": )" + std::string(98, '[') + std::string(98, ']') + "}}");
    StandInServer s;
    std::string error;
    s.start(o, &error);
    EXPECT_EQ(error.find("nested more than"), std::string::npos) << error.substr(0, 300);
}

// One server per work folder: a second one on the folder is refused (it
// would overwrite what the first acknowledged); once the first stops, the
// folder is free again.
TEST(WorkFolder, ASecondServerOnTheSameFolderIsRefused) {
    TempDir dir;
    StandInOptions o;
    o.port = 0;
    o.work_dir = (dir.path / "work").string();
    StandInServer first;
    ASSERT_TRUE(first.start(o));
    StandInServer second;
    std::string error;
    EXPECT_FALSE(second.start(o, &error));
    EXPECT_EQ(error, "the work folder " + o.work_dir + " is in use by another server");
    EXPECT_TRUE(first.running());
    first.stop();
    error.clear();
    EXPECT_TRUE(second.start(o, &error)) << error;
}

// The claim on the work folder is the server's own: a lock another part of
// the program takes on the folder (the settings store locks the folder of
// its files) neither stops the start nor waits for the server, and the
// folder reached by another path is still the same folder.
TEST(WorkFolder, TheFoldersClaimLeavesOtherLocksAlone) {
    TempDir dir;
    StandInOptions o;
    o.port = 0;
    o.work_dir = (dir.path / "work").string();
    std::filesystem::create_directories(o.work_dir);
    const int folder = ::open(o.work_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
    StandInServer first;
    std::string error;
    EXPECT_TRUE(first.start(o, &error)) << error;
    ASSERT_EQ(::flock(folder, LOCK_UN), 0);
    EXPECT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0) << "the running server holds no lock on the folder";
    ::close(folder);
    std::filesystem::create_directory_symlink(o.work_dir, dir.path / "link");
    StandInOptions other = o;
    other.work_dir = (dir.path / "link").string();
    StandInServer second;
    EXPECT_FALSE(second.start(other, &error));
    EXPECT_EQ(error, "the work folder " + other.work_dir + " is in use by another server");
    first.stop();
}

// A start error is one a message box can show: no control character (a NUL
// would cut it short) and at most 1,000 bytes, however long the fault.
TEST(WorkFolder, StartErrorsAreShortAndWhole) {
    TempDir dir;
    StandInOptions o;
    o.port = 0;
    // A device name of 100 kB, and one with a NUL in it.
    o.world_file = dir.write("w.json", R"({"stations": {")" + std::string(100000, 'z') + R"(": {}}})");
    const std::string nul = dir.write("nul.json", R"({"stations": {"a\u0000b": {}}})");
    for (const std::string& file : {o.world_file, nul}) {
        o.world_file = file;
        StandInServer s;
        std::string error;
        ASSERT_FALSE(s.start(o, &error));
        EXPECT_LE(error.size(), 1000u);
        EXPECT_NE(error.find(file), std::string::npos) << error;
        for (char c : error) EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << error;
        EXPECT_NE(error.find("stations: no device"), std::string::npos) << error;
    }
}

// A state file that is a link is not followed: the start is refused and
// the link's target keeps its mode. A state set aside by a reset is
// readable by its owner only, whatever mode the file had.
TEST(WorkFolder, AStateLinkIsNotFollowedAndASetAsideStateIsPrivate) {
    namespace fs = std::filesystem;
    TempDir dir;
    fs::create_directories(dir.path / "work");
    StandInOptions o;
    o.port = 0;
    o.work_dir = (dir.path / "work").string();
    const std::string target = dir.write("elsewhere.json", "{}");
    fs::permissions(target, fs::perms(0644));
    fs::create_symlink(target, dir.path / "work" / "mirex-state.json");
    {
        StandInServer s;
        std::string error;
        EXPECT_FALSE(s.start(o, &error));
        EXPECT_NE(error.find("mirex-state.json: not a file"), std::string::npos) << error;
        EXPECT_EQ(fs::status(target).permissions(), fs::perms(0644));
    }
    fs::remove(dir.path / "work" / "mirex-state.json");
    dir.write("work/mirex-state.json", "{ broken");
    fs::permissions(dir.path / "work" / "mirex-state.json", fs::perms(0644));
    o.reset_state = true;
    StandInServer s;
    ASSERT_TRUE(s.start(o));
    int set_aside = 0;
    for (const auto& e : fs::directory_iterator(dir.path / "work"))
        if (e.path().extension() == ".bad") {
            ++set_aside;
            EXPECT_EQ(e.status().permissions() & fs::perms::all, fs::perms(0600)) << e.path();
        }
    EXPECT_EQ(set_aside, 1);
}

} // namespace
