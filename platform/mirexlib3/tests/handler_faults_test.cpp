// Frames, names and failed writes that once ended the server: each is
// answered with its outcome and the server goes on serving. Frames are
// written from the message layouts. World: the built-in one (Weir, type 32,
// is a logger with a card) in a private work folder.
#include "peer.h"

#include "qel/platform/files_testing.h"
#include "qel/platform/mirex_standin_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

using namespace wire;
using qel::mirex::StandInOptions;
using qel::mirex::StandInServer;

namespace {

namespace fs = std::filesystem;

std::string u32(std::uint32_t v)
{
    char b[10];
    std::snprintf(b, sizeof b, "%08X ", v);
    return b;
}

// A counted string: the count, then each character as `unit` bytes (1 for
// an AsciiString, 2 for the UTF-16 units of a UnicodeString; ASCII here).
std::string counted(const std::string& s, int unit)
{
    std::string out = u32(std::uint32_t(s.size()));
    char b[4];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02X", c);
        out += (unit == 2 ? "00" : "") + std::string(b);
    }
    return out + ' ';
}

std::string astr(const std::string& s) { return counted(s, 1); }
std::string wstr(const std::string& s) { return counted(s, 2); }

class HandlerFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("mirex-faults-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        start();
    }
    void TearDown() override
    {
        peer.reset();
        server.reset();
        fs::remove_all(dir);
    }
    StandInOptions options()
    {
        StandInOptions o;
        o.port = 0;
        o.support_ip = false;
        o.work_dir = (dir / "work").string();
        o.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lk(log_mutex);
            log_lines.push_back(line);
        };
        return o;
    }
    void start()
    {
        peer.reset();
        server = std::make_unique<StandInServer>();
        std::string err;
        ASSERT_TRUE(server->start(options(), &err)) << err;
        peer = std::make_unique<InProc>(*server);
        peer->send("00000001 00000005");
        ASSERT_TRUE(peer->frame());
    }
    void restart()
    {
        peer.reset();
        server->stop();
        start();
    }
    // Opens the named device's session (114), 9 unless given.
    void open_device(const std::string& name, std::uint32_t session = 9)
    {
        peer->send("00000001 00000072 " + wstr(name) + u32(session));
        EXPECT_EQ(next(), show(hex(u32(session) + "00000188 00001388"))) << name;
    }
    std::string next()
    {
        auto f = peer->frame();
        return f ? show(*f) : std::string("(nothing)");
    }
    // The server still answers a Query Server.
    bool serving()
    {
        peer->send("00000001 00000005");
        auto f = peer->frame();
        return f && f->size() > 8 && (*f)[7] == 6;
    }
    bool logged(const std::string& part)
    {
        std::lock_guard<std::mutex> lk(log_mutex);
        for (auto& l : log_lines)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }

    fs::path dir;
    std::unique_ptr<StandInServer> server;
    std::unique_ptr<InProc> peer;
    std::mutex log_mutex;
    std::vector<std::string> log_lines;
};

// "Run now with data erased" (13, 14) naming one of the card's data files:
// the file named is the program to run, not data to erase; the other data
// file goes.
TEST_F(HandlerFaults, FileControlRunsADataFileItNames)
{
    open_device("Weir");
    for (std::uint32_t command : {13u, 14u}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(qel::mirex::put_logger_file(*server, "Weir", "CRD:Pump.Hourly.dat", {'x'}));
        ASSERT_TRUE(qel::mirex::put_logger_file(*server, "Weir", "CRD:Pump.Public.dat", {'y'}));
        peer->send("00000009 00000182 " + u32(command) + u32(command) + astr("CRD:Pump.Hourly.dat"));
        EXPECT_EQ(next(), show(hex("00000009 00000183" + u32(command) + "00000001")));
        bool ran = false, other = false;
        for (auto& f : qel::mirex::logger_files(*server, "Weir")) {
            if (f.path == "CRD:Pump.Hourly.dat")
                ran = f.flags.run_now && f.flags.run_on_powerup == (command == 13);
            other |= f.path == "CRD:Pump.Public.dat";
        }
        EXPECT_TRUE(ran);
        EXPECT_FALSE(other);
    }
    EXPECT_TRUE(serving());
}

// One setting of a collect area as 324 carries it: identifier, counted value.
std::string area_setting(std::uint32_t id, const std::string& value_hex)
{
    return u32(id) + u32(std::uint32_t(hex(value_hex).size())) + value_hex + ' ';
}

