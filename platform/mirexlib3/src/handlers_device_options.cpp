// The server computer's lists on a server session: serial ports 190 -> 191
// (friendly names beside the names only from servers above 1.3.11.4, when
// asked for), TAPI lines 155 -> 156, 157 per line (later changes too by the
// announce_tapi_line hook), 159 -> 160, countries 161 -> 162, the current
// location 173 -> 174, dialling translation 175 -> 176, and the modem
// database: 128 -> 129 (names), 130 -> 131 (one per request, with its own
// transaction; fail_next outcome 1 answers as usual, any other "not found"), change 132 -> 134, add 135 ->
// 136, delete 137 -> 138, each success announced to every server session with 133 (name, kind 1 changed, 2
// added, 3 deleted). A modem change is stored in the state file before it
// is acknowledged (5 when it cannot be). Every outcome can be forced with
// fail_next.
#include <algorithm>

#include "engine.h"

namespace qel::mirex {

namespace {

enum : std::uint32_t {
    kModemEnumerate = 128,
    kModemEnumerateAck = 129,
    kModemGetInfo = 130,
    kModemGetInfoAck = 131,
    kModemChange = 132,
    kModemChanged = 133,
    kModemChangeAck = 134,
    kModemAdd = 135,
    kModemAddAck = 136,
    kModemDelete = 137,
    kModemDeleteAck = 138,
    kTapiStart = 155,
    kTapiStarted = 156,
    kTapiAdded = 157,
    kTapiRemoved = 158,
    kTapiStop = 159,
    kTapiStopped = 160,
    kCountries = 161,
    kCountriesAck = 162,
    kLocale = 173,
    kLocaleAck = 174,
    kTranslate = 175,
    kTranslateAck = 176,
    kListPorts = 190,
    kListPortsAck = 191,
};
constexpr std::uint32_t kSucceeded = 1;
constexpr std::uint32_t kNotStored = 5;  // a modem change the state file did not take
enum : std::uint32_t { kChangedKind = 1, kAddedKind = 2, kDeletedKind = 3 };

using SessionKey = std::pair<std::uint32_t, std::uint32_t>;

void list_ports(Context& c) {
    std::uint32_t transaction = c.body.u32();
    bool friendly = c.body.boolean();
    World& w = c.engine.world();
    ++w.computer.port_list_requests;
    bool pairs = friendly && pack_version(w.version) > pack_version("1.3.11.4");
    Writer out;
    out.u32(transaction).u32(c.forced_outcome.value_or(kSucceeded));
    if (c.forced_outcome) {
        out.u32(0);
        c.reply(kListPortsAck, out);
        return;
    }
    out.u32(std::uint32_t(w.computer.ports.size()));
    for (auto& p : w.computer.ports) {
        out.astr(p.name);
        if (pairs) out.astr(p.friendly_name);
    }
    c.reply(kListPortsAck, out);
}

void tapi_start(Context& c) {
    std::uint32_t transaction = c.body.u32();
    auto& watchers = c.engine.world().computer.tapi_watchers;
    forget_closed_sessions(c.engine, watchers);
    watchers[{c.link.id, c.session_number}] = transaction;
    Writer started;
    started.u32(transaction);
    c.reply(kTapiStarted, started);
    for (auto& line : c.engine.world().computer.tapi_lines) {
        Writer w;
        w.u32(transaction).astr(line);
        c.reply(kTapiAdded, w);
    }
}

void tapi_stop(Context& c) {
    std::uint32_t transaction = c.body.u32();
    auto& watchers = c.engine.world().computer.tapi_watchers;
    auto it = watchers.find({c.link.id, c.session_number});
    if (it == watchers.end() || it->second != transaction) return;  // nothing runs under that transaction
    watchers.erase(it);
    Writer w;
    w.u32(transaction).u32(kSucceeded);
    c.reply(kTapiStopped, w);
}

void countries(Context& c) {
    std::uint32_t transaction = c.body.u32();
    Writer w;
    w.u32(transaction).u32(c.forced_outcome.value_or(kSucceeded));
    const auto& list = c.engine.world().computer.countries;
    w.u32(c.forced_outcome ? 0 : std::uint32_t(list.size()));
    if (!c.forced_outcome)
        for (auto& country : list) w.u32(country.code).astr(country.name);
    c.reply(kCountriesAck, w);
}

void locale(Context& c) {
    std::uint32_t transaction = c.body.u32();
    const auto& sc = c.engine.world().computer;
    Writer w;
    w.u32(transaction).u32(sc.location.code).astr(sc.location.name).astr(sc.area_code);
    c.reply(kLocaleAck, w);
}

// The number as the server's location dials it: as given within the area,
// "(area) number" within the country, "+country area number" abroad.
void translate(Context& c) {
    std::uint32_t transaction = c.body.u32();
    c.body.astr();  // line: every line dials alike here
    std::uint32_t country = c.body.u32();
    std::string area = c.body.astr();
    std::string number = c.body.astr();
    Writer w;
    w.u32(transaction).u32(c.forced_outcome.value_or(kSucceeded));
    if (!c.forced_outcome) {
        const auto& sc = c.engine.world().computer;
        if (country != sc.location.code)
            w.astr("+" + std::to_string(country) + " " + area + " " + number);
        else if (area != sc.area_code && !area.empty())
            w.astr("(" + area + ") " + number);
        else
            w.astr(number);
    }
    c.reply(kTranslateAck, w);
}

std::vector<Modem>::iterator find_modem(World& w, const std::string& name) {
    auto& list = w.computer.modems;
    return std::find_if(list.begin(), list.end(), [&](const Modem& m) { return same_name(m.name, name); });
}

void modem_enumerate(Context& c) {
    std::uint32_t transaction = c.body.u32();
    const auto& list = c.engine.world().computer.modems;
    Writer w;
    w.u32(transaction).u32(std::uint32_t(list.size()));
    for (auto& m : list) w.wstr(m.name);
    c.reply(kModemEnumerateAck, w);
}

void modem_info(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    auto& world = c.engine.world();
    auto it = find_modem(world, name);
    // A forced outcome other than 1 answers "not found".
    bool found = it != world.computer.modems.end() && c.forced_outcome.value_or(kSucceeded) == kSucceeded;
    Writer w;
    w.u32(transaction).boolean(found);
    if (found) w.astr(it->reset).astr(it->init).boolean(it->custom);
    c.reply(kModemGetInfoAck, w);
}

// Modem strings are printable ASCII without quotation marks.
bool valid_modem_string(const std::string& s) {
    if (s.size() > kMaxModemString) return false;
    for (unsigned char ch : s)
        if (ch < 0x20 || ch > 0x7E || ch == '"') return false;
    return true;
}

void answer(Context& c, std::uint32_t type, std::uint32_t transaction, std::uint32_t outcome) {
    Writer w;
    w.u32(transaction).u32(outcome);
    c.reply(type, w);
}

struct ModemCommand {
    std::uint32_t transaction = 0;
    std::string name, reset, init;
};

ModemCommand read_modem_command(Context& c, bool with_strings) {
    ModemCommand m;
    m.transaction = c.body.u32();
    m.name = c.body.wstr();
    if (with_strings) {
        m.reset = c.body.astr();
        m.init = c.body.astr();
    }
    return m;
}

// Acknowledges with the outcome (a forced one in its place) and announces
// a success to every server session. A success is stored first (the modem
// database is in the state file); one that cannot be stored is answered
// kNotStored and changes nothing.
void conclude(Context& c, std::uint32_t ack, const ModemCommand& m, std::uint32_t outcome, const std::string& name,
              const std::function<void(World&)>& change, std::uint32_t kind) {
    if (c.forced_outcome) outcome = *c.forced_outcome;
    if (outcome == kSucceeded && !c.engine.commit(change)) outcome = kNotStored;
    answer(c, ack, m.transaction, outcome);
    if (outcome == kSucceeded) announce_modem_change(c.engine, name, kind);
}

// Outcomes: add 2 invalid type 3 already defined; change 2 not found 3 read
// only 4 invalid characters; delete 2 does not exist 3 in use 4 cannot be
// deleted (built in).
void modem_add(Context& c) {
    ModemCommand m = read_modem_command(c, true);
    auto& modems = c.engine.world().computer.modems;
    std::uint32_t outcome = kSucceeded;
    if (m.name.empty() || m.name.size() > kMaxModemName || modems.size() >= kMaxModems ||
        !valid_modem_string(m.reset) || !valid_modem_string(m.init))
        outcome = 2;
    else if (find_modem(c.engine.world(), m.name) != modems.end())
        outcome = 3;
    conclude(
        c, kModemAddAck, m, outcome, m.name,
        [&](World& w) {
            w.computer.modems.push_back({m.name, m.reset, m.init, true, false});
        },
        kAddedKind);
}

void modem_change(Context& c) {
    ModemCommand m = read_modem_command(c, true);
    auto it = find_modem(c.engine.world(), m.name);
    std::uint32_t outcome = kSucceeded;
    if (it == c.engine.world().computer.modems.end())
        outcome = 2;
    else if (!it->custom)
        outcome = 3;
    else if (!valid_modem_string(m.reset) || !valid_modem_string(m.init))
        outcome = 4;
    const std::string name = outcome == kSucceeded ? it->name : m.name;
    conclude(
        c, kModemChangeAck, m, outcome, name,
        [&](World& w) {
            auto found = find_modem(w, name);
            if (found == w.computer.modems.end()) return;
            found->reset = m.reset, found->init = m.init;
        },
        kChangedKind);
}

void modem_delete(Context& c) {
    ModemCommand m = read_modem_command(c, false);
    auto& modems = c.engine.world().computer.modems;
    auto it = find_modem(c.engine.world(), m.name);
    std::uint32_t outcome = kSucceeded;
    if (it == modems.end())
        outcome = 2;
    else if (it->in_use)
        outcome = 3;
    else if (!it->custom)
        outcome = 4;
    const std::string name = outcome == kSucceeded ? it->name : m.name;
    conclude(
        c, kModemDeleteAck, m, outcome, name,
        [&](World& w) {
            auto found = find_modem(w, name);
            if (found != w.computer.modems.end()) w.computer.modems.erase(found);
        },
        kDeletedKind);
}

}  // namespace

void announce_modem_change(Engine& e, const std::string& name, std::uint32_t kind) {
    Writer w;
    w.wstr(name).u32(kind);
    e.for_each_session([&](Link& l, Session& s) {
        if (s.kind == Session::Kind::Server && (s.logged_on || !e.world().security))
            e.send(l, s.number, kModemChanged, w.bytes());
    });
}

void announce_tapi_line(Engine& e, const std::string& line, bool added) {
    auto& lines = e.world().computer.tapi_lines;
    auto it = std::find(lines.begin(), lines.end(), line);
    if (added == (it != lines.end())) return;
    if (added)
        lines.push_back(line);
    else
        lines.erase(it);
    auto watchers = e.world().computer.tapi_watchers;
    e.for_each_session([&](Link& l, Session& s) {
        auto wit = watchers.find({l.id, s.number});
        if (wit == watchers.end()) return;
        Writer w;
        w.u32(wit->second).astr(line);
        e.send(l, s.number, added ? kTapiAdded : kTapiRemoved, w.bytes());
    });
}

void register_device_option_handlers(Engine& e) {
    e.add_handler(kListPorts, {list_ports, true, false, false});
    e.add_handler(kTapiStart, {tapi_start, false, false, false});
    e.add_handler(kTapiStop, {tapi_stop, false, false, false});
    e.add_handler(kCountries, {countries, true, false, false});
    e.add_handler(kLocale, {locale, false, false, false});
    e.add_handler(kTranslate, {translate, true, false, false});
    e.add_handler(kModemEnumerate, {modem_enumerate, false, false, false});
    e.add_handler(kModemGetInfo, {modem_info, true, false, false});
    e.add_handler(kModemAdd, {modem_add, true, false, false});
    e.add_handler(kModemChange, {modem_change, true, false, false});
    e.add_handler(kModemDelete, {modem_delete, true, false, false});
}

}  // namespace qel::mirex
