// The stand-in's logger tables: what each logger's data broker holds. A
// table-based logger has "Status", "DataTableInfo", "Public" and the tables
// its collect areas write; an array-based logger has its final-storage
// areas as tables. The scan clock (the virtual clock the tests move) adds a
// record to each table every interval, numbered by the intervals since the
// scan clock's time 0 (so the numbers go on across a restart). The tables
// run on the logger's own clock: a record falls due when that clock reaches
// a whole interval and is stamped with that time. Values are computed from
// the record (its number, or its time for the array loggers' time fields),
// so they are plausible and repeatable; variables set by clients (276) and
// the values that follow the logger's state (free space) are those of the
// moment the record was made. "DataTableInfo" holds
// per table a CPU and a card copy ((i,1), (i,2); one entry (i) on types 54,
// 64 and 66); "Status" holds the free space of the logger's drives.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "world.h"

namespace qel::mirex {

class Engine;
struct Context;

// The device of a device or data-broker session; throws Malformed for other
// sessions or when the device is gone.
const Device* session_device(Context& c);

struct ColumnDef {
    std::string name;
    std::uint32_t type = 9;  // server data-type code
    std::string units;
    std::string process = "Smp";
    std::vector<std::int32_t> dims;  // empty: a scalar; strings: text count (two dims) and length
    std::string alias;               // an alias of the first element, when set
    std::uint32_t modifying = 0;     // 276 allowed when not 0
};

struct TableRecord {
    std::uint32_t recno;
    std::int64_t stamp;  // ns since 1990-01-01 by the logger's clock
    // The values of the table's live columns when the record was made.
    std::shared_ptr<const std::map<std::string, double>> live = nullptr;
};

// A value clients set (276) with the records it holds for: each setting
// holds from a record on (set_value_first_record), so earlier records keep
// what was measured when they were made.
template <class T>
struct SetValue {
    std::vector<std::pair<std::uint32_t, T>> since;  // (first record, value), oldest first

    // The value holds from record `from` on (a later setting of the same
    // record replaces it).
    void set(std::uint32_t from, T value) {
        while (!since.empty() && since.back().first >= from) since.pop_back();
        since.emplace_back(from, std::move(value));
    }
    // The value record `recno` holds; null when it was made before any setting.
    const T* at(std::uint32_t recno) const {
        for (auto it = since.rbegin(); it != since.rend(); ++it)
            if (it->first <= recno) return &it->second;
        return nullptr;
    }
    const T& current() const { return since.back().second; }
    std::uint32_t current_since() const { return since.back().first; }
    // Forgets the settings no record from `oldest` on holds.
    void forget_before(std::uint32_t oldest) {
        std::size_t keep = 0;
        while (keep + 1 < since.size() && since[keep + 1].first <= oldest) ++keep;
        if (keep) since.erase(since.begin(), since.begin() + std::ptrdiff_t(keep));
    }
};

struct LoggerTable {
    std::string name;
    std::int64_t interval_ns = 1000000000;
    std::uint32_t size = 1000;  // records kept
    std::vector<ColumnDef> columns;
    std::deque<TableRecord> records;
    std::uint32_t next_recno = 0;
    // The next record falls due when the logger's clock reaches interval
    // `next_index` (counted from the scan clock's time 0), which is the
    // virtual-clock moment `next_due_ms` by the logger's clock offset.
    std::int64_t next_index = 0;
    std::uint64_t next_due_ms = 0;
    // Values set by clients: element key ("Temp(2)") -> value, and texts.
    std::map<std::string, SetValue<double>> set_values;
    std::map<std::string, SetValue<std::string>> set_texts;
    // Values that follow the logger's state rather than the record number
    // (the free space of its drives), by column name; nothing for others.
    // A record keeps those of the moment it was made.
    std::function<std::optional<double>(const std::string& column)> live;
    // A clone's source table: values set on the source show in the clone too.
    std::string source;

