// The status data broker: the communication statistics of every device.
// 146 -> 147 lists it (type 4, named "__Statistics__") beside one broker per
// logger; 151 on its name opens a session under the client's number. On
// that session 400 -> 401 lists the tables "<device>_std" (35 statistics),
// "<device>_hist" (attempts, failures, retries) and the controller's
// "__Orvane_____controller__"; 405 -> 406, or 439 with the extended
// acknowledgement, then 407 with the latest record, and again after each
// continue (408) once a statistic has changed; 428 -> 429 resets a device's
// counts. Tests change statistics with StandInServer::set_statistic.
#include <algorithm>
#include <cstring>

#include "device_world.h"
#include "engine.h"
#include "logger_tables.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kBrokersEnumerate = 146, kBrokersNotification = 147;
constexpr std::uint32_t kOpenActiveDataBroker = 151, kOpenActiveDataBrokerAck = 152;
constexpr std::uint32_t kTableDefsNotification = 401;
constexpr std::uint32_t kAdviseStartAck = 406, kAdviseNotification = 407, kAdviseStartAckEx = 439;
constexpr std::uint32_t kStatsReset = 428, kStatsResetAck = 429;
constexpr std::uint32_t kStatusBrokerType = 4, kLoggerBrokerType = 1;
const char* const kStatusBrokerName = "__Statistics__";
const char* const kControllerTable = "__Orvane_____controller__";

struct StatDef {
    const char* name;
    std::uint32_t type;
    const char* units;
    const char* process;
    double initial;
};

constexpr double kNone = 4294967295.0;

const std::vector<StatDef>& device_stats() {
    static const std::vector<StatDef> defs = {
        {"Communication Enabled", 10, "", "", 1},
        {"Avg Err Rate", 9, "", "", 0},
        {"Total Retries", 3, "", "", 0},
        {"Total Failures", 3, "", "", 0},
        {"Total Attempts", 3, "", "", 0},
        {"Communication Status", 3, "enum",
         "\"1=Normal\",\"2=Marginal\",\"3=Critical\",\"4=Failed\",\"5=Unknown\"", 1},
        {"Last Clock Check", 32, "", "", 0},
        {"Last Clock Set", 32, "", "", 0},
        {"Last Clock Diff", 32, "interval", "", 0},
        {"Collection Enabled", 10, "", "", 1},
        {"Last Data Collection", 32, "", "", 0},
        {"Next Data Collection", 32, "", "", 0},
        {"Last_Collect_Attempt", 32, "", "", 0},
        {"Collection State", 3, "enum", "\"1=Idle\",\"2=Collecting\",\"3=Stopped\"", 1},
        {"Vals in Last Collect", 3, "", "", 0},
        {"Values to Collect", 3, "", "", 0},
        {"Values In Holes", 3, "", "", 0},
        {"Values in Uncollectable Holes", 3, "", "", 0},
        {"Line State", 3, "enum", "\"1=Off-line\",\"2=On-line\",\"3=Comm Failed\",\"4=Dialing\"", 1},
        {"Polling_Active", 10, "", "", 0},
        {"FS1_Values_to_Collect", 3, "", "", kNone},
        {"FS1_Values_Collected", 3, "", "", kNone},
        {"FS2_Values_to_Collect", 3, "", "", kNone},
        {"FS2_Values_Collected", 3, "", "", kNone},
        {"Logger_Interface_Version", 3, "", "", 4},
        {"Watchdog_Timer_Reset Count", 3, "", "", 0},
        {"Program_Table_Overruns_Count", 3, "", "", 0},
        {"Memory_Size_Code", 3, "", "", kNone},
        {"Collect_Retries", 3, "", "", 0},
        {"Low_Volt_Stopped", 3, "", "", 0},
        {"Low_5v", 3, "", "", 0},
        {"Lith_Batt_Volt", 9, "Volts", "", 3.6},
        {"TableDefsState", 3, "enum",
         "\"1=Unknown\",\"2=Current\",\"3=Out of Date\",\"4=Not Needed\",\"5=Checking\"", 2},
        {"Link Time Remaining", 3, "", "", kNone},
        {"RFTD Blacklisted", 10, "", "", 0},
    };
    return defs;
}

const std::vector<StatDef>& history_stats() {
    static const std::vector<StatDef> defs = {
        {"Attempts", 3, "", "", 0}, {"Failures", 3, "", "", 0}, {"Retries", 3, "", "", 0}};
    return defs;
}

