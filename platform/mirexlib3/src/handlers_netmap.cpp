// Network map: enumerate, with a new notification after every change.
#include "engine.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kEnumerateNetworkMap = 104;
constexpr std::uint32_t kNetworkMapNotification = 105;

void enumerate_network_map(Context& c) {
    c.session->netmap_subscribed = true;
    Writer w;
    w.raw(c.engine.netmap_body(0));
    c.reply(kNetworkMapNotification, w);
}

}  // namespace

void register_netmap_handlers(Engine& e) {
    e.add_handler(kEnumerateNetworkMap, {enumerate_network_map, false, false, false});
}

}  // namespace qel::mirex
