// What the server keeps between runs: every change it acknowledges is read
// back after a restart on the same work folder; a state file or work folder
// it cannot use stops the start with the reason and is left as it was.
// Frames are written from the message layouts.
#include "peer.h"

#include "qel/platform/files_testing.h"
#include "qel/platform/mirex_standin_device_config.h"
#include "qel/platform/mirex_standin_options.h"
#include "qel/platform/mirex_standin_stations.h"
#include "qel/platform/mirexlib3.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>

using namespace wire;
using qel::mirex::StandInOptions;
using qel::mirex::StandInServer;

namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_all(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// A port, a Trellan router and a node that answers the device-configuration
// commands with one writable setting (1), a read-only one (4) and a measured
// one (31).
const char* kConfigWorld = R"({
  "security": false,
  "devices": [
    {"type": 36, "id": 1, "name": "TrellanPort"},
    {"type": 45, "id": 2, "name": "Rtr", "parent": "TrellanPort"},
    {"type": 37, "id": 3, "name": "Node_A", "parent": "Rtr"}
  ],
  "deviceConfig": {
    "Node_A": {"deviceType": 901, "major": 2, "minor": 0,
               "settings": [{"id": 1, "hex": "05FB", "default": "0A00"},
                            {"id": 4, "hex": "01", "readOnly": true},
                            {"id": 31, "hex": "07", "readings": ["08", "09"]}]}
  }
})";

std::string field32(std::uint32_t v) {
    char b[10];
    std::snprintf(b, sizeof b, "%08X ", v);
    return b;
}

std::string field64(std::int64_t v) {
    return field32(std::uint32_t(std::uint64_t(v) >> 32)) + field32(std::uint32_t(std::uint64_t(v)));
}

// An AsciiString field: the count, then the bytes.
std::string ascii_field(const std::string& text) {
    std::string out = field32(std::uint32_t(text.size()));
    char b[4];
    for (unsigned char c : text) {
        std::snprintf(b, sizeof b, "%02X", c);
        out += b;
    }
    return out + " ";
}

std::uint32_t load32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

class Restarts : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("mirex-persist-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        write_all(dir / "config-world.json", kConfigWorld);
    }
    void TearDown() override {
        peer.reset();
        server.reset();
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    fs::path work() const { return dir / "work"; }
    fs::path state() const { return work() / "mirex-state.json"; }
    // world: "test" (world.json: Com1 and Log), "config" (kConfigWorld) or
    // "" (the built-in world).
    StandInOptions options(const std::string& world = "test") {
        StandInOptions o;
        o.port = 0;
        o.support_ip = false;
        o.security = false;
        o.work_dir = work().string();
        o.world_file = world == "test" ? "world.json" : world == "config" ? (dir / "config-world.json").string() : "";
        o.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lk(log_mutex);
            log_lines.push_back(line);
        };
        return o;
    }
    ::testing::AssertionResult start(const StandInOptions& o) {
        peer.reset();
        server = std::make_unique<StandInServer>();
        std::string err;
        if (!server->start(o, &err)) return ::testing::AssertionFailure() << err;
        peer = make_peer(Transport::InProcess, *server);
        peer->send("00000001 00000005");
        if (!peer->frame()) return ::testing::AssertionFailure() << "no answer to the query";
        return ::testing::AssertionSuccess();
    }
    std::string start_error(const StandInOptions& o) {
        StandInServer s;
        std::string err;
        if (s.start(o, &err)) {
            s.stop();
            return "(started)";
        }
        return err;
    }
    // Sends the frame and looks for the reply among the next frames (map and
    // area notifications may come before it); a reply ending in "..." is
    // matched on what stands before.
    ::testing::AssertionResult exchange(const std::string& frame, const std::string& reply) {
        peer->send(frame);
        std::string want = reply;
        bool prefix = want.size() > 3 && want.compare(want.size() - 3, 3, "...") == 0;
        if (prefix) want.resize(want.size() - 3);
        want = show(hex(want));
        std::string seen;
        for (int i = 0; i < 8; ++i) {
            auto f = peer->frame();
            if (!f) break;
            std::string got = show(*f);
            if (prefix ? got.rfind(want, 0) == 0 : got == want) return ::testing::AssertionSuccess();
            seen += "\n  " + got;
        }
        return ::testing::AssertionFailure() << "no " << want << " after " << frame.substr(0, 120) << "; seen:" << seen;
    }
    // Sends the frame and returns the first reply of the type (session and
    // type lead every frame); empty when none comes.
    Bytes ask(const std::string& frame, std::uint32_t type) {
        peer->send(frame);
        for (int i = 0; i < 8; ++i) {
            auto f = peer->frame();
            if (!f) break;
            if (f->size() >= 8 && load32(*f, 4) == type) return *f;
        }
        return {};
    }
    std::vector<std::string> files_in_work() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(work())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
    std::unique_ptr<StandInServer> server;
    std::unique_ptr<Peer> peer;
    std::mutex log_mutex;
    std::vector<std::string> log_lines;
};

