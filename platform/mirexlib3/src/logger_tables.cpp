#include "logger_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <set>

#include "device_world.h"

namespace qel::mirex {

namespace {

// 2026-01-01 00:00 in ns since 1990-01-01: the scan clock's time 0.
constexpr std::int64_t kScanEpoch = 13149LL * 86400 * 1000000000;
constexpr std::int64_t kSecond = 1000000000;

ColumnDef col(std::string name, std::uint32_t type, std::string units, std::vector<std::int32_t> dims = {},
              std::string process = "Smp") {
    ColumnDef c;
    c.name = std::move(name);
    c.type = type;
    c.units = std::move(units);
    c.dims = std::move(dims);
    c.process = std::move(process);
    return c;
}

LoggerTable table(std::string name, std::int64_t interval_ns, std::vector<ColumnDef> columns) {
    LoggerTable t;
    t.name = std::move(name);
    t.interval_ns = interval_ns;
    t.columns = std::move(columns);
    return t;
}

// The Status fields holding a drive's free space, by drive.
const std::vector<std::pair<std::string, std::string>>& lt_free_space_columns() {
    static const std::vector<std::pair<std::string, std::string>> columns = {{"CRD", "CardBytesFree"},
                                                                             {"P4A", "CardABytesFree"},
                                                                             {"P4B", "CardBBytesFree"},
                                                                             {"CPU", "CPUDriveFree"},
                                                                             {"USR", "USRDriveFree"}};
    return columns;
}

// The models whose table information has no card copies.
bool lt_plain_table_info(std::uint32_t type) { return type == 54 || type == 64 || type == 66; }

// DataTableInfo's size of table entry e (flat index): "Public" 1,000 records
// a second, "Hourly" 8,760 an hour; card copies (second subscript 2): none
// of "Public", 24,000 of "Hourly".
double lt_info_size(const ColumnDef& c, std::uint32_t e) {
    if (c.dims.size() < 2) return e == 0 ? 1000 : 8760;
    const std::uint32_t table = e / 2, copy = e % 2;
    if (copy == 1) return table == 0 ? 0 : 24000;
    return table == 0 ? 1000 : 8760;
}

double lt_info_fill_days(const ColumnDef& c, std::uint32_t e) {
    const std::uint32_t table = c.dims.size() < 2 ? e : e / 2;
    const double interval_s = table == 0 ? 1 : 3600;
    return lt_info_size(c, e) * interval_s / 86400.0;
}

// Ports and flags by model: a settable boolean column of n elements.
// A scalar when n is 0.
ColumnDef lt_switch_column(std::string name, std::int32_t n) {
    ColumnDef c = col(std::move(name), 10, "", n > 0 ? std::vector<std::int32_t>{n} : std::vector<std::int32_t>{});
    c.modifying = 1;
    return c;
}

// The models whose status table reports their control ports.
bool lt_port_status_model(std::uint32_t type) {
    return type == 8 || type == 44 || type == 52 || type == 53 || type == 54 || type == 63 || type == 66 ||
           type == 67;
}

// The flags of "Public": 8 on the models with port status, 20 on types 7 and 43, else 2.
std::int32_t lt_public_flags(std::uint32_t type) {
    if (lt_port_status_model(type)) return 8;
    if (type == 7 || type == 43) return 20;
    return 2;
}

// The "Inlocs" table of the models that keep their input locations, ports
// and flags there (has_inlocs_table).
LoggerTable lt_inlocs_table(std::uint32_t type) {
    std::vector<ColumnDef> cols = {col("BattV", 9, "Volts")};
    if (type == 21 || type == 42) {
        cols.push_back(lt_switch_column("ports", 8));
        cols.push_back(lt_switch_column("FlagsA", 8));
        cols.push_back(lt_switch_column("FlagsB", 8));
    } else if (type == 19 || type == 41) {  // two control ports of their own
        cols.push_back(lt_switch_column("Port1", 0));
        cols.push_back(lt_switch_column("Port2", 0));
        cols.push_back(lt_switch_column("Flags", 8));
    } else {
        cols.push_back(lt_switch_column("Ports", 4));
        cols.push_back(lt_switch_column("Flags", 8));
    }
    return table("Inlocs", kSecond, std::move(cols));
}

// The table of an input-locations area (one that keeps its list as setting
// 14); nothing for other areas. A list that does not read gives no columns.
std::optional<LoggerTable> lt_inlocs_area_table(const CollectArea& area) {
    auto it = area.settings.find(kInputLocationsSetting);
    if (it == area.settings.end()) return std::nullopt;
    Reader r(it->second);
    try {
        return input_locations_table(area.name, read_input_locations(r));
    } catch (const Malformed&) {
        return input_locations_table(area.name, {});
    }
}

std::vector<LoggerTable> tables_for(World& w, const Device& d) {
    std::vector<LoggerTable> out;
    // The NTCIP environmental sensor stations have no tables of their own.
    if (d.type == 57 || d.type == 58) return out;
    if (is_array_based_type(d.type)) {
        for (auto& area : w.device_state(d).areas) {
            if (area.name == "ports_and_flags")
                out.push_back(table("ports_and_flags", kSecond,
                                    {lt_switch_column("ports", 4), lt_switch_column("flags", 8)}));
            if (area.name.rfind("final_storage_", 0) != 0) continue;
            const bool hourly = area.name == "final_storage_2";
            out.push_back(table(
                area.name, (hourly ? 3600 : 60) * kSecond,
                {col("Array_ID", 21, ""), col("Day", 21, "", {}, ""), col("Hour_Minute", 21, "", {}, ""),
                 col("Batt_Volt", 24, "Volts", {}, "Min"), col("Temp_C", 24, "Deg C", {}, "Avg")}));
        }
        for (auto& area : w.device_state(d).areas)
            if (auto inlocs = lt_inlocs_area_table(area)) out.push_back(std::move(*inlocs));
        return out;
    }
    ColumnDef station = col("StationName", 11, "", {16});
    ColumnDef os = col("OSVersion", 11, "", {32});
    ColumnDef compile = col("CompileResults", 11, "", {64});
    // The error counters can be reset by writing them (276).
    ColumnDef progErrors = col("ProgErrors", 6, "");
    progErrors.modifying = 1;
    ColumnDef watchdog = col("WatchdogErrors", 6, "");
    watchdog.modifying = 1;
    LoggerTable status = table("Status", 10 * kSecond,
                               {station, os, compile, progErrors, col("Battery", 9, "Volts"), watchdog});
    if (lt_port_status_model(d.type)) status.columns.push_back(lt_switch_column("PortStatus", 8));
    // The free space of each drive the logger has, in bytes (8-byte reals:
    // a card holds more than a 4-byte integer counts).
    for (const std::string& drive : logger_drives(w, d))
        for (const auto& [drive_name, column] : lt_free_space_columns())
            if (drive == drive_name) status.columns.push_back(col(column, 18, "bytes"));
    status.live = [world = &w, id = d.id](const std::string& column) -> std::optional<double> {
        const Device* dev = world->device_by_id(id);
        if (!dev) return std::nullopt;
        for (const auto& [drive_name, free_column] : lt_free_space_columns())
            if (column == free_column) return double(logger_drive_free(*world, *dev, drive_name));
        return std::nullopt;
    };
    out.push_back(std::move(status));
    // Sizes and fill days of "Public" and "Hourly": per table a CPU and a
    // card copy ((i,1), (i,2)), or one entry (i) on the models without card.
    const std::vector<std::int32_t> info_dims =
        lt_plain_table_info(d.type) ? std::vector<std::int32_t>{2} : std::vector<std::int32_t>{2, 2};
    out.push_back(table("DataTableInfo", 60 * kSecond,
                        {col("DataTableName", 11, "", {2, 16}), col("DataRecordSize", 6, "", info_dims),
                         col("DataFillDays", 9, "", info_dims), col("SkippedRecord", 6, "", {2})}));
    ColumnDef temp = col("Temp", 9, "Deg C", {3});
    temp.alias = "AirTemp";
    ColumnDef setpoint = col("SetPoint", 9, "Deg C");
    setpoint.modifying = 1;
    ColumnDef flag = lt_switch_column("Flag", lt_public_flags(d.type));
    ColumnDef label = col("Label", 11, "", {2, 12});
    label.modifying = 1;
    ColumnDef counter = col("Counter", 6, "");
    counter.modifying = 1;
    out.push_back(
        table("Public", kSecond,
              {col("BattV", 9, "Volts"), col("PTemp_C", 9, "Deg C"), temp, setpoint, counter, flag, label}));
    if (lt_port_status_model(d.type)) {
        // The logger's own network address, settable (the link to it then fails).
        ColumnDef address = col("TrellanAddress", 6, "");
        address.modifying = 1;
        out.back().columns.push_back(address);
    }
    for (auto& area : w.device_state(d).areas) {
        if (area.name == "Public" || area.name == "Status") continue;
        // An input-locations area writes a table of its own, whatever
        // tables it names.
        if (auto inlocs = lt_inlocs_area_table(area)) {
            out.push_back(std::move(*inlocs));
            continue;
        }
        auto it = area.settings.find(1);
        if (it == area.settings.end()) continue;
        Reader r(it->second);
        std::uint32_t count = r.left() >= 4 ? r.u32() : 0;
        for (std::uint32_t i = 0; i < count && r.left() >= 4; ++i) {
            std::string name = r.wstr();
            bool known = false;
            for (auto& t : out) known = known || t.name == name;
            if (!known && name == "Inlocs")
                out.push_back(lt_inlocs_table(d.type));
            else if (!known)
                out.push_back(
                    table(name, 3600 * kSecond,
                          {col("BattV_Min", 9, "Volts", {}, "Min"), col("Temp_Avg", 9, "Deg C", {3}, "Avg"),
                           col("Rain_mm_Tot", 9, "mm", {}, "Tot")}));
        }
    }
    return out;
}

std::uint64_t lt_step_ms(const LoggerTable& t) {
    return std::uint64_t(std::max<std::int64_t>(t.interval_ns / 1000000, 1));
}

std::int64_t lt_floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The logger's time at which the record of interval `index` falls due.
std::int64_t lt_index_stamp(const LoggerTable& t, std::int64_t index) { return kScanEpoch + index * t.interval_ns; }

// The virtual-clock moment at which the logger's clock reaches the table's
// next interval.
void lt_set_due(LoggerTable& t, std::int64_t offset_ns) {
    const std::int64_t server_ns = lt_index_stamp(t, t.next_index) - offset_ns;
    if (server_ns <= kScanEpoch) {
        t.next_due_ms = 0;
        return;
    }
    t.next_due_ms = std::uint64_t((server_ns - kScanEpoch + 999999) / 1000000);
}

// Drops the records the table no longer keeps and the client settings
// that only they held.
void lt_keep_size(LoggerTable& t) {
    if (t.records.size() <= t.size) return;
    while (t.records.size() > t.size) t.records.pop_front();
    const std::uint32_t oldest = t.records.front().recno;
    for (auto& [key, v] : t.set_values) v.forget_before(oldest);
    for (auto& [key, v] : t.set_texts) v.forget_before(oldest);
}

// The values of the live columns at this moment.
std::shared_ptr<const std::map<std::string, double>> lt_live_now(const LoggerTable& t) {
    if (!t.live) return nullptr;
    auto values = std::make_shared<std::map<std::string, double>>();
    for (const ColumnDef& c : t.columns)
        if (auto v = t.live(c.name)) (*values)[c.name] = *v;
    return values;
}

// Adds the records due by the clock. The table runs on the logger's clock
// (offset_ns ahead of the server's): a record falls due when that clock
// reaches a whole interval and carries that time. Its number is the count
// of the table's intervals since the scan clock's time 0 at the server's
// moment it fell due, so a restarted server numbers the records of its
// loggers on from where it left off; a record the status poll took on
// demand may have run ahead, and later ones follow it. A clock set back
// makes the next record at its next whole interval.
void fill(LoggerTable& t, std::uint64_t now_ms, std::int64_t offset_ns) {
    const std::int64_t logger_now = logger_stamp(scan_stamp(now_ms), offset_ns);
    const std::int64_t now_index = lt_floor_div(logger_now - kScanEpoch, t.interval_ns);
    if (t.next_index > now_index + 1) t.next_index = now_index + 1;
    if (t.next_index <= now_index) {
        std::int64_t due = now_index - t.next_index + 1;
        if (due > std::int64_t(kMaxScanCatchUp)) {  // skip over what no one can have seen
            t.next_index += due - std::int64_t(kMaxScanCatchUp);
            due = kMaxScanCatchUp;
        }
        const std::uint64_t step = lt_step_ms(t);
        const auto live = lt_live_now(t);
        for (std::int64_t i = 0; i < due; ++i) {
            const std::int64_t stamp = lt_index_stamp(t, t.next_index);
            const std::uint64_t server_ms = scan_clock_ms_at(logger_stamp(stamp, -offset_ns));
            const std::uint32_t recno = std::max(std::uint32_t(server_ms / step), t.next_recno);
            t.records.push_back({recno, stamp, live});
            t.next_recno = recno + 1;
            ++t.next_index;
        }
        lt_keep_size(t);
    }
    lt_set_due(t, offset_ns);
}

// The lowest "next record" (setting 13) that a collect area writing the
// table has stored, if any.
std::optional<std::uint32_t> lt_stored_next(World& w, const Device& d, const std::string& table) {
    constexpr std::uint32_t kNextRecord = 13;
    std::optional<std::uint32_t> lowest;
    for (const CollectArea& area : w.device_state(d).areas) {
        if (!same_name(area.name, table)) continue;
        auto it = area.settings.find(kNextRecord);
        if (it == area.settings.end() || it->second.size() != 4) continue;
        const std::uint32_t next = load_be32(it->second.data());
        if (next > 0 && (!lowest || next < *lowest)) lowest = next;
    }
    return lowest;
}

}  // namespace

const ColumnDef* LoggerTable::column(const std::string& n) const {
    for (auto& c : columns)
        if (c.name == n) return &c;
    return nullptr;
}

std::uint32_t LoggerTable::elements(const ColumnDef& c) const {
    if (c.type == 11) return c.dims.size() >= 2 ? std::uint32_t(c.dims[0]) : 1;
    std::uint32_t n = 1;
    for (auto d : c.dims) n *= std::uint32_t(d);
    return n;
}

std::int64_t logger_clock_offset(const World& w, std::uint32_t device) {
    auto it = w.stations.find(device);
    return it == w.stations.end() ? 0 : it->second.clock_offset_ns;
}

void start_table_at(LoggerTable& t, std::uint64_t clock_ms, std::int64_t offset_ns) {
    const std::int64_t logger_then = logger_stamp(scan_stamp(clock_ms), offset_ns);
    t.next_index = -lt_floor_div(-(logger_then - kScanEpoch), t.interval_ns);  // rounded up
    lt_set_due(t, offset_ns);
}

std::int64_t scan_stamp(std::uint64_t clock_ms) { return kScanEpoch + std::int64_t(clock_ms) * 1000000; }

std::int64_t logger_stamp(std::int64_t server_ns, std::int64_t offset_ns) {
    std::int64_t out = 0;
    if (__builtin_add_overflow(server_ns, offset_ns, &out))
        return offset_ns < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return out;
}

std::int64_t logger_clock_stamp(const World& w, std::uint32_t device, std::uint64_t clock_ms) {
    return logger_stamp(scan_stamp(clock_ms), logger_clock_offset(w, device));
}

std::uint64_t scan_clock_ms_at(std::int64_t stamp_ns) {
    return stamp_ns <= kScanEpoch ? 0 : std::uint64_t((stamp_ns - kScanEpoch) / 1000000);
}

std::vector<LoggerTable>* logger_tables(World& w, const Device& d) {
    if (!is_logger_type(d.type)) return nullptr;
    if (!w.logger_tables) w.logger_tables = std::make_shared<LoggerTables>();
    auto it = w.logger_tables->by_device.find(d.id);
    if (it == w.logger_tables->by_device.end()) {
        it = w.logger_tables->by_device.emplace(d.id, tables_for(w, d)).first;
        // A logger that has been running: its last few records are there,
        // and those a collect area has not collected yet (the server was
        // down while the logger went on logging), as many as the table keeps.
        const std::int64_t offset = logger_clock_offset(w, d.id);
        for (auto& t : it->second) {
            const std::uint64_t step = lt_step_ms(t);
            const std::uint64_t newest = w.clock.now_ms / step;
            std::uint64_t back = std::min<std::uint64_t>(newest, 4);
            if (auto next = lt_stored_next(w, d, t.name); next && *next <= newest) {
                const std::uint64_t kept = std::min<std::uint64_t>(t.size, kMaxScanCatchUp);
                back = std::max(back, std::min<std::uint64_t>(newest - *next, kept - 1));
            }
            start_table_at(t, (newest - back) * step, offset);
            t.next_recno = std::uint32_t(newest - back);
            fill(t, w.clock.now_ms, offset);
        }
        restore_station_variables(w, d.id, it->second);  // the values clients set, kept over restarts
        auto station = w.stations.find(d.id);
        if (station != w.stations.end() && station->second.status_table_after_update)
            hold_status_table(w, d);
    }
    return &it->second;
}

LoggerTable* find_logger_table(World& w, const Device& d, const std::string& name) {
    auto* tables = logger_tables(w, d);
    if (!tables) return nullptr;
    for (auto& t : *tables)
        if (t.name == name) return &t;
    return nullptr;
}

bool add_status_clone_table(World& w, const Device& d, const std::string& clone,
                            const std::vector<std::string>& columns) {
    auto* tables = logger_tables(w, d);
    if (!tables) return false;
    const LoggerTable* status = nullptr;
    for (auto& t : *tables)
        if (t.name == "Status") status = &t;
    if (!status) return false;
    LoggerTable copy = *status;
    copy.name = clone;
    if (!columns.empty()) {
        std::vector<ColumnDef> kept;
        for (auto& c : status->columns)
            if (std::find(columns.begin(), columns.end(), c.name) != columns.end()) kept.push_back(c);
        copy.columns = std::move(kept);
    }
    for (auto it = tables->begin(); it != tables->end(); ++it)
        if (it->name == clone) {
            *it = std::move(copy);
            return true;
        }
    tables->push_back(std::move(copy));
    return true;
}

std::vector<std::string> logger_table_names(World& w, const Device& d) {
    std::vector<std::string> out;
    if (auto* tables = logger_tables(w, d))
        for (auto& t : *tables) out.push_back(t.name);
    return out;
}

bool scan_logger_tables(World& w, std::uint64_t now_ms) {
    if (!w.logger_tables) return false;
    bool added = false;
    for (auto& [id, tables] : w.logger_tables->by_device) {
        const std::int64_t offset = logger_clock_offset(w, id);
        for (auto& t : tables) {
            const std::size_t before = t.next_recno;
            fill(t, now_ms, offset);
            added = added || t.next_recno != before;
        }
    }
    return added;
}

std::string element_key(const ColumnDef& c, std::uint32_t element) {
    if (c.dims.empty() || (c.type == 11 && c.dims.size() < 2)) return c.name;
    std::vector<std::int32_t> dims = c.dims;
    if (c.type == 11) dims.pop_back();
    std::vector<std::uint32_t> subs(dims.size());
    for (std::size_t i = dims.size(); i-- > 0;) {
        subs[i] = element % std::uint32_t(dims[i]) + 1;
        element /= std::uint32_t(dims[i]);
    }
    std::string key = c.name + "(";
    for (std::size_t i = 0; i < subs.size(); ++i) key += (i ? "," : "") + std::to_string(subs[i]);
    return key + ")";
}

ValueKind value_kind(const LoggerTable& t, const ColumnDef& c) {
    const std::string& n = c.name;
    if (n == "BattV" || n == "Battery" || n == "BattV_Min" || n == "Batt_Volt") return ValueKind::Battery;
    if (n == "PTemp_C") return ValueKind::PanelTemp;
    if (n == "Temp" || n == "Temp_Avg" || n == "Temp_C") return ValueKind::Temp;
    if (n == "SetPoint") return ValueKind::SetPoint;
    if (n == "Counter") return ValueKind::Counter;
    if (n == "Flag" || n == "PortStatus" || n == "ports" || n == "flags" || n == "Ports" || n == "Flags" ||
        n == "FlagsA" || n == "FlagsB")
        return ValueKind::Switch;
    if (n == "TrellanAddress") return ValueKind::Address;
    if (n == "Rain_mm_Tot") return ValueKind::Rain;
    if (n == "Array_ID") return ValueKind::ArrayId;
    if (n == "Day") return ValueKind::Day;
    if (n == "Hour_Minute") return ValueKind::HourMinute;
    if (n == "DataRecordSize") return ValueKind::InfoSize;
    if (n == "DataFillDays") return ValueKind::InfoFillDays;
    if (t.source == "input locations") return ValueKind::InputLocation;
    return ValueKind::Zero;  // ProgErrors, WatchdogErrors, SkippedRecord
}

namespace {

// The calendar fields of a logger time (ns since 1990-01-01).
std::tm lt_calendar(std::int64_t stamp) {
    constexpr std::int64_t kUnixTo1990Seconds = 631152000;
    const std::time_t seconds = std::time_t(lt_floor_div(stamp, kSecond) + kUnixTo1990Seconds);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    return parts;
}

}  // namespace

double computed_value(ValueKind k, const LoggerTable& t, const ColumnDef& c, std::uint32_t e, const TableRecord& rec) {
    const std::uint32_t recno = rec.recno;
    const double r = recno;
    switch (k) {
        case ValueKind::Battery:
            return 12.6 + 0.2 * std::sin(r / 60.0);
        case ValueKind::PanelTemp:
            return 21.0 + 3.0 * std::sin(r / 600.0);
        case ValueKind::Temp:
            return 18.0 + e + 2.0 * std::sin((r + 7.0 * e) / 300.0);
        case ValueKind::SetPoint:
            return 20.0;
        case ValueKind::Counter:
            return r;
        case ValueKind::Switch:
            return double((recno / (10u * (e + 1))) % 2);
        case ValueKind::Address:
            return 1000;
        case ValueKind::Rain:
            return double((recno * 7u) % 5) * 0.2;
        case ValueKind::ArrayId:
            return t.name == "final_storage_2" ? 160 : 101;
        // The array loggers' time fields: day of year and hhmm of the
        // record's own time.
        case ValueKind::Day:
            return lt_calendar(rec.stamp).tm_yday + 1;
        case ValueKind::HourMinute: {
            const std::tm parts = lt_calendar(rec.stamp);
            return parts.tm_hour * 100 + parts.tm_min;
        }
        case ValueKind::InfoSize:
            return lt_info_size(c, e);
        case ValueKind::InfoFillDays:
            return lt_info_fill_days(c, e);
        case ValueKind::InputLocation: {  // a measurement per input location, by its label
            std::uint32_t h = 0;
            for (unsigned char ch : c.name) h = h * 31 + ch;
            return 10.0 + double(h % 20) + std::sin((r + double(h % 97)) / 30.0);
        }
        case ValueKind::Zero:
            break;
    }
    return 0;
}

double element_value(const LoggerTable& t, const ColumnDef& c, std::uint32_t e, const TableRecord& r) {
    if (!t.set_values.empty()) {
        auto set = t.set_values.find(element_key(c, e));
        if (set != t.set_values.end())
            if (const double* v = set->second.at(r.recno)) return *v;
    }
    if (r.live) {
        auto v = r.live->find(c.name);
        if (v != r.live->end()) return v->second;
    } else if (t.live) {  // a record made before live values were kept
        if (auto v = t.live(c.name)) return *v;
    }
    return computed_value(value_kind(t, c), t, c, e, r);
}

double current_element_value(const LoggerTable& t, const ColumnDef& c, std::uint32_t e) {
    auto set = t.set_values.find(element_key(c, e));
    if (set != t.set_values.end()) return set->second.current();
    if (!t.records.empty()) return element_value(t, c, e, t.records.back());
    return element_value(t, c, e, TableRecord{t.next_recno, lt_index_stamp(t, t.next_index)});
}

std::uint32_t set_value_first_record(const LoggerTable& t) {
    return t.records.empty() ? t.next_recno : t.records.back().recno;
}

std::string element_text(const LoggerTable& t, const ColumnDef& c, std::uint32_t e, const std::string& device,
                         const TableRecord* r) {
    auto set = t.set_texts.empty() ? t.set_texts.end() : t.set_texts.find(element_key(c, e));
    if (set != t.set_texts.end()) {
        if (!r) return set->second.current();
        if (const std::string* text = set->second.at(r->recno)) return *text;
    }
    if (c.name == "StationName") return device;
    if (c.name == "OSVersion") return "QL1000.Std.07.02";
    if (c.name == "CompileResults") return "Compiled in PipelineMode.";
    if (c.name == "DataTableName") return e == 0 ? "Public" : "Hourly";
    if (c.name == "Label") return e == 0 ? "North" : "South";
    return {};
}

std::vector<InputLocation> read_input_locations(Reader& r) {
    constexpr std::size_t kMaxLocations = 4096;
    const std::uint32_t count = r.u32();
    if (count > kMaxLocations || count > r.left() / 6) throw Malformed("location count beyond the body");
    std::vector<InputLocation> out;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint16_t number = r.u16();
        out.push_back({number, r.wstr()});
    }
    return out;
}

