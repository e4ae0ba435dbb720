// The loggers' tables as a collection sees them, raw frames written from the
// message layouts: record numbers and times that go on across a restart of
// the server, records stamped with the logger's own clock, and the header
// the collect area's settings 20 and 28 ask for. World: Com1 (id 1, type
// 11) with the table loggers Weir (2) and Gate (3), whose clock runs two
// hours ahead of the server's.
#include "peer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace wire;
using qel::mirex::StandInServer;

namespace logger_tables_test {

namespace fs = std::filesystem;

std::string u32(std::uint32_t v) {
    char b[10];
    std::snprintf(b, sizeof b, "%08X ", v);
    return b;
}

const char* const kWorld = R"({
  "serverName": "Stand", "version": "1.3.14.2", "security": false,
  "devices": [
    {"type": 11, "id": 1, "name": "Com1"},
    {"type": 32, "id": 2, "name": "Weir", "parent": "Com1"},
    {"type": 32, "id": 3, "name": "Gate", "parent": "Com1"}
  ],
  "stations": {"Gate": {"clockOffsetMs": 7200000}}
})";

// A data line of a text file without header: "time",record,values...
struct Line {
    std::string time;
    std::uint32_t recno = 0;
};

std::vector<Line> records_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<Line> out;
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] != '"' || text.find("\"TQA") == 0) continue;
        const std::size_t close = text.find('"', 1);
        if (close == std::string::npos || close + 1 >= text.size()) continue;
        Line l;
        l.time = text.substr(1, close - 1);
        l.recno = std::uint32_t(std::stoul(text.substr(close + 2)));
        out.push_back(l);
    }
    return out;
}