std::string device_list(StandInServer& s) {
    std::string out;
    for (auto& d : s.devices()) out += d.name + (d.parent.empty() ? "" : "<" + d.parent) + " ";
    return out;
}

std::string area_list(StandInServer& s) {
    std::string out;
    for (auto& a : s.collect_areas("Log")) out += a + " ";
    return out;
}

std::string modem_list(StandInServer& s) {
    std::string out;
    for (auto& m : qel::mirex::modems(s)) out += m.name + "=" + m.reset + " ";
    return out;
}

const std::string kOpenLog = "00000001 00000072 " + ustr("Log") + "00000009";
const std::string kLogOpened = "00000009 00000188 00001388";
const std::string kOpenWeir = "00000001 00000072 " + ustr("Weir") + "00000009";

// What a logger keeps of its own (on the session opened with kOpenLog or
// kOpenWeir): the time its clock shows by a clock check (255, near
// 2000-01-01 once set to it), its program (235), a file on its drives
// (295) and the value of "Public.Counter" (1010).
constexpr std::int64_t kYear2000 = 315532800LL * 1000000000LL;  // ns since 1990
const std::string kSetClock2000 = "00000009 000000CE 00000010 " + field64(kYear2000);
const std::string kSendProgram = "00000009 000000E8 00000012 FF 00000014 426567696E50726F670D0A456E6450726F670D0A 00 " +
                                 ascii_field("Keep.cr1") + "00 00";
const std::string kReceiveProgram = "00000009 000000EB 00000013 00 00001000";
const std::string kSendFile =
    "00000009 00000124 00000014 00 00000004 4B454550 FF " + ascii_field("CPU:notes.txt") + "00 00";
const std::string kDeleteCalib = "00000009 00000182 00000015 00000004 " + ascii_field("CPU:Calib.qpa");
const std::string kSetCounter =
    "00000009 00000114 00000016 " + ustr("Public") + ustr("Counter") + "00000006 00000000 0000002A";

std::string logger_clock(Bytes answer) {
    // 256: session, type, transaction, outcome, logger time, difference.
    if (answer.size() < 24 || load32(answer, 12) != 1) return "no clock: " + show(answer);
    const auto time = std::int64_t(std::uint64_t(load32(answer, 16)) << 32 | load32(answer, 20));
    const std::int64_t hour = 3600LL * 1000000000LL;
    return time >= kYear2000 && time < kYear2000 + hour ? "near 2000-01-01" : "elsewhere";
}

std::string file_answer(const Bytes& answer) {
    // 296: session, type, transaction, outcome, counted bytes.
    return answer.size() < 16 ? "none" : load32(answer, 12) == 6 ? "no such file" : show(answer);
}

std::string counter_value(const Bytes& answer) {
    // 1011: session, type, transaction, outcome, type, count, the value.
    if (answer.size() < 28 || load32(answer, 12) != 1) return "no value: " + show(answer);
    return load32(answer, 24) == 42 ? "42" : "not set";
}