// A data file's name (collect-area setting 17) is bounded by what the file
// system takes: a part over 255 bytes is refused at the door (outcome 3); a
// name whose expansion grows past that fails the poll with outcome 9, also
// after a restart, instead of ending the server.
TEST_F(HandlerFaults, OutputNameTheFileSystemCannotTakeFailsThePoll)
{
    open_device("Weir");
    const std::string hourly = wstr("Hourly");
    peer->send("00000009 00000144 00000001 " + hourly + "00000002 " + area_setting(2, "FF") +
               area_setting(17, astr(std::string(300, 'n'))));
    EXPECT_EQ(next(), show(hex("00000009 00000145 00000001 00000001 00000002 00000002 00000001 00000011 00000003")));
    std::string grows;
    for (int i = 0; i < 70; ++i)
        grows += "%s";
    peer->send("00000009 00000144 00000002 " + hourly + "00000001 " + area_setting(17, astr(grows)));
    EXPECT_EQ(next(), show(hex("00000009 00000145 00000002 00000001 00000001 00000011 00000001")));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        peer->send("00000009 000000E6 00000003 00");
        EXPECT_EQ(next(), show(hex("00000009 000000FE 00000003 00000009")));
        EXPECT_TRUE(serving());
        restart();
        open_device("Weir");
    }
}

// A poll whose progress cannot be saved: the areas it went through stay
// valid (their loop and the handler go on with them), the poll answers 9,
// and the next poll, saved, succeeds.
TEST_F(HandlerFaults, FailedSaveDuringAPollLeavesTheAreasWhole)
{
    open_device("Weir");
    std::uint32_t transaction = 1;
    for (const char* area : {"Hourly", "Public"}) {
        // Scheduled (2), no data file (16 = 1): only the progress is stored.
        peer->send("00000009 00000144 " + u32(transaction) + wstr(area) + "00000002 " + area_setting(2, "FF") +
                   area_setting(16, "00000001"));
        EXPECT_EQ(next(), show(hex("00000009 00000145" + u32(transaction) +
                                   "00000001 00000002 00000002 00000001 00000010 00000001")));
        ++transaction;
    }
    {
        qel::platform::testing::FileSizeLimit full(64);
        peer->send("00000009 000000E6 00000003 00");
        EXPECT_EQ(next(), show(hex("00000009 000000FE 00000003 00000009")));
    }
    EXPECT_TRUE(logged("the state was not saved"));
    peer->send("00000009 000000E6 00000004 00");
    EXPECT_EQ(next(), show(hex("00000009 000000FE 00000004 00000001")));
}

// An input-locations area (326) whose saves fail: with nothing saved, or
// room for the bare area but not for its list (a limit between the two
// states), the area is not made (327 outcome 0): the area and its list are
// one change. Either way the server logs the failed save, goes on serving
// and its areas stay whole for the next area and the next poll.
TEST_F(HandlerFaults, FailedSaveDuringAnInputLocationsAreaLeavesTheAreasWhole)
{
    open_device("Weir");
    const fs::path state = dir / "work" / "mirex-state.json";
    // Four long labels make the list (setting 14) weigh far more in the
    // state than the bare area does (some 8 KiB against 1 KiB), so a limit
    // of 4 KiB over the state before lets only the area through.
    std::string list = "00000004 ";
    for (char c : {'a', 'b', 'c', 'd'})
        list += "0001 " + wstr(std::string(2000, c));
    std::uint32_t transaction = 1;
    for (bool area_saved : {false, true}) {
        SCOPED_TRACE(area_saved);
        const std::string name = area_saved ? "Second" : "First";
        const auto before = fs::exists(state) ? fs::file_size(state) : 0;
        {
            std::lock_guard<std::mutex> lk(log_mutex);
            log_lines.clear();
        }
        {
            qel::platform::testing::FileSizeLimit full(area_saved ? before + 4096 : 64);
            peer->send("00000009 00000146 " + u32(transaction) + wstr(name) + "FF " + list + "00");
            EXPECT_EQ(next(), show(hex("00000009 00000147 " + u32(transaction) + "00000000")));
            EXPECT_TRUE(serving());
        }
        EXPECT_TRUE(logged("the state was not saved"));
        ++transaction;
        peer->send("00000009 00000146 " + u32(transaction) + wstr(name + "Next") + "FF 00000000 01");
        EXPECT_EQ(next(), show(hex("00000009 00000147 " + u32(transaction) + "00000001 " + wstr(name + "Next"))));
        ++transaction;
        peer->send("00000009 000000E6 " + u32(transaction) + "00");
        EXPECT_EQ(next(), show(hex("00000009 000000FE " + u32(transaction) + "00000001")));
        ++transaction;
    }
}

