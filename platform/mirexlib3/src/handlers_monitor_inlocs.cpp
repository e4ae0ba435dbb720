// Input-location areas as tables of the data broker, for the Monitor tab of
// mixed-array loggers: an area made by 326 keeps its input-location list
// as setting 14 ("inLocIds", so that 324 can change it; stored with the
// area by the collect-area handler, before 327) and becomes a table
// of the logger's data broker named after the area with one column per
// location (named by its label), announced by 401 (change 1); a new list
// set by 324 changes the table's columns (announced as added again, so that
// clients read the new definition); deleting the area
// (330) removes the table (401 change 2). The table takes a record every
// second like the logger's other tables.
//
// The environmental sensor stations (types 57 and 58) refuse the area (327
// outcome 2).
//
// Wraps the handlers of 326, 324 and 330; registered after the collect-area,
// device-settings and clone handlers.
#include <algorithm>
#include <cmath>
#include <set>

#include "engine.h"
#include "logger_tables.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kMonInLocsCreate = 326, kMonInLocsSettingsSet = 324, kMonInLocsDelete = 330;
constexpr std::uint32_t kMonInLocsAdded = 1, kMonInLocsDeleted = 2;
// The outcome of 327 for a station that cannot keep an input-locations area.
constexpr std::uint32_t kMonInLocsRefused = 2;
constexpr std::uint32_t kMonInLocsInvalid = 5;  // as for a location numbered 0

// The two NTCIP environmental sensor station types (57, 58): loggers of the
// map without tables or input locations.
bool mon_inlocs_refused_type(std::uint32_t type) { return type == 57 || type == 58; }

Bytes mon_inlocs_bytes(const std::vector<InputLocation>& list) {
    Writer w;
    w.u32(std::uint32_t(list.size()));
    for (const InputLocation& l : list) w.u16(l.number).wstr(l.label);
    return w.take();
}

// Puts the area's table in place of an older one; true when it is new.
bool mon_inlocs_place(World& w, const Device& d, LoggerTable table) {
    auto* tables = logger_tables(w, d);
    if (!tables) return false;
    for (auto& t : *tables)
        if (same_name(t.name, table.name)) {
            table.records = t.records;
            table.next_recno = t.next_recno;
            table.next_index = t.next_index;
            table.next_due_ms = t.next_due_ms;
            table.set_values = t.set_values;
            t = std::move(table);
            return false;
        }
    start_table_at(table, w.clock.now_ms, logger_clock_offset(w, d.id));
    tables->push_back(std::move(table));
    return true;
}

std::set<std::string> mon_inlocs_area_names(World& w, const Device& d) {
    std::set<std::string> names;
    for (auto& a : w.device_state(d).areas) names.insert(a.name);
    return names;
}

}  // namespace

void register_monitor_inlocs_handlers(Engine& e) {
    // A new input-locations area keeps its list and becomes a table.
    wrap_monitor_handler(e, kMonInLocsCreate, [](Context& c, const Handler& inner) {
        Reader r = c.body;
        r.u32();
        r.wstr();
        r.boolean();
        const std::vector<InputLocation> list = read_input_locations(r);
        const Device* d = session_device(c);
        const std::uint32_t device = d->id;
        // The environmental sensor stations keep no input locations: refused.
        if (mon_inlocs_refused_type(d->type) && !c.forced_outcome) c.forced_outcome = kMonInLocsRefused;
        // A list the area could not keep as its setting 14 is refused as an
        // invalid one.
        if (!c.forced_outcome &&
            !layout_value_storable(area_setting_layout(kInputLocationsSetting), mon_inlocs_bytes(list)))
            c.forced_outcome = kMonInLocsInvalid;
        const std::set<std::string> before = mon_inlocs_area_names(c.engine.world(), *d);
        inner(c);
        d = c.engine.world().device_by_id(device);
        if (!d) return;
        // The collect-area handler stored the list with the area.
        for (auto& a : c.engine.world().device_state(*d).areas) {
            if (before.count(a.name)) continue;
            if (mon_inlocs_place(c.engine.world(), *d, input_locations_table(a.name, list)))
                notify_table_change(c.engine, device, a.name, kMonInLocsAdded);
        }
    });
    // A new list of locations changes the table's columns.
    wrap_monitor_handler(e, kMonInLocsSettingsSet, [](Context& c, const Handler& inner) {
        Reader r = c.body;
        r.u32();
        const std::string name = r.wstr();
        const Device* d = session_device(c);
        const std::uint32_t device = d->id;
        inner(c);
        d = c.engine.world().device_by_id(device);
        if (!d || !logger_tables(c.engine.world(), *d)) return;
        for (auto& a : c.engine.world().device_state(*d).areas) {
            if (!same_name(a.name, name)) continue;
            auto it = a.settings.find(kInputLocationsSetting);
            const LoggerTable* table = find_logger_table(c.engine.world(), *d, a.name);
            if (it == a.settings.end() || !table || table->source != "input locations") return;
            Reader list(it->second);
            std::vector<InputLocation> locations;
            try {
                locations = read_input_locations(list);
            } catch (const Malformed&) {
                return;
            }
            // Announced as added again: clients read the new definition in place of the old.
            mon_inlocs_place(c.engine.world(), *d, input_locations_table(a.name, locations));
            notify_table_change(c.engine, device, a.name, kMonInLocsAdded);
            return;
        }
    });
    // A deleted input-locations area takes its table with it.
    wrap_monitor_handler(e, kMonInLocsDelete, [](Context& c, const Handler& inner) {
        const Device* d = session_device(c);
        const std::uint32_t device = d->id;
        inner(c);
        d = c.engine.world().device_by_id(device);
        auto* tables = d ? logger_tables(c.engine.world(), *d) : nullptr;
        if (!tables) return;
        const std::set<std::string> after = mon_inlocs_area_names(c.engine.world(), *d);
        for (auto it = tables->begin(); it != tables->end();) {
            if (it->source != "input locations" || after.count(it->name)) {
                ++it;
                continue;
            }
            const std::string name = it->name;
            it = tables->erase(it);
            notify_table_change(c.engine, device, name, kMonInLocsDeleted);
        }
    });
}

}  // namespace qel::mirex
