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
//
// A logger on a slow link (station "linkBaud") takes its time: the poll's
// values (4 bytes each, 10 bits a byte) need that long at the link's rate,
// at least a second. Each second of the virtual clock the poll reports how
// many values have come (1009, when asked); at the end the files are written
// and 254 follows. A stop (367) of such a poll ends it at once with 254
// outcome 7, nothing written.
#include "engine.h"
#include "handlers_station.h"
#include "logger_tables.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kOpenActiveDataBroker = 151;
constexpr std::uint32_t kManualPoll = 230, kManualPollAck = 254, kManualPollStatus = 1009,
                        kManualPollStop = 367;
constexpr std::uint32_t kCollectScheduleReset = 352, kCollectScheduleResetAck = 353;
constexpr std::uint32_t kTableDefsEnumerate = 400, kTableDefsNotification = 401;
constexpr std::uint32_t kChangeAdded = 1;
constexpr std::uint32_t kPollDone = 1, kPollStopped = 7, kPollFileError = 9;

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

// The poll's files written and reported: the outcome (1, or 9 when a file
// could not be written) and the values that came.
std::pair<std::uint32_t, std::uint32_t> dc_collect(Engine& e, const Device& d) {
    CollectedFiles files = write_collected_files(e, d);
    for (auto& area : files.changed) report_area_settings(e, d.id, area, {13, 21, 36});
    dc_count_collection(e, d, files);
    return {files.ok ? kPollDone : kPollFileError, files.values};
}

void dc_poll_status(Engine& e, Link& l, std::uint32_t session, std::uint32_t transaction, std::uint32_t expected,
                    std::uint32_t stored) {
    Writer w;
    w.u32(transaction).u32(expected).u32(stored);
    e.send(l, session, kManualPollStatus, w.bytes());
}

void manual_poll(Context& c) {
    std::uint32_t transaction = c.body.u32();
    bool status = c.body.boolean();
    const Device* d = session_device(c);
    std::uint32_t outcome = c.forced_outcome.value_or(kPollDone);
    if (outcome == kPollDone && c.session->device) {
        auto st = c.engine.world().stations.find(d->id);
        if (st != c.engine.world().stations.end() && st->second.link_baud > 0) {
            // Over a slow link: the values take their time (at least a second).
            StationSession& running = station_session(*c.session->device);
            const std::uint32_t values = values_to_collect(c.engine, *d);
            const std::uint64_t bits = std::uint64_t(values) * 4 * 10;
            const std::uint64_t ms = std::max<std::uint64_t>(1000, bits * 1000 / st->second.link_baud);
            const std::uint64_t now = c.engine.world().clock.now_ms;
            running.slow_poll = SlowPoll{transaction, status, now, now + ms, now, values};
            if (status) dc_poll_status(c.engine, c.link, c.session_number, transaction, values, 0);
            return;
        }
    }
    if (outcome == kPollDone) {
        // The scheduled areas' new records go to their data files.
        auto [written, values] = dc_collect(c.engine, *d);
        outcome = written;
        if (status)  // one step of a simulated collection: the values written, all stored
            dc_poll_status(c.engine, c.link, c.session_number, transaction, values, values);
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
    const std::uint32_t transaction = c.body.u32();
    session_device(c);
    // A poll over a slow link stops at once; another one's answer comes in its own time.
    StationSession* running = c.session->device ? c.session->device->station.get() : nullptr;
    if (!running || !running->slow_poll || running->slow_poll->transaction != transaction) return;
    running->slow_poll.reset();
    Writer w;
    w.u32(transaction).u32(kPollStopped);
    c.reply(kManualPollAck, w);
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

void on_poll_clock(Engine& e) {
    struct Due {
        std::shared_ptr<DeviceSession> session;
        std::uint32_t link, number;
    };
    std::vector<Due> due;
    const std::uint64_t now = e.world().clock.now_ms;
    e.for_each_session([&](Link& l, Session& s) {
        if (!s.device || !s.device->station || !s.device->station->slow_poll) return;
        SlowPoll& p = *s.device->station->slow_poll;
        if (now >= p.due) {
            due.push_back({s.device, l.id, s.number});
        } else if (p.status && now >= p.reported + 1000) {
            p.reported = now;
            const auto stored = std::uint32_t(std::uint64_t(p.values) * (now - p.started) / (p.due - p.started));
            dc_poll_status(e, l, s.number, p.transaction, p.values, stored);
        }
    });
    // The files are written outside the walk: their reports go to sessions too.
    for (const Due& d : due) {
        if (!d.session->station || !d.session->station->slow_poll) continue;
        const SlowPoll poll = *d.session->station->slow_poll;
        d.session->station->slow_poll.reset();
        const Device* device = e.world().device_by_id(d.session->device);
        if (!device) continue;
        const std::pair<std::uint32_t, std::uint32_t> collected = dc_collect(e, *device);
        const std::uint32_t outcome = collected.first, values = collected.second;
        e.for_each_session([&](Link& l, Session& s) {
            if (l.id != d.link || s.number != d.number || s.device != d.session) return;
            if (poll.status) dc_poll_status(e, l, s.number, poll.transaction, values, values);
            Writer w;
            w.u32(poll.transaction).u32(outcome);
            e.send(l, s.number, kManualPollAck, w.bytes());
        });
    }
}

std::optional<std::uint64_t> poll_clock_due(Engine& e) {
    std::optional<std::uint64_t> due;
    e.for_each_session([&](Link&, Session& s) {
        if (!s.device || !s.device->station || !s.device->station->slow_poll) return;
        const SlowPoll& p = *s.device->station->slow_poll;
        keep_earliest(due, p.due);
        if (p.status) keep_earliest(due, p.reported + 1000);
    });
    return due;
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
