// What the station status views need beyond the table and statistics
// handlers: the classic status request (1051) of a logger without a status
// table brings fresh values through the status data broker, as the real
// server does after reading them from the logger: a new statistics record
// follows a successful 1052, with the resettable counters
// ("Watchdog_Timer_Reset Count", "Low_Volt_Stopped") at 0 after a reset.
// A logger may lack "Status" in the server's copy of its table definitions
// (world key "statusTableAfterUpdate" of "stations", or the hook
// hold_status_table_until_update): a successful table-definition update
// (252) brings it in, announced by 401 (change 1, added) on the data-broker
// sessions of the logger before the answer (253) leaves.
// "Status" and "DataTableInfo" are the logger's on-demand tables: a
// successful poll of their collect area (332) makes a new record of the
// current values, which the data advises on them then deliver.
// Also the hook that scripts a logger table's value (mirex_standin_status.h).
#include <algorithm>

#include "engine.h"
#include "logger_tables.h"
#include "qel/platform/mirex_standin_status.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kClassicSendA = 1051;
constexpr std::uint32_t kStationStatusGetTableDefs = 252;
constexpr std::uint32_t kStationStatusPoll = 332;
const char* const kStationStatusOnDemandTables[] = {"Status", "DataTableInfo"};
constexpr std::uint32_t kStationStatusTableAdded = 1, kStationStatusTableDeleted = 2;
const char* const kStationStatusCounters[] = {"Watchdog_Timer_Reset Count", "Low_Volt_Stopped"};

}  // namespace

bool hold_status_table(World& w, const Device& d) {
    if (!w.logger_tables) return false;
    auto tables = w.logger_tables->by_device.find(d.id);
    if (tables == w.logger_tables->by_device.end()) return false;
    auto& list = tables->second;
    auto status = std::find_if(list.begin(), list.end(), [](const LoggerTable& t) { return t.name == "Status"; });
    if (status == list.end()) return false;
    w.logger_tables->held_status[d.id] = std::move(*status);
    list.erase(status);
    return true;
}

bool release_status_table(World& w, const Device& d) {
    if (!w.logger_tables) return false;
    auto held = w.logger_tables->held_status.find(d.id);
    auto tables = w.logger_tables->by_device.find(d.id);
    if (held == w.logger_tables->held_status.end() || tables == w.logger_tables->by_device.end()) return false;
    LoggerTable status = std::move(held->second);
    w.logger_tables->held_status.erase(held);
    // The logger has gone on recording meanwhile: the next scan catches up.
    tables->second.insert(tables->second.begin(), std::move(status));
    auto station = w.stations.find(d.id);
    if (station != w.stations.end()) station->second.status_table_after_update = false;
    return true;
}

void register_station_status_handlers(Engine& e) {
    if (const HandlerEntry* defs = e.find_handler(kStationStatusGetTableDefs)) {
        HandlerEntry wrapped = *defs;
        wrapped.handler = [inner = defs->handler](Context& c) {
            const bool fails = c.forced_outcome && *c.forced_outcome != 1;
            inner(c);
            if (fails || !c.session || !c.session->device) return;
            World& w = c.engine.world();
            const Device* d = w.device_by_id(c.session->device->device);
            if (!d || !logger_tables(w, *d)) return;
            if (release_status_table(w, *d)) notify_table_change(c.engine, d->id, "Status", kStationStatusTableAdded);
        };
        e.add_handler(kStationStatusGetTableDefs, wrapped);
    }
    if (const HandlerEntry* poll = e.find_handler(kStationStatusPoll)) {
        HandlerEntry wrapped = *poll;
        wrapped.handler = [inner = poll->handler](Context& c) {
            Reader r = c.body;
            r.u32();
            const std::string area = r.wstr();
            const bool fails = c.forced_outcome && *c.forced_outcome != 1;
            inner(c);
            if (fails || !c.session || !c.session->device) return;
            World& w = c.engine.world();
            const Device* d = w.device_by_id(c.session->device->device);
            if (!d) return;
            const auto& areas = w.device_state(*d).areas;
            if (std::none_of(areas.begin(), areas.end(), [&](const auto& a) { return same_name(a.name, area); }))
                return;  // answered 2: no such collect area
            for (const char* name : kStationStatusOnDemandTables) {
                if (!same_name(area, name)) continue;
                LoggerTable* t = find_logger_table(w, *d, name);
                if (!t) return;
                t->records.push_back({t->next_recno++, logger_clock_stamp(w, d->id, w.clock.now_ms)});
                while (t->records.size() > t->size) t->records.pop_front();
                deliver_advises(c.engine);
            }
        };
        e.add_handler(kStationStatusPoll, wrapped);
    }
    const HandlerEntry* classic = e.find_handler(kClassicSendA);
    if (!classic) return;
    HandlerEntry wrapped = *classic;
    wrapped.handler = [inner = classic->handler](Context& c) {
        Reader r = c.body;
        r.u32();
        const bool reset = r.boolean();
        const bool fails = c.forced_outcome && *c.forced_outcome != 1;
        inner(c);
        if (fails || !c.session) return;
        const Device* d = session_device(c);
        if (!d) return;
        const std::string name = d->name;
        for (const char* counter : kStationStatusCounters) {
            double value = 0;
            if (!reset && !statistic_value(c.engine, name, counter, value)) continue;
            set_statistic(c.engine, name, counter, value);
        }
    };
    e.add_handler(kClassicSendA, wrapped);
}

bool set_table_value(StandInServer& server, const std::string& device, const std::string& table,
                     const std::string& element, double value) {
    bool ok = false;
    server.engine().call([&] {
        World& w = server.engine().world();
        const Device* d = w.find_device(device);
        LoggerTable* t = d ? find_logger_table(w, *d, table) : nullptr;
        if (!t) return;
        const std::string column = element.substr(0, element.find('('));
        if (!t->column(column)) return;
        t->set_values[element].set(0, value);  // in every record
        ok = true;
    });
    return ok;
}

bool hold_status_table_until_update(StandInServer& server, const std::string& device) {
    bool ok = false;
    server.engine().call([&] {
        Engine& e = server.engine();
        World& w = e.world();
        const Device* d = w.find_device(device);
        if (!d || !logger_tables(w, *d)) return;
        w.stations[d->id].status_table_after_update = true;
        ok = true;
        if (hold_status_table(w, *d)) notify_table_change(e, d->id, "Status", kStationStatusTableDeleted);
    });
    return ok;
}

}  // namespace qel::mirex
