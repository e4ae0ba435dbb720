// Device sessions: commands on a logger's collect areas. Input-location
// areas 326 -> 327, final-storage areas 328 -> 329, delete 330 -> 331 (then
// 316 on every session enumerating the device's areas), selective manual
// poll 332 -> 1008 (when status is asked) -> 334, poll stop 333, reset
// 388 -> 389, clones 390 -> 391 and 1021 -> 1022 (then 315 with the clone).
//
// Outcomes: 327 1 created, 4 no locations, 5 a location number 0; 329 1
// created, 3 empty name or no room, 4 area number not 1 or 2; an
// input-locations area keeps its list as setting 14, stored with it; 331, 334, 389, 391, 1022
// 1 done, 2 no such area. New areas, deletions and clones are stored before
// they are acknowledged; a change that cannot be stored is answered 0 (an
// outcome clients do not know). Clones are temporary: persistence 3 from
// 390, 4 from 1021.
#include <algorithm>

#include "engine.h"
#include "logger_tables.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kInLocsCreate = 326, kInLocsCreateAck = 327;
constexpr std::uint32_t kFsCreate = 328, kFsCreateAck = 329;
constexpr std::uint32_t kAreaDelete = 330, kAreaDeleteAck = 331;
constexpr std::uint32_t kPoll = 332, kPollStop = 333, kPollAck = 334, kPollStatus = 1008;
constexpr std::uint32_t kAreaReset = 388, kAreaResetAck = 389;
constexpr std::uint32_t kClone = 390, kCloneAck = 391, kCloneEx = 1021, kCloneExAck = 1022;
constexpr std::uint32_t kAreasAdded = 315, kAreasDeleted = 316;
constexpr std::size_t kMaxAreas = 256;
constexpr std::size_t kMaxEntries = 4096;
constexpr std::uint32_t kInLocsSetting = 14;  // an input-locations area's list

struct Logger {
    std::uint32_t device;
    DeviceState& state;
};

Logger logger(Context& c) {
    if (!c.session->device) throw Malformed("not a device session");
    World& w = c.engine.world();
    const Device* d = w.device_by_id(c.session->device->device);
    if (!d) throw Malformed("the session's device is gone");
    return {d->id, w.device_state(*d)};
}

CollectArea* area_named(DeviceState& s, const std::string& name) {
    for (auto& a : s.areas)
        if (same_name(a.name, name)) return &a;
    return nullptr;
}

// The name itself, or with "_2", "_3" ... appended until it is free.
std::string unique_name(DeviceState& s, const std::string& name) {
    if (!area_named(s, name)) return name;
    for (std::uint32_t n = 2;; ++n) {
        std::string candidate = name + "_" + std::to_string(n);
        if (!area_named(s, candidate)) return candidate;
    }
}

void tell_areas(Engine& e, std::uint32_t device, std::uint32_t type,
                const std::function<void(Writer&)>& fill) {
    e.for_each_session([&](Link& l, Session& s) {
        if (!s.device || s.device->device != device || !s.device->areas_running) return;
        Writer w;
        w.u32(s.device->areas_transaction);
        fill(w);
        e.send(l, s.number, type, w.bytes());
    });
}

// Adds the area (stored first) and tells the enumerating sessions; false
// when it could not be stored.
bool add_area(Context& c, Logger& g, CollectArea area) {
    std::string name = area.name;
    std::uint32_t persistence = area.persistence;
    const std::uint32_t device = g.device;
    if (!c.engine.commit([&](World& w) {
            if (DeviceState* s = w.device_state(device)) s->areas.push_back(area);
        }))
        return false;
    c.engine.post([e = &c.engine, device = g.device, name, persistence] {
        tell_areas(*e, device, kAreasAdded, [&](Writer& w) { w.u32(1).wstr(name).u32(persistence); });
    });
    return true;
}

