// A client's own link to a logger as the tests script it (the hooks of
// mirex_standin_wizard.h): the connect (356) of a logger with a script
// answers its next entry instead of the plain grant, delayed on the virtual
// clock; an entry below 1000 grants the resource and makes the verifying
// clock check (255) of that session answer the entry's outcome. Registered
// after the comm-resource and clock handlers, whose handlers it wraps.
#include "handlers_station.h"
#include "qel/platform/mirex_standin_wizard.h"

#include <deque>
#include <mutex>

namespace qel::mirex {

namespace {

constexpr std::uint32_t kWlCommStart = 356, kWlCommStartAck = 357, kWlCommStopped = 359;
constexpr std::uint32_t kWlClockCheck = 255;
constexpr std::uint32_t kWlOnLine = 1, kWlRefusedBase = 1000;
constexpr std::uint32_t kWlAnnounceAccessLevel = 189, kWlDeviceAnnounceAccessLevel = 392;

struct WizardLinkScripts {
    std::map<std::uint32_t, std::deque<ScriptedConnect>> connects;  // by device object id
    // Sessions whose next clock check answers a scripted outcome: (link, session) -> outcome.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> clock_outcomes;
};

// The scripts of each running engine (server thread only once registered).
std::mutex wl_registry_mutex;
std::map<const Engine*, std::shared_ptr<WizardLinkScripts>> wl_registry;

std::shared_ptr<WizardLinkScripts> wl_scripts_of(const Engine& e) {
    std::lock_guard<std::mutex> lk(wl_registry_mutex);
    auto it = wl_registry.find(&e);
    return it == wl_registry.end() ? nullptr : it->second;
}

void wl_hold_or_reply(Context& c, std::uint32_t delay_ms, std::uint32_t type, Writer& w) {
    if (delay_ms > 0) {
        c.session->device->held.push_back({c.engine.world().clock.now_ms + delay_ms, type, w.take()});
        return;
    }
    c.reply(type, w);
}

void wl_comm_start(const std::shared_ptr<WizardLinkScripts>& scripts, const Handler& granted, Context& c) {
    const std::uint32_t device = c.session && c.session->device ? c.session->device->device : 0;
    auto it = scripts->connects.find(device);
    if (device == 0 || c.forced_outcome || it == scripts->connects.end() || it->second.empty()) {
        granted(c);
        return;
    }
    const ScriptedConnect next = it->second.front();
    it->second.pop_front();
    if (next.code >= kWlRefusedBase) {
        const std::uint32_t transaction = c.body.u32();
        c.body.u32();  // priority
        Writer w;
        w.u32(transaction).u32(next.code - kWlRefusedBase);
        wl_hold_or_reply(c, next.delay_ms, kWlCommStopped, w);
        return;
    }
    if (next.code != kWlOnLine) scripts->clock_outcomes[{c.link.id, c.session_number}] = next.code;
    if (next.delay_ms == 0) {
        granted(c);
        return;
    }
    // Granted later: the hold starts now, its acknowledgement waits.
    const std::uint32_t transaction = c.body.u32();
    c.body.u32();
    StationTarget t = station_target(c);
    t.running.comm_resource = transaction;
    set_statistic(c.engine, t.device.name, "Line State", 2);
    Writer w;
    w.u32(transaction);
    wl_hold_or_reply(c, next.delay_ms, kWlCommStartAck, w);
}

void wl_clock_check(const std::shared_ptr<WizardLinkScripts>& scripts, const Handler& plain, Context& c) {
    auto it = scripts->clock_outcomes.find({c.link.id, c.session_number});
    if (it != scripts->clock_outcomes.end() && !c.forced_outcome) {
        c.forced_outcome = it->second;
        scripts->clock_outcomes.erase(it);
    }
    plain(c);
}

const Device* wl_device(Engine& e, const std::string& name) { return e.world().find_device(name); }

}  // namespace

void register_wizard_link_handlers(Engine& e) {
    auto scripts = std::make_shared<WizardLinkScripts>();
    {
        std::lock_guard<std::mutex> lk(wl_registry_mutex);
        wl_registry[&e] = scripts;
    }
    if (const HandlerEntry* comm = e.find_handler(kWlCommStart)) {
        HandlerEntry wrapped = *comm;
        Handler granted = comm->handler;
        wrapped.handler = [scripts, granted](Context& c) { wl_comm_start(scripts, granted, c); };
        e.add_handler(kWlCommStart, wrapped);
    }
    if (const HandlerEntry* clock = e.find_handler(kWlClockCheck)) {
        HandlerEntry wrapped = *clock;
        Handler plain = clock->handler;
        wrapped.handler = [scripts, plain](Context& c) { wl_clock_check(scripts, plain, c); };
        e.add_handler(kWlClockCheck, wrapped);
    }
}

void unregister_wizard_link_handlers(Engine& e) {
    std::lock_guard<std::mutex> lk(wl_registry_mutex);
    wl_registry.erase(&e);
}

bool script_connects(StandInServer& server, const std::string& device, const std::vector<ScriptedConnect>& script) {
    bool found = false;
    Engine& e = server.engine();
    e.call([&] {
        const Device* d = wl_device(e, device);
        auto scripts = wl_scripts_of(e);
        if (!d || !scripts) return;
        found = true;
        scripts->connects[d->id] = std::deque<ScriptedConnect>(script.begin(), script.end());
    });
    return found;
}

std::size_t scripted_connects_left(StandInServer& server, const std::string& device) {
    std::size_t left = 0;
    Engine& e = server.engine();
    e.call([&] {
        const Device* d = wl_device(e, device);
        auto scripts = wl_scripts_of(e);
        if (!d || !scripts) return;
        auto it = scripts->connects.find(d->id);
        if (it != scripts->connects.end()) left = it->second.size();
    });
    return left;
}

bool set_neighbours(StandInServer& server, const std::string& port, const std::vector<std::uint16_t>& addresses) {
    bool found = false;
    Engine& e = server.engine();
    e.call([&] {
        const Device* d = wl_device(e, port);
        if (!d) return;
        found = true;
        e.world().computer.neighbours[d->name] = addresses;
    });
    return found;
}

bool set_protocol_answer(StandInServer& server, const std::string& device, std::uint32_t outcome,
                         std::uint32_t protocol, std::uint32_t model, std::uint16_t address) {
    bool found = false;
    Engine& e = server.engine();
    e.call([&] {
        const Device* d = wl_device(e, device);
        if (!d) return;
        found = true;
        ProtocolAnswer a;
        a.outcome = outcome;
        a.protocol = protocol;
        a.model = model;
        a.address = address;
        auto& protocols = e.world().computer.protocols;
        for (auto it = protocols.begin(); it != protocols.end();)
            it = same_name(it->first, d->name) ? protocols.erase(it) : std::next(it);
        protocols[d->name] = a;
    });
    return found;
}

void hold_map_notifications(StandInServer& server, bool hold) {
    Engine& e = server.engine();
    e.call([&] { e.hold_netmap_notifications(hold); });
}

std::size_t announce_access_level(StandInServer& server, const std::string& device, std::uint32_t level) {
    std::size_t told = 0;
    Engine& e = server.engine();
    e.call([&] {
        const Device* d = device.empty() ? nullptr : wl_device(e, device);
        if (!device.empty() && !d) return;
        Writer w;
        w.u32(level);
        e.for_each_session([&](Link& l, Session& s) {
            const bool mine = d ? (s.device && s.device->device == d->id)
                                : (s.kind == Session::Kind::Server && s.logged_on);
            if (!mine) return;
            if (!d) s.access_level = level;
            e.send(l, s.number, d ? kWlDeviceAnnounceAccessLevel : kWlAnnounceAccessLevel, w.bytes());
            ++told;
        });
    });
    return told;
}

}  // namespace qel::mirex
