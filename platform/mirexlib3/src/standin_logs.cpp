// The log hooks of StandInServer (mirex_standin_logs.h).
#include "engine.h"
#include "qel/platform/mirex_standin_logs.h"

namespace qel::mirex {

std::vector<std::string> take_link_wf_requests(StandInServer& server) {
    std::vector<std::string> out;
    server.engine().call([&] { out.swap(server.engine().world().logs.wf_requests); });
    return out;
}

}  // namespace qel::mirex