// Backups (915) and restores (917) live in the "backups" folder of the work
// folder: a backup named like the server's own files lands there, a name
// of the work folder itself is refused, and the server starts again with
// its state.
TEST_F(HandlerFaults, BackupsStayInTheirOwnFolder)
{
    const fs::path work = dir / "work", backups = work / "backups";
    const std::string state_file = (work / "mirex-state.json").string();
    struct Case {
        std::uint32_t type;
        std::string name;
        std::uint32_t outcome;
    };
    const Case cases[] = {
        {915, "mirex-state.json", 1},
        {915, "mirex-world.json", 1},
        {915, state_file, 2},
        {915, (work / "mirex-world.json").string(), 2},
        {915, (backups / "net.bkp").string(), 1},
        {917, state_file, 4},
        {917, "mirex-world.json", 1},
        {917, (backups / "net.bkp").string(), 1},
    };
    std::uint32_t transaction = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++transaction;
        if (c.type == 915) {
            peer->send("00000001 00000393 " + u32(transaction) + astr(c.name) + "00 00000000");
            EXPECT_EQ(next(), show(hex("00000001 00000394 " + u32(transaction) + u32(c.outcome) +
                                       (c.outcome == 1 ? astr(c.name) : ""))));
        } else {
            peer->send("00000001 00000395 " + u32(transaction) + astr(c.name) + "00");
            EXPECT_EQ(next(), show(hex("00000001 00000396 " + u32(transaction) + u32(c.outcome) +
                                       (c.outcome == 1 ? "00000000" : ""))));
        }
    }
    EXPECT_TRUE(fs::exists(backups / "mirex-state.json"));
    EXPECT_TRUE(fs::exists(backups / "mirex-world.json"));
    EXPECT_FALSE(fs::exists(work / "mirex-world.json"));
    EXPECT_EQ(qel::platform::testing::mode_of(backups.string()), 0700u);
    restart();
    EXPECT_FALSE(fs::exists(work / "mirex-state.json.bad"));
    EXPECT_TRUE(serving());
}

// Every text a client sends for a device or collect-area setting is
// bounded at the door (4 KiB, as server settings are), so the device's
// settings list always fits a frame.
TEST_F(HandlerFaults, DeviceAndAreaTextsAreBoundedAtTheDoor)
{
    open_device("Weir");
    const std::string fits = astr(std::string(4096, 'a')), over = astr(std::string(4097, 'b'));
    peer->send("00000009 000000CB 00000001 00000002 " + area_setting(6, fits) + area_setting(59, over));
    EXPECT_EQ(next(), show(hex("00000009 000000E7 00000001 00000002 00000006 00000000 0000003B 00000002")));
    peer->send("00000009 00000144 00000002 " + wstr("Hourly") + "00000001 " +
               area_setting(21, astr(std::string(5000, 'c'))));
    EXPECT_EQ(next(), show(hex("00000009 00000145 00000002 00000001 00000001 00000015 00000003")));
    // An input-locations area (326) whose list could not be kept as its
    // setting 14 is refused as an invalid list.
    peer->send("00000009 00000146 00000004 " + wstr("Locs") + "FF 00000001 0001 " + wstr(std::string(2049, 'd')) +
               "00");
    EXPECT_EQ(next(), show(hex("00000009 00000147 00000004 00000005")));
    // The list of the device's settings (304 -> 305) is sent.
    peer->send("00000009 00000130 00000003 00 00");
    auto list = peer->frame();
    ASSERT_TRUE(list);
    EXPECT_GT(list->size(), 4096u);
    EXPECT_LT(list->size(), 65536u);
}

// A map edit is stored before it is acknowledged: under a failed save each
// edit is answered 5 and the map stays as it was, also after a restart.
TEST_F(HandlerFaults, MapEditsThatCannotBeStoredChangeNothing)
{
    const auto names = [&] {
        std::vector<std::string> out;
        for (auto& d : server->devices())
            out.push_back(d.name + "<" + d.parent);
        return out;
    };
    const auto before = names();
    const std::uint32_t version = server->netmap_version();
    const std::string v = u32(version);
    struct Edit {
        std::string frame;
        std::string ack;
    };
    const Edit edits[] = {
        {"0000006A 00000001 " + v + wstr("ComPort_1") + "00000001 00000012 " + wstr("Pump2"), "0000006B 00000001"},
        {"0000006E 00000002 " + v + wstr("Riverside") + wstr("River"), "0000006F 00000002"},
        {"00000070 00000003 " + v + wstr("Hilltop"), "00000071 00000003"},
        {"00000077 00000004 " + v + wstr("Weir") + wstr("ComPort_1") + "00000001", "00000078 00000004"},
    };
    {
        qel::platform::testing::FileSizeLimit full(64);
        for (const Edit& e : edits) {
            peer->send("00000001 " + e.frame);
            EXPECT_EQ(next(), show(hex("00000001 " + e.ack + "00000005"))) << e.frame;
        }
    }
    EXPECT_EQ(names(), before);
    EXPECT_EQ(server->netmap_version(), version);
    restart();
    EXPECT_EQ(names(), before);
    peer->send("00000001 " + edits[0].frame);
    EXPECT_EQ(next(), show(hex("00000001 " + edits[0].ack + "00000000")));
    restart();
    EXPECT_EQ(server->netmap_version(), version + 1);
    EXPECT_EQ(names().size(), before.size() + 1);
}