// The time text of a moment `seconds` after 2026-01-01 00:00 (within a day).
std::string time_text(std::uint32_t seconds) {
    char b[32];
    std::snprintf(b, sizeof b, "2026-01-01 %02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return b;
}

class LoggerTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        work = fs::temp_directory_path() / ("mirex-tables-" + std::to_string(::getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
        std::ofstream(work / "mirex-world.json") << kWorld;
    }
    void TearDown() override {
        peer.reset();
        if (server.running()) server.stop();
        std::error_code ec;
        fs::remove_all(work, ec);
    }
    // Starts the server on the work folder, its virtual clock at `clock_ms`,
    // logs on and opens the device sessions 9 (Weir) and 10 (Gate).
    void start(std::uint32_t clock_ms) {
        qel::mirex::StandInOptions o;
        o.port = 0;
        o.support_ip = false;
        o.work_dir = work.string();
        std::string err;
        ASSERT_TRUE(server.start(o, &err)) << err;
        server.advance_clock(clock_ms);
        peer = make_peer(Transport::InProcess, server);
        peer->send("00000001 00000005");
        ASSERT_TRUE(peer->frame());
        peer->send("00000001 00000072 " + ustr("Weir") + "00000009");
        ASSERT_EQ(peer->next(), show(hex("00000009 00000188 00001388")));
        peer->send("00000001 00000072 " + ustr("Gate") + "0000000A");
        ASSERT_EQ(peer->next(), show(hex("0000000A 00000188 00001388")));
    }
    void stop() {
        peer.reset();
        server.stop();
    }
    // The reply of the type that answers the request, other frames skipped.
    std::string answer(const std::string& request, const std::string& session_and_type) {
        peer->send(request);
        const std::string prefix = show(hex(session_and_type));
        for (int i = 0; i < 50; ++i) {
            std::string f = peer->next();
            if (f == "(nothing)" || f.rfind(prefix, 0) == 0) return f;
        }
        return "(nothing)";
    }
    // A manual poll (230) of the session's logger: 254 outcome 1.
    void poll(const std::string& session) {
        ++transaction;
        EXPECT_EQ(answer(session + " 000000E6 " + u32(transaction) + "00", session + " 000000FE"),
                  show(hex(session + " 000000FE " + u32(transaction) + "00000001")));
    }
    // One collect-area setting of the session's logger set (324): 325 outcome 1.
    void set_area(const std::string& session, const std::string& area, std::uint32_t id, std::uint32_t value) {
        ++transaction;
        EXPECT_EQ(answer(session + " 00000144 " + u32(transaction) + ustr(area) + "00000001 " + u32(id) + "00000004 " +
                             u32(value),
                         session + " 00000145"),
                  show(hex(session + " 00000145 " + u32(transaction) + "00000001 00000001 " + u32(id) + "00000001")));
    }
    std::uint32_t area_u32(const std::string& device, const std::string& area, std::uint32_t id) {
        auto v = server.area_setting(device, area, id);
        return v.size() == 4 ? (std::uint32_t(v[0]) << 24 | v[1] << 16 | v[2] << 8 | v[3]) : 0xFFFFFFFFu;
    }

    fs::path work;
    StandInServer server;
    std::unique_ptr<Peer> peer;
    std::uint32_t transaction = 0;
};

// A restart of the server (a restart of the program hosting it is one) in
// the middle of a logger's logging: the next collection goes on with the
// record after the last one collected, nothing missed and nothing twice,
// the record numbers and times counting on as if the server had never
// stopped. The hourly table goes on with its next hour.
TEST_F(LoggerTablesTest, RecordNumbersAndTimesGoOnAcrossARestart) {
    constexpr std::uint32_t kHour = 3600 * 1000;
    start(3 * kHour + 5500);
    poll("00000009");
    const auto first = records_of(work / "Weir_Public.dat");
    const auto first_hours = records_of(work / "Weir_Hourly.dat");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(first_hours.empty());
    EXPECT_EQ(first.back().recno, 3 * 3600u + 5);
    EXPECT_EQ(first_hours.back().recno, 3u);
    stop();

    // 20 s later.
    start(3 * kHour + 25500);
    poll("00000009");
    const auto both = records_of(work / "Weir_Public.dat");
    ASSERT_EQ(both.size(), first.size() + 20);
    for (std::size_t i = 0; i < both.size(); ++i) {
        EXPECT_EQ(both[i].recno, first.front().recno + i) << i;
        EXPECT_EQ(both[i].time, time_text(both[i].recno)) << i;
    }
    EXPECT_EQ(area_u32("Weir", "Public", 13), both.back().recno + 1);
    // Nothing new an hour needs: the hourly file stays; its next record
    // comes at the next hour and is collected then.
    EXPECT_EQ(records_of(work / "Weir_Hourly.dat").size(), first_hours.size());
    server.advance_clock(kHour);
    poll("00000009");
    const auto hours = records_of(work / "Weir_Hourly.dat");
    ASSERT_EQ(hours.size(), first_hours.size() + 1);
    for (std::size_t i = 0; i < hours.size(); ++i) {
        EXPECT_EQ(hours[i].recno, first_hours.front().recno + i) << i;
        EXPECT_EQ(hours[i].time, time_text(hours[i].recno * 3600)) << i;
    }
}

// A logger's records carry its own clock: Gate runs two hours ahead of the
// server, Weir with it; the same record has the same number on both and
// times two hours apart.
TEST_F(LoggerTablesTest, RecordsCarryTheLoggersClock) {
    start(10500);
    poll("00000009");
    poll("0000000A");
    const auto weir = records_of(work / "Weir_Public.dat");
    const auto gate = records_of(work / "Gate_Public.dat");
    ASSERT_FALSE(weir.empty());
    ASSERT_EQ(weir.size(), gate.size());
    for (std::size_t i = 0; i < weir.size(); ++i) {
        EXPECT_EQ(weir[i].recno, gate[i].recno);
        EXPECT_EQ(weir[i].time, time_text(weir[i].recno));
        EXPECT_EQ(gate[i].time, time_text(gate[i].recno + 7200));
    }
}

// The Collect tab sets the header through setting 20; the file follows
// setting 28. While 28 names a text table format (1 none, 2 TQACI1, 3 TQA5)
// the two go together; a binary file keeps its format.
TEST_F(LoggerTablesTest, HeaderSettingReachesTheFile) {
    start(5500);
    struct Case {
        std::uint32_t id, value, expect28, expect20;
    } cases[] = {
        {20, 3, 3, 3},  // the tab's long header
        {28, 2, 2, 2},  // a short header set as the file format
        {20, 1, 1, 1},  // no header
        {28, 4, 4, 1},  // binary: its own layout
        {20, 3, 4, 3},  // a text header leaves it binary
        {28, 3, 3, 3},
    };
    for (const Case& c : cases) {
        set_area("00000009", "Public", c.id, c.value);
        EXPECT_EQ(area_u32("Weir", "Public", 28), c.expect28) << c.id << "=" << c.value;
        EXPECT_EQ(area_u32("Weir", "Public", 20), c.expect20) << c.id << "=" << c.value;
    }
    poll("00000009");
    std::ifstream in(work / "Weir_Public.dat", std::ios::binary);
    std::string head;
    std::getline(in, head);
    EXPECT_EQ(head.rfind("\"TQA5\",\"Weir\",", 0), 0u) << head;
}

}  // namespace logger_tables_test