// Every message that changes what the server stores and answers success:
// sent, acknowledged, and read back the same after a restart on the same
// work folder.
TEST_F(Restarts, EveryAcknowledgedChangeIsReadBackAfterARestart) {
    struct Step {
        std::string frame, reply;
    };
    struct Row {
        const char* what;
        std::string world;
        std::vector<Step> steps;
        std::function<std::string(StandInServer&)> read;
        std::string expected;
        std::vector<Step> reopen = {};  // sent after the restart, before the read
    };
    const std::string add_mine = "00000001 00000087 00000007 " + ustr("Mine") + "00000003 41545A 00000000";
    const std::string mine_added = "00000001 00000088 00000007 00000001";
    const Row rows[] = {
        {"server settings (103)",
         "test",
         {{"00000001 00000067 00000001 00000001 0000000B 00000002 0FFC",
           "00000001 0000007B 00000001 00000001 0000000B 00000000"}},
         [](StandInServer& s) { return show(s.setting(11)); },
         show(hex("0FFC"))},
        {"map: add (106)",
         "test",
         {{"00000001 0000006A 00000005 00000001 " + ustr("Com1") + "00000001 00000012 " + ustr("Pit"),
           "00000001 0000006B 00000005 00000000"}},
         device_list,
         "Com1 Log<Com1 Pit<Com1 "},
        {"map: rename (110)",
         "test",
         {{"00000001 0000006E 00000007 00000001 " + ustr("Log") + ustr("Logger"),
           "00000001 0000006F 00000007 00000000"}},
         device_list,
         "Com1 Logger<Com1 "},
        {"map: delete (112)",
         "test",
         {{"00000001 00000070 00000008 00000001 " + ustr("Log"), "00000001 00000071 00000008 00000000"}},
         device_list,
         "Com1 "},
        {"map: move (119)",
         "test",
         {{"00000001 0000006A 00000005 00000001 00000000 00000001 0000000B " + ustr("Com2"),
           "00000001 0000006B 00000005 00000000"},
          {"00000001 00000077 00000006 00000002 " + ustr("Log") + ustr("Com2") + "00000001",
           "00000001 00000078 00000006 00000000"}},
         device_list,
         "Com1 Com2 Log<Com2 "},
        {"device setting (203)",
         "test",
         {{kOpenLog, kLogOpened},
          {"00000009 000000CB 00000008 00000001 0000000C 00000001 07",
           "00000009 000000E7 00000008 00000001 0000000C 00000000"}},
         [](StandInServer& s) { return show(s.device_setting("Log", 12)); },
         show(hex("07"))},
        {"collect-area setting (324)",
         "test",
         {{kOpenLog, kLogOpened},
          {"00000009 00000144 0000000C " + ustr("final_storage_1") + "00000001 00000010 00000004 00000003",
           "00000009 00000145 0000000C 00000001 00000001 00000010 00000001"}},
         [](StandInServer& s) { return show(s.area_setting("Log", "final_storage_1", 16)); },
         show(hex("00000003"))},
        {"final-storage area (328)",
         "test",
         {{kOpenLog, kLogOpened},
          {"00000009 00000148 0000000D " + ustr("Daily") + "00000001 FF 00",
           "00000009 00000149 0000000D 00000001 " + ustr("Daily")}},
         area_list,
         "final_storage_1 final_storage_2 Daily "},
        {"input-locations area with its list (326)",
         "test",
         {{kOpenLog, kLogOpened},
          {"00000009 00000146 0000000E " + ustr("Inputs") + "FF 00000002 0001 " + ustr("T1") + "0002 " + ustr("T2") +
               "00",
           "00000009 00000147 0000000E 00000001 " + ustr("Inputs")}},
         [](StandInServer& s) { return show(s.area_setting("Log", "Inputs", 14)); },
         show(hex("00000002 0001 " + ustr("T1") + "0002 " + ustr("T2")))},
        {"collect-area delete (330)",
         "test",
         {{kOpenLog, kLogOpened},
          {"00000009 0000014A 0000000F " + ustr("final_storage_2"), "00000009 0000014B 0000000F 00000001"}},
         area_list,
         "final_storage_1 "},
        {"Trellan node setting (505)",
         "",
         {{"00000001 000000B6 00000099 0007 00000002", "00000001 000000B7 00000099 00000001"},
          {"00000002 000001F9 00000001 0008 00000001 0000000B 53746174696F6E4E616D65 00000001 4E",
           "00000002 000001FA 00000001 00000001 00000000"}},
         [](StandInServer& s) { return s.trellan_settings(8)["StationName"]; },
         "N"},
        {"device configuration: set and commit (522: 16, 19 code 1)",
         "config",
         {{"00000001 000000B6 00000099 0002 00000002", "00000001 000000B7 00000099 00000001"},
          {"00000002 0000020A 00000050 10 02 FF 0003 000003E8 00000003 00000008 0000 0001 0002 0007",
           "00000002 0000020B 00000050 00000001 90 50 00000004 01 0001 01..."},
          {"00000002 0000020A 00000051 13 02 FF 0003 000003E8 00000003 00000003 0000 01",
           "00000002 0000020B 00000051 00000001 93 51 00000001 01..."}},
         [](StandInServer& s) { return show(qel::mirex::device_config_value(s, "Node_A", 1).value_or(Bytes{})); },
         show(hex("0007"))},
        {"modem: add (135)",
         "test",
         {{add_mine, mine_added}},
         modem_list,
         "<default modem>=ATZ Hayes Compatible=ATZ Mine=ATZ "},
        {"modem: change (132)",
         "test",
         {{add_mine, mine_added},
          {"00000001 00000084 00000008 " + ustr("Mine") + "00000004 41545A30 00000000",
           "00000001 00000086 00000008 00000001"}},
         modem_list,
         "<default modem>=ATZ Hayes Compatible=ATZ Mine=ATZ0 "},
        {"modem: delete (137)",
         "test",
         {{add_mine, mine_added},
          {"00000001 00000089 00000009 " + ustr("Mine"), "00000001 0000008A 00000009 00000001"}},
         modem_list,
         "<default modem>=ATZ Hayes Compatible=ATZ "},
        {"logger clock set (206)",
         "test",
         {{kOpenLog, kLogOpened}, {kSetClock2000, "00000009 000000D0 00000010 00000001..."}},
         [this](StandInServer&) { return logger_clock(ask("00000009 000000FF 00000011", 0x100)); },
         "near 2000-01-01",
         {{kOpenLog, kLogOpened}}},
        {"logger program send (232)",
         "test",
         {{kOpenLog, kLogOpened}, {kSendProgram, "00000009 000000EA 00000012 00000000"}},
         [this](StandInServer&) { return show(ask(kReceiveProgram, 0xEC)); },
         show(hex("00000009 000000EC 00000013 00000000 00000014 426567696E50726F670D0A456E6450726F670D0A")),
         {{kOpenLog, kLogOpened}}},
        {"logger program send: its settings 13 and 89 (232)",
         "test",
         {{kOpenLog, kLogOpened}, {kSendProgram, "00000009 000000EA 00000012 00000000"}},
         [](StandInServer& s) {
             const auto current = s.device_setting("Log", 89);
             return show(current);
         },
         show(hex(ascii_field("Keep.cr1"))),
         {}},
        {"logger program association (335, 337)",
         "test",
         {{kOpenLog, kLogOpened},
          {"00000009 0000014F 00000019 " + ascii_field("Assoc.cr1") + "00", "00000009 00000150 00000019 00000001"},
          {"00000009 00000151 00000019 FF 00000004 41424344", "00000009 00000152 00000019 00000000"}},
         [this](StandInServer&) { return show(ask(kReceiveProgram, 0xEC)); },
         show(hex("00000009 000000EC 00000013 00000000 00000004 41424344")),
         {{kOpenLog, kLogOpened}}},
        {"file send to a logger (292)",
         "test",
         {{kOpenLog, kLogOpened}, {kSendFile, "00000009 00000126 00000014 00000001 00000004"}},
         [this](StandInServer&) {
             return file_answer(ask("00000009 00000127 00000017 " + ascii_field("CPU:notes.txt") + "00001000", 0x128));
         },
         show(hex("00000009 00000128 00000017 00000001 00000004 4B454550")),
         {{kOpenLog, kLogOpened}}},
        {"file control: delete (386)",
         "test",
         {{kOpenLog, kLogOpened}, {kDeleteCalib, "00000009 00000183 00000015 00000001"}},
         [this](StandInServer&) {
             return file_answer(ask("00000009 00000127 00000017 " + ascii_field("CPU:Calib.qpa") + "00001000", 0x128));
         },
         "no such file",
         {{kOpenLog, kLogOpened}}},
        {"table variable set (276)",
         "",
         {{kOpenWeir, kLogOpened}, {kSetCounter, "00000009 00000115 00000016 00000001"}},
         [this](StandInServer&) {
             return counter_value(
                 ask("00000009 000003F2 00000018 " + ustr("Public") + ustr("Counter") + "00000000 00000001", 0x3F3));
         },
         "42",
         {{kOpenWeir, kLogOpened}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(work());
        const StandInOptions o = options(row.world);
        ASSERT_TRUE(start(o));
        for (const Step& step : row.steps) ASSERT_TRUE(exchange(step.frame, step.reply));
        EXPECT_EQ(row.read(*server), row.expected) << "before the restart";
        server->stop();
        ASSERT_TRUE(start(o));
        for (const Step& step : row.reopen) ASSERT_TRUE(exchange(step.frame, step.reply));
        EXPECT_EQ(row.read(*server), row.expected) << "after the restart";
        server->stop();
    }
}

// 8-bit texts travel as UTF-8. One that is not (Latin-1 "Größe", say) is
// refused with the message's own outcome for a value it does not take;
// nothing is stored and the server still starts from its state. A byte
// setting may hold any byte, one past ASCII included.
TEST_F(Restarts, TextThatIsNotUtf8IsRefusedAsAValueNotTaken) {
    const std::string groesse = "Gr\366\337e";  // "Größe" in Latin-1
    const std::string latin1 = ascii_field(groesse);
    struct Row {
        const char* what;
        std::string world;
        std::vector<std::string> before;  // each answered by one frame
        std::string frame, reply;
        std::function<std::string(StandInServer&)> read;
    };
    const Row rows[] = {
        {"server text setting (103: 2, invalid value)",
         "test",
         {},
         "00000001 00000067 00000001 00000001 0000001B " + field32(4 + 5) + latin1,
         "00000001 0000007B 00000001 00000001 0000001B 00000002",
         [](StandInServer& s) { return show(s.setting(27)); }},
        {"server text list (103: 2)",
         "test",
         {},
         "00000001 00000067 00000002 00000001 00000014 " + field32(4 + 4 + 5) + "00000001 " + latin1,
         "00000001 0000007B 00000002 00000001 00000014 00000002",
         [](StandInServer& s) { return show(s.setting(20)); }},
        {"device text setting (203: 2, invalid value)",
         "test",
         {kOpenLog},
         "00000009 000000CB 00000008 00000001 00000006 " + field32(4 + 5) + latin1,
         "00000009 000000E7 00000008 00000001 00000006 00000002",
         [](StandInServer& s) { return show(s.device_setting("Log", 6)); }},
        {"Trellan node setting (506: 5, value not taken, first pair)",
         "",
         {"00000001 000000B6 00000099 0007 00000002"},
         "00000002 000001F9 00000001 0008 00000001 0000000B 53746174696F6E4E616D65 " + latin1,
         "00000002 000001FA 00000001 00000005 00000001",
         [](StandInServer& s) { return s.trellan_settings(8)["StationName"]; }},
        {"program name (233: 4, bad file name)",
         "test",
         {kOpenLog},
         "00000009 000000E8 00000012 FF 00000014 426567696E50726F670D0A456E6450726F670D0A 00 " +
             ascii_field(groesse + ".cr1") + "00 00",
         "00000009 000000E9 00000012 00000004",
         [](StandInServer& s) { return show(s.device_setting("Log", 89)); }},
        {"logger file name (293: 4, bad name)",
         "test",
         {kOpenLog},
         "00000009 00000124 00000014 00 00000004 4B454550 FF " + ascii_field("CPU:" + groesse + ".txt") + "00 00",
         "00000009 00000125 00000014 00000004",
         [&](StandInServer&) {
             return file_answer(
                 ask("00000009 00000127 00000017 " + ascii_field("CPU:" + groesse + ".txt") + "00001000", 0x128));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(work());
        const StandInOptions o = options(row.world);
        auto open = [&] {
            ASSERT_TRUE(start(o));
            for (const std::string& frame : row.before) {
                peer->send(frame);
                ASSERT_TRUE(peer->frame());
            }
        };
        open();
        const std::string was = row.read(*server);
        EXPECT_TRUE(exchange(row.frame, row.reply));
        EXPECT_EQ(row.read(*server), was);
        server->stop();
        open();
        EXPECT_EQ(row.read(*server), was) << "after the restart";
        server->stop();
    }
    fs::remove_all(work());
    ASSERT_TRUE(start(options()));
    EXPECT_TRUE(exchange("00000001 00000067 00000003 00000001 0000001A 00000001 E9",
                         "00000001 0000007B 00000003 00000001 0000001A 00000000"));
    server->stop();
    ASSERT_TRUE(start(options()));
    EXPECT_EQ(show(server->setting(26)), show(hex("E9"))) << "after the restart";
}

// A change whose save fails is answered with a failure and leaves the world
// as it was: a modem (5), a device configuration's commit (8, the device's
// internal error; the values stay pending) and an input-locations area whose
// list does not fit in the state with it (327 outcome 0: no area without
// its list).
TEST_F(Restarts, AChangeThatCannotBeStoredIsNotAcknowledged) {
    ASSERT_TRUE(start(options("test")));
    {
        qel::platform::testing::FileSizeLimit full(64);
        EXPECT_TRUE(exchange("00000001 00000087 00000007 " + ustr("Mine") + "00000003 41545A 00000000",
                             "00000001 00000088 00000007 00000005"));
    }
    EXPECT_EQ(modem_list(*server), "<default modem>=ATZ Hayes Compatible=ATZ ");

    ASSERT_TRUE(exchange(kOpenLog, kLogOpened));
    ASSERT_TRUE(exchange("00000009 000000CB 00000008 00000001 0000000C 00000001 07",
                         "00000009 000000E7 00000008 00000001 0000000C 00000000"));
    const auto before = fs::file_size(state());
    std::string list = "00000004 ";
    for (char c : {'a', 'b', 'c', 'd'}) list += "0001 " + ustr(std::string(2000, c));
    {
        // Room for the bare area, not for its list.
        qel::platform::testing::FileSizeLimit full(before + 4096);
        EXPECT_TRUE(exchange("00000009 00000146 0000000E " + ustr("Inputs") + "FF " + list + "00",
                             "00000009 00000147 0000000E 00000000"));
    }
    EXPECT_EQ(area_list(*server), "final_storage_1 final_storage_2 ");
    server->stop();

    fs::remove_all(work());
    ASSERT_TRUE(start(options("config")));
    ASSERT_TRUE(exchange("00000001 000000B6 00000099 0002 00000002", "00000001 000000B7 00000099 00000001"));
    ASSERT_TRUE(exchange("00000002 0000020A 00000050 10 02 FF 0003 000003E8 00000003 00000008 0000 0001 0002 0007",
                         "00000002 0000020B 00000050 00000001 90 50 00000004 01 0001 01..."));
    {
        qel::platform::testing::FileSizeLimit full(64);
        EXPECT_TRUE(exchange("00000002 0000020A 00000051 13 02 FF 0003 000003E8 00000003 00000003 0000 01",
                             "00000002 0000020B 00000051 00000001 93 51 00000001 08..."));
    }
    EXPECT_EQ(show(qel::mirex::device_config_value(*server, "Node_A", 1).value_or(Bytes{})), show(hex("05FB")));
    EXPECT_EQ(qel::mirex::device_config_pending(*server, "Node_A"), 1u);
    // Committed once the disc takes it.
    EXPECT_TRUE(exchange("00000002 0000020A 00000052 13 02 FF 0003 000003E8 00000003 00000003 0000 01",
                         "00000002 0000020B 00000052 00000001 93 52 00000001 01..."));
    EXPECT_EQ(show(qel::mirex::device_config_value(*server, "Node_A", 1).value_or(Bytes{})), show(hex("0007")));
}

// A logger's change whose save fails is answered with the message's
// failure and leaves the logger as it was, before and after a restart: a
// clock set (208: 3), a program (234: 3), a file sent (294: 3) or deleted
// (387: 2) and a table value (277: 6).
TEST_F(Restarts, ALoggerChangeThatCannotBeStoredIsNotAcknowledged) {
    struct Row {
        const char* what;
        std::string world, open, frame, failure;
        std::function<std::string()> read;
        std::string unchanged;
    };
    const auto file_there = [this](const std::string& path) {
        Bytes answer = ask("00000009 00000127 00000017 " + ascii_field(path) + "00001000", 0x128);
        return answer.size() >= 16 && load32(answer, 12) == 1 ? "there" : file_answer(answer);
    };
    const Row rows[] = {
        {"clock set (206)", "test", kOpenLog, kSetClock2000, "00000009 000000D0 00000010 00000003",
         [this] { return logger_clock(ask("00000009 000000FF 00000011", 0x100)); }, "elsewhere"},
        {"program send (232)", "test", kOpenLog, kSendProgram, "00000009 000000EA 00000012 00000003",
         [this] { return show(ask(kReceiveProgram, 0xEC)); }, show(hex("00000009 000000EC 00000013 00000002"))},
        {"file send (292)", "test", kOpenLog, kSendFile, "00000009 00000126 00000014 00000003 00000002",
         [&] { return file_there("CPU:notes.txt"); }, "no such file"},
        {"file delete (386)", "test", kOpenLog, kDeleteCalib, "00000009 00000183 00000015 00000002",
         [&] { return file_there("CPU:Calib.qpa"); }, "there"},
        {"variable set (276)", "", kOpenWeir, kSetCounter, "00000009 00000115 00000016 00000006",
         [this] {
             return counter_value(
                 ask("00000009 000003F2 00000018 " + ustr("Public") + ustr("Counter") + "00000000 00000001", 0x3F3));
         },
         "not set"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(work());
        const StandInOptions o = options(row.world);
        ASSERT_TRUE(start(o));
        ASSERT_TRUE(exchange(row.open, kLogOpened));
        {
            qel::platform::testing::FileSizeLimit full(64);
            EXPECT_TRUE(exchange(row.frame, row.failure));
        }
        EXPECT_EQ(row.read(), row.unchanged) << "before the restart";
        server->stop();
        ASSERT_TRUE(start(o));
        ASSERT_TRUE(exchange(row.open, kLogOpened));
        EXPECT_EQ(row.read(), row.unchanged) << "after the restart";
        server->stop();
    }
}

// What a logger keeps goes into the state file, which every change writes
// whole: a text value longer than 64 KiB is refused (277 outcome 3, the
// column cannot take it) and not kept; one within the bound is.
TEST_F(Restarts, ALoggerKeepsNoMoreThanTheStateFileCanHold) {
    ASSERT_TRUE(start(options("")));
    ASSERT_TRUE(exchange(kOpenWeir, kLogOpened));
    const auto set_label = [](std::uint32_t transaction, const std::string& text) {
        return "00000009 00000114 " + field32(transaction) + ustr("Public") + ustr("Label") +
               "0000000B 00000002 00000001 00000001 " + ascii_field(text);
    };
    EXPECT_TRUE(exchange(set_label(0x30, std::string((64u << 10) + 1, 'x')), "00000009 00000115 00000030 00000003"));
    EXPECT_EQ(read_all(state()).find("xxxx"), std::string::npos);
    EXPECT_TRUE(exchange(set_label(0x31, std::string(64u << 10, 'y')), "00000009 00000115 00000031 00000001"));
    EXPECT_NE(read_all(state()).find("yyyy"), std::string::npos);
}

// Values the device owns are not taken from the state file: read-only and
// measured settings start from the world file again, and an entry for a
// setting or a device the world no longer simulates is passed over.
TEST_F(Restarts, ConfigurationStateKeepsOnlyWhatAClientCommits) {
    fs::create_directories(work());
    write_all(state(), R"({"deviceConfig": {"Node_A": {"1": "0102", "4": "00", "31": "00", "99": "FF"},
                                            "Gone": {"1": "00"}}})");
    ASSERT_TRUE(start(options("config")));
    auto value = [&](std::uint16_t id) {
        return show(qel::mirex::device_config_value(*server, "Node_A", id).value_or(Bytes{}));
    };
    EXPECT_EQ(value(1), show(hex("0102")));
    EXPECT_EQ(value(4), show(hex("01")));
    EXPECT_EQ(value(31), show(hex("07")));
}

// A state file that cannot be applied stops the start: the error names the
// file, the place in it and the value, and the file stays as it was, with
// nothing set aside.
TEST_F(Restarts, AStateFileThatCannotBeAppliedStopsTheStartAndIsKept) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> said;  // parts of the error beside the file's path
    } cases[] = {
        {"not JSON", "{ broken", {"not readable as JSON"}},
        {"not an object", "[1, 2]", {"must be a JSON object"}},
        {"a wrong type", R"({"settings": {"1": "yes"}})", {"at /settings/1", "\"yes\"", "true or false"}},
        {"a setting key that is no number", R"({"settings": {"x1": 1}})", {"at /settings/x1", "not a number"}},
        {"a negative version", R"({"netmapVersion": -1})", {"at /netmapVersion", "(value -1)"}},
        {"a duplicate name",
         R"({"devices": [{"type": 11, "id": 1, "name": "Com1"}, {"type": 11, "id": 2, "name": "COM1"}]})",
         {"at /devices/1", "\"COM1\""}},
        {"a device's wrong type field",
         R"({"devices": [{"type": "port", "id": 1, "name": "Com1"}]})",
         {"at /devices/0", "device type"}},
        {"an unknown device's settings",
         R"({"deviceSettings": {"Nowhere": {}}})",
         {"at /deviceSettings/Nowhere", "no such device"}},
        {"an area's wrong persistence",
         R"({"deviceSettings": {"Log": {"areas": [{"name": "A", "persistence": "always"}]}}})",
         {"at /deviceSettings/Log/areas/0/persistence", "\"always\""}},
        {"a device setting of the wrong form",
         R"({"deviceSettings": {"Log": {"settings": {"12": "seven"}}}})",
         {"at /deviceSettings/Log/settings/12", "\"seven\""}},
        {"a modem without a name", R"({"modems": [{"reset": "ATZ"}]})", {"at /modems"}},
        {"a logger's clock of the wrong type",
         R"({"stations": {"Log": {"clockOffsetNs": "soon"}}})",
         {"at /stations/Log/clockOffsetNs", "\"soon\""}},
        {"a logger's file that is no hex",
         R"({"stations": {"Log": {"files": {"files": [{"drive": "CPU", "name": "a", "hex": "XY"}]}}}})",
         {"at /stations/Log/files/files/0"}},
        {"a table value that is no number",
         R"({"stations": {"Log": {"variables": {"Public": {"values": {"Counter": true}}}}}})",
         {"at /stations/Log/variables/Public/values/Counter", "(value true)"}},
        {"a long value, cut between characters",
         "{\"settings\": {\"7\": \"" + std::string(21, 'x') +
             [] {
                 std::string s;
                 for (int i = 0; i < 40; ++i) s += "\xC3\xA4";
                 return s;
             }() +
             "\"}}",
         {"at /settings/7 (value \"xxxxxxxxxxxxxxxxxxxxx\xC3\xA4", "...): "}},
    };
    // Whole UTF-8 characters only, so that the host can show the text.
    auto whole_utf8 = [](const std::string& text) {
        for (std::size_t i = 0; i < text.size();) {
            const auto lead = static_cast<unsigned char>(text[i]);
            const std::size_t n = lead < 0x80         ? 1
                                  : (lead >> 5) == 6  ? 2
                                  : (lead >> 4) == 14 ? 3
                                  : (lead >> 3) == 30 ? 4
                                                      : 0;
            if (n == 0 || i + n > text.size()) return false;
            for (std::size_t k = 1; k < n; ++k)
                if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
            i += n;
        }
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work());
        fs::create_directories(work());
        write_all(state(), c.text);
        const std::string error = start_error(options("test"));
        EXPECT_NE(error.find(state().string() + ": "), std::string::npos) << error;
        for (const std::string& part : c.said)
            EXPECT_NE(error.find(part), std::string::npos) << part << " in " << error;
        EXPECT_NE(error.find("--reset-state"), std::string::npos) << error;
        EXPECT_TRUE(whole_utf8(error)) << error;
        EXPECT_EQ(read_all(state()), c.text);
        EXPECT_EQ(files_in_work(), std::vector<std::string>{"mirex-state.json"});
    }
    // A folder where the file should be.
    fs::remove_all(work());
    fs::create_directories(state());
    const std::string error = start_error(options("test"));
    EXPECT_NE(error.find(state().string() + ": not a file"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(state()));
}

// Keys and setting numbers a newer server wrote are passed over; what this
// server knows is taken, and one value beyond today's bounds is dropped
// while the rest is kept.
TEST_F(Restarts, WhatANewerServerAddedIsPassedOver) {
    fs::create_directories(work());
    write_all(state(), R"({"futureKey": {"anything": [1, 2]},
                           "settings": {"11": 4000, "99999": "later"},
                           "deviceSettings": {"Log": {"settings": {"12": [5], "99999": [1]}, "colour": "blue"}},
                           "stations": {"Log": {"clockOffsetNs": 5, "mood": "calm"}, "Gone": {"clockOffsetNs": 7}},
                           "devices": [{"type": 11, "id": 1, "name": "Com1", "since": 3},
                                       {"type": 18, "id": 2, "name": "Log", "parent": "Com1"}]})");
    ASSERT_TRUE(start(options("test")));
    EXPECT_EQ(show(server->setting(11)), show(hex("0FA0")));
    EXPECT_EQ(show(server->device_setting("Log", 12)), show(hex("05")));
    EXPECT_EQ(qel::mirex::station_clock_offset(*server, "Log"), 5);
}

