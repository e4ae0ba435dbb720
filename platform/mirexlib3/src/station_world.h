// What the stand-in simulates of a logger beyond its settings: its clock
// (an offset from the server's clock), the program it holds, a device that
// blocks its connection when asked for, and the classic models' statistics;
// and what one device session has running against it (a held comm
// resource, a connection management, a program on its way in or out).
//
// World file key (every part optional):
//   "stations": {"<logger name>": {"clockOffsetMs": -2500,
//       "program": {"name": "prog.cr1", "text": "..." | "hex": "0A0B"},
//       "compileResult": "Compiled OK", "linkTimeRemainingMs": 600000,
//       "maxTimeOnlineMs": 0,
//       "classicStats": {"*": ["v0", "v1"]}, "blockedBy": "ModemPool",
//       "model": "LX107",
//       "statusTableAfterUpdate": true,
//       "securityCode": 4321, "answers": false, "linkBaud": 1200}}
// What clients change on a logger is kept in the state file (key
// "stations", by logger name): its clock offset, its program with the
// compile result, its files and drives and the values set in its tables
// (store_stations_state_json).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "codec.h"
#include "qel/platform/mirex_standin_stations.h"

namespace qel::mirex {

class World;

struct StationState {
    static constexpr std::size_t kMaxProgram = 4u << 20;  // bytes a program may hold
    static constexpr std::size_t kMaxStats = 1024;        // values of one star mode
    // What the state file keeps of all loggers' programs together, and of
    // one logger's table values: each change is written out whole, so the
    // file stays small enough to be written on every change.
    static constexpr std::size_t kMaxProgramsKept = 16u << 20;
    static constexpr std::size_t kMaxVariables = 4096;          // values and texts one logger keeps
    static constexpr std::size_t kMaxVariableText = 64u << 10;  // bytes of one text value

    std::int64_t clock_offset_ns = 0;  // logger time - server time
    std::string program_name;
    Bytes program;
    bool has_program = false;
    std::string compile_result = "Compiled OK";
    std::uint32_t send_outcome = 0;  // final code of the next program send (234)
    std::uint32_t link_time_remaining_ms = 600000;
    // The maximum time on-line: while the link is held, "Link Time
    // Remaining" counts down on the virtual clock and at zero the link ends
    // (359 code 6). 0: no limit (the default).
    std::uint32_t max_time_online_ms = 0;
    std::optional<std::uint64_t> link_deadline_ms;
    std::uint64_t link_reported_ms = 0;
    std::map<char, std::vector<std::string>> classic_stats;  // by star mode
    std::string blocked_by;                                  // answers 273 with outcome 4 when set
    // The model of an LX105-family logger: its compiler (lx105_compiler.h).
    std::string model = "LX105c";
    // The server's copy of the logger's table definitions lacks "Status"
    // until a table-definition update (252) reads them again.
    bool status_table_after_update = false;
    // Program sends are taken slowly (hold_program_sends): a send whose last
    // fragment came reports half its bytes and waits.
    bool hold_sends = false;
    // The security code the logger checks: a clock check or set is refused
    // (outcome 4) unless the device's setting 6 gives this code. None: the
    // logger checks no code.
    std::optional<std::uint32_t> security_code;
    // False: the logger does not answer; a clock check or set fails
    // (outcome 3) once the link has waited kNoAnswerMs on the virtual clock.
    bool answers = true;
    // Bits per second of the logger's link (0: as fast as the server): a
    // manual poll then takes as long as its values need at that rate
    // (handlers_data_collection.cpp).
    std::uint32_t link_baud = 0;
    // Values clients set in the logger's tables (276), by table and element
    // key ("Temp(2)"): kept in the state file and put into the tables when
    // they are made (restore_station_variables).
    struct Variables {
        std::map<std::string, double> values;
        std::map<std::string, std::string> texts;
        // The record from which each value or text holds (none: every
        // record), and the values set before, which the records made before
        // it hold: (first record, value), oldest first, at most kMaxEarlier.
        std::map<std::string, std::uint32_t> since;
        std::map<std::string, std::vector<std::pair<std::uint32_t, double>>> earlier;
    };
    static constexpr std::size_t kMaxEarlier = 16;
    std::map<std::string, Variables> variables;
    std::size_t variable_count() const;
};

// A manual poll that runs over a slow link: it ends when the virtual clock
// reaches `due`, reporting its progress each second on the way.
struct SlowPoll {
    std::uint32_t transaction = 0;
    bool status = false;  // progress notifications asked for
    std::uint64_t started = 0, due = 0, reported = 0;
    std::uint32_t values = 0;  // values the poll brings
};

// A device session's running station transactions.
struct StationSession {
    std::optional<std::uint32_t> comm_resource;          // 356 until 358 or 359
    std::optional<std::uint32_t> connection_management;  // 273 until 275
    // A program send (232 fragments until the last), a receive (235, then a
    // chunk after each 237) and an association (335, then 337 fragments).
    std::optional<std::uint32_t> send_transaction;
    Bytes send_buffer;
    // A send the logger is still taking while sends are held.
    struct HeldSend {
        std::uint32_t transaction = 0;
        Bytes image;
        std::string name;
        bool extended = false;
    };
    std::optional<HeldSend> held_send;
    std::optional<std::uint32_t> receive_transaction;
    std::size_t receive_offset = 0;
    std::uint32_t receive_chunk = 0;
    Bytes receive_image;
    std::optional<std::uint32_t> associate_transaction;
    std::string associate_name;
    Bytes associate_buffer;
    std::optional<SlowPoll> slow_poll;
};

// Reads the "stations" object of a world file; the devices must be loaded
// (throws std::runtime_error).
void load_stations_json(World& w, const void* json_object);

// The loggers' own memory in the state file: {"<logger>": {"clockOffsetNs":
// n, "program": {"name": "...", "hex": "..."}, "compileResult": "...",
// "files": {...} (handlers_logger_files.cpp), "variables": {"<table>":
// {"values": {"<element>": 1.5 | "NAN"}, "texts": {"<element>": "..."},
// "since": {"<element>": first record}, "earlier": {"<element>": [[first
// record, 1.5 | "NAN"], ...]}}}}}.
// Loggers the map no longer holds are left out; unknown members are passed
// over. Applying throws (JsonPathError) on a value it cannot take.
void store_stations_state_json(const World& w, void* json_object);
void apply_stations_state_json(World& w, const void* json_object);

// Puts the values the station keeps into a logger's tables as they are made
// (logger_tables.cpp).
void restore_station_variables(const World& w, std::uint32_t device, std::vector<struct LoggerTable>& tables);

// The logger's files and drives as the state file keeps them, and back
// (handlers_logger_files.cpp): store returns false when the logger's files
// were never made; apply throws on a value it cannot take.
bool store_logger_files_json(const World& w, std::uint32_t device, void* json_object);
void apply_logger_files_json(World& w, std::uint32_t device, const void* json_object);

// The outcome the logger fails a clock check or set with, 0 when it takes
// it: 4 when it checks a security code that the device's setting 6 does not
// give, 3 when it does not answer.
std::uint32_t station_refusal(World& w, std::uint32_t device);

}  // namespace qel::mirex
