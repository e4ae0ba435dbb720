// The stand-in server as mirex-server runs it (any free port, security off,
// live clock), but with links over ::1 counted as a peer of their own, by
// address: the load benchmark's one process is then two peers, each within
// its share of links. The server program itself counts a user's links over
// ::1 and 127.0.0.1 as one peer.
#include "qel/platform/mirex_standin.h"

int main() {
    qel::mirex::StandInOptions options;
    options.live_clock = true;
    options.port = 0;
    options.security = false;
    options.limits.ipv6_loopback_by_address = true;

    return qel::mirex::serve_until_signalled(options, "mirex_two_peer_server");
}