const std::vector<StatDef>& controller_stats() {
    static const std::vector<StatDef> defs = {{"Links Open", 3, "", "", 0},
                                              {"Total Attempts", 3, "", "", 0},
                                              {"Total Failures", 3, "", "", 0},
                                              {"Collection Enabled", 10, "", "", 1}};
    return defs;
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The statistics of a status table, or null when no device has it.
const std::vector<StatDef>* defs_of(World& w, const std::string& table) {
    if (table == kControllerTable) return &controller_stats();
    for (auto [suffix, defs] : {std::pair{"_std", &device_stats()}, std::pair{"_hist", &history_stats()}})
        if (ends_with(table, suffix) && w.find_device(table.substr(0, table.size() - std::strlen(suffix))))
            return defs;
    return nullptr;
}

StatusTable* status_table(World& w, const std::string& table) {
    const std::vector<StatDef>* defs = defs_of(w, table);
    if (!defs) return nullptr;
    if (!w.logger_tables) w.logger_tables = std::make_shared<LoggerTables>();
    auto [it, made] = w.logger_tables->status.try_emplace(table);
    if (made) {
        for (auto& d : *defs) it->second.values.push_back(d.initial);
        it->second.recno = 1;
        it->second.stamp = scan_stamp(w.clock.now_ms);
    }
    return &it->second;
}

std::vector<std::string> status_table_names(World& w) {
    std::vector<std::string> out;
    for (auto& d : w.devices()) {
        out.push_back(d.name + "_std");
        out.push_back(d.name + "_hist");
    }
    out.push_back(kControllerTable);
    return out;
}

void brokers_enumerate(Context& c) {
    std::uint32_t transaction = c.body.u32();
    World& w = c.engine.world();
    Writer out;
    std::uint32_t outcome = c.forced_outcome.value_or(1);
    out.u32(transaction).u32(outcome);
    if (outcome == 1) {
        std::vector<std::pair<std::uint32_t, std::string>> brokers = {{kStatusBrokerType, kStatusBrokerName}};
        for (auto& d : w.devices())
            if (is_logger_type(d.type)) brokers.emplace_back(kLoggerBrokerType, d.name);
        out.u32(std::uint32_t(brokers.size()));
        for (std::size_t i = 0; i < brokers.size(); ++i)
            out.u32(std::uint32_t(i + 1)).u32(0).u32(brokers[i].first).wstr(brokers[i].second);
    }
    c.reply(kBrokersNotification, out);
}

void send_status_records(Engine& e) {
    World& w = e.world();
    e.for_each_session([&](Link& l, Session& s) {
        if (!s.broker || !s.broker->status) return;
        for (auto& [transaction, a] : s.broker->advises) {
            StatusTable* t = a.waiting ? nullptr : status_table(w, a.table);
            const std::vector<StatDef>* defs = defs_of(w, a.table);
            if (!t || !defs || t->recno < a.next_recno) continue;
            Writer out;
            out.u32(transaction).u32(1).u32(1).u32(t->recno).u32(0).i64(t->stamp).u32(0);
            for (auto& [index, elements] : a.columns) write_value(out, (*defs)[index].type, t->values[index]);
            a.next_recno = t->recno + 1;
            a.waiting = true;
            e.send(l, s.number, kAdviseNotification, out.bytes());
        }
    });
}

void stats_reset(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string table = c.body.wstr();
    World& w = c.engine.world();
    StatusTable* t = status_table(w, table);
    std::uint32_t outcome = c.forced_outcome.value_or(t ? 1 : 2);
    if (t && outcome == 1) {
        const auto& defs = *defs_of(w, table);
        for (std::size_t i = 0; i < defs.size(); ++i)
            if (defs[i].type == 3 && defs[i].units[0] == '\0' && defs[i].initial == 0) t->values[i] = 0;
        ++t->recno;
        t->stamp = scan_stamp(w.clock.now_ms);
    }
    Writer out;
    out.u32(transaction).u32(outcome);
    c.reply(kStatsResetAck, out);
    send_status_records(c.engine);
}

}  // namespace

