// What the station status views need beyond the table and statistics
// handlers: the classic status request (1051) of a logger without a status
// table brings fresh values through the status data broker, as the real
// server does after reading them from the logger: a new statistics record
// follows a successful 1052, with the resettable counters
// ("Watchdog_Timer_Reset Count", "Low_Volt_Stopped") at 0 after a reset.
// Also the hook that scripts a logger table's value (mirex_standin_status.h).
#include "engine.h"
#include "logger_tables.h"
#include "qel/platform/mirex_standin_status.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kClassicSendA = 1051;
const char* const kStationStatusCounters[] = {"Watchdog_Timer_Reset Count", "Low_Volt_Stopped"};

}  // namespace

void register_station_status_handlers(Engine& e) {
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
        t->set_values[element] = value;
        ok = true;
    });
    return ok;
}

}  // namespace qel::mirex
