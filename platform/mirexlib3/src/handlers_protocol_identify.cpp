// Identifying the protocol of the logger behind a device, on a device
// session: 1003 (transaction, baud rate, flag) sends the world's status
// notifications 1004 (transaction, status) and ends with 1006 (transaction,
// outcome; outcome 1 adds protocol and Trellan address, outcome 2 also the
// model number). A device whose world entry holds ("hold": true) keeps
// running until 1005 ends it with 1006 outcome 3. A start forced to fail
// (fail_next) ends at once with that outcome.
#include "engine.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kIdentify = 1003, kStatus = 1004, kStop = 1005, kStopped = 1006;
constexpr std::uint32_t kStoppedByClient = 3;

void send_stopped(Context& c, std::uint32_t transaction, std::uint32_t outcome, const ProtocolAnswer* a) {
    Writer w;
    w.u32(transaction).u32(outcome);
    if (a && (outcome == 1 || outcome == 2)) {
        w.u32(a->protocol).u16(a->address);
        if (outcome == 2) w.u32(a->model);
    }
    c.reply(kStopped, w);
}

const Device& device_of(Context& c) {
    const Device* d = c.session->device ? c.engine.world().device_by_id(c.session->device->device) : nullptr;
    if (!d) throw Malformed("not a device session");
    return *d;
}

void identify(Context& c) {
    std::uint32_t transaction = c.body.u32();
    c.body.u32();  // baud rate
    c.body.boolean();
    const Device& d = device_of(c);
    if (c.forced_outcome) {
        send_stopped(c, transaction, *c.forced_outcome, nullptr);
        return;
    }
    ProtocolAnswer a;
    const auto& protocols = c.engine.world().computer.protocols;
    for (auto& [name, answer] : protocols)
        if (same_name(name, d.name)) a = answer;
    for (std::uint32_t s : a.statuses) {
        Writer w;
        w.u32(transaction).u32(s);
        c.reply(kStatus, w);
    }
    if (a.hold) {
        c.session->device->protocol_identification = transaction;
        return;
    }
    send_stopped(c, transaction, a.outcome, &a);
}

void stop(Context& c) {
    std::uint32_t transaction = c.body.u32();
    device_of(c);
    auto& running = c.session->device->protocol_identification;
    if (!running || *running != transaction) return;  // nothing runs under that transaction
    running.reset();
    send_stopped(c, transaction, kStoppedByClient, nullptr);
}

}  // namespace

void register_protocol_identify_handlers(Engine& e) {
    e.add_handler(kIdentify, {identify, true, false, false});
    e.add_handler(kStop, {stop, false, false, false});
}

}  // namespace qel::mirex