bool status_broker_command(Context& c) {
    if (!c.session || !c.session->broker || !c.session->broker->status) return false;
    World& w = c.engine.world();
    BrokerSession& b = *c.session->broker;
    std::uint32_t transaction = c.body.u32();
    if (c.type == 400) {
        c.body.boolean();
        std::vector<std::string> tables = status_table_names(w);
        Writer out;
        out.u32(transaction).u32(c.forced_outcome.value_or(1)).u32(std::uint32_t(tables.size()));
        for (auto& t : tables) out.wstr(t).u32(1);
        c.reply(kTableDefsNotification, out);
        return true;
    }
    if (c.type == 408) {
        bool abort = c.body.boolean();
        auto it = b.advises.find(transaction);
        if (it != b.advises.end()) {
            if (abort)
                b.advises.erase(it);
            else
                it->second.waiting = false;
        }
        send_status_records(c.engine);
        return true;
    }
    // 405: transaction, table, columns, max, order, translate, start, file
    // mark, record, date, send description, extended acknowledgement.
    std::string table = c.body.wstr();
    const std::vector<StatDef>* defs = defs_of(w, table);
    BrokerAdvise a;
    a.table = table;
    std::uint32_t count = c.body.u32();
    bool ok = defs != nullptr;
    for (std::uint32_t k = 0; k < count; ++k) {
        std::string name = c.body.wstr();
        std::uint32_t n = c.body.u32();
        c.body.skip(std::size_t(n) * 4);
        if (!defs) continue;
        auto it = std::find_if(defs->begin(), defs->end(), [&](const StatDef& d) { return name == d.name; });
        if (it == defs->end())
            ok = false;
        else
            a.columns.emplace_back(std::size_t(it - defs->begin()), std::vector<std::uint32_t>{});
    }
    if (defs && count == 0)
        for (std::size_t i = 0; i < defs->size(); ++i)
            a.columns.emplace_back(i, std::vector<std::uint32_t>{});
    a.max_recs = c.body.u32();
    c.body.u32();
    c.body.boolean();
    c.body.u32();
    c.body.u32();
    c.body.u32();
    c.body.i64();
    bool descriptions = c.body.boolean();
    bool extended = c.body.boolean();
    std::uint32_t outcome = c.forced_outcome.value_or(!defs ? 2 : ok ? 1 : 3);
    Writer out;
    out.u32(transaction).u32(outcome);
    if (outcome == 1) {
        out.u32(std::uint32_t(a.columns.size()));
        for (auto& [index, elements] : a.columns) {
            const StatDef& d = (*defs)[index];
            out.wstr(d.name).u32(d.type).u32(0).wstr(d.units).wstr(d.process);
            if (descriptions) out.wstr(d.name);
            out.u32(0);
            if (extended) out.u32(0).u32(0);
        }
        status_table(w, table);
        if (b.advises.size() >= kMaxAdvisesPerSession && !b.advises.count(transaction))
            throw Malformed("too many advises on the session");
        b.advises[transaction] = std::move(a);
    }
    c.reply(extended ? kAdviseStartAckEx : kAdviseStartAck, out);
    send_status_records(c.engine);
    return true;
}

namespace {

// The value of a device's statistic ("<device>_std") or of a status table
// named exactly; null when either is unknown.
double* statistic_slot(World& w, const std::string& device, const std::string& statistic,
                       StatusTable*& table) {
    std::string name = defs_of(w, device) ? device : device + "_std";
    const std::vector<StatDef>* defs = defs_of(w, name);
    table = status_table(w, name);
    if (!defs || !table) return nullptr;
    auto it = std::find_if(defs->begin(), defs->end(), [&](const StatDef& d) { return statistic == d.name; });
    const std::size_t index = std::size_t(it - defs->begin());
    return it == defs->end() || index >= table->values.size() ? nullptr : &table->values[index];
}

}  // namespace

bool set_statistic(Engine& e, const std::string& device, const std::string& statistic, double value) {
    World& w = e.world();
    StatusTable* t = nullptr;
    double* slot = statistic_slot(w, device, statistic, t);
    if (!slot) return false;
    *slot = value;
    ++t->recno;
    t->stamp = scan_stamp(w.clock.now_ms);
    send_status_records(e);
    return true;
}

bool statistic_value(Engine& e, const std::string& device, const std::string& statistic, double& value) {
    StatusTable* t = nullptr;
    const double* slot = statistic_slot(e.world(), device, statistic, t);
    if (!slot) return false;
    value = *slot;
    return true;
}

void register_status_broker_handlers(Engine& e) {
    // 151 on the status broker's name opens a status session; other names
    // go on to the device brokers.
    if (const HandlerEntry* open = e.find_handler(kOpenActiveDataBroker)) {
        HandlerEntry wrapped = *open;
        wrapped.handler = [inner = open->handler](Context& c) {
            Reader r = c.body;
            std::uint32_t transaction = r.u32();
            if (r.wstr() != kStatusBrokerName) {
                inner(c);
                return;
            }
            // A status session shares the logon of the server session. It is
            // a data-broker session: the access level (189) is announced on
            // server sessions only, so it is not told here.
            const std::uint32_t number = r.u32();
            if (number == 0 || c.link.sessions.count(number))
                throw Malformed("new session number is 0 or in use");
            Session s = Session::sharing_logon_of(*c.session, number);
            s.kind = Session::Kind::DataBroker;
            s.broker = std::make_shared<BrokerSession>();
            s.broker->status = true;
            const bool opened = c.engine.open_session(c.link, s);
            Writer out;
            out.u32(transaction).u32(opened ? 1 : 2);
            c.reply(kOpenActiveDataBrokerAck, out);
        };
        e.add_handler(kOpenActiveDataBroker, wrapped);
    }
    e.add_handler(kBrokersEnumerate, {brokers_enumerate, true});
    e.add_handler(kStatsReset, {stats_reset, true});
}

}  // namespace qel::mirex
