// What the stand-in keeps of its logs: three event logs of records
// "station","type",text, per device a low-level log of the bytes sent and
// received and a list of link warnings and faults, and the running log
// advises and file retrievals of the clients.
//
// World file key (every part optional):
//   "serverLogs": {
//     "events": {"1": [{"time": 0, "station": "Log", "type": 105, "text": "..."}]},
//     "lowLevel": {"Log": [{"time": 0, "received": true, "bytes": "41007E"}]},
//     "linkMessages": {"Log": [{"time": 0, "kind": 1, "message": "...", "text": ""}]} }
// Log ids are 1 (transactions), 2 (communication status), 3 (object states);
// kind 1 is a warning, any other a failure. Times are the server's time
// (nanoseconds since 1990).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "codec.h"

namespace qel::mirex {

struct LogRecord {
    std::int64_t time = 0;
    std::string text;
};

struct LowLevelRecord {
    std::int64_t time = 0;
    bool received = false;
    Bytes bytes;
};

struct LinkMessage {
    std::string text;
    std::int64_t time = 0;
    std::uint32_t kind = 0;
    std::string message;
};

// A running advise of one client session: where its next batch starts.
struct LogAdvise {
    std::uint32_t transaction = 0;
    std::uint32_t log = 0;  // event log id, or the device's object id
    std::size_t next = 0;
    std::uint32_t max_recs = 0;
};

struct FileRetrieval {
    std::string path;
    std::uint64_t offset = 0;
};

// (link, session, transaction) of a client's request.
using LogClientKey = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

struct ServerLogs {
    static constexpr std::size_t kMaxRecordsPerLog = 10000;
    static constexpr std::size_t kMaxBatch = 1000;
    static constexpr std::size_t kMaxMessage = 4096;
    static constexpr std::size_t kMaxRunning = 4096;  // advises or retrievals at once

    std::map<std::uint32_t, std::vector<LogRecord>> events;         // by log id 1..3
    std::map<std::string, std::vector<LowLevelRecord>> low_level;   // by device name
    std::map<std::string, std::vector<LinkMessage>> link_messages;  // by device name

    // Running event-log advises, low-level advises (on device sessions) and
    // file retrievals, by request.
    std::map<LogClientKey, LogAdvise> advises;
    std::map<LogClientKey, LogAdvise> low_level_advises;
    std::map<LogClientKey, FileRetrieval> retrievals;

    // Device names whose warnings and faults were asked for, in order (a
    // test hook reads them).
    std::vector<std::string> wf_requests;

    // Appends a record to an event log, dropping the oldest beyond the bound.
    void add_event(std::uint32_t log, LogRecord r);
};

// The record text of the server's event logs.
std::string log_record_text(const std::string& station, std::uint32_t type, const std::string& text);

// Reads the "serverLogs" object of a world file (throws std::runtime_error).
void load_server_logs_json(ServerLogs& logs, const void* json_object);

}  // namespace qel::mirex