// An area of the logger's kind with the settings of its first area, but
// its own: it writes the table named after it (setting 1, where the kind
// has it) and has collected nothing yet (no next record 13, written file
// 21 or last file 36 of the other area).
CollectArea area_like(const DeviceState& s, const std::string& name, std::uint32_t persistence) {
    constexpr std::uint32_t kTables = 1, kNextRecord = 13, kExpandedName = 21, kLastFile = 36;
    CollectArea a;
    a.name = name;
    a.persistence = persistence;
    if (!s.areas.empty()) a.settings = s.areas.front().settings;
    for (std::uint32_t id : {kNextRecord, kExpandedName, kLastFile}) a.settings.erase(id);
    if (a.settings.count(kTables)) {
        Writer tables;
        tables.u32(1).wstr(name);
        a.settings[kTables] = tables.take();
    }
    return a;
}

void answer(Context& c, std::uint32_t type, std::uint32_t transaction, std::uint32_t outcome,
            const std::string* name = nullptr) {
    Writer w;
    w.u32(transaction).u32(outcome);
    if (name && outcome == 1) w.wstr(*name);
    reply_when_due(c, type, w);
}

// Creates an area of the logger's kind when the outcome so far is 1 and
// answers; `full` is the outcome for a logger with no room for another
// area or, without a unique name asked for, a name already taken.
// `settings` are the new area's own values over those of its kind, stored
// with it in one change.
void create(Context& c, Logger& g, std::uint32_t ack, std::uint32_t transaction, std::uint32_t outcome,
            std::string name, bool permanent, bool unique, std::uint32_t full,
            const std::map<std::uint32_t, Bytes>& settings = {}) {
    if (outcome == 1 && (g.state.areas.size() >= kMaxAreas || (!unique && area_named(g.state, name))))
        outcome = full;
    if (outcome == 1) {
        name = unique_name(g.state, name);
        CollectArea area = area_like(g.state, name, permanent ? 1 : 3);
        for (auto& [id, value] : settings) area.settings[id] = value;
        if (!add_area(c, g, std::move(area))) outcome = 0;
    }
    answer(c, ack, transaction, outcome, &name);
}

void inlocs_create(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    bool permanent = c.body.boolean();
    std::uint32_t count = c.body.u32();
    if (count > kMaxEntries || count > c.body.left() / 6) throw Malformed("location count beyond the body");
    bool bad_number = false;
    // The list is the area's setting 14 (count, then number and label each),
    // kept with the area.
    Writer list;
    list.u32(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint16_t number = c.body.u16();
        bad_number |= number == 0;
        list.u16(number).wstr(c.body.wstr());
    }
    bool unique = c.body.boolean();
    Logger g = logger(c);
    create(c, g, kInLocsCreateAck, transaction,
           // An empty list is a valid start: the Monitor creates the area
           // without locations and sends them later as setting 14.
           c.forced_outcome.value_or(bad_number ? 5 : 1), name, permanent, unique, 4, {{kInLocsSetting, list.take()}});
}

void fs_create(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    std::uint32_t fs_area = c.body.u32();
    bool permanent = c.body.boolean();
    bool unique = c.body.boolean();
    Logger g = logger(c);
    // 5: another client holds the network lock.
    create(c, g, kFsCreateAck, transaction,
           c.forced_outcome.value_or(network_locked_by_other_link(c.engine, c.link.id) ? 5
                                     : name.empty()                                    ? 3
                                     : (fs_area != 1 && fs_area != 2)                  ? 4
                                                                                       : 1),
           name, permanent, unique, 3);
}

void area_delete(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    Logger g = logger(c);
    CollectArea* area = area_named(g.state, name);
    std::uint32_t outcome = c.forced_outcome.value_or(area ? 1 : 2);
    if (outcome == 1) {
        std::string stored_name = area->name;
        const std::uint32_t device = g.device;
        bool stored = c.engine.commit([&](World& w) {
            DeviceState* s = w.device_state(device);
            if (!s) return;
            s->areas.erase(
                std::remove_if(s->areas.begin(), s->areas.end(),
                               [&](const CollectArea& a) { return same_name(a.name, stored_name); }),
                s->areas.end());
        });
        if (!stored) {
            answer(c, kAreaDeleteAck, transaction, 0);
            return;
        }
        answer(c, kAreaDeleteAck, transaction, 1);
        tell_areas(c.engine, g.device, kAreasDeleted, [&](Writer& w) { w.wstr(stored_name); });
        return;
    }
    answer(c, kAreaDeleteAck, transaction, outcome);
}

