// Data collection of a logger: the manual poll on a device session
// (230 -> 1009 when status is asked -> 254, stop 367), the collection
// schedule reset (352 -> 353) and the table list on
// an active data-broker session (151 remembers the broker's device; 400 ->
// 401 with the logger's tables, logger_tables.h).
//
// The scheduled areas' new records go to their data files first
// (collect_files.cpp); a file that cannot be written gives outcome 9.
// The poll's answer (254, outcome 1 or what fail_next gave 230) leaves at
// once, or, with a delay set for 254, once the virtual clock has been moved
// on that far; a stop (367) does not hurry it.
#include "engine.h"
#include "logger_tables.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kOpenActiveDataBroker = 151;
constexpr std::uint32_t kManualPoll = 230, kManualPollAck = 254, kManualPollStatus = 1009,
                        kManualPollStop = 367;
constexpr std::uint32_t kCollectScheduleReset = 352, kCollectScheduleResetAck = 353;
constexpr std::uint32_t kTableDefsEnumerate = 400, kTableDefsNotification = 401;
constexpr std::uint32_t kChangeAdded = 1;

}  // namespace

const Device* session_device(Context& c) {
    if (!c.session->device) throw Malformed("not a device or data-broker session");
    const Device* d = c.engine.world().device_by_id(c.session->device->device);
    if (!d) throw Malformed("the session's device is gone");
    return d;
}

namespace {

// The logger's communication statistics after a manual poll: one attempt
// more; a poll that wrote its files is the last data collection, with its
// count of values.
void dc_count_collection(Engine& e, const Device& d, const CollectedFiles& files) {
    const double now = double(scan_stamp(e.world().clock.now_ms));
    double attempts = 0;
    statistic_value(e, d.name, "Total Attempts", attempts);
    set_statistic(e, d.name, "Total Attempts", attempts + 1);
    set_statistic(e, d.name, "Last_Collect_Attempt", now);
    if (!files.ok) return;
    set_statistic(e, d.name, "Last Data Collection", now);
    set_statistic(e, d.name, "Vals in Last Collect", double(files.values));
}

void manual_poll(Context& c) {
    std::uint32_t transaction = c.body.u32();
    bool status = c.body.boolean();
    const Device* d = session_device(c);
    std::uint32_t outcome = c.forced_outcome.value_or(1);
    if (outcome == 1) {
        // The scheduled areas' new records go to their data files.
        CollectedFiles files = write_collected_files(c.engine, *d);
        if (!files.ok) outcome = 9;
        if (status) {
            // One step of a simulated collection: the values written, all stored.
            Writer w;
            w.u32(transaction).u32(files.values).u32(files.values);
            c.reply(kManualPollStatus, w);
        }
        for (auto& area : files.changed) report_area_settings(c.engine, d->id, area, {13, 21, 36});
        dc_count_collection(c.engine, *d, files);
    }
    Writer w;
    w.u32(transaction).u32(outcome);
    reply_when_due(c, kManualPollAck, w);
}

// The collection schedule starts again (at once when asked): 352 -> 353.
void collect_schedule_reset(Context& c) {
    std::uint32_t transaction = c.body.u32();
    c.body.boolean();
    session_device(c);
    Writer w;
    w.u32(transaction).u32(c.forced_outcome.value_or(1));
    reply_when_due(c, kCollectScheduleResetAck, w);
}

void manual_poll_stop(Context& c) {
    c.body.u32();  // the poll's transaction; its answer comes in its own time
    session_device(c);
}

void table_definitions_enumerate(Context& c) {
    if (status_broker_command(c)) return;
    std::uint32_t transaction = c.body.u32();
    c.body.boolean();  // temporary tables: none here
    const Device* d = session_device(c);
    if (c.session && c.session->broker) c.session->broker->enumerate_transaction = transaction;
    std::vector<std::string> tables = logger_table_names(c.engine.world(), *d);
    Writer w;
    w.u32(transaction).u32(c.forced_outcome.value_or(1)).u32(std::uint32_t(tables.size()));
    for (auto& t : tables) w.wstr(t).u32(kChangeAdded);
    c.reply(kTableDefsNotification, w);
}

}  // namespace

void notify_table_change(Engine& e, std::uint32_t device, const std::string& table, std::uint32_t change) {
    e.for_each_session([&](Link& l, Session& s) {
        if (!s.broker || s.broker->status || !s.device || s.device->device != device ||
            !s.broker->enumerate_transaction)
            return;
        Writer w;
        w.u32(*s.broker->enumerate_transaction).u32(1).u32(1).wstr(table).u32(change);
        e.send(l, s.number, kTableDefsNotification, w.bytes());
    });
}

void register_data_collection_handlers(Engine& e) {
    // A data-broker session remembers its device, so that its commands find it.
    if (const HandlerEntry* open = e.find_handler(kOpenActiveDataBroker)) {
        HandlerEntry wrapped = *open;
        wrapped.handler = [inner = open->handler](Context& c) {
            Reader r = c.body;
            r.u32();
            const Device* d = c.engine.world().find_device(r.wstr());
            std::uint32_t number = r.u32();
            bool was_open = c.link.sessions.count(number) != 0;
            inner(c);
            auto it = c.link.sessions.find(number);
            if (was_open || !d || it == c.link.sessions.end()) return;
            it->second.device = std::make_shared<DeviceSession>();
            it->second.device->device = d->id;
            it->second.broker = std::make_shared<BrokerSession>();
        };
        e.add_handler(kOpenActiveDataBroker, wrapped);
    }
    e.add_handler(kManualPoll, {manual_poll, true});
    e.add_handler(kManualPollStop, {manual_poll_stop, false});
    e.add_handler(kCollectScheduleReset, {collect_schedule_reset, true});
    e.add_handler(kTableDefsEnumerate, {table_definitions_enumerate, true});
}

}  // namespace qel::mirex