// The loggers' files in memory are bounded over all loggers: a send that
// would pass the bound ends with 294 outcome 5 (the send's refusal), on
// whichever logger it is.
TEST_F(HandlerFaults, LoggerFilesAreBoundedOverAllLoggers)
{
    std::uint64_t held = 0;
    for (const char* logger : {"Weir", "Riverside"})
        for (auto& f : qel::mirex::logger_files(*server, logger))
            held += f.size;
    qel::mirex::set_logger_files_bound(*server, held + 3000);
    std::uint32_t transaction = 0;
    // Sends a file of `size` bytes in one fragment on the session; the final 294.
    const auto send = [&](const std::string& session, const std::string& name, std::size_t size) {
        ++transaction;
        const std::string t = u32(transaction);
        peer->send(session + "00000124 " + t + "00 " + u32(std::uint32_t(size)) + std::string(size * 2, '5') +
                   " FF " + astr("CPU:" + name) + "00 00");
        EXPECT_EQ(next(), show(hex(session + "00000125 " + t + "00000001")));
        EXPECT_EQ(next(), show(hex(session + "00000126 " + t + "00000002 " + u32(std::uint32_t(size / 2)))));
        return next();
    };
    open_device("Weir", 9);
    open_device("Riverside", 10);
    EXPECT_EQ(send("00000009", "one.qpa", 2000), show(hex("00000009 00000126 00000001 00000001 000007D0")));
    EXPECT_EQ(send("0000000A", "two.qpa", 2000), show(hex("0000000A 00000126 00000002 00000005 000003E8")));
    EXPECT_EQ(send("0000000A", "two.qpa", 900), show(hex("0000000A 00000126 00000003 00000001 00000384")));
}

// Move Branch (119) applies the device relations to the moved branch's
// root as Add Device does: a place where it may not stand is refused with
// 103, nothing changes and no map goes out.
TEST_F(HandlerFaults, MoveBranchKeepsToTheDeviceRelations)
{
    peer->send("00000001 00000068");  // the map, and its changes from now on
    ASSERT_TRUE(peer->frame());
    const auto names = [&] {
        std::vector<std::string> out;
        for (auto& d : server->devices())
            out.push_back(d.name + "<" + d.parent);
        return out;
    };
    const auto before = names();
    const std::string v = u32(server->netmap_version());
    struct Move {
        const char* root;
        const char* anchor;
        std::uint32_t code;
    } refused[] = {
        {"Weir", "Riverside", 1},    // a logger under a logger without child slots
        {"Weir", "Router_1", 1},     // a logger under a router
        {"Weir", "ComPort_1", 0},    // at the top
        {"Hilltop", "IPPort_1", 2},  // at the top, after another root
    };
    std::uint32_t transaction = 0;
    for (const Move& m : refused) {
        SCOPED_TRACE(m.root + std::string(" at ") + m.anchor);
        ++transaction;
        peer->send("00000001 00000077 " + u32(transaction) + v + wstr(m.root) + wstr(m.anchor) + u32(m.code));
        EXPECT_EQ(next(), show(hex("00000001 00000078 " + u32(transaction) + "00000067")));
    }
    EXPECT_EQ(names(), before);
    // A place the root may take: the map (105) goes out before the acknowledgement.
    peer->send("00000001 00000077 00000009 " + v + wstr("Hilltop") + wstr("Riverside") + "00000000");
    auto map = peer->frame();
    ASSERT_TRUE(map);
    EXPECT_EQ((*map)[7], 0x69);
    EXPECT_EQ(next(), show(hex("00000001 00000078 00000009 00000000")));
}

// Whatever a handler fails to handle ends that request with a rejection
// (reason 5) and a line in the log; the server serves on.
TEST_F(HandlerFaults, UnexpectedFaultEndsOnlyItsRequest)
{
    open_device("Weir");
    server->raise_next(230);
    peer->send("00000009 000000E6 00000003 00");
    EXPECT_EQ(next(), show(hex("00000009 00000004 00000005 0000000D 00000009 000000E6 00000003 00")));
    EXPECT_TRUE(logged("message 230 failed"));
    peer->send("00000009 000000E6 00000004 00");
    EXPECT_EQ(next(), show(hex("00000009 000000FE 00000004 00000001")));
}

} // namespace
