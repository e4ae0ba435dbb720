// Device sessions: settings (304/305 with status 1007, overrides 306/307,
// stop 308/309, set 203/231; 201/202 for servers before 1.2.1), collect areas (314/315, stop 317/318),
// collect-area settings (319/320, stop 321/322, set 324/325) and table definitions (252/253).
//
// A device session learns its device when it opens (114 by name, 905 by
// id). Every change of a device's settings is saved first, then
// acknowledged, then reported again (305 or 320, only the changed
// settings) on every session of that device that is enumerating them, of
// any client.
//
// Outcomes of 231, per setting: 0 set, 1 unsupported, 2 invalid value,
// 3 read only, 4 network locked. Outcomes of 325: the message's 1 (done) or
// 2 (no such area), then per setting 1 set, 2 unsupported, 3 invalid value
// (also a data-file format the poll does not write), 4 read only, 5 network
// locked (another client holds the lock, as 231's 4). The table-definitions answer (253) outcome is 1, or
// what fail_next gave 252; it leaves after the traffic already queued, or, with a delay set for 253, once the virtual
// clock has been moved on that far.
#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>

#include "engine.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kOpenDeviceSession = 114;
constexpr std::uint32_t kOpenDeviceSessionById = 905;
constexpr std::uint32_t kSetSettings = 203, kSetSettingsAck = 231;
constexpr std::uint32_t kGetTableDefs = 252, kGetTableDefsAck = 253;
constexpr std::uint32_t kSettingsStart = 304, kSettingsNotification = 305;
constexpr std::uint32_t kSettingsStop = 308, kSettingsStopped = 309;
constexpr std::uint32_t kSettingsStatus = 1007;
constexpr std::uint32_t kSettingsStartOld = 201, kSettingsListOld = 202;
constexpr std::uint32_t kSettingsOverride = 306, kSettingsOverrideStop = 307;
constexpr std::uint32_t kAreasStart = 314, kAreasAdded = 315, kAreasStop = 317, kAreasStopped = 318;
constexpr std::uint32_t kAreaSettingsStart = 319, kAreaSettingsNotification = 320;
constexpr std::uint32_t kAreaSettingsStop = 321, kAreaSettingsStopped = 322;
constexpr std::uint32_t kAreaSettingsSet = 324, kAreaSettingsSetAck = 325;

constexpr std::size_t kMaxEntries = 4096;

// The device of the session; a command in a session without one is
// malformed (rejected with reason 2).
struct Target {
    DeviceSession& session;
    const Device& device;
    DeviceState& state;
};

Target target(Context& c) {
    if (!c.session->device) throw Malformed("not a device session");
    World& w = c.engine.world();
    const Device* d = w.device_by_id(c.session->device->device);
    if (!d) throw Malformed("the session's device is gone");
    return {*c.session->device, *d, w.device_state(*d)};
}

void write_values(Writer& w, const std::map<std::uint32_t, Bytes>& values,
                  const std::vector<std::uint32_t>* only) {
    std::vector<std::uint32_t> ids;
    for (auto& [id, v] : values)
        if (!only || std::find(only->begin(), only->end(), id) != only->end()) ids.push_back(id);
    w.u32(std::uint32_t(ids.size()));
    for (auto id : ids) w.u32(id).counted(values.at(id));
}

// Tells every session of the device what changed.
void report_device(Engine& e, std::uint32_t device, const std::vector<std::uint32_t>& ids) {
    World& world = e.world();
    const Device* d = world.device_by_id(device);
    if (!d) return;
    DeviceState& state = world.device_state(*d);
    e.for_each_session([&](Link& l, Session& s) {
        if (!s.device || s.device->device != device || !s.device->settings_running) return;
        Writer w;
        w.u32(s.device->settings_transaction);
        write_values(w, state.settings, &ids);
        e.send(l, s.number, kSettingsNotification, w.bytes());
    });
}

void report_area(Engine& e, std::uint32_t device, const CollectArea& area,
                 const std::vector<std::uint32_t>& ids) {
    e.for_each_session([&](Link& l, Session& s) {
        if (!s.device || s.device->device != device) return;
        for (auto& [name, transaction] : s.device->area_transactions)
            if (same_name(name, area.name)) {
                Writer w;
                w.u32(transaction);
                write_values(w, area.settings, &ids);
                e.send(l, s.number, kAreaSettingsNotification, w.bytes());
            }
    });
}