// --reset-state (StandInOptions::reset_state) moves the state file aside
// under the time of the start and starts from the world; a later reset
// finds a name of its own and never replaces an earlier file.
TEST_F(Restarts, AResetMovesTheStateAsideUnderANameOfItsOwn) {
    StandInOptions o = options("test");
    o.reset_state = true;
    fs::create_directories(work());
    for (const std::string text : {"{ first", "{ second"}) {
        write_all(state(), text);
        ASSERT_TRUE(start(o));
        EXPECT_EQ(device_list(*server), "Com1 Log<Com1 ");
        server->stop();
    }
    std::vector<std::string> aside;
    for (auto& name : files_in_work())
        if (name != "mirex-state.json") aside.push_back(read_all(work() / name));
    std::sort(aside.begin(), aside.end());
    EXPECT_EQ(aside, (std::vector<std::string>{"{ first", "{ second"}));
    for (auto& name : files_in_work())
        if (name != "mirex-state.json") {
            EXPECT_EQ(name.rfind("mirex-state.json.", 0), 0u) << name;
            EXPECT_EQ(name.substr(name.size() - 4), ".bad") << name;
        }
    std::lock_guard<std::mutex> lk(log_mutex);
    ASSERT_FALSE(log_lines.empty());
    EXPECT_NE(log_lines.front().find("moved aside"), std::string::npos) << log_lines.front();
}