LoggerTable input_locations_table(const std::string& area, const std::vector<InputLocation>& list) {
    LoggerTable t = table(area, kSecond, {});
    t.source = "input locations";
    std::set<std::string> seen;
    for (const InputLocation& l : list) {
        if (l.label.empty() || !seen.insert(l.label).second) continue;
        ColumnDef c = col(l.label, 9, "");
        c.modifying = 1;
        t.columns.push_back(std::move(c));
    }
    return t;
}

void write_value(Writer& w, std::uint32_t type, double v) {
    switch (type) {
        case 1:
        case 4:
            w.u8(std::uint8_t(v));
            break;
        case 2:
        case 21:
        case 5:
        case 7:
        case 19:
            w.u16(std::uint16_t(std::int32_t(v)));
            break;
        case 3:
        case 22:
        case 6:
        case 12:
        case 20:
            w.u32(std::uint32_t(std::int64_t(v)));
            break;
        case 10:
        case 17:
        case 30:
        case 31:
            w.boolean(v != 0);
            break;
        case 18:
        case 25: {
            std::uint64_t bits;
            std::memcpy(&bits, &v, 8);
            w.i64(std::int64_t(bits));
            break;
        }
        case 14:
        case 23:
        case 28:
        case 29:
        case 32:
        case 33:
            w.i64(std::int64_t(v));
            break;
        case 8:
        case 9:
        case 24:
        case 26:
        case 27: {
            float f = float(v);
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            w.u32(bits);
            break;
        }
        default:
            break;
    }
}

