// The log monitor: time stamps, record parsing and filters, and the event
// logs, low-level logs, link messages and log files of the stand-in server.
#include "NetmapRig.h"

#include "quorvel/netmap/LogMonitor.h"

#include "qel/platform/mirex_standin_logs.h"

#include "logs_fuzz.h"

using namespace netmaptest;

namespace {

constexpr std::int64_t k20240305_070809_123456789 = 1078470489123456789LL;
constexpr std::int64_t kSecond = 1000000000LL;

const char* const kWorld = R"({
  "devices": [
    {"type": 11, "id": 1, "name": "Com1"},
    {"type": 13, "id": 2, "name": "Radio", "parent": "Com1"},
    {"type": 18, "id": 3, "name": "Log", "parent": "Radio"},
    {"type": 11, "id": 4, "name": "Com2"}
  ],
  "serverLogs": {
    "events": {"1": [
      {"time": 1078470489123456789, "station": "Log", "type": 105, "text": "first"},
      {"time": 1078470490000000000, "station": "Other", "type": 105, "text": "second"},
      {"time": 1078470491000000000, "station": "Log", "type": 106, "text": "third"},
      {"time": 1078470492000000000, "station": "Log", "type": 105, "text": "fourth, with a comma"},
      {"time": 1078470493000000000, "station": "Other", "type": 107, "text": "fifth"}
    ]},
    "lowLevel": {"Log": [
      {"time": 1078470489123456789, "received": true, "bytes": "41007E"},
      {"time": 1078470490000000000, "received": false, "bytes": "3132333435363738393031323334353637383930"}
    ]},
    "linkMessages": {"Log": [
      {"time": 1078470489123456789, "kind": 1, "message": "Slow answer", "text": "ignored"}
    ]}
  }
})";

struct LogRig : Rig {
    TLogMonitor mon;
    std::vector<std::string> events;
    LogRig() : Rig(false, kWorld) {
        mon.SetServerConnection(&conn);
        mon.OnLogAdvise = [this](void*, std::uint32_t n, bool end) {
            events.push_back("advise " + std::to_string(n) + (end ? " end" : ""));
        };
        mon.OnMessageAdded = [this](void*, std::uint32_t code) { events.push_back("added " + std::to_string(code)); };
        mon.OnError = [this](void*, std::int32_t code, const std::string& text) {
            events.push_back("error " + std::to_string(code) + " " + text);
        };
        Connect();
        EXPECT_TRUE(Until([&] { return mon.DeviceCount() == 2 && mon.LoggerCount() == 1; }));
    }
    bool Saw(const std::string& e, std::uint32_t ms = 5000) {
        return Until([&] { return std::find(events.begin(), events.end(), e) != events.end(); }, ms);
    }
};

}  // namespace

