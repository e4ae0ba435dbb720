// Listing the Trellan routers the server runs: by address (177) or by name
// (192). A router is named after its Trellan port device, or is the one
// router "__global__" while server setting 12 is set (World::find_router).
// The listing session is remembered: a router the server drops is reported
// to it as removed (179 or 194, change code 2; drop_trellan_router).
#include "engine.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kEnumerateRoutersStart = 177;
constexpr std::uint32_t kEnumerateRoutersStartAck = 178;
constexpr std::uint32_t kEnumerateRouterNamesStart = 192;
constexpr std::uint32_t kEnumerateRouterNamesStartAck = 193;
constexpr std::uint32_t kEnumerateRouterNamesNotification = 194;
constexpr std::uint32_t kSucceeded = 1;
constexpr std::uint32_t kAdded = 1;

void enumerate_routers(Context& c) {
    std::uint32_t transaction = c.body.u32();
    World& world = c.engine.world();
    auto list = world.trellan_routers();
    Writer w;
    w.u32(transaction).u32(kSucceeded).u32(std::uint32_t(list.size()));
    for (std::uint32_t r : list) w.u16(world.router_address(r));
    c.session->routers_transaction = transaction;
    c.session->routers_by_name = false;
    c.reply(kEnumerateRoutersStartAck, w);
}

void enumerate_router_names(Context& c) {
    std::uint32_t transaction = c.body.u32();
    Writer ack;
    ack.u32(transaction).u32(kSucceeded);
    c.session->routers_transaction = transaction;
    c.session->routers_by_name = true;
    c.reply(kEnumerateRouterNamesStartAck, ack);
    World& world = c.engine.world();
    for (std::uint32_t r : world.trellan_routers()) {
        Writer w;
        w.u32(transaction).u32(kAdded).wstr(world.router_name(r));
        c.reply(kEnumerateRouterNamesNotification, w);
    }
}

}  // namespace

void register_router_list_handlers(Engine& e) {
    e.add_handler(kEnumerateRoutersStart, {enumerate_routers, false, false, false});
    e.add_handler(kEnumerateRouterNamesStart, {enumerate_router_names, false, false, false});
}

}  // namespace qel::mirex