double read_value(Reader& r, std::uint32_t type) {
    switch (type) {
        case 1:
        case 4:
            return r.u8();
        case 2:
        case 21:
            return r.u16();
        case 5:
        case 7:
        case 19:
            return std::int16_t(r.u16());
        case 3:
        case 22:
            return r.u32();
        case 6:
        case 12:
        case 20:
            return std::int32_t(r.u32());
        case 10:
        case 17:
        case 30:
        case 31:
            return r.boolean() ? 1 : 0;
        case 18:
        case 25: {
            std::uint64_t bits = std::uint64_t(r.i64());
            double d;
            std::memcpy(&d, &bits, 8);
            return d;
        }
        case 14:
        case 23:
        case 28:
        case 29:
        case 32:
        case 33:
            return double(r.i64());
        case 8:
        case 9:
        case 24:
        case 26:
        case 27: {
            std::uint32_t bits = r.u32();
            float f;
            std::memcpy(&f, &bits, 4);
            return f;
        }
        default:
            return 0;
    }
}

namespace {

// The types a variable's value keeps its own form for; 9 (an Ieee4) stands
// for every other type.
std::uint32_t lt_variable_type(std::uint32_t type) {
    switch (type) {
        case 1:
        case 2:
        case 21:
        case 3:
        case 22:
        case 5:
        case 19:
        case 6:
        case 20:
        case 10:
        case 17:
        case 30:
        case 31:
            return type;
        default:
            return 9;
    }
}

}  // namespace

double read_variable_value(Reader& r, std::uint32_t type) { return read_value(r, lt_variable_type(type)); }

}  // namespace qel::mirex