    const ColumnDef* column(const std::string& name) const;
    std::uint32_t elements(const ColumnDef& c) const;  // numbers: product of dims; texts: text count
};

// One table of the status data broker: its latest record.
struct StatusTable {
    std::vector<double> values;  // in field order (times as ns since 1990)
    std::uint32_t recno = 0;
    std::int64_t stamp = 0;
};

struct LoggerTables {
    std::map<std::uint32_t, std::vector<LoggerTable>> by_device;  // object id -> tables
    std::map<std::string, StatusTable> status;                    // by table name
    // "Status" tables of loggers whose definitions lack it until a
    // table-definition update (handlers_station_status.cpp).
    std::map<std::uint32_t, LoggerTable> held_status;
};

// The drives of a logger's file system and a drive's free space
// (handlers_logger_files.cpp).
std::vector<std::string> logger_drives(World& w, const Device& d);
std::uint64_t logger_drive_free(World& w, const Device& d, const std::string& drive);

// Server time of a virtual-clock moment.
std::int64_t scan_stamp(std::uint64_t clock_ms);
// A logger's time: the server's time plus the offset the logger's clock
// was set to (held at the ends of the range).
std::int64_t logger_stamp(std::int64_t server_ns, std::int64_t offset_ns);
// The time a logger's clock shows at a virtual-clock moment: what its
// records and values are stamped with.
std::int64_t logger_clock_stamp(const World& w, std::uint32_t device, std::uint64_t clock_ms);
// The virtual-clock moment of a server time (0 for times before its start).
std::uint64_t scan_clock_ms_at(std::int64_t stamp_ns);
// The table's next record is the first that falls due on the logger's
// clock (offset_ns ahead of the server's) at or after the virtual-clock
// moment `clock_ms`.
void start_table_at(LoggerTable& t, std::uint64_t clock_ms, std::int64_t offset_ns);
// A logger's clock offset (what Set Clock gave it).
std::int64_t logger_clock_offset(const World& w, std::uint32_t device);
// The tables of a logger (made on first use, filled up to the clock); null
// for a device that is no logger.
std::vector<LoggerTable>* logger_tables(World& w, const Device& d);
LoggerTable* find_logger_table(World& w, const Device& d, const std::string& table);
// The names of a logger's tables in broker order.
std::vector<std::string> logger_table_names(World& w, const Device& d);
// Records one move of the clock adds to a table at most; the older ones of
// a longer move are skipped.
constexpr std::uint64_t kMaxScanCatchUp = 2000;
// Adds the records that are due by the clock; true when one was added.
bool scan_logger_tables(World& w, std::uint64_t now_ms);

// What a column's computed values follow, from its name (and its table).
enum class ValueKind : std::uint8_t {
    Battery,
    PanelTemp,
    Temp,
    SetPoint,
    Counter,
    Switch,
    Address,
    Rain,
    ArrayId,
    Day,
    HourMinute,
    InfoSize,
    InfoFillDays,
    InputLocation,
    Zero
};
ValueKind value_kind(const LoggerTable& t, const ColumnDef& c);
// The computed value of an element of a record (what element_value gives
// when no client set the element and the table has no live values).
double computed_value(ValueKind k, const LoggerTable& t, const ColumnDef& c, std::uint32_t element,
                      const TableRecord& r);
// One value of an element (0-based flat index) of a record.
double element_value(const LoggerTable& t, const ColumnDef& c, std::uint32_t element, const TableRecord& r);
// The element's value now: the one a client set last, else that of the
// newest record.
double current_element_value(const LoggerTable& t, const ColumnDef& c, std::uint32_t element);
// The first record a value a client sets now (276) holds for. The columns
// a client may set live in tables of the logger's present values (Public,
// Status, input locations, ports and flags), whose newest record is what
// the logger holds now: a client that sets a value and reads the table
// back sees it there at once. The records made before it keep what was
// measured when they were made.
std::uint32_t set_value_first_record(const LoggerTable& t);
// A text of a record (the newest when none is given).
std::string element_text(const LoggerTable& t, const ColumnDef& c, std::uint32_t element, const std::string& device,
                         const TableRecord* r = nullptr);
// Writes one value by data type.
void write_value(Writer& w, std::uint32_t type, double v);
// Reads one value by data type (the same widths as write_value; codes that
// carry nothing read nothing and give 0).
double read_value(Reader& r, std::uint32_t type);
// A variable's value in a set (276): whole-number and Boolean types as
// read_value reads them, every other type as an Ieee4.
double read_variable_value(Reader& r, std::uint32_t type);
// The element key "Temp" or "Temp(2,3)" of a flat element index.
std::string element_key(const ColumnDef& c, std::uint32_t element);

// An input location of an input-locations area: the list of message 326
// and of the area's setting 14.
struct InputLocation {
    std::uint16_t number;
    std::string label;
};
constexpr std::uint32_t kInputLocationsSetting = 14;
// The list: count, then number and label each (throws Malformed).
std::vector<InputLocation> read_input_locations(Reader& r);
// The table of an input-locations area: a column per location, named by its label.
LoggerTable input_locations_table(const std::string& area, const std::vector<InputLocation>& list);

// Advises running on data-broker sessions (kept with the session).
struct BrokerAdvise {
    std::string table;
    // Columns in the order the acknowledgement names them: column index and
    // the flat element indexes (for a text column: its texts, all in one block).
    std::vector<std::pair<std::size_t, std::vector<std::uint32_t>>> columns;
    std::uint32_t max_recs = 25;
    std::uint32_t next_recno = 0;
    bool waiting = false;    // a batch went out: the next one after a continue
    bool formatted = false;  // 433: records as text lines
    bool monitor = false;    // 1016 on a device session: 1018 per record, no continue
};

// Most advises one data-broker session keeps running.
constexpr std::size_t kMaxAdvisesPerSession = 1024;

struct BrokerSession {
    std::optional<std::uint32_t> enumerate_transaction;  // 400 running: later changes go out as 401
    bool status = false;                                 // the status data broker
    std::map<std::uint32_t, BrokerAdvise> advises;       // by transaction
    std::optional<std::uint32_t> tables_transaction;     // the table list (400), for later changes
};

// A table of the logger made from its "Status" table for a clone of the
// collect area "Status": the named columns (all when none are named) with
// the values of the original. False when the logger has no such table.
bool add_status_clone_table(World& w, const Device& d, const std::string& clone,
                            const std::vector<std::string>& columns);
// A logger whose definitions lack "Status" until a table-definition update:
// hold_status_table takes the table out (into held_status), release brings
// it back in first place; each false when there was nothing to move
// (handlers_station_status.cpp).
bool hold_status_table(World& w, const Device& d);
bool release_status_table(World& w, const Device& d);
// 401 (transaction, 1, 1, table, change: 1 added, 2 deleted, 3 changed) on
// every data-broker session of the device that enumerates its tables
// (handlers_data_collection.cpp).
void notify_table_change(Engine& e, std::uint32_t device, const std::string& table, std::uint32_t change);

// Puts `around` in place of the handler of a message type; `around` calls
// the handler it replaces (handlers_monitor_clones.cpp).
std::function<void(Context&)> wrap_monitor_handler(
    Engine& e, std::uint32_t type,
    std::function<void(Context&, const std::function<void(Context&)>&)> around);

// Sends the batches that are due on every broker session (after a scan or a continue).
void deliver_advises(Engine& e);

}  // namespace qel::mirex
