// Listing the Trellan routers the server runs: by address (177) or by name
// (192). The stand-in gives each router the Trellan address equal to its
// object id; it lists the routers once and sends no later changes.
#include "engine.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kEnumerateRoutersStart = 177;
constexpr std::uint32_t kEnumerateRoutersStartAck = 178;
constexpr std::uint32_t kEnumerateRouterNamesStart = 192;
constexpr std::uint32_t kEnumerateRouterNamesStartAck = 193;
constexpr std::uint32_t kEnumerateRouterNamesNotification = 194;
constexpr std::uint32_t kRouterType = 45;
constexpr std::uint32_t kSucceeded = 1;
constexpr std::uint32_t kAdded = 1;

std::vector<DeviceRecord> routers(Context& c)
{
    std::vector<DeviceRecord> out;
    for (auto& r : c.engine.world().records())
        if (r.type == kRouterType)
            out.push_back(r);
    return out;
}

void enumerate_routers(Context& c)
{
    std::uint32_t transaction = c.body.u32();
    auto list = routers(c);
    Writer w;
    w.u32(transaction).u32(kSucceeded).u32(std::uint32_t(list.size()));
    for (auto& r : list)
        w.u16(std::uint16_t(r.id));
    c.reply(kEnumerateRoutersStartAck, w);
}

void enumerate_router_names(Context& c)
{
    std::uint32_t transaction = c.body.u32();
    Writer ack;
    ack.u32(transaction).u32(kSucceeded);
    c.reply(kEnumerateRouterNamesStartAck, ack);
    for (auto& r : routers(c)) {
        Writer w;
        w.u32(transaction).u32(kAdded).wstr(r.name);
        c.reply(kEnumerateRouterNamesNotification, w);
    }
}

} // namespace

void register_router_list_handlers(Engine& e)
{
    e.add_handler(kEnumerateRoutersStart, {enumerate_routers, false, false, false});
    e.add_handler(kEnumerateRouterNamesStart, {enumerate_router_names, false, false, false});
}

} // namespace qel::mirex
