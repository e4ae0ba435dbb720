// The loggers' tables as a collection sees them, raw frames written from the
// message layouts: record numbers and times that go on across a restart of
// the server, records stamped with the logger's own clock, and the header
// the collect area's settings 20 and 28 ask for; values as the logger
// measured them when it made each record, the array loggers' time fields,
// and input-locations areas across a restart. World: Com1 (id 1, type 11)
// with the table loggers Weir (2), Gate (3), whose clock runs two hours ahead
// of the server's, and Ahead (5), half an hour and a quarter second ahead;
// and the array logger Arr (4).
#include "peer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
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
    {"type": 32, "id": 3, "name": "Gate", "parent": "Com1"},
    {"type": 1, "id": 4, "name": "Arr", "parent": "Com1"},
    {"type": 32, "id": 5, "name": "Ahead", "parent": "Com1"}
  ],
  "stations": {"Gate": {"clockOffsetMs": 7200000}, "Ahead": {"clockOffsetMs": 1800250}}
})";

// A data line of a text file without header: "time",record,values...
struct Line {
    std::string time;
    std::uint32_t recno = 0;
    std::vector<std::string> values;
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
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::stringstream rest(text.substr(close + 2));
        std::string value;
        std::getline(rest, value, ',');  // the record number
        while (std::getline(rest, value, ',')) l.values.push_back(value);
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
    void start(std::uint64_t clock_ms) {
        qel::mirex::StandInOptions o;
        o.port = 0;
        o.support_ip = false;
        o.work_dir = work.string();
        std::string err;
        ASSERT_TRUE(server.start(o, &err)) << err;
        for (std::uint64_t left = clock_ms; left > 0;) {  // advance_clock takes at most 49 days
            const std::uint32_t step = std::uint32_t(std::min<std::uint64_t>(left, 1u << 31));
            server.advance_clock(step);
            left -= step;
        }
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
    // Opens a device session on the logger.
    void open(const std::string& device, const std::string& session) {
        ASSERT_EQ(answer("00000001 00000072 " + ustr(device) + session, session + " 00000188"),
                  show(hex(session + " 00000188 00001388")));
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

    // A file format this server does not write, stored by an older build,
    // gives way to the header the Collect tab sets, and the poll works.
    ASSERT_TRUE(server.set_area_setting("Weir", "Hourly", 28, hex("00000005")));
    set_area("00000009", "Hourly", 20, 3);
    EXPECT_EQ(area_u32("Weir", "Hourly", 28), 3u);
    poll("00000009");
}

// An input-locations area (326) writes a table of its own and goes on
// collecting after a restart: the records logged while the server was down
// come with the next poll, numbered on, none missed or twice. It names its
// own table, not that of the area it was modelled on.
TEST_F(LoggerTablesTest, InputLocationsAreaCollectsAcrossARestart) {
    start(5500);
    EXPECT_EQ(answer("00000009 00000146 00000001 " + ustr("Inputs") + "FF 00000002 0001 " + ustr("T1") + "0002 " +
                         ustr("T2") + "00",
                     "00000009 00000147"),
              show(hex("00000009 00000147 00000001 00000001 " + ustr("Inputs"))));
    EXPECT_EQ(show(server.area_setting("Weir", "Inputs", 1)), show(hex("00000001 " + ustr("Inputs"))));
    server.advance_clock(10000);
    poll("00000009");
    const auto first = records_of(work / "Weir_Inputs.dat");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back().recno, 15u);
    ASSERT_EQ(first.back().values.size(), 2u);  // T1, T2
    stop();

    start(35500);
    poll("00000009");
    const auto both = records_of(work / "Weir_Inputs.dat");
    ASSERT_EQ(both.size(), first.size() + 20);
    for (std::size_t i = 0; i < both.size(); ++i) {
        EXPECT_EQ(both[i].recno, first.front().recno + i) << i;
        EXPECT_EQ(both[i].time, time_text(both[i].recno)) << i;
    }
    EXPECT_EQ(area_u32("Weir", "Inputs", 13), 36u);
}

// A value set with 276 shows at once in the newest record of the table of
// present values (what a client reading the table back gets) and holds on
// from there; the records made before it, collected later, after a reset of
// the area or after a restart, keep the value the logger had when it made
// them.
TEST_F(LoggerTablesTest, SetValueHoldsFromTheNewestRecord) {
    start(5500);
    poll("00000009");
    server.advance_clock(10000);  // records 6 to 15 with the set point 20
    ++transaction;
    EXPECT_EQ(answer("00000009 00000114 " + u32(transaction) + ustr("Public") + ustr("SetPoint") +
                         "00000009 00000000 42C60000",
                     "00000009 00000115"),
              show(hex("00000009 00000115 " + u32(transaction) + "00000001")));
    server.advance_clock(5000);  // record 15, the newest at the set, and 16 to 20 with 99
    // The set point column: time, record, BattV, PTemp_C, Temp(1..3), SetPoint.
    auto set_points_hold = [&](const std::vector<Line>& lines) {
        std::size_t after = 0;
        for (const Line& l : lines) {
            ASSERT_GE(l.values.size(), 6u);
            EXPECT_EQ(l.values[5], l.recno < 15 ? "20" : "99") << l.recno;
            after += l.recno >= 15;
        }
        EXPECT_EQ(after, 6u);
    };
    poll("00000009");
    auto lines = records_of(work / "Weir_Public.dat");
    ASSERT_EQ(lines.back().recno, 20u);
    set_points_hold(lines);

    // Collected again from the first record after a reset (388).
    fs::remove(work / "Weir_Public.dat");
    ++transaction;
    EXPECT_EQ(answer("00000009 00000184 " + u32(transaction) + ustr("Public"), "00000009 00000185"),
              show(hex("00000009 00000185 " + u32(transaction) + "00000001")));
    poll("00000009");
    set_points_hold(records_of(work / "Weir_Public.dat"));

    // A second set, then a restart: the records logged before the set and
    // not collected yet come with the value of their time.
    server.advance_clock(3000);  // 21 and 22 with 99; 23, the newest at the set, with 50
    ++transaction;
    EXPECT_EQ(answer("00000009 00000114 " + u32(transaction) + ustr("Public") + ustr("SetPoint") +
                         "00000009 00000000 42480000",
                     "00000009 00000115"),
              show(hex("00000009 00000115 " + u32(transaction) + "00000001")));
    server.advance_clock(3000);  // 24 to 26 with 50
    stop();
    start(30500);
    poll("00000009");
    lines = records_of(work / "Weir_Public.dat");
    ASSERT_GE(lines.size(), 10u);
    std::size_t later = 0;
    for (const Line& l : lines) {
        if (l.recno <= 20) continue;
        ++later;
        EXPECT_EQ(l.values.at(5), l.recno < 23 ? "99" : "50") << l.recno;
    }
    EXPECT_EQ(later, 10u);  // 21 to 30
}

// An array logger's records carry the day of year and hhmm of their own
// time: the minute table across midnight, the hourly one across the day.
TEST_F(LoggerTablesTest, ArrayTimeFieldsFollowTheRecordsTime) {
    constexpr std::uint64_t kMinute = 60 * 1000, kDay = 24 * 60 * kMinute;
    // 17 December 23:57 (day of year 351), then five minutes on.
    start(350 * kDay + 24 * 60 * kMinute - 3 * kMinute);
    open("Arr", "0000000B");
    poll("0000000B");
    server.advance_clock(5 * kMinute);
    poll("0000000B");
    struct ArrayLine {
        std::uint32_t id, day, hhmm;
    };
    auto array_lines = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::vector<ArrayLine> out;
        std::string text;
        while (std::getline(in, text)) {
            ArrayLine l{};
            if (std::sscanf(text.c_str(), "%u,%u,%u,", &l.id, &l.day, &l.hhmm) == 3) out.push_back(l);
        }
        return out;
    };
    // Minutes of the year of a record's day and hhmm.
    auto minutes = [](const ArrayLine& l) { return (l.day - 1) * 1440 + l.hhmm / 100 * 60 + l.hhmm % 100; };
    const auto mins = array_lines(work / "Arr_final_storage_1.dat");
    ASSERT_GE(mins.size(), 8u);
    const std::uint32_t expect_last[] = {352, 2};  // 18 December 00:02
    EXPECT_EQ(mins.back().day, expect_last[0]);
    EXPECT_EQ(mins.back().hhmm, expect_last[1]);
    for (std::size_t i = 0; i < mins.size(); ++i) {
        EXPECT_EQ(mins[i].id, 101u);
        EXPECT_LT(mins[i].hhmm % 100, 60u) << i;
        EXPECT_LT(mins[i].hhmm, 2400u) << i;
        if (i) EXPECT_EQ(minutes(mins[i]), minutes(mins[i - 1]) + 1) << i;
    }
    const auto hours = array_lines(work / "Arr_final_storage_2.dat");
    ASSERT_GE(hours.size(), 2u);
    EXPECT_EQ(hours.back().day, 352u);
    EXPECT_EQ(hours.back().hhmm, 0u);
    for (std::size_t i = 0; i < hours.size(); ++i) {
        EXPECT_EQ(hours[i].id, 160u);
        EXPECT_EQ(hours[i].hhmm % 100, 0u) << i;
        if (i) EXPECT_EQ(minutes(hours[i]), minutes(hours[i - 1]) + 60) << i;
    }
}