struct Entry {
    std::uint32_t id;
    Bytes value;
};

std::vector<Entry> read_block(Reader& r) {
    std::uint32_t count = r.u32();
    if (count > kMaxEntries || count > r.left() / 8) throw Malformed("setting count beyond the body");
    std::vector<Entry> out;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = r.u32();
        out.push_back({id, r.counted()});
    }
    if (!r.at_end()) throw Malformed("bytes after the settings block");
    return out;
}

// ---- opening ------------------------------------------------------------------

Handler remembering(Handler open, std::uint32_t type) {
    return [open, type](Context& c) {
        Reader r = c.body;  // the wrapped handler reads the body itself
        const Device* d = nullptr;
        std::uint32_t number = 0;
        if (type == kOpenDeviceSession) {
            d = c.engine.world().find_device(r.wstr());
            number = r.u32();
        } else {
            r.u32();
            d = c.engine.world().device_by_id(r.u32());
            number = r.u32();
        }
        bool was_open = c.link.sessions.count(number) != 0;
        std::uint32_t id = d ? d->id : 0;
        open(c);
        auto it = c.link.sessions.find(number);
        if (was_open || id == 0 || it == c.link.sessions.end()) return;
        it->second.device = std::make_shared<DeviceSession>();
        it->second.device->device = id;
    };
}

// ---- settings -------------------------------------------------------------------

bool before_1_2_1(Context& c) { return pack_version(c.engine.world().version) < pack_version("1.2.1"); }

void settings_start(Context& c) {
    if (before_1_2_1(c)) {  // the older servers know only 201
        c.engine.reject(c.link, c.session_number, kRejectUnsupported, c.type, nullptr, 0);
        return;
    }
    std::uint32_t transaction = c.body.u32();
    c.body.boolean();  // overrides: none here
    bool status = !c.body.at_end() && c.body.boolean();
    Target t = target(c);
    t.session.settings_running = true;
    t.session.settings_transaction = transaction;
    if (status) {
        Writer w;
        w.u32(transaction).u32(std::uint32_t(t.state.ignored.size()));
        for (auto id : t.state.ignored) w.u32(id).u32(2);
        c.reply(kSettingsStatus, w);
    }
    Writer w;
    w.u32(transaction);
    write_values(w, t.state.settings, nullptr);
    c.reply(kSettingsNotification, w);
}

// The older servers' form: no body, the list comes back as 202 (no
// transaction); later changes come as 305 with transaction 0.
void settings_start_old(Context& c) {
    if (!before_1_2_1(c)) {
        c.engine.reject(c.link, c.session_number, kRejectUnsupported, c.type, nullptr, 0);
        return;
    }
    Target t = target(c);
    t.session.settings_running = true;
    t.session.settings_transaction = 0;
    Writer w;
    write_values(w, t.state.settings, nullptr);
    c.reply(kSettingsListOld, w);
}

void settings_stop(Context& c) {
    std::uint32_t transaction = c.body.u32();
    Target t = target(c);
    t.session.settings_running = false;
    Writer w;
    w.u32(transaction).u32(0);
    c.reply(kSettingsStopped, w);
}

