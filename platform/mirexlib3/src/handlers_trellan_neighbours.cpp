// The Trellan neighbour search of a port device, on a device session: 1012
// starts it and is acknowledged at once (1013, the transaction); the search
// then runs until the stop_neighbour_search hook ends it with 1015
// (transaction, reason). A start forced to fail (fail_next) is answered with
// 1015 carrying that reason instead. Reasons: 3 communication disabled, 4
// link failed, 5 another transaction pending.
#include "engine.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kFindStart = 1012, kFindStartAck = 1013, kFindStopped = 1015;
constexpr std::uint32_t kReasonPending = 5;

void find_neighbours(Context& c)
{
    std::uint32_t transaction = c.body.u32();
    if (!c.session->device || !c.engine.world().device_by_id(c.session->device->device))
        throw Malformed("not a device session");
    DeviceSession& session = *c.session->device;
    Writer w;
    w.u32(transaction);
    if (c.forced_outcome || session.neighbour_search) {
        w.u32(c.forced_outcome.value_or(kReasonPending));
        c.reply(kFindStopped, w);
        return;
    }
    session.neighbour_search = transaction;
    c.reply(kFindStartAck, w);
}

} // namespace

void stop_neighbour_search(Engine& e, std::uint32_t device, std::uint32_t reason)
{
    e.for_each_session([&](Link& l, Session& s) {
        if (!s.device || s.device->device != device || !s.device->neighbour_search)
            return;
        Writer w;
        w.u32(*s.device->neighbour_search).u32(reason);
        s.device->neighbour_search.reset();
        e.send(l, s.number, kFindStopped, w.bytes());
    });
}

void register_trellan_neighbour_handlers(Engine& e)
{
    e.add_handler(kFindStart, {find_neighbours, true, false, false});
}

} // namespace qel::mirex