// A logger's tables run on its own clock: with it half an hour and a
// quarter second ahead of the server's, the hourly records fall on the
// logger's whole hours and the one-second records on its whole seconds,
// and so they stay after a Set Clock to a time with a fraction.
TEST_F(LoggerTablesTest, TablesRunOnTheLoggersClock) {
    constexpr std::uint32_t kHour = 3600 * 1000;
    start(3 * kHour + 5500);
    open("Ahead", "0000000B");
    auto on_whole = [&](const fs::path& file, const char* tail) {
        const auto lines = records_of(file);
        EXPECT_FALSE(lines.empty()) << file;
        for (const Line& l : lines) {
            EXPECT_EQ(l.time.size(), 19u) << file << ": " << l.time;
            EXPECT_EQ(l.time.substr(l.time.size() - std::strlen(tail)), tail) << file << ": " << l.time;
        }
        return lines;
    };
    poll("0000000B");
    const auto hours = on_whole(work / "Ahead_Hourly.dat", ":00:00");
    ASSERT_FALSE(hours.empty());
    EXPECT_EQ(hours.back().time, "2026-01-01 03:00:00");  // the logger's 03:30:05.25
    on_whole(work / "Ahead_Public.dat", "");
    // Set Clock to 1990-01-01 00:00:00.000000001 + the server's time now:
    // an offset with nanoseconds.
    ++transaction;
    peer->send("0000000B 000000CE " + u32(transaction) + "00000000 00000001");
    ASSERT_TRUE(peer->frame());
    server.advance_clock(kHour + 3000);
    poll("0000000B");
    on_whole(work / "Ahead_Hourly.dat", ":00:00");
    on_whole(work / "Ahead_Public.dat", "");
}

}  // namespace logger_tables_test
