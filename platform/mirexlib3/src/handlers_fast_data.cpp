// Live data of a logger's tables: the data monitor on a device session
// (1016 -> 1017, then a 1018 with each new record; 1019 -> 1020 reason 1)
// and the table resize on a data-broker session (415 -> 416). Outcomes:
// 1 done; 3 (1017) or 2 (416) no such table.
#include "engine.h"
#include "logger_tables.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kMonitorStart = 1016, kMonitorStartAck = 1017, kMonitorStop = 1019,
                        kMonitorStopped = 1020;
constexpr std::uint32_t kTableResize = 415, kTableResizeAck = 416;
// Smallest and largest table size a resize accepts.
constexpr std::uint32_t kFastResizeMax = 1000000;

BrokerSession& fast_broker_of(Session& s) {
    if (!s.broker) s.broker = std::make_shared<BrokerSession>();
    return *s.broker;
}

void monitor_start(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    c.body.boolean();  // translate
    const Device* d = session_device(c);
    LoggerTable* t = find_logger_table(c.engine.world(), *d, name);
    auto& advises = fast_broker_of(*c.session).advises;
    std::uint32_t outcome = c.forced_outcome.value_or(!t ? 3 : advises.count(transaction) ? 2 : 1);
    Writer w;
    w.u32(transaction).u32(outcome);
    if (outcome == 1) {
        if (advises.size() >= kMaxAdvisesPerSession) throw Malformed("too many data monitors on the session");
        BrokerAdvise a;
        a.table = name;
        a.monitor = true;
        a.max_recs = 1;
        a.next_recno = t->next_recno;  // from the next record on
        w.u32(std::uint32_t(t->columns.size()));
        for (std::size_t i = 0; i < t->columns.size(); ++i) {
            const ColumnDef& col = t->columns[i];
            w.wstr(col.name)
                .u32(col.type)
                .u32(col.modifying)
                .wstr(col.units)
                .wstr(col.process)
                .wstr(col.name);
            w.u32(std::uint32_t(col.dims.size()));
            for (auto dim : col.dims) w.u32(std::uint32_t(dim));
            std::vector<std::uint32_t> all(t->elements(col));
            for (std::uint32_t e = 0; e < all.size(); ++e) all[e] = e;
            a.columns.emplace_back(i, std::move(all));
        }
        advises[transaction] = std::move(a);
    }
    reply_when_due(c, kMonitorStartAck, w);
}

void monitor_stop(Context& c) {
    std::uint32_t transaction = c.body.u32();
    session_device(c);
    auto& advises = fast_broker_of(*c.session).advises;
    auto it = advises.find(transaction);
    if (it == advises.end() || !it->second.monitor) return;
    advises.erase(it);
    Writer w;
    w.u32(transaction).u32(1);
    c.reply(kMonitorStopped, w);
}

void table_resize(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    std::uint32_t size = c.body.u32();
    const Device* d = session_device(c);
    LoggerTable* t = find_logger_table(c.engine.world(), *d, name);
    std::uint32_t outcome = c.forced_outcome.value_or(!t ? 2 : size == 0 || size > kFastResizeMax ? 3 : 1);
    if (outcome == 1 && t) {
        t->size = size;
        while (t->records.size() > t->size) t->records.pop_front();
    }
    Writer w;
    w.u32(transaction).u32(outcome);
    reply_when_due(c, kTableResizeAck, w);
}

}  // namespace

void register_fast_data_handlers(Engine& e) {
    e.add_handler(kMonitorStart, {monitor_start, true});
    e.add_handler(kMonitorStop, {monitor_stop, false});
    e.add_handler(kTableResize, {table_resize, true});
}

}  // namespace qel::mirex