void set_settings(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::vector<Entry> entries = read_block(c.body);
    Target t = target(c);
    std::vector<std::uint32_t> changed;
    std::vector<std::uint32_t> outcomes;
    const bool locked = network_locked_by_other_link(c.engine, c.link.id);
    for (auto& e : entries) {
        std::uint32_t outcome = 0;
        if (c.forced_outcome)
            outcome = *c.forced_outcome;
        else if (locked)
            outcome = 4;
        else if (!t.state.settings.count(e.id))
            outcome = 1;
        else if (device_setting_read_only(e.id))
            outcome = 3;
        else if (!layout_value_storable(device_setting_layout(e.id), e.value))
            outcome = 2;
        if (outcome == 0) changed.push_back(e.id);
        outcomes.push_back(outcome);
    }
    std::uint32_t device = t.device.id;
    // Stored before it is acknowledged. A change that cannot be saved is
    // undone, and its settings are answered 5, which clients read as an
    // unknown failure.
    if (!changed.empty()) {
        bool stored = c.engine.commit([&](World& w) {
            DeviceState* state = w.device_state(device);
            if (!state) return;
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (outcomes[i] == 0) state->settings[entries[i].id] = entries[i].value;
        });
        if (!stored) {
            for (auto& o : outcomes)
                if (o == 0) o = 5;
            changed.clear();
        }
    }
    Writer ack;
    ack.u32(transaction).u32(std::uint32_t(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) ack.u32(entries[i].id).u32(outcomes[i]);
    c.reply(kSetSettingsAck, ack);
    if (!changed.empty()) report_device(c.engine, device, changed);
}

// ---- collect areas -----------------------------------------------------------------

void areas_start(Context& c) {
    std::uint32_t transaction = c.body.u32();
    Target t = target(c);
    t.session.areas_running = true;
    t.session.areas_transaction = transaction;
    Writer w;
    w.u32(transaction).u32(std::uint32_t(t.state.areas.size()));
    for (auto& a : t.state.areas) w.wstr(a.name).u32(a.persistence);
    c.reply(kAreasAdded, w);
}

void areas_stop(Context& c) {
    std::uint32_t transaction = c.body.u32();
    Target t = target(c);
    t.session.areas_running = false;
    Writer w;
    w.u32(transaction).u32(0);
    c.reply(kAreasStopped, w);
}

CollectArea* find_area(DeviceState& s, const std::string& name) {
    for (auto& a : s.areas)
        if (same_name(a.name, name)) return &a;
    return nullptr;
}

void area_settings_start(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    Target t = target(c);
    CollectArea* area = find_area(t.state, name);
    Writer w;
    w.u32(transaction);
    if (!area) {
        w.u32(2);
        c.reply(kAreaSettingsStopped, w);
        return;
    }
    if (t.session.area_transactions.size() < kMaxEntries)
        t.session.area_transactions[area->name] = transaction;
    fill_expanded_name(c.engine, t.device, *area, false);
    write_values(w, area->settings, nullptr);
    c.reply(kAreaSettingsNotification, w);
}

void area_settings_stop(Context& c) {
    std::uint32_t transaction = c.body.u32();
    Target t = target(c);
    for (auto it = t.session.area_transactions.begin(); it != t.session.area_transactions.end();)
        it = it->second == transaction ? t.session.area_transactions.erase(it) : std::next(it);
    Writer w;
    w.u32(transaction).u32(0);
    c.reply(kAreaSettingsStopped, w);
}

// The header of a table-based logger's text data files is set two ways:
// by setting 28 (the table file format, which the files follow: 1 no
// header, 2 short TQACI1, 3 long TQA5, 4 and above formats of their own)
// and by setting 20 (the header of the text table data, the same 1 to 3),
// which the Collect tab sets. While the file format is one of the text
// table formats (1 to 3), a change of either is carried over to the other,
// so that the file carries the header the tab asked for and every client
// sees what the file holds; a binary or other format keeps its own layout.
// Gives the ids it changed beyond `set`.
std::vector<std::uint32_t> keep_file_format_in_step(CollectArea& a, const std::vector<std::uint32_t>& set) {
    constexpr std::uint32_t kHeaderFormat = 20, kTableFormat = 28;
    std::vector<std::uint32_t> changed;
    auto header_format = [](const CollectArea& area, std::uint32_t id) -> std::optional<std::uint32_t> {
        auto it = area.settings.find(id);
        if (it == area.settings.end() || it->second.size() != 4) return std::nullopt;
        const std::uint32_t v = load_be32(it->second.data());
        if (v < 1 || v > 3) return std::nullopt;
        return v;
    };
    auto has = [&](std::uint32_t id) { return std::find(set.begin(), set.end(), id) != set.end(); };
    if (!a.settings.count(kHeaderFormat) || !a.settings.count(kTableFormat)) return changed;
    auto put = [&](std::uint32_t id, std::uint32_t v) {
        Writer w;
        w.u32(v);
        Bytes value = w.take();
        if (a.settings[id] == value) return;
        a.settings[id] = std::move(value);
        changed.push_back(id);
    };
    const auto table = header_format(a, kTableFormat), header = header_format(a, kHeaderFormat);
    // A file format this server does not write (stored by an older build)
    // gives way to the header the client asks for, so that a client that
    // sets only the header (the Collect tab) can collect again.
    const bool unwritten = !collect_format_written(kTableFormat, a.settings[kTableFormat]);
    if (has(kTableFormat)) {
        if (table) put(kHeaderFormat, *table);
    } else if (has(kHeaderFormat) && header && (table || unwritten)) {
        put(kTableFormat, *header);
    }
    return changed;
}

void area_settings_set(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    std::vector<Entry> entries = read_block(c.body);
    Target t = target(c);
    CollectArea* area = find_area(t.state, name);
    Writer ack;
    ack.u32(transaction);
    if (c.forced_outcome || !area) {
        ack.u32(c.forced_outcome.value_or(2)).u32(0);
        c.reply(kAreaSettingsSetAck, ack);
        return;
    }
    std::vector<std::uint32_t> changed;
    std::vector<std::uint32_t> outcomes;
    const bool locked = network_locked_by_other_link(c.engine, c.link.id);
    for (auto& e : entries) {
        std::uint32_t outcome = 1;
        if (locked)
            outcome = 5;
        else if (!area->settings.count(e.id))
            outcome = 2;
        else if (!layout_value_storable(area_setting_layout(e.id), e.value) ||
                 (e.id == kAreaOutputName && !output_name_fits(e.value)) || !collect_format_written(e.id, e.value))
            outcome = 3;
        if (outcome == 1) changed.push_back(e.id);
        outcomes.push_back(outcome);
    }
    std::uint32_t device = t.device.id;
    // Stored before it is acknowledged; a change that cannot be saved is
    // undone and the command answered with an unrecognised failure.
    if (!changed.empty()) {
        const std::string area_name = area->name;
        std::vector<std::uint32_t> carried;
        bool stored = c.engine.commit([&](World& w) {
            CollectArea* a = w.collect_area(device, area_name);
            if (!a) return;
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (outcomes[i] == 1) a->settings[entries[i].id] = entries[i].value;
            carried = keep_file_format_in_step(*a, changed);
        });
        if (!stored) {
            ack.u32(0).u32(0);
            c.reply(kAreaSettingsSetAck, ack);
            return;
        }
        changed.insert(changed.end(), carried.begin(), carried.end());
    }
    ack.u32(1).u32(std::uint32_t(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) ack.u32(entries[i].id).u32(outcomes[i]);
    reply_when_due(c, kAreaSettingsSetAck, ack);  // held when a test delays 325
    if (std::find(changed.begin(), changed.end(), 17u) != changed.end() &&
        fill_expanded_name(c.engine, t.device, *area, true))
        changed.push_back(21);
    if (!changed.empty()) report_area(c.engine, device, *area, changed);
}

// ---- table definitions ---------------------------------------------------------------

void table_definitions(Context& c) {
    std::uint32_t transaction = c.body.u32();
    c.body.u32();  // action
    target(c);
    std::uint32_t outcome = c.forced_outcome.value_or(1);
    VirtualClock& clock = c.engine.world().clock;
    auto delay = clock.delays_ms.find(kGetTableDefsAck);
    if (delay != clock.delays_ms.end() && delay->second > 0) {
        Writer w;
        w.u32(transaction).u32(outcome);
        c.session->device->held.push_back({clock.now_ms + delay->second, kGetTableDefsAck, w.take()});
        return;
    }
    Engine* e = &c.engine;
    std::uint32_t link = c.link.id, session = c.session_number;
    // Answered once the traffic already queued has been served.
    e->post([e, link, session, transaction, outcome] {
        Writer w;
        w.u32(transaction).u32(outcome);
        e->for_each_session([&](Link& l, Session& s) {
            if (l.id == link && s.number == session) e->send(l, session, kGetTableDefsAck, w.bytes());
        });
    });
}

}  // namespace

void advance_virtual_clock(Engine& e, std::uint32_t ms) {
    VirtualClock& clock = e.world().clock;
    clock.now_ms += ms;
    e.for_each_session([&](Link& l, Session& s) {
        if (!s.device) return;
        // A send may close the link and its sessions: the device session and
        // the session's number are kept apart from it.
        const std::shared_ptr<DeviceSession> ds = s.device;
        const std::uint32_t number = s.number;
        auto& held = ds->held;
        auto due = std::stable_partition(held.begin(), held.end(),
                                         [&](const DeviceSession::Held& h) { return h.due > clock.now_ms; });
        std::vector<DeviceSession::Held> sending(std::make_move_iterator(due), std::make_move_iterator(held.end()));
        held.erase(due, held.end());
        for (auto& h : sending) e.send(l, number, h.type, h.body);
        send_due_terminal_lines(e, l, number, *ds);
    });
    on_scan_clock(e);
    on_link_clock(e);
    on_poll_clock(e);
}

std::optional<std::uint64_t> next_virtual_due(Engine& e) {
    std::optional<std::uint64_t> due;
    e.for_each_session([&](Link&, Session& s) {
        if (!s.device) return;
        for (const auto& h : s.device->held) keep_earliest(due, h.due);
        keep_earliest(due, terminal_lines_due(*s.device));
    });
    keep_earliest(due, scan_clock_due(e));
    keep_earliest(due, link_clock_due(e));
    keep_earliest(due, poll_clock_due(e));
    return due;
}

void report_area_settings(Engine& e, std::uint32_t device, const std::string& area,
                          const std::vector<std::uint32_t>& ids) {
    const Device* d = e.world().device_by_id(device);
    if (!d) return;
    for (auto& a : e.world().device_state(*d).areas)
        if (same_name(a.name, area)) report_area(e, device, a, ids);
}

void report_device_settings(Engine& e, std::uint32_t device, const std::vector<std::uint32_t>& ids) {
    report_device(e, device, ids);
}

// Sends a message (transaction, then what body adds) on every session of
// the device that is enumerating its settings.
void to_enumerating(Engine& e, std::uint32_t device, std::uint32_t type,
                    const std::function<void(Writer&)>& body) {
    e.for_each_session([&](Link& l, Session& s) {
        if (!s.device || s.device->device != device || !s.device->settings_running) return;
        Writer w;
        w.u32(s.device->settings_transaction);
        body(w);
        e.send(l, s.number, type, w.bytes());
    });
}

void report_device_overrides(Engine& e, std::uint32_t device, const std::map<std::uint32_t, Bytes>& values) {
    to_enumerating(e, device, kSettingsOverride, [&](Writer& w) { write_values(w, values, nullptr); });
}

void report_device_override_stop(Engine& e, std::uint32_t device) {
    to_enumerating(e, device, kSettingsOverrideStop, [](Writer&) {});
}

void report_device_status(Engine& e, std::uint32_t device, std::uint32_t id, std::uint32_t status) {
    to_enumerating(e, device, kSettingsStatus, [&](Writer& w) { w.u32(1).u32(id).u32(status); });
}

void register_device_settings_handlers(Engine& e) {
    for (std::uint32_t type : {kOpenDeviceSession, kOpenDeviceSessionById}) {
        const HandlerEntry* existing = e.find_handler(type);
        if (!existing) continue;
        HandlerEntry wrapped = *existing;
        wrapped.handler = remembering(existing->handler, type);
        e.add_handler(type, wrapped);
    }
    e.add_handler(kSettingsStart, {settings_start, false, false, false});
    e.add_handler(kSettingsStop, {settings_stop, false, false, false});
    e.add_handler(kSettingsStartOld, {settings_start_old, false, false, false});
    e.add_handler(kSetSettings, {set_settings, true, false, false});
    e.add_handler(kAreasStart, {areas_start, false, false, false});
    e.add_handler(kAreasStop, {areas_stop, false, false, false});
    e.add_handler(kAreaSettingsStart, {area_settings_start, false, false, false});
    e.add_handler(kAreaSettingsStop, {area_settings_stop, false, false, false});
    e.add_handler(kAreaSettingsSet, {area_settings_set, true, false, false});
    e.add_handler(kGetTableDefs, {table_definitions, true, false, false});
}

}  // namespace qel::mirex
