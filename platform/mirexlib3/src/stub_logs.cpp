// The log hooks of StubServer (mirex_stub_logs.h).
#include "qel/platform/mirex_stub_logs.h"

#include "engine.h"

namespace qel::mirex {

std::vector<std::string> take_link_wf_requests(StubServer& server)
{
    std::vector<std::string> out;
    server.engine().call([&] { out.swap(server.engine().world().logs.wf_requests); });
    return out;
}

} // namespace qel::mirex
