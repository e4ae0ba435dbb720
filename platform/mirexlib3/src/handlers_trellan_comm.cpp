// Pinging a Trellan node (514 -> 515) and holding its link open (516 ->
// 517, ended by 519) through a router session.
//
// Ping outcomes: 1 answered, the round trip being the node's response
// time; 3 the node is unreachable; 5 no node at the address (0 and 4095
// included). From interface version 1.3.4.3 on the acknowledgement carries
// the packet size used (the asked size, at most one Trellan body); a
// successful ping ends with the node's clock.
//
// A hold is acknowledged with 517 (its transaction) and lasts until its
// router session closes. A stopped notification (519: transaction of the
// hold, reason) ends it: reason 4 when the node becomes unreachable, or at
// once for a node that cannot be reached; reason 1 for an address without a
// node; other reasons come from the test hooks and from fail_next (516).
#include <algorithm>

#include "trellan.h"

namespace qel::mirex {

namespace {

using namespace trellan;

constexpr std::uint32_t kPing = 514;
constexpr std::uint32_t kPingAck = 515;
constexpr std::uint32_t kHoldStart = 516;
constexpr std::uint32_t kHoldStartAck = 517;
constexpr std::uint32_t kHoldStopped = 519;

enum : std::uint32_t { kAnswered = 1, kUnreachable = 3, kInvalidAddress = 5 };
enum : std::uint32_t { kStopNoNode = 1, kStopUnreachable = 4 };

void ping(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::uint16_t address = c.body.u16();
    std::uint16_t size = c.body.u16();
    TrellanNode* node = nullptr;
    Reach r = reach(c.engine, address, node);
    std::uint32_t outcome = r == Reach::Reachable     ? kAnswered
                            : r == Reach::Unreachable ? kUnreachable
                                                      : kInvalidAddress;
    if (c.forced_outcome) outcome = *c.forced_outcome;
    std::int64_t sent = now_1990_ns();
    std::int64_t received = sent + (node ? std::int64_t(node->response_time) * 1000000 : 0);
    Writer w;
    w.u32(transaction).u32(outcome);
    if (pack_version(c.engine.world().version) >= pack_version("1.3.4.3"))
        w.u16(std::uint16_t(std::min<std::uint32_t>(size, kMaxBody)));
    w.i64(sent).i64(received);
    if (outcome == kAnswered)
        w.i64(received - (node ? std::int64_t(node->response_time) * 500000 : 0));  // the node's clock
    c.reply(kPingAck, w);
}

void stopped(Engine& e, Link& link, std::uint32_t session, std::uint32_t transaction, std::uint32_t reason) {
    Writer w;
    w.u32(transaction).u32(reason);
    e.send(link, session, kHoldStopped, w.bytes());
}

void hold_start(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::uint16_t address = c.body.u16();
    c.body.u32();  // priority of the hold
    TrellanNode* node = nullptr;
    Reach r = reach(c.engine, address, node);
    if (c.forced_outcome) return stopped(c.engine, c.link, c.session_number, transaction, *c.forced_outcome);
    if (r != Reach::Reachable)
        return stopped(c.engine, c.link, c.session_number, transaction,
                       r == Reach::Unknown ? kStopNoNode : kStopUnreachable);
    c.session->trellan_holds.emplace_back(address, transaction);
    Writer w;
    w.u32(transaction);  // as every reply of the family (519, and 357 of a device session)
    c.reply(kHoldStartAck, w);
}

}  // namespace

void stop_trellan_holds(Engine& e, std::uint16_t address, std::uint32_t reason) {
    struct Ended {
        Link* link;
        std::uint32_t session, transaction;
    };
    std::vector<Ended> ended;
    e.for_each_session([&](Link& link, Session& s) {
        auto& holds = s.trellan_holds;
        for (auto it = holds.begin(); it != holds.end();)
            if (it->first == address) {
                ended.push_back({&link, s.number, it->second});
                it = holds.erase(it);
            } else {
                ++it;
            }
    });
    for (auto& x : ended) stopped(e, *x.link, x.session, x.transaction, reason);
}

void register_trellan_comm_handlers(Engine& e) {
    e.add_handler(kPing, {ping, true, false, false});
    e.add_handler(kHoldStart, {hold_start, true, false, false});
}

}  // namespace qel::mirex