TEST(LogMonitorText, FormatLogTimeStamp) {
    struct Case {
        bool withDate, withMs;
        const char* text;
    } cases[] = {
        {true, false, "2024-03-05 07:08:09"},
        {true, true, "2024-03-05 07:08:09.123"},
        {false, true, "07:08:09.123"},
        {false, false, "07:08:09"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatLogTimeStamp(c.withDate, c.withMs, k20240305_070809_123456789), c.text)
            << c.withDate << c.withMs;
}

TEST(LogMonitorText, ParseMessage) {
    struct Case {
        const char* line;
        std::uint32_t type;
        const char* time;
        const char* station;
        const char* msg;
    } cases[] = {
        {"2024-03-05 07:08:09 | \"Log\",\"105\",Poll done", 105, "2024-03-05 07:08:09", "Log", "Poll done"},
        {"07:08:09 | \"North Field\",\"7\",a, b", 7, "07:08:09", "North Field", "a, b"},
        {"\"Log\",\"106\",no time", 106, "", "Log", "no time"},
        {"07:08:09 | \"Log\",\"x1\",not a number", 0, "07:08:09", "Log", "not a number"},
        // Lines that do not parse: type 0, no station, the whole line.
        {"", 0, "", "", ""},
        {"x | ", 0, "", "", "x | "},
        {"x | \",", 0, "", "", "x | \","},
        {"x | \"a\",\"", 0, "", "", "x | \"a\",\""},
        {"x | \"a\",\",", 0, "", "", "x | \"a\",\","},
        {"plain text", 0, "", "", "plain text"},
    };
    for (const auto& c : cases) {
        std::uint32_t type = 99;
        std::string time = "?", station = "?", msg = "?";
        TLogMonitor::ParseMessage(c.line, type, time, station, msg);
        EXPECT_EQ(type, c.type) << c.line;
        EXPECT_EQ(time, c.time) << c.line;
        EXPECT_EQ(station, c.station) << c.line;
        EXPECT_EQ(msg, c.msg) << c.line;
    }
}

TEST(LogMonitorServer, EventLogBatchesFiltersAndEnd) {
    LogRig r;
    r.mon.SetMaxRecs(2);
    r.mon.SetNumOldRecs(4);  // records 2..5, two at a time
    r.mon.MonitorLogs();
    ASSERT_TRUE(r.Saw("advise 2"));
    EXPECT_EQ(r.mon.GetMessageOnly(0), "\"Other\",\"105\",second");
    EXPECT_EQ(r.mon.GetMessage(1), "2024-03-05 07:08:11 | \"Log\",\"106\",third");
    EXPECT_EQ(r.mon.GetMessage(2), "Invalid index specified");
    EXPECT_EQ(r.mon.GetTimeStamp(0), k20240305_070809_123456789 + kSecond - 123456789);
    EXPECT_EQ(r.mon.GetTimeStamp(5), 0);

    r.events.clear();
    r.mon.ContinueMonitoring();
    ASSERT_TRUE(r.Saw("advise 2 end"));
    struct Case {
        std::vector<std::uint32_t> types;
        const char* stations;
        std::string kept;
    } cases[] = {
        {{}, "", "fourth, with a comma\nfifth\n"},
        {{105}, "", "fourth, with a comma\n"},
        {{107}, "", "fifth\n"},
        {{}, "Other", "fifth\n"},
        {{105}, "Other", ""},
        {{106, 105}, "log\nOther", "fourth, with a comma\n"},
    };
    for (const auto& c : cases) {
        r.mon.SetMessageFilter(c.types);
        r.mon.SetLoggerFilter(c.stations);
        std::string kept, all = r.mon.GetFilteredMessages();
        for (std::size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
            std::uint32_t type;
            std::string time, station, msg;
            TLogMonitor::ParseMessage(std::string_view(all).substr(start, end - start), type, time, station, msg);
            kept += msg + "\n";
        }
        EXPECT_EQ(kept, c.kept) << c.stations;
    }

    // At the end of the log the next batch holds no record.
    r.events.clear();
    r.mon.ContinueMonitoring();
    ASSERT_TRUE(r.Saw("advise 0 end"));
    EXPECT_EQ(r.mon.RecordCount(), 0u);

    // Clearing the log files ends the advise.
    bool stopped = false;
    std::uint32_t cleared = 0;
    r.mon.OnLogAdviseStopped = [&](void*) { stopped = true; };
    r.mon.OnLogFilesCleared = [&](void*, std::uint32_t code) { cleared = code; };
    r.mon.ClearLogFiles();
    ASSERT_TRUE(r.Until([&] { return stopped && cleared == 1; }));
    EXPECT_EQ(r.mon.LoggingTransNum(), 0u);
}

TEST(LogMonitorServer, AddToCommStatusWritesToTheTransactionLog) {
    LogRig r;
    r.mon.SetLogToWriteTo(TLogType::CommStatus);
    r.mon.AddToServerLog("\"Quorvel\",\"1\",hello");
    ASSERT_TRUE(r.Saw("added 1"));
    EXPECT_EQ(r.mon.LogToWriteTo(), TLogType::Transaction);

    r.mon.SetMaxRecs(20);
    r.mon.SetNumOldRecs(1);
    r.mon.SetLogToMonitor(TLogType::Transaction);
    r.mon.MonitorLogs();
    ASSERT_TRUE(r.Saw("advise 1 end"));
    EXPECT_EQ(r.mon.GetMessageOnly(0), "\"Quorvel\",\"1\",hello");

    // The communication-status log stays empty.
    r.events.clear();
    r.mon.SetLogToMonitor(TLogType::CommStatus);
    r.mon.SetNumOldRecs(10);
    r.mon.MonitorLogs();
    ASSERT_TRUE(r.Saw("advise 0 end"));
}

TEST(LogMonitorServer, LowLevelLogLinesAndUnknownDevices) {
    LogRig r;
    std::vector<std::string> seen;
    r.mon.OnLowLevelLogAdvise = [&](void*, const std::string& dev, std::uint32_t n, bool end) {
        seen.push_back(dev + " " + std::to_string(n) + (end ? " end" : ""));
    };
    r.mon.SetNumOldRecs(5);
    ASSERT_TRUE(r.mon.MonitorLowLevelLog("log"));
    ASSERT_TRUE(r.Until([&] { return !seen.empty(); }));
    EXPECT_EQ(seen[0], "Log 2 end");
    EXPECT_EQ(r.mon.GetLowLevelLog("Log", 0), "R: 07:08:09.123    A.~               41 00 7E ");
    EXPECT_EQ(r.mon.GetLowLevelLog("Log", 1),
              "T: 07:08:10.000    12345678901234567890 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 30 ");
    EXPECT_EQ(r.mon.GetLowLevelLog("Log", 2), "");

    std::string stopped;
    r.mon.OnLowLevelLogAdviseStopped = [&](void*, const std::string& dev) { stopped = dev; };
    EXPECT_TRUE(r.mon.StopMonitoringLowLevelLog("Log"));
    EXPECT_EQ(stopped, "Log");

    for (auto* name : {"Nowhere", ""}) {
        EXPECT_FALSE(r.mon.MonitorLowLevelLog(name));
        EXPECT_FALSE(r.mon.GetWarningFaultMessages(name));
        EXPECT_EQ(r.mon.GetLowLevelLog(name, 0), "");
    }
}

// A message that a device session cannot handle, and one it rejects, reach
// OnError with their codes and texts, translated.
TEST(LogMonitorServer, DeviceSessionErrors) {
    LogRig r;
    TranslatedTexts german("LogMonitor", {{"STR_MessageRejected", "Abgelehnt."}});
    ASSERT_TRUE(german.Loaded());
    TLowLogDevice dev(r.mon.Server(), "Log", TOvsDevType(18), &r.mon);
    r.events.clear();
    dev.receive(TQelMsg::createMsg(9999));
    dev.doMessageRejected(3, "no", nullptr);
    EXPECT_EQ(r.events, (std::vector<std::string>{"error 1 The message could not be handled by the server.",
                                                  "error 2 Abgelehnt."}));
}

TEST(LogMonitorServer, MapNotificationsKeepOneSessionPerDevice) {
    LogRig r;
    int maps = 0;
    r.mon.OnNetworkMap = [&](void*, std::uint32_t) { ++maps; };
    r.stand().announce_map(7);
    r.stand().announce_map(8);
    ASSERT_TRUE(r.Until([&] { return maps >= 2; }));
    EXPECT_EQ(r.mon.DeviceCount(), 2u);
    EXPECT_EQ(r.mon.LoggerCount(), 1u);
    EXPECT_EQ(r.mon.RootDevices(), "Com1\nCom2\n");

    // A root that leaves the map loses its session; a logger keeps its own.
    maps = 0;
    ASSERT_TRUE(r.stand().delete_device("Com1"));
    ASSERT_TRUE(r.Until([&] { return maps >= 1; }));
    EXPECT_EQ(r.mon.RootDevices(), "Com2\n");
    EXPECT_EQ(r.mon.LoggerCount(), 1u);
}

TEST(LogMonitorServer, WarningFaultMessagesOfADevice) {
    LogRig r;
    (void)qel::mirex::take_link_wf_requests(r.stand());
    std::vector<std::string> answers;
    r.mon.OnWarningFaultMessages = [&](void*, const std::string& dev, TQelMsg* msg) {
        std::uint32_t n = msg->readUInt31();
        std::string line = dev + " " + std::to_string(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            msg->readUnicodeString();
            const std::int64_t time = msg->readInt8();
            const std::uint32_t kind = msg->readUInt31();
            line += " " + std::to_string(time) + " " + std::to_string(kind) + " " + msg->readAsciiString();
        }
        answers.push_back(line);
    };
    ASSERT_TRUE(r.mon.GetWarningFaultMessages("Log"));
    ASSERT_TRUE(r.mon.GetWarningFaultMessages("Com1"));
    ASSERT_TRUE(r.Until([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[0], "Log 1 1078470489123456789 1 Slow answer");
    EXPECT_EQ(answers[1], "Com1 0");
    EXPECT_EQ(qel::mirex::take_link_wf_requests(r.stand()), (std::vector<std::string>{"Log", "Com1"}));
}

TEST(LogMonitorServer, ZipAndRetrieveALogFile) {
    LogRig r;
    std::vector<std::string> zipped;
    r.mon.OnLogFilesZipped = [&](void*, std::uint32_t code, const std::string& name) {
        zipped.push_back(std::to_string(code) + " " + name);
    };
    r.mon.ZipLogFiles("../escape.zip");
    r.mon.ZipLogFiles("logs.zip");
    ASSERT_TRUE(r.Until([&] { return zipped.size() == 2; }));
    EXPECT_EQ(zipped[0], "2 ");
    EXPECT_EQ(zipped[1], "1 logs.zip");
    EXPECT_FALSE(fs::exists(r.work / "escape.zip"));

    std::vector<std::pair<std::uint32_t, std::int64_t>> acks;
    std::string data;
    bool last = false;
    r.mon.OnRetrieveFile = [&](void*, std::uint32_t code, std::int64_t size) { acks.emplace_back(code, size); };
    r.mon.OnRetrieveFileFragment = [&](void*, bool isLast, TQelMsg* msg) {
        std::uint32_t n = msg->readUInt31();
        std::string chunk(std::min<std::size_t>(n, msg->Remaining()), '\0');
        msg->Read(chunk.data(), chunk.size());
        data += chunk;
        last = isLast;
        if (!isLast) r.mon.ContinueRetrieveFile(false);
    };
    r.mon.RetrieveFile("logs.zip");
    ASSERT_TRUE(r.Until([&] { return last; }));
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].first, 1u);
    EXPECT_EQ(acks[0].second, static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(data.substr(0, 4), std::string("PK\x03\x04", 4));
    EXPECT_NE(data.find("Transaction.log"), std::string::npos);
    EXPECT_NE(data.find("\"Log\",\"105\",first"), std::string::npos);

    // Only plain names of files inside the log folder are handed over.
    for (auto* name : {"../mirex-state.json", "/etc/passwd", "missing.zip", ""}) {
        acks.clear();
        r.mon.RetrieveFile(name);
        ASSERT_TRUE(r.Until([&] { return !acks.empty(); })) << name;
        EXPECT_EQ(acks[0], (std::pair<std::uint32_t, std::int64_t>(2, 0))) << name;
    }
}

TEST(LogMonitorFuzzCorpus, ReplaysWithoutBreakingAProperty) {
    for (const auto& entry : fs::directory_iterator("tests/logs_fuzz_corpus")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        quorvel::fuzz::logs_reports_one_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
}