// A work folder that cannot be made or written fails the start with the
// folder and the reason, rather than answering every later change 5.
TEST_F(Restarts, AWorkFolderThatCannotBeUsedStopsTheStart) {
    write_all(work(), "a file where the folder should be");
    std::string error = start_error(options("test"));
    EXPECT_NE(error.find("the work folder " + work().string() + " cannot be created"), std::string::npos) << error;
    EXPECT_EQ(read_all(work()), "a file where the folder should be");

    fs::remove(work());
    fs::create_directories(work());
    fs::permissions(work(), fs::perms::owner_read | fs::perms::owner_exec);
    if (std::ofstream(work() / "probe")) GTEST_SKIP() << "this user writes into folders without write permission";
    error = start_error(options("test"));
    EXPECT_NE(error.find("the work folder " + work().string() + " cannot be written"), std::string::npos) << error;
}

// The library's start fails with the same text, which its host reads with
// mirex_get_start_server_error; mirex-server prints it and ends with
// status 1.
TEST_F(Restarts, TheLibraryAndTheProgramReportAStateFileThatCannotBeApplied) {
    fs::create_directories(work());
    write_all(state(), R"({"settings": {"1": "yes"}})");
    ASSERT_EQ(mirex_set_working_directory(work().c_str()), 1);
    ASSERT_EQ(mirex_set_should_support_ip(0), 1);
    EXPECT_EQ(mirex_start_server_without_automation(), 0);
    EXPECT_EQ(mirex_server_is_started(), 0);
    char text[1024];
    ASSERT_GT(mirex_get_start_server_error(text, sizeof text), 0);
    EXPECT_NE(std::string(text).find(state().string() + ": at /settings/1"), std::string::npos) << text;

    const char* bin = std::getenv("QEL_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const fs::path said = dir / "stderr.txt";
    const std::string run = std::string(bin) + "/mirex-server --port 0 --world world.json --workdir " +
                            work().string() + " 2>" + said.string();
    EXPECT_EQ(WEXITSTATUS(std::system(run.c_str())), 1);
    EXPECT_NE(read_all(said).find("mirex-server: " + state().string() + ": at /settings/1"), std::string::npos)
        << read_all(said);
    EXPECT_EQ(read_all(state()), R"({"settings": {"1": "yes"}})");

    // Set aside by the host's choice, the library starts from the world.
    ::setenv("MIREX_STANDIN_RESET_STATE", "1", 1);
    EXPECT_EQ(mirex_start_server_without_automation(), 1);
    ::unsetenv("MIREX_STANDIN_RESET_STATE");
    EXPECT_EQ(mirex_stop_server(), 1);
    const std::vector<std::string> files = files_in_work();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("mirex-state.json.", 0), 0u) << files[0];
    EXPECT_EQ(read_all(work() / files[0]), R"({"settings": {"1": "yes"}})");
}

}  // namespace
