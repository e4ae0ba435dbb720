// Clone areas as tables of the data broker, for the Monitor tab and the
// ports-and-flags window: a clone made by 1021 (a "_Clone" or "_Bool" area
// collecting a subset of a table's fields) becomes a table of the logger's
// data broker with the listed columns (all of the source table's when none
// are listed), reported to every broker session that listed the tables
// (401, change 1); deleting the clone area (330) removes the table again
// (401, change 2). The clone table takes a record every scan like its
// source, so an advise on it delivers live values.
//
// A value set by 276 on the source table shows in the clone's next record.
//
// Wraps the handlers of 400, 1021, 276 and 330; registered after the
// collect-area, data-collection and table-data handlers.
#include <algorithm>
#include <set>

#include "engine.h"
#include "logger_tables.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kMonClonesDefsEnumerate = 400, kMonClonesDefsNotification = 401;
constexpr std::uint32_t kMonClonesCloneEx = 1021, kMonClonesAreaDelete = 330, kMonClonesSetVariable = 276;
constexpr std::uint32_t kMonClonesAdded = 1, kMonClonesDeleted = 2;
constexpr std::size_t kMonClonesMaxFields = 4096;

std::set<std::string> mon_clone_area_names(Engine& e, std::uint32_t device) {
    std::set<std::string> names;
    if (const Device* d = e.world().device_by_id(device))
        for (auto& a : e.world().device_state(*d).areas) names.insert(a.name);
    return names;
}

// Tells every broker session of the device that listed its tables.
void mon_clone_notify(Engine& e, std::uint32_t device, const std::string& table, std::uint32_t change) {
    e.for_each_session([&](Link& l, Session& s) {
        if (!s.broker || !s.broker->tables_transaction || !s.device || s.device->device != device) return;
        Writer w;
        w.u32(*s.broker->tables_transaction).u32(1).u32(1).wstr(table).u32(change);
        e.send(l, s.number, kMonClonesDefsNotification, w.bytes());
    });
}

}  // namespace

Handler wrap_monitor_handler(Engine& e, std::uint32_t type, std::function<void(Context&, const Handler&)> around) {
    const HandlerEntry* inner = e.find_handler(type);
    if (!inner) return {};
    HandlerEntry wrapped = *inner;
    wrapped.handler = [inner = inner->handler, around](Context& c) { around(c, inner); };
    e.add_handler(type, wrapped);
    return wrapped.handler;
}


void register_monitor_clone_handlers(Engine& e) {
    // The table list: remember the session's transaction for later changes.
    wrap_monitor_handler(e, kMonClonesDefsEnumerate, [](Context& c, const Handler& inner) {
        Reader r = c.body;
        const std::uint32_t transaction = r.left() >= 4 ? r.u32() : 0;
        inner(c);
        if (c.session && c.session->broker && !c.session->broker->status)
            c.session->broker->tables_transaction = transaction;
    });
    // A clone with a field list: the new area's table.
    wrap_monitor_handler(e, kMonClonesCloneEx, [](Context& c, const Handler& inner) {
        Reader r = c.body;
        r.u32();
        const std::string source = r.wstr();
        r.wstr();
        r.boolean();
        std::set<std::string> fields;
        const std::uint32_t count = r.u32();
        if (count > kMonClonesMaxFields || count > r.left() / 8)
            throw Malformed("field count beyond the body");
        for (std::uint32_t i = 0; i < count; ++i) {
            fields.insert(r.wstr());
            const std::uint32_t indices = r.u32();
            if (indices > r.left() / 4) throw Malformed("index count beyond the body");
            for (std::uint32_t k = 0; k < indices; ++k) r.u32();
        }
        const Device* d = session_device(c);
        const std::uint32_t device = d->id;
        const std::set<std::string> before = mon_clone_area_names(c.engine, device);
        inner(c);
        d = c.engine.world().device_by_id(device);
        if (!d) return;
        const LoggerTable* from = find_logger_table(c.engine.world(), *d, source);
        auto* tables = logger_tables(c.engine.world(), *d);
        if (!from || !tables) return;
        for (auto& name : mon_clone_area_names(c.engine, device)) {
            if (before.count(name) || find_logger_table(c.engine.world(), *d, name)) continue;
            LoggerTable t = *find_logger_table(c.engine.world(), *d, source);
            t.name = name;
            t.source = source;
            if (!fields.empty())
                std::erase_if(t.columns, [&](const ColumnDef& col) { return !fields.count(col.name); });
            tables->push_back(std::move(t));
            mon_clone_notify(c.engine, device, name, kMonClonesAdded);
        }
    });
    // A value set on a table (276) shows in the next record of its clones too.
    wrap_monitor_handler(e, kMonClonesSetVariable, [](Context& c, const Handler& inner) {
        const Device* d = session_device(c);
        const std::uint32_t device = d->id;
        inner(c);
        d = c.engine.world().device_by_id(device);
        auto* tables = d ? logger_tables(c.engine.world(), *d) : nullptr;
        if (!tables) return;
        for (auto& clone : *tables) {
            if (clone.source.empty()) continue;
            for (auto& t : *tables)
                if (t.name == clone.source) {
                    clone.set_values = t.set_values;
                    clone.set_texts = t.set_texts;
                }
        }
    });
    // A deleted clone area takes its table with it.
    wrap_monitor_handler(e, kMonClonesAreaDelete, [](Context& c, const Handler& inner) {
        const Device* d = session_device(c);
        const std::uint32_t device = d->id;
        std::set<std::string> clones;
        for (auto& a : c.engine.world().device_state(*d).areas)
            if (a.persistence == 4) clones.insert(a.name);
        inner(c);
        d = c.engine.world().device_by_id(device);
        if (!d) return;
        const std::set<std::string> after = mon_clone_area_names(c.engine, device);
        auto* tables = logger_tables(c.engine.world(), *d);
        if (!tables) return;
        for (auto& name : clones) {
            if (after.count(name)) continue;
            const auto gone = std::remove_if(tables->begin(), tables->end(),
                                             [&](const LoggerTable& t) { return t.name == name; });
            if (gone == tables->end()) continue;
            tables->erase(gone, tables->end());
            mon_clone_notify(c.engine, device, name, kMonClonesDeleted);
        }
    });
}

}  // namespace qel::mirex
