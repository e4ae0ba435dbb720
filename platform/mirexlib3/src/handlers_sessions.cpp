// Opening device, Trellan-router and data-broker sessions from a server
// session. The request names the new session; it opens with the logon of
// the session the request came on. A request for an object the world does
// not hold closes the new session at once (type 3, reason 1); commands with
// a transaction number are also acknowledged in the requesting session with
// outcome 1 (opened) or 2 (no such object). A router that is not found is
// answered by the acknowledgement alone (outcome 2, no type 3), so that the
// client learns "router not found" rather than a failed session.
#include "engine.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kOpenDeviceSession = 114;
constexpr std::uint32_t kOpenDeviceSessionById = 905;
constexpr std::uint32_t kOpenDeviceSessionByIdAck = 906;
constexpr std::uint32_t kOpenDataBrokerSession = 149;
constexpr std::uint32_t kOpenDataBrokerSessionAck = 150;
constexpr std::uint32_t kOpenActiveDataBrokerSession = 151;
constexpr std::uint32_t kOpenActiveDataBrokerSessionAck = 152;
constexpr std::uint32_t kOpenTrellanRouterSession = 182;
constexpr std::uint32_t kOpenTrellanRouterSessionAck = 183;
constexpr std::uint32_t kOpenNamedTrellanRouterSession = 197;
constexpr std::uint32_t kOpenNamedTrellanRouterSessionAck = 198;
constexpr std::uint32_t kDeviceAnnounceAccessLevel = 392;

constexpr std::uint32_t kOutcomeOpened = 1;
constexpr std::uint32_t kOutcomeNoObject = 2;

const Device* device_by_id(const World& w, std::uint32_t id) {
    for (auto& d : w.devices())
        if (d.id == id) return &d;
    return nullptr;
}

std::uint32_t new_session_number(Context& c) {
    std::uint32_t number = c.body.u32();
    if (number == 0 || c.link.sessions.count(number)) throw Malformed("new session number is 0 or in use");
    return number;
}

// Opens the new session when found, else closes it with reason 1 (unless
// the acknowledgement alone answers, as it does for a router). True when it
// is open.
bool open_or_refuse(Context& c, std::uint32_t number, bool found, Session::Kind kind,
                    bool close_refused = true, std::uint32_t router = 0) {
    if (!found) {
        if (!close_refused) return false;
        Writer w;
        w.u32(kClosedNoObject);
        c.engine.send(c.link, number, kSessionClosed, w.bytes());
        return false;
    }
    Session s = Session::sharing_logon_of(*c.session, number);
    s.kind = kind;
    s.router = router;
    return c.engine.open_session(c.link, s);
}

void acknowledge(Context& c, std::uint32_t type, std::uint32_t transaction, bool opened) {
    Writer w;
    w.u32(transaction).u32(opened ? kOutcomeOpened : kOutcomeNoObject);
    c.reply(type, w);
}

// A device session starts with the device's access level announcement.
void announce_device(Context& c, std::uint32_t number) {
    Writer w;
    w.u32(c.session->access_level);
    c.engine.send(c.link, number, kDeviceAnnounceAccessLevel, w.bytes());
}

void open_device_session(Context& c) {
    std::string name = c.body.wstr();
    std::uint32_t number = new_session_number(c);
    if (open_or_refuse(c, number, c.engine.world().find_device(name) != nullptr, Session::Kind::Device))
        announce_device(c, number);
}

void open_device_session_by_id(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::uint32_t id = c.body.u32();
    std::uint32_t number = new_session_number(c);
    bool opened =
        open_or_refuse(c, number, device_by_id(c.engine.world(), id) != nullptr, Session::Kind::Device);
    acknowledge(c, kOpenDeviceSessionByIdAck, transaction, opened);
    if (opened) announce_device(c, number);
}

void open_data_broker_session(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::uint32_t broker = c.body.u32();  // brokers are numbered like their devices
    std::uint32_t number = new_session_number(c);
    bool opened = open_or_refuse(c, number, device_by_id(c.engine.world(), broker) != nullptr,
                                 Session::Kind::DataBroker);
    acknowledge(c, kOpenDataBrokerSessionAck, transaction, opened);
}

void open_active_data_broker_session(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    std::uint32_t number = new_session_number(c);
    bool opened =
        open_or_refuse(c, number, c.engine.world().find_device(name) != nullptr, Session::Kind::DataBroker);
    acknowledge(c, kOpenActiveDataBrokerSessionAck, transaction, opened);
}

// Routers are found by their Trellan address or their name (World::find_router).
void open_trellan_router_session(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::uint16_t address = c.body.u16();
    std::uint32_t number = new_session_number(c);
    auto found = c.engine.world().find_router_at(address);
    bool opened =
        open_or_refuse(c, number, found.has_value(), Session::Kind::Router, false, found.value_or(0));
    acknowledge(c, kOpenTrellanRouterSessionAck, transaction, opened);
}

void open_named_trellan_router_session(Context& c) {
    std::uint32_t transaction = c.body.u32();
    std::string name = c.body.wstr();
    std::uint32_t number = new_session_number(c);
    auto found = c.engine.world().find_router(name);
    bool opened =
        open_or_refuse(c, number, found.has_value(), Session::Kind::Router, false, found.value_or(0));
    acknowledge(c, kOpenNamedTrellanRouterSessionAck, transaction, opened);
}

}  // namespace

void register_session_handlers(Engine& e) {
    e.add_handler(kOpenDeviceSession, {open_device_session, false, false, false});
    e.add_handler(kOpenDeviceSessionById, {open_device_session_by_id, false, false, false});
    e.add_handler(kOpenDataBrokerSession, {open_data_broker_session, false, false, false});
    e.add_handler(kOpenActiveDataBrokerSession, {open_active_data_broker_session, false, false, false});
    e.add_handler(kOpenTrellanRouterSession, {open_trellan_router_session, false, false, false});
    e.add_handler(kOpenNamedTrellanRouterSession, {open_named_trellan_router_session, false, false, false});
}

}  // namespace qel::mirex
