// The server-computer hooks of StandInServer (mirex_standin_options.h).
#include "engine.h"
#include "qel/platform/mirex_standin_options.h"

namespace qel::mirex {

void set_com_ports(StandInServer& server, const std::vector<std::pair<std::string, std::string>>& ports) {
    server.engine().call([&] {
        auto& list = server.engine().world().computer.ports;
        list.clear();
        for (auto& [name, friendly] : ports) list.push_back({name, friendly});
    });
}

std::uint32_t com_port_requests(StandInServer& server) {
    std::uint32_t n = 0;
    server.engine().call([&] { n = server.engine().world().computer.port_list_requests; });
    return n;
}

void change_tapi_line(StandInServer& server, const std::string& line, bool added) {
    server.engine().call([&] { announce_tapi_line(server.engine(), line, added); });
}

std::vector<StandInModem> modems(StandInServer& server) {
    std::vector<StandInModem> out;
    server.engine().call([&] {
        for (auto& m : server.engine().world().computer.modems)
            out.push_back({m.name, m.reset, m.init, m.custom});
    });
    return out;
}

void udp_answer(StandInServer& server, const std::string& ip, std::uint16_t device_type,
                const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& parameters) {
    UdpResponder r;
    r.ip_address = ip;
    r.device_type = device_type;
    r.parameters = parameters;
    server.engine().call([&] { send_udp_answer(server.engine(), r); });
}

}  // namespace qel::mirex