void area_reset(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    Logger g = logger(c);
    CollectArea* area = area_named(g.state, name);
    std::uint32_t outcome = c.forced_outcome.value_or(area ? 1 : 2);
    // The next poll collects the area from its first record again.
    if (outcome == 1 && area && area->settings.count(13)) {
        const std::string stored_name = area->name;
        if (!c.engine.commit([&](World& w) {
                if (CollectArea* a = w.collect_area(g.device, stored_name)) a->settings.erase(13);
            }))
            outcome = 0;
    }
    answer(c, kAreaResetAck, transaction, outcome);
}

void area_poll(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    c.body.u32();  // priority
    bool status = c.body.boolean();
    Logger g = logger(c);
    std::uint32_t outcome = c.forced_outcome.value_or(area_named(g.state, name) ? 1 : 2);
    if (outcome == 1 && status) {
        // One step of a simulated collection: ten values expected, all stored.
        Writer w;
        w.u32(transaction).u32(10).u32(10);
        c.reply(kPollStatus, w);
    }
    answer(c, kPollAck, transaction, outcome);
}

void poll_stop(Context& c) {
    c.body.u32();  // the poll's transaction; polls here end at once
    logger(c);
}

void clone(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string source = c.body.wstr();
    std::string name = c.body.wstr();
    c.body.boolean();  // permanent: clones made here are always temporary
    std::uint32_t persistence = 3;
    std::vector<std::string> field_names;
    if (c.type == kCloneEx) {
        std::uint32_t fields = c.body.u32();
        if (fields > kMaxEntries || fields > c.body.left() / 8)
            throw Malformed("field count beyond the body");
        for (std::uint32_t i = 0; i < fields; ++i) {
            field_names.push_back(c.body.wstr());
            std::uint32_t indices = c.body.u32();
            if (indices > c.body.left() / 4) throw Malformed("index count beyond the body");
            for (std::uint32_t k = 0; k < indices; ++k) c.body.u32();
        }
        c.body.u32();  // start option
        c.body.u32();  // file mark
        c.body.u32();  // record number
        c.body.i64();  // start date
        persistence = 4;
    } else {
        c.body.boolean();  // clone data
    }
    Logger g = logger(c);
    CollectArea* from = area_named(g.state, source);
    std::uint32_t outcome = c.forced_outcome.value_or(from && !name.empty() ? 1 : 2);
    if (outcome == 1 && g.state.areas.size() >= kMaxAreas) outcome = 2;
    if (outcome == 1) {
        CollectArea copy = *from;
        copy.name = unique_name(g.state, name);
        copy.persistence = persistence;
        name = copy.name;
        if (!add_area(c, g, std::move(copy))) outcome = 0;
    }
    answer(c, c.type == kCloneEx ? kCloneExAck : kCloneAck, transaction, outcome, &name);
    // A clone of "Status" is a table of its own on the logger's data broker.
    if (outcome == 1 && same_name(source, "Status")) {
        World& w = c.engine.world();
        if (const Device* d = w.device_by_id(g.device); d && add_status_clone_table(w, *d, name, field_names))
            notify_table_change(c.engine, d->id, name, 1);
    }
}

}  // namespace

void register_collect_area_handlers(Engine& e) {
    e.add_handler(kInLocsCreate, {inlocs_create, true});
    e.add_handler(kFsCreate, {fs_create, true});
    e.add_handler(kAreaDelete, {area_delete, true});
    e.add_handler(kAreaReset, {area_reset, true});
    e.add_handler(kPoll, {area_poll, true});
    e.add_handler(kPollStop, {poll_stop, false});
    e.add_handler(kClone, {clone, true});
    e.add_handler(kCloneEx, {clone, true});
}

}  // namespace qel::mirex
