// Session control: query server and clone session.
#include "engine.h"

namespace qel::mirex {

namespace {

constexpr std::uint32_t kCloneSession = 127;
constexpr std::uint32_t kAnnounceAccessLevel = 189;

void query_server(Context& c) {
    Writer w;
    w.wstr(c.engine.world().server_name).wstr(c.engine.world().version);
    c.reply(kQueryServerAck, w);
}

// The new session shares the logon of the one the command came on.
void clone_session(Context& c) {
    std::uint32_t number = c.body.u32();
    if (number == 0 || c.link.sessions.count(number)) throw Malformed("clone session number is 0 or in use");
    Session s = Session::sharing_logon_of(*c.session, number);
    if (c.engine.open_session(c.link, s) && s.logged_on) {
        // The clone learns its access level as a logon does.
        Writer a;
        a.u32(s.access_level);
        c.engine.send(c.link, number, kAnnounceAccessLevel, a.bytes());
    }
}

}  // namespace

void register_control_handlers(Engine& e) {
    e.add_handler(kQueryServer, {query_server, false, true, true});
    e.add_handler(kCloneSession, {clone_session, false, false, false});
}

}  // namespace qel::mirex
